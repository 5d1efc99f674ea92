// The fast paths (wide bit reservoir, vector inverse DCT, vector colour
// conversion) against the plain scalar code: the same pictures decoded both
// ways must give the same strips, the same pages, the same messages and exit
// code, the same reader state after every MCU row and at the end of the pass,
// and the same palette from a prescan. The corpus covers every sampling the
// converters treat apart, restart intervals, 16-bit quantisation tables,
// greyscale, files of several input blocks, hand-made tables whose codes
// run to 16 bits (fed with random bits), and damaged data: bytes changed
// into 0xFF or into markers, and files cut short inside the scan. The fast
// paths run on every fast kernel table this processor has (SSE2, AVX2).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "driver/decode_pass.h"
#include "driver/run_state.h"
#include "driver/settings.h"
#include "jpeg/decode/byte_reader.h"
#include "jpeg/decode/inverse_dct.h"
#include "support/entropy_bytes.h"
#include "support/header_bytes.h"
#include "support/jpeg_maker.h"
#include "support/stage_run.h"

namespace taviren {
namespace {

using test::Bytes;
using test::JpegRecipe;

// Faint noise on grey: at quality 100 most blocks carry small coefficients
// up to the last zig-zag position, so they end without an end-of-block code
// and the next block's short codes follow at once, within the same few bits.
void noise_pixel(int x, int y, uint8_t* out) {
  uint32_t v = static_cast<uint32_t>(x) * 2246822519u + static_cast<uint32_t>(y) * 3266489917u;
  v ^= v >> 15;
  v *= 668265263u;
  v ^= v >> 13;
  for (int i = 0; i < 3; ++i) out[i] = static_cast<uint8_t>(126 + ((v >> (4 * i)) & 3));
}

// The reader's state as the marker walk and the next MCU see it.
struct ReaderState {
  uint16_t bit_buffer;
  int16_t bits_left;
  int16_t next;
  int16_t bytes_left;
  std::array<int16_t, 3> predictors;
  bool operator==(const ReaderState&) const = default;
};

ReaderState reader_state(RunState& run) {
  const DecoderState& d = run.entropy.decoder;
  return {d.bit_buffer,
          d.bits_left,
          run.entropy.input.next,
          run.entropy.input.bytes_left,
          {d.components[0].dc_predictor, d.components[1].dc_predictor, d.components[2].dc_predictor}};
}

struct Outcome {
  int exit_code = 0;
  std::string out;
  std::vector<uint8_t> strips;       // every strip plane, row by row, as converted
  std::vector<ReaderState> states;   // after each MCU row, and at the end
  std::vector<uint8_t> pages;        // both graphics pages
  std::vector<uint8_t> palette;
};

// Keeps every strip plane, row by row, and the reader's state after each
// MCU row.
class StripRecorder final : public Observer {
 public:
  StripRecorder(RunState& run, Outcome& o) : run_(run), o_(o) {}
  void strip_converted(const StripView&) override {
    const StripBuffer& s = run_.strip;
    for (size_t p = 0; p < 3; ++p) {
      if (!s.planes[p]) continue;
      const uint8_t* plane = s.planes[p].get();
      o_.strips.insert(o_.strips.end(), plane, plane + static_cast<size_t>(s.rows) * static_cast<size_t>(s.stride));
    }
    o_.states.push_back(reader_state(run_));
  }

