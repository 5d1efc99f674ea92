/*
 * Performs one viewer run with an observer that gathers its messages in memory, then copies the
 * outcome out of the finished run. Pages and palette come from the run's own screen, so they are
 * read before the run object goes out of scope.
 */
#include "support/api_run.h"

#include <cstdlib>

#include "host/run_outputs.h"
#include "taviren/screen_pixels.h"

namespace taviren::test {
namespace {

class Capture final : public Observer {
 public:
  void message(std::string_view bytes) override { out.append(bytes); }
  void bell() override { out += '\a'; }
  void explain(std::string_view line) override { explained.append(line).append("\n"); }
  bool write_file(const std::string& name, std::string_view bytes) override { return host::write_run_file(name, bytes); }
  std::string out;
  std::string explained;
};

}  // namespace

ApiOutcome run_through_api(const RunRequest& given) {
  // TAVIREN_KERNELS runs the whole-run tests on another kernel table, as it
  // does the binary's.
  RunRequest request = given;
  // A request that names a kernel table itself keeps it.
  if (const char* k = std::getenv("TAVIREN_KERNELS"); k != nullptr && request.kernels == Kernels::best)
    kernels_named(k, request.kernels);
  Capture capture;
  Run run(request, capture);
  ApiOutcome o;
  o.exit_code = run.run();
  o.out = capture.out;
  o.explained = capture.explained;
  o.passes = run.passes();
  // Without a picture the screen is not read: the pages stay empty and the palette zero.
  if (!run.picture_set_up()) return o;
  o.palette = run.screen().palette;
  for (int page = 0; page < 2; ++page) {
    o.pages[page].resize(kScreenWidth * kScreenHeight);
    screen_indices(run.screen(), page, o.pages[page].data());
  }
  return o;
}

}  // namespace taviren::test
