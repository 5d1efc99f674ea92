// The quality table of --search: for each picture, how the eye sees the
// pair display with each built-in routine's palette and with the searched
// one (PSNR of the blurred mean of the pages against the blurred decoded
// picture), the flicker of the best routine and of the search, and the time
// the search took. One line of a Markdown table per picture, then the means.
//
//   taviren_search_quality [-e -w -s -v -j of the viewer] [--threads=N] FILE.jpg...
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "prepare/prepare_options.h"
#include "prepare/viewer_runs.h"
#include "taviren/search.h"

using namespace taviren;
using namespace taviren::prepare;

int main(int argc, char** argv) {
  // The viewer's options through the companion's own reading of them.
  std::vector<char*> args{argv[0], const_cast<char*>("--out=/nonexistent")};
  std::vector<std::string> files;
  int threads = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--threads=", 10) == 0) threads = std::atoi(argv[i] + 10);
    else if (argv[i][0] == '-') args.push_back(argv[i]);
    else files.emplace_back(argv[i]);
  }
  args.push_back(const_cast<char*>("x"));
  const ParsedCommandLine parsed = parse_command_line(static_cast<int>(args.size()), args.data());
  if (!parsed.error.empty() || files.empty()) {
    std::fprintf(stderr, "usage: taviren_search_quality [-e -w -s -v -j] FILE.jpg...\n%s\n", parsed.error.c_str());
    return 2;
  }
  const Options& options = parsed.options.viewer;
  const std::atomic<bool> never{false};
  std::printf("| picture | -p1 | -p2 | -p3 | -p4 | -p5 | -p6 | search | gain over best | flicker best | flicker search | search ms |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  double sums[8] = {};
  // The viewer's own --search run on each file: the figures of the pages it
  // shows, and the whole run's time (prescan, reading, search, display).
  double viewer_psnr = 0, viewer_ms = 0;
  int viewer_counted = 0;
  double worst_gain = 1e9;
  int counted = 0;
  for (const std::string& file : files) {
    std::ifstream in(file, std::ios::binary);
    auto bytes = std::make_shared<const std::vector<uint8_t>>(std::istreambuf_iterator<char>(in),
                                                             std::istreambuf_iterator<char>());
    const BuiltinPalettes b = builtin_palettes(bytes, file, options, never);
    if (!b.outcome.ok || b.grey) {
      std::fprintf(stderr, "%s: skipped: %s\n", file.c_str(), b.grey ? "grey" : b.outcome.reason.c_str());
      continue;
    }
    const auto start = std::chrono::steady_clock::now();
    SearchRequest request;
    request.options = options;
    request.threads = threads;
    const PaletteSearch r = search_palette(b.picture, b.palettes, request);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const char* base = std::strrchr(file.c_str(), '/');
    std::printf("| %s |", base != nullptr ? base + 1 : file.c_str());
    for (size_t k = 0; k < 6; ++k) {
      std::printf(" %.2f |", r.routines[k].psnr);
      sums[k] += r.routines[k].psnr;
    }
    const SeenFigures& best = r.routines[static_cast<size_t>(r.best_routine - 1)];
    const double gain = r.seen.psnr - best.psnr;
    std::printf(" %.2f | %+.2f (-p%d) | %.2f | %.2f | %.0f |\n", r.seen.psnr, gain, r.best_routine, best.flicker,
                r.seen.flicker, ms);
    {
      RunRequest run_request;
      run_request.options = options;
      run_request.options->detail_level = 0;
      run_request.file_name = file;
      run_request.input = bytes;
      run_request.search = true;
      run_request.threads = threads;
      Observer quiet;
      const auto run_start = std::chrono::steady_clock::now();
      Run run(run_request, quiet);
      const int code = run.run();
      viewer_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - run_start).count();
      if (code == 0 && run.picture_set_up() && b.picture.width <= 640 && b.picture.height <= 400) {
        const int left = 8 * ((640 - b.picture.width) / 16);
        std::vector<uint8_t> pages[2];
        for (int page = 0; page < 2; ++page)
          for (int y = 0; y < b.picture.height; ++y)
            for (int x = 0; x < b.picture.width; ++x)
              pages[page].push_back(static_cast<uint8_t>(screen_pixel(run.screen(), page, left + x, y)));
        viewer_psnr += seen_on_pages(b.picture, pages[0].data(), pages[1].data(), run.palette()).psnr;
        ++viewer_counted;
      }
    }
    sums[6] += r.seen.psnr;
    sums[7] += ms;
    if (gain < worst_gain) worst_gain = gain;
    ++counted;
    std::fflush(stdout);
  }
  if (counted == 0) return 1;
  std::printf("| **mean of %d** |", counted);
  for (size_t k = 0; k < 7; ++k) std::printf(" %.2f |", sums[k] / counted);
  std::printf(" worst %+.2f | | | %.0f |\n", worst_gain, sums[7] / counted);
  if (viewer_counted > 0)
    std::printf("| **taviren --search** (its pages; ms: the whole run) | | | | | | | %.2f | | | | %.0f |\n",
                viewer_psnr / viewer_counted, viewer_ms / counted);
  return 0;
}