 private:
  RunState& run_;
  Outcome& o_;
};

struct Pass {
  int16_t mode;
  bool prescan;  // the palette is not known, so a colour picture is prescanned
  KernelLevel level;
  int16_t offset = 0;
  // Strips recorded: every MCU is then converted. Without, the fast paths
  // skip the MCUs that are not shown.
  bool strips = true;
};

// One pass over the file at detail level 5 (every restart marker reported).
Outcome run_pass(RunState& run, const Bytes& jpeg, const Pass& pass) {
  const test::KernelsFor kernels(run, pass.level);
  driver::init_settings(run);
  run.settings.output_mode = pass.mode;
  run.settings.left_offset = pass.offset;
  run.settings.detail_level = 5;
  run.entropy.decoder.palette_known = pass.prescan ? 0 : -1;
  Outcome o;
  StripRecorder recorder(run, o);
  run.strip_observer = pass.strips ? &recorder : nullptr;
  {
    const test::FedInput input{run.entropy.input, jpeg};
    o.out = test::printed([&] { o.exit_code = test::exit_code_of(run, [&] { return driver::decode_pass(run); }); });
    o.states.push_back(reader_state(run));
  }
  run.strip_observer = nullptr;
  for (const auto& page : run.pair_display.display.planes)
    for (const auto& plane : page) o.pages.insert(o.pages.end(), plane.begin(), plane.end());
  for (const Rgb8& c : run.pair_display.palette) o.palette.insert(o.palette.end(), {c.red, c.green, c.blue});
  return o;
}

void expect_same_both_ways(const Bytes& jpeg, const std::string& what) {
  test::OwnRun own;
  RunState& run = own.run;
  const bool grey = jpeg.size() > 0 && [&] {
    // SOF0/SOF1 component count: the byte 9 after the marker.
    for (size_t i = 0; i + 10 < jpeg.size(); ++i)
      if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC1)) return jpeg[i + 9] == 1;
    return false;
  }();
  struct Kind {
    int16_t mode;
    bool prescan;
  };
  std::vector<Kind> kinds = {{0, false}, {1, false}, {2, false}, {8, false}};
  if (!grey) kinds.push_back({0, true});
  for (const Kind& k : kinds) {
    SCOPED_TRACE(what + ", mode " + std::to_string(k.mode) + (k.prescan ? ", prescan" : ""));
    const Outcome scalar = run_pass(run, jpeg, {k.mode, k.prescan, KernelLevel::plain});
    for (const KernelLevel level : test::fast_levels_here()) {
      SCOPED_TRACE(test::level_name(level));
      const Outcome fast = run_pass(run, jpeg, {k.mode, k.prescan, level});
      EXPECT_EQ(fast.exit_code, scalar.exit_code);
      EXPECT_EQ(fast.out, scalar.out);
      EXPECT_TRUE(fast.strips == scalar.strips) << "strips differ";
      EXPECT_TRUE(fast.states == scalar.states) << "reader state differs";
      EXPECT_TRUE(fast.pages == scalar.pages) << "pages differ";
      EXPECT_EQ(fast.palette, scalar.palette);
    }
  }
}

// A colour picture (luminance sampled as given, chrominance 1x1) with
// Huffman tables whose codes run from
// 2 to 16 bits and whose symbols have every size, and random entropy-coded
// bits: the decoders meet codes of exactly 11 and 12 bits, short codes whose
// extra bits reach past the 11-bit look-ups, long codes with up to 15 extra
// bits, bit strings that are no code, runs past the block, and DC symbols
// above 15.
//
// AC table: lengths 2, 3, 4, 5, 6 hold EOB (0x00), 0x01, ZRL (0xF0), 0x03 and
// 0x0A, 0x21; lengths 7, 8, 10, 11, 12 hold 16, 8, 32, 64 and 128 more
// symbols; three quarters of the code space is used, so a quarter of random
// bit strings are no code. DC table: sizes 0..5, 8..11, 14 and 15 at
// lengths 2 to 9 (14 and 15 at 6 bits), 15 and 7 at 11 bits (15 extra bits
// after an 11-bit code), two symbols above 15 at 12 bits.
//
// Its blocks take values far outside the sample range, so the converters'
// sums wrap; and as libjpeg-turbo makes no MCU of more than ten blocks, it is
// how the samplings 3x3, 3x4, 4x3 and 4x4 get into the corpus.
Bytes long_code_picture(uint16_t width, uint16_t height, uint32_t seed, uint8_t luma_sampling = 0x22) {
  Bytes ac_symbols = {0x00, 0x01, 0xF0, 0x03, 0x0A, 0x21};
  for (int i = 0; i < 16 + 8 + 32 + 64 + 128; ++i) ac_symbols.push_back(static_cast<uint8_t>(i * 37 + 5));
  const Bytes dc_symbols = {0, 1, 2, 3, 4, 5, 14, 15, 8, 9, 10, 11, 15, 7, 0x13, 0x2B};
  const std::array<uint8_t, 16> ac_counts = {0, 1, 1, 1, 1, 2, 16, 8, 0, 32, 64, 128, 0, 0, 0, 0};
  const std::array<uint8_t, 16> dc_counts = {0, 1, 2, 2, 0, 4, 0, 0, 3, 0, 2, 2, 0, 0, 0, 0};
  Bytes quant;
  for (int i = 0; i < 64; ++i) quant.push_back(static_cast<uint8_t>(1 + (i * 53) % 255));
  Bytes dht;
  for (const uint8_t id : {0x00, 0x01}) dht = dht + test::huffman_table(id, dc_counts, dc_symbols);
  for (const uint8_t id : {0x10, 0x11}) dht = dht + test::huffman_table(id, ac_counts, ac_symbols);
  std::mt19937 random(seed);
  std::string bits;
  for (int i = 0; i < 8 * 40 * width * height / 64; ++i) bits += (random() & 1) ? '1' : '0';
  return Bytes{0xFF, 0xD8} + test::segment(0xDB, Bytes{0x00} + quant + Bytes{0x01} + quant) +
         test::segment(0xC4, dht) +
         test::frame_header(0xC0, 8, height, width, {{1, luma_sampling, 0}, {2, 0x11, 1}, {3, 0x11, 1}}) +
         test::scan_header({{1, 0x00}, {2, 0x11}, {3, 0x11}}) + test::entropy_bits(bits) + Bytes{0xFF, 0xD9};
}

