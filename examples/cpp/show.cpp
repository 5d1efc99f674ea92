// The C++ API: a picture shown by a run of the viewer whose observer prints
// its messages, then a picture of the program's own drawn on the pair
// screen with the palette that run chose.
//
//   cmake -S . -B build -DCMAKE_PREFIX_PATH=/where/taviren/is && cmake --build build
//   build/show-cpp photo.jpg
#include <taviren/pair_screen.h>
#include <taviren/viewer.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

class Printer final : public taviren::Observer {
 public:
  void message(std::string_view bytes) override { std::fwrite(bytes.data(), 1, bytes.size(), stdout); }
  void explain(std::string_view line) override {
    std::fprintf(stderr, "taviren: %.*s\n", static_cast<int>(line.size()), line.data());
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE.jpg (libtaviren %s)\n", argv[0], taviren::version());
    return 1;
  }
  Printer printer;
  taviren::RunRequest request;
  request.arguments = {"-i0", argv[1]};
  request.charset = taviren::Charset::utf8;
  taviren::Run run(request, printer);
  const int code = run.run();
  if (code != static_cast<int>(taviren::ExitCode::normal) || !run.picture_set_up()) return code;

  // A grey ramp, drawn as the displaying pass draws a decoded picture.
  const int width = 256, height = 16;
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i / 3 % width);
  taviren::PairScreen screen{taviren::Options{}};
  if (!screen.draw(rgb.data(), width, height, run.palette())) return 4;
  int pairs = 0;
  for (int x = 0; x < width; ++x) pairs += screen.page(0)[x] != screen.page(1)[x];
  std::printf("the ramp's first line: %d of %d pixels are pairs of two colours\n", pairs, width);
  return 0;
}
