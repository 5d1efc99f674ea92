// The C++ API's decoder and palette: a JPEG decoded row by row with the
// viewer's own decoder, and the palette each of the optimiser's six
// routines chooses for it from the viewer's prescan.
//
//   cmake -S . -B build -DCMAKE_PREFIX_PATH=/where/taviren/is && cmake --build build
//   build/decode-cpp photo.jpg
#include <taviren/decoder.h>
#include <taviren/palette.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <span>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE.jpg\n", argv[0]);
    return 1;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<uint8_t> jpeg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  taviren::ReadOptions read;
  read.file_name = argv[1];

  // The mean of each colour over the whole picture.
  uint64_t sums[3] = {0, 0, 0};
  const taviren::DecodeResult decoded = taviren::decode_rows(
      jpeg.data(), jpeg.size(), taviren::DecodedContent::rgb,
      [&sums](int, std::span<const uint8_t> row) {
        for (size_t i = 0; i < row.size(); ++i) sums[i % 3] += row[i];
      },
      read);
  if (!decoded.whole()) {
    std::fputs(decoded.messages.c_str(), stdout);
    std::fputs(decoded.explanation.c_str(), stderr);
    return static_cast<int>(decoded.exit_code);
  }
  const uint64_t pixels = static_cast<uint64_t>(decoded.width) * static_cast<uint64_t>(decoded.height);
  std::printf("%d x %d, %d components; mean colour %llu %llu %llu\n", decoded.width, decoded.height,
              decoded.components, static_cast<unsigned long long>(sums[0] / pixels),
              static_cast<unsigned long long>(sums[1] / pixels), static_cast<unsigned long long>(sums[2] / pixels));

  const taviren::PrescanResult counted = taviren::prescan_histogram(jpeg.data(), jpeg.size(), read);
  if (!counted.counted) {
    std::printf("the viewer chooses no palette for this file\n");
    return static_cast<int>(counted.exit_code);
  }
  for (int16_t routine = 1; routine <= 6; ++routine) {
    taviren::Options options;
    options.palette_source = routine;
    const taviren::PaletteChoice choice =
        taviren::optimize_palette(counted.histogram, counted.width, counted.height, options);
    std::printf("-p%d:", routine);
    if (choice.outcome != taviren::PaletteOutcome::chosen) std::printf(" too many colours");
    else
      for (const auto& c : choice.colours) std::printf(" %02x%02x%02x", c[0], c[1], c[2]);
    std::printf("\n");
  }
  return 0;
}