TEST(FastPaths, CodesUpToSixteenBitsDecodeTheSameBothWays) {
  for (const uint32_t seed : {1u, 2u, 3u}) {
    expect_same_both_ways(long_code_picture(64, 48, seed), "long codes, seed " + std::to_string(seed));
  }
  // Sizes that leave part of the last MCU column and row outside the picture.
  const struct {
    uint8_t sampling;
    uint16_t width, height;
  } large_mcus[] = {{0x33, 61, 43}, {0x34, 53, 70}, {0x43, 70, 53}, {0x44, 75, 69}, {0x13, 37, 50}};
  for (const auto& m : large_mcus) {
    expect_same_both_ways(long_code_picture(m.width, m.height, 5, m.sampling),
                          "long codes, luminance " + std::to_string(m.sampling >> 4) + "x" +
                              std::to_string(m.sampling & 15));
  }
}

// Where the entropy-coded data starts (after the SOS segment) and ends (at
// the final EOI).
struct PictureCase {
  const char* name;
  JpegRecipe recipe;
};

std::vector<PictureCase> corpus() {
  auto recipe = [](int w, int h, int comps, std::array<test::Sampling, 3> s, int quality, int restart,
                 bool baseline = true) {
    JpegRecipe j;
    j.width = w;
    j.height = h;
    j.components = comps;
    j.sampling = s;
    j.quality = quality;
    j.restart_interval = restart;
    j.force_baseline = baseline;
    j.pixel = test::grainy_pixel;
    return j;
  };
  return {
      {"2x2 q90, several input blocks", recipe(300, 180, 3, {{{2, 2}, {1, 1}, {1, 1}}}, 90, 0)},
      {"1x1 q95, restart 3", recipe(200, 100, 3, {{{1, 1}, {1, 1}, {1, 1}}}, 95, 3)},
      {"2x1 q75, restart 1", recipe(123, 77, 3, {{{2, 1}, {1, 1}, {1, 1}}}, 75, 1)},
      {"1x2 q60", recipe(99, 130, 3, {{{1, 2}, {1, 1}, {1, 1}}}, 60, 0)},
      {"4x1 q85, restart 7", recipe(150, 40, 3, {{{4, 1}, {1, 1}, {1, 1}}}, 85, 7)},
      {"chroma above luminance", recipe(90, 50, 3, {{{1, 1}, {2, 1}, {1, 1}}}, 80, 0)},
      {"2x2 q5, 16-bit tables", recipe(160, 96, 3, {{{2, 2}, {1, 1}, {1, 1}}}, 5, 0, false)},
      {"grey q90, restart 5", recipe(260, 120, 1, {{{1, 1}, {1, 1}, {1, 1}}}, 90, 5)},
      {"grey 2x2 q100", recipe(130, 70, 1, {{{2, 2}, {1, 1}, {1, 1}}}, 100, 0)},
      {"2x2 q100 noise, blocks without an end of block",
       [&] {
         JpegRecipe j = recipe(96, 64, 3, {{{2, 2}, {1, 1}, {1, 1}}}, 100, 0);
         j.pixel = noise_pixel;
         return j;
       }()},
      // Every other luminance sampling libjpeg-turbo makes, none a whole
      // number of MCUs in either direction.
      {"1x3 q80", recipe(45, 70, 3, {{{1, 3}, {1, 1}, {1, 1}}}, 80, 0)},
      {"1x4 q90", recipe(41, 75, 3, {{{1, 4}, {1, 1}, {1, 1}}}, 90, 0)},
      {"2x3 q85, restart 2", recipe(51, 62, 3, {{{2, 3}, {1, 1}, {1, 1}}}, 85, 2)},
      {"2x4 q90", recipe(70, 45, 3, {{{2, 4}, {1, 1}, {1, 1}}}, 90, 0)},
      {"3x1 q90", recipe(77, 30, 3, {{{3, 1}, {1, 1}, {1, 1}}}, 90, 0)},
      {"3x2 q70, restart 3", recipe(83, 37, 3, {{{3, 2}, {1, 1}, {1, 1}}}, 70, 3)},
      {"4x2 q90", recipe(90, 39, 3, {{{4, 2}, {1, 1}, {1, 1}}}, 90, 0)},
  };
}

