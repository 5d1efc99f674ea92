// libFuzzer target for --transcode: arbitrary bytes through the lossless
// conversion with its limits, and what it makes through the viewer (the
// one-eighth preview, which reads every block).
#include <cstdint>
#include <memory>
#include <vector>

#include "host/transcode.h"
#include "taviren/viewer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  taviren::host::Transcoded t = taviren::host::transcode(data, size);
  if (t.outcome != taviren::host::Transcoded::Outcome::converted) return 0;
  taviren::Observer quiet;
  taviren::RunRequest request;
  request.arguments = {"-i0", "-m8", "in.jpg"};
  request.input = std::make_shared<const std::vector<uint8_t>>(std::move(t.bytes));
  taviren::Run run(request, quiet);
  run.run();
  return 0;
}
