// libFuzzer target for the segment parsers alone: the first byte picks the
// parser, the second the detail level, the mode and the pass, and the rest
// is what the parser reads after the marker (length field and payload, and
// for the frame header whatever follows: tables, the scan header, data). Reaching a parser directly lets the fuzzer
// spend its mutations on table and header fields instead of on getting a
// whole file past SOI.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "common/end_run.h"
#include "driver/decode_pass.h"
#include "driver/run_sequence.h"
#include "driver/run_state.h"
#include "driver/settings.h"
#include "jpeg/app_segments.h"
#include "jpeg/frame_header.h"
#include "jpeg/table_segments.h"

namespace {
// The segment parsers on a run of their own, whose messages go nowhere.
taviren::Observer quiet;
taviren::RunState& run = [] () -> taviren::RunState& {
  static taviren::RunState state;
  state.console.observer = &quiet;
  // TAVIREN_KERNELS picks the table, so that each is fuzzed on one machine.
  taviren::Kernels kernels = taviren::Kernels::best;
  if (const char* k = std::getenv("TAVIREN_KERNELS"); k != nullptr && !taviren::kernels_named(k, kernels)) std::abort();
  state.kernels = taviren::kernel_table(kernels);
  return state;
}();
}

namespace {

int input = -1;

void set_up() {
  input = memfd_create("segment", 0);
  if (input < 0) std::abort();
  const int null = open("/dev/null", O_RDWR);
  dup2(null, STDIN_FILENO);
  dup2(null, STDOUT_FILENO);
  close(null);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace taviren;
  if (input < 0) set_up();
  if (size < 2) return 0;
  if (ftruncate(input, 0) != 0 || pwrite(input, data + 2, size - 2, 0) != static_cast<ssize_t>(size - 2)) std::abort();
  lseek(input, 0, SEEK_SET);

  driver::init_settings(run);
  run.settings.detail_level = static_cast<int16_t>(data[1] % 6);
  run.settings.output_mode = static_cast<int16_t>((data[1] / 6) % 4 == 3 ? 8 : (data[1] / 6) % 4);
  run.entropy.decoder.pass = static_cast<int16_t>(data[1] >= 128 ? 2 : 1);
  run.entropy.input.handle = input;
  run.entropy.input.bytes_left = 0;
  run.entropy.input.next = 0;
  // The scan header is reached through the frame header only, and its
  // scan run by the driver the pass would choose, as in a run.
  const auto frame = [](jpeg::FrameKind kind) -> Status {
    jpeg::ReadyScan scan = jpeg::ReadyScan::none;
    TAVIREN_TRY(jpeg::parse_sof(run.header_run, kind, scan));
    return driver::run_scan(run, scan);
  };
  Status s;
  switch (data[0] % 10) {
    case 0: s = jpeg::parse_dht(run.header_run); break;
    case 1: s = jpeg::parse_dqt(run.header_run); break;
    case 2: s = jpeg::parse_dnl(run.header_run); break;
    case 3: s = jpeg::parse_dri(run.header_run); break;
    case 4: s = jpeg::parse_app0(run.header_run); break;
    case 5: s = jpeg::parse_app9(run.header_run); break;
    case 6: s = jpeg::parse_com(run.header_run); break;
    case 7: s = frame(jpeg::FrameKind::baseline); break;
    case 8: s = frame(jpeg::FrameKind::extended); break;
    default: s = jpeg::parse_app1(run.header_run); break;
  }
  if (!s.ok()) {
    const int code = driver::end_with_failure(run, s.failure());
    if (code != 0 && code != 3 && code != 4) std::abort();
  }
  run.entropy.end.noted.reset();
  run.entropy.input.handle = -1;
  return 0;
}