TEST(FastPaths, WholePicturesDecodeTheSameBothWays) {
  for (const PictureCase& c : corpus()) expect_same_both_ways(Bytes(test::make_jpeg(c.recipe)), c.name);
}

// Damage that reaches the slow routes of the wide reader: a 0xFF without its
// zero (a marker in the data, or an unexpected one where a restart marker is
// due), an early EOI, a stray restart marker, corrupt codes, and a file that
// ends inside the scan (at many lengths, so that the end falls at every
// distance from the last whole request).
TEST(FastPaths, DamagedPicturesFailOrDecodeTheSameBothWays) {
  const std::vector<PictureCase> pictures = corpus();
  std::mt19937 random(9);
  for (size_t n : {size_t{0}, size_t{1}, size_t{7}}) {
    const Bytes good(test::make_jpeg(pictures[n].recipe));
    const size_t start = test::scan_data_start(good);
    const size_t length = good.size() - 2 - start;
    for (int trial = 0; trial < 12; ++trial) {
      Bytes bad = good;
      const size_t at = start + random() % length;
      std::string what = std::string(pictures[n].name) + ", byte " + std::to_string(at);
      switch (trial % 6) {
        case 0: bad[at] = 0xFF; what += " set to FF"; break;
        case 1: bad[at] = 0xFF; bad[at + 1] = 0xD9; what += " early EOI"; break;
        case 2: bad[at] = 0xFF; bad[at + 1] = 0xD3; what += " stray RST3"; break;
        case 3:
          for (size_t i = 0; i < 16 && at + i < good.size() - 2; ++i)
            if (bad[at + i] != 0xFF && bad[at + i] != 0x00) bad[at + i] = static_cast<uint8_t>(random());
          what += " noise";
          break;
        case 4: bad.resize(at); what += " cut"; break;
        default: bad.resize(start + length - static_cast<size_t>(trial)); what += " cut near the end"; break;
      }
      expect_same_both_ways(bad, what);
    }
  }
}

