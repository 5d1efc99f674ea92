// libFuzzer target for the conversion of progressive and arithmetic-coded
// files: arbitrary bytes through the lossless conversion with its bounds,
// and what it makes through the viewer (the one-eighth preview, which reads
// every block).
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "port/transcode.h"
#include "taviren/viewer.h"

namespace {
// TAVIREN_KERNELS picks the table, so that each is fuzzed on one machine.
const taviren::Kernels kernels = [] {
  taviren::Kernels k = taviren::Kernels::best;
  if (const char* name = std::getenv("TAVIREN_KERNELS"); name != nullptr && !taviren::kernels_named(name, k)) std::abort();
  return k;
}();
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  taviren::port::Transcoded t = taviren::port::transcode(data, size);
  if (t.outcome != taviren::port::Transcoded::Outcome::converted) return 0;
  taviren::Observer quiet;
  taviren::RunRequest request;
  request.arguments = {"-i0", "-m8", "in.jpg"};
  request.input = std::make_shared<const std::vector<uint8_t>>(std::move(t.bytes));
  request.kernels = kernels;
  taviren::Run run(request, quiet);
  run.run();
  return 0;
}
