// The three kernel tables. The fast ones differ from the plain one in every
// entry: the wide block decoders, the vector transforms and converters, the
// group reductions of the strip output and the vector pair search, and the
// displaying pass's leaving out of hidden columns.
#include "driver/kernel_tables.h"

#if defined(__x86_64__)
// glibc's header is C that g++ takes as C++ and clang does not (_Bool).
#if __has_include(<sys/platform/x86.h>) && !defined(__clang__)
#define TAVIREN_CPU_FEATURES_FROM_LIBC 1
#include <sys/platform/x86.h>
#else
#include <cpuid.h>
#endif
#endif

#include "display/color_tables.h"
#include "display/fast_color_lines.h"
#include "display/fast_grey_lines.h"
#include "display/fast_pair_lookup.h"
#include "display/pseudo_color_tables.h"
#include "jpeg/decode/block_decoder.h"
#include "jpeg/decode/inverse_dct.h"
#include "jpeg/decode/inverse_dct_avx2.h"
#include "jpeg/decode/inverse_dct_sse2.h"
#include "jpeg/decode/wide_block_decoder.h"
#include "scan/color_convert_avx2.h"
#include "scan/color_convert_sse2.h"
#include "scan/sample_conversion.h"

namespace taviren {
namespace {

constexpr KernelTable kPlain{
    KernelLevel::plain,
    {decode::decode_mcu_plain, decode::decode_mcu_luma_plain, decode::decode_mcu_dc_plain, decode::decode_mcu_luma_dc_plain,
     decode::inverse_dct, decode::inverse_dct_pair},
    {scan::convert_mcu_h1v1, scan::convert_mcu_h2v1, scan::convert_mcu_h2v2, scan::converter_for_luma, false},
    {nullptr, nullptr, display::make_pair_lookup},
};

#if defined(__SSE2__)
constexpr KernelTable kSse2{
    KernelLevel::sse2,
    {decode::decode_mcu_wide, decode::decode_mcu_luma_wide, decode::decode_mcu_dc_wide, decode::decode_mcu_luma_dc_wide,
     decode::inverse_dct_sse2, decode::inverse_dct_sse2_pair},
    {scan::convert_mcu_h1v1_sse2, scan::convert_mcu_h2v1_sse2, scan::convert_mcu_h2v2_sse2, scan::converter_for_luma_sse2, true},
    {display::reduce_color_line_group_sse2, display::reduce_grey_line_group_sse2, display::make_pair_lookup_sse2},
};
#endif

#if defined(__x86_64__)
// The pair search has no AVX2 build: it runs once a picture.
constexpr KernelTable kAvx2{
    KernelLevel::avx2,
    {decode::decode_mcu_wide, decode::decode_mcu_luma_wide, decode::decode_mcu_dc_wide, decode::decode_mcu_luma_dc_wide,
     decode::inverse_dct_sse2, decode::inverse_dct_avx2_pair},
    {scan::convert_mcu_h1v1_avx2, scan::convert_mcu_h2v1_avx2, scan::convert_mcu_h2v2_avx2, scan::converter_for_luma_avx2, true},
    {display::reduce_color_line_group_avx2, display::reduce_grey_line_group_avx2, display::make_pair_lookup_sse2},
};
#endif

// The table of a level this build has.
KernelTable table_of(KernelLevel level) {
  switch (level) {
#if defined(__x86_64__)
    case KernelLevel::avx2:
      return kAvx2;
#endif
#if defined(__SSE2__)
    case KernelLevel::sse2:
      return kSse2;
#endif
    default:
      return kPlain;
  }
}

}  // namespace

namespace {

#if defined(__x86_64__)
// AVX2 and BMI2, and the operating system keeping the YMM registers. Each
// cpuid costs a trap to the hypervisor in a virtual machine, and libgcc's
// __builtin_cpu_supports reads every feature leaf at start-up, a tenth of a
// millisecond in all for a run that may take three: the C library has
// asked already and says what it found, and where it cannot, two leaves
// are asked here.
bool has_avx2_and_bmi2() {
#if defined(TAVIREN_CPU_FEATURES_FROM_LIBC)
  return CPU_FEATURE_ACTIVE(AVX2) && CPU_FEATURE_ACTIVE(BMI2);
#else
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid(1, &a, &b, &c, &d) == 0) return false;
  const bool osxsave = (c & bit_OSXSAVE) != 0, avx = (c & bit_AVX) != 0;
  if (!osxsave || !avx) return false;
  unsigned xcr0_low = 0, xcr0_high = 0;
  __asm__("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
  if ((xcr0_low & 6) != 6) return false;  // SSE and AVX state saved
  if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) return false;
  return (b & bit_AVX2) != 0 && (b & bit_BMI2) != 0;
#endif
}
#endif

}  // namespace

KernelLevel best_kernel_level() {
#if defined(__x86_64__)
  if (has_avx2_and_bmi2()) return KernelLevel::avx2;
#endif
#if defined(__SSE2__)
  return KernelLevel::sse2;
#else
  return KernelLevel::plain;
#endif
}

std::vector<KernelLevel> kernel_levels_here() {
  const KernelLevel best = best_kernel_level();
  std::vector<KernelLevel> levels;
  for (KernelLevel level : {KernelLevel::plain, KernelLevel::sse2, KernelLevel::avx2})
    if (level <= best) levels.push_back(level);
  return levels;
}

KernelTable kernel_table(KernelLevel level) {
  const KernelLevel best = best_kernel_level();
  return table_of(level > best ? best : level);
}

KernelTable best_kernel_table() { return table_of(best_kernel_level()); }

KernelTable kernel_table(Kernels kernels) {
  switch (kernels) {
    case Kernels::plain: return kernel_table(KernelLevel::plain);
    case Kernels::sse2: return kernel_table(KernelLevel::sse2);
    case Kernels::avx2: return kernel_table(KernelLevel::avx2);
    case Kernels::best: break;
  }
  return best_kernel_table();
}

}  // namespace taviren