// Without a strip observer the fast paths only read the MCUs whose columns
// no output routine reads. Pictures wider than the screen (and twice the
// screen, for the half size) at several offsets, in every mode, colour and
// grey, whole and damaged: the pages, messages, exit code and the reader's
// state at the end must be those of the plain path, which converts every
// MCU.
TEST(FastPaths, ColumnsOffTheScreenAreSkippedWithoutChangingAnything) {
  test::OwnRun own;
  RunState& run = own.run;
  const auto wide = [](int w, int h, int comps, test::Sampling luma, int restart) {
    return Bytes(test::grainy_jpeg(w, h, comps, luma, restart));
  };
  struct Case {
    const char* name;
    Bytes jpeg;
  };
  std::vector<Case> pictures = {
      {"colour 2x2 1400x40", wide(1400, 40, 3, {2, 2}, 0)},
      {"colour 1x1 1500x24, restart 5", wide(1500, 24, 3, {1, 1}, 5)},
      {"colour 2x1 2700x16", wide(2700, 16, 3, {2, 1}, 0)},
      {"colour 3x2 1400x20", wide(1400, 20, 3, {3, 2}, 0)},
      {"grey 1400x30, restart 3", wide(1400, 30, 1, {1, 1}, 3)},
      {"colour 2x2 1400x32, codes up to 16 bits", long_code_picture(1400, 32, 4)},
  };
  {  // damage in the skipped columns and in the shown ones
    const Bytes good = pictures[0].jpeg;
    const size_t start = test::scan_data_start(good);
    for (const size_t at : {start + 40, start + (good.size() - start) / 2}) {
      Bytes bad = good;
      bad[at] = 0xFF;
      bad[at + 1] = 0xD9;
      pictures.push_back({"colour 2x2 with an early EOI", bad});
      Bytes noisy = good;
      for (size_t i = 0; i < 24; ++i)
        if (noisy[at + i] != 0xFF && noisy[at + i] != 0x00) noisy[at + i] = static_cast<uint8_t>(at * 7 + i * 13);
      pictures.push_back({"colour 2x2 with noise", noisy});
    }
    pictures.push_back({"colour 2x2 cut short", Bytes(good.begin(), good.begin() + static_cast<long>(start + 900))});
  }
  for (const Case& c : pictures) {
    for (const int16_t mode : {int16_t{0}, int16_t{1}, int16_t{2}, int16_t{8}}) {
      for (const int16_t offset : {int16_t{0}, int16_t{13}, int16_t{300}, int16_t{-1}}) {
        SCOPED_TRACE(std::string(c.name) + ", mode " + std::to_string(mode) + ", -o" + std::to_string(offset));
        const Outcome plain = run_pass(run, c.jpeg, {mode, false, KernelLevel::plain, offset, false});
        const Outcome fast = run_pass(run, c.jpeg, {mode, false, best_kernel_level(), offset, false});
        EXPECT_EQ(fast.exit_code, plain.exit_code);
        EXPECT_EQ(fast.out, plain.out);
        EXPECT_TRUE(fast.states == plain.states) << "reader state differs";
        EXPECT_TRUE(fast.pages == plain.pages) << "pages differ";
      }
    }
  }
}

// The vector transforms (SSE2 one block at a time, AVX2 two at a time, and
// the odd one of three alone) against the scalar one on blocks that reach
// every sum's wrap-around: random values over the whole 16-bit range, sparse
// blocks like real data, and the extremes.
TEST(FastPaths, VectorInverseDctMatchesTheScalarOne) {
  std::mt19937 random(3);
  for (int trial = 0; trial < 3000; ++trial) {
    std::array<Block, 3> blocks;
    for (Block& block : blocks) {
      for (size_t i = 0; i < 64; ++i) {
        switch (trial % 3) {
          case 0: block[i] = static_cast<int16_t>(random()); break;
          case 1:
            block[i] = random() % 5 == 0 ? static_cast<int16_t>(static_cast<int>(random() % 4096) - 2048) : 0;
            break;
          default: block[i] = (random() & 1) ? int16_t{32767} : int16_t{-32768}; break;
        }
      }
    }
    std::array<Block, 3> scalar = blocks;
    for (Block& block : scalar) decode::inverse_dct(block.data());
    for (const KernelLevel level : test::fast_levels_here()) {
      std::array<Block, 3> fast = blocks;
      int16_t* pointers[3] = {fast[0].data(), fast[1].data(), fast[2].data()};
      decode::inverse_dct_blocks(kernel_table(level).decode, pointers, 3);
      for (size_t b = 0; b < 3; ++b)
        ASSERT_EQ(fast[b], scalar[b]) << "trial " << trial << ", block " << b << ", " << test::level_name(level);
    }
  }
}

}  // namespace
}  // namespace taviren
