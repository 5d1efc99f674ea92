// Shift-JIS to UTF-8 with the C library's iconv.
#include "common/sjis_text.h"

#include <cerrno>

namespace taviren {
namespace {

// Code page 932 as glibc names it. A C library without it (musl, in the
// WebAssembly build) has plain Shift-JIS, which reads every message of the
// viewer alike and lacks only the NEC and IBM additions.
iconv_t open_cp932(bool to_utf8) {
  const iconv_t cd = to_utf8 ? iconv_open("UTF-8", "CP932") : iconv_open("CP932", "UTF-8");
  if (cd != reinterpret_cast<iconv_t>(-1)) return cd;
  return to_utf8 ? iconv_open("UTF-8", "SHIFT_JIS") : iconv_open("SHIFT_JIS", "UTF-8");
}

}  // namespace

SjisToUtf8::SjisToUtf8() : cd_(open_cp932(true)) {}

SjisToUtf8::~SjisToUtf8() {
  if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
}

std::string SjisToUtf8::operator()(const std::string& sjis) {
  std::string out;
  if (cd_ == reinterpret_cast<iconv_t>(-1)) return sjis;
  iconv(cd_, nullptr, nullptr, nullptr, nullptr);
  const char* in = sjis.data();
  size_t in_left = sjis.size();
  char buffer[256];
  while (in_left > 0) {
    char* dst = buffer;
    size_t dst_left = sizeof buffer;
    const size_t r = iconv(cd_, const_cast<char**>(&in), &in_left, &dst, &dst_left);
    out.append(buffer, static_cast<size_t>(dst - buffer));
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      // Invalid or incomplete sequence: replace one byte and go on.
      out += "\xEF\xBF\xBD";
      ++in;
      --in_left;
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return out;
}

std::string name_in_sjis(const std::string& utf8) {
  bool ascii = true;
  for (const char c : utf8) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) return utf8;
  const iconv_t cd = open_cp932(false);
  if (cd == reinterpret_cast<iconv_t>(-1)) return utf8;
  std::string out(utf8.size() * 2 + 4, '\0');
  const char* in = utf8.data();
  size_t in_left = utf8.size();
  char* dst = out.data();
  size_t dst_left = out.size();
  // All or nothing: a name half converted would name no file at all.
  const bool whole = iconv(cd, const_cast<char**>(&in), &in_left, &dst, &dst_left) != static_cast<size_t>(-1) &&
                     in_left == 0;
  iconv_close(cd);
  if (!whole) return utf8;
  out.resize(out.size() - dst_left);
  return out;
}

}  // namespace taviren
