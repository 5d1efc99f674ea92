// Pictures of a megapixel and more without restart markers are read on
// several threads in pieces; whatever the number of threads, a run gives
// what one thread gives: the messages, the English lines, the exit code and
// both pages. In every mode, on whole pictures and on damaged ones: bits
// flipped, the file cut in the middle of a piece, a stray marker, and a
// file whose codes all have one length and whose magnitudes all take whole
// codes' worth of bits, so that a piece read from a wrong bit never falls
// into step.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support/api_run.h"
#include "support/entropy_bytes.h"
#include "support/jpeg_maker.h"
#include "support/segment_bytes.h"
#include "taviren/viewer.h"

namespace taviren {
namespace {

using test::Bytes;

test::ApiOutcome run_with(const Bytes& jpeg, const std::vector<std::string>& options, int threads) {
  RunRequest request;
  request.arguments = options;
  request.arguments.push_back("picture.jpg");
  request.input = std::make_shared<const std::vector<uint8_t>>(jpeg);
  std::vector<uint8_t> rgb;
  for (int i = 0; i < 48; ++i) rgb.push_back(static_cast<uint8_t>((i * 7) % 16));
  request.rgb_input = std::make_shared<const std::vector<uint8_t>>(rgb);
  request.threads = threads;
  return test::run_through_api(request);
}

// Bits of the scan's data flipped, at random places.
Bytes flipped(Bytes jpeg, int bits, unsigned seed) {
  const size_t start = test::scan_data_start(jpeg);
  std::mt19937 random(seed);
  for (int i = 0; i < bits; ++i) {
    const size_t at = start + random() % (jpeg.size() - start - 2);
    jpeg[at] = static_cast<uint8_t>(jpeg[at] ^ (1u << (random() % 8)));
  }
  return jpeg;
}
Bytes cut(Bytes jpeg, double keep) {
  jpeg.resize(static_cast<size_t>(static_cast<double>(jpeg.size()) * keep));
  return jpeg;
}
Bytes stray_marker(Bytes jpeg, double at) {
  const size_t where = static_cast<size_t>(static_cast<double>(jpeg.size()) * at);
  jpeg[where] = 0xFF;
  jpeg[where + 1] = 0xD4;
  return jpeg;
}

// Bytes of another kind after the picture's end (a second picture, a
// video): pieces of the file that hold none of the scan.
Bytes trailed(Bytes jpeg, size_t bytes) {
  std::mt19937 random(9);
  for (size_t i = 0; i < bytes; ++i) jpeg.push_back(static_cast<uint8_t>(random()));
  return jpeg;
}

Bytes hinted(Bytes jpeg) {
  // A palette hint after SOI: the colour run takes one pass.
  Bytes payload = test::text_bytes(std::string("KORVA\0\x04", 7));
  for (int i = 0; i < 16; ++i)
    for (int c = 0; c < 3; ++c) payload.push_back(static_cast<uint8_t>((i * (c + 5) * 17) % 256));
  const Bytes hint = test::segment(0xE9, payload);
  jpeg.insert(jpeg.begin() + 2, hint.begin(), hint.end());
  return jpeg;
}

std::string bits_of(unsigned v, int n) {
  std::string s;
  for (int i = n - 1; i >= 0; --i) s += ((v >> i) & 1) != 0 ? '1' : '0';
  return s;
}

// A grey picture whose every code is three bits long and every magnitude
// three or six bits: the scan is a string of three-bit units, and a reader
// started at a bit that is not a unit's first reads other units for ever.
//   DC: every code of three bits; the odd ones size 3, the even ones size 0.
//   AC: 000 EOB, 001 0/3, 010 1/3, 011 2/3, 100 ZRL, 101 3/3, 110 0/6, 111 4/3.
Bytes never_in_step(int width, int height) {
  Bytes dqt{0x00};
  for (int k = 0; k < 64; ++k) dqt.push_back(static_cast<uint8_t>(k < 10 ? 4 : 8));
  const Bytes sof{8, static_cast<uint8_t>(height >> 8), static_cast<uint8_t>(height), static_cast<uint8_t>(width >> 8),
                  static_cast<uint8_t>(width), 1, 1, 0x11, 0};
  const Bytes dht = test::huffman_table(0x00, {0, 0, 8}, {0, 3, 0, 3, 0, 3, 0, 3}) +
                    test::huffman_table(0x10, {0, 0, 8}, {0x00, 0x03, 0x13, 0x23, 0xF0, 0x33, 0x06, 0x43});
  const Bytes sos{1, 1, 0x00, 0, 63, 0};
  std::mt19937 random(3);
  std::string bits;
  const int blocks = ((width + 7) / 8) * ((height + 7) / 8);
  for (int b = 0; b < blocks; ++b) {
    // DC: mostly flat, now and then a step of the grey.
    if (random() % 4 == 0) bits += "001" + bits_of(random() % 8, 3);
    else bits += "000";
    for (int k = 1; k < 64;) {
      const unsigned pick = random() % 8;
      if (pick == 0 || k > 56) break;
      if (pick == 1 && k + 16 <= 60) {
        bits += "100";
        k += 16;
      } else if (pick == 2) {
        bits += "110" + bits_of(random() % 64, 6);
        k += 1;
      } else {
        const unsigned run = random() % 3;
        bits += bits_of(1 + run, 3) + bits_of(random() % 8, 3);
        k += static_cast<int>(run) + 1;
      }
    }
    bits += "000";
  }
  return test::soi() + test::segment(0xDB, dqt) + test::segment(0xC0, sof) + test::segment(0xC4, dht) +
         test::segment(0xDA, sos) + test::entropy_bits(bits) + test::eoi();
}

TEST(PieceRuns, ManyThreadsGiveWhatOneGives) {
  struct Picture {
    const char* what;
    Bytes jpeg;
    std::vector<std::vector<std::string>> option_sets;
  };
  const std::vector<std::vector<std::string>> every_mode = {{"-i0"}, {"-i0", "-p0"}, {"-i0", "-m1"}, {"-i0", "-m2"},
                                                            {"-i0", "-m8"}};
  const std::vector<std::vector<std::string>> some_modes = {{"-i0"}, {"-i0", "-p0"}, {"-i0", "-m8"}};
  const Bytes base = test::grainy_jpeg(1200, 880, 3, {2, 2}, 0);
  const std::vector<Picture> pictures = {
      {"2x2 1200x880", base, every_mode},
      {"2x1 2600x420, columns skipped", test::grainy_jpeg(2600, 420, 3, {2, 1}, 0), some_modes},
      {"1x1 1024x1024 with a palette hint", hinted(test::grainy_jpeg(1024, 1024, 3, {1, 1}, 0)), {{"-i0"}}},
      {"grey 1100x1000", test::grainy_jpeg(1100, 1000, 1, {1, 1}, 0), {{"-i0"}, {"-i0", "-m8"}}},
      {"bits flipped", flipped(base, 3, 1), some_modes},
      {"more bits flipped", flipped(base, 40, 2), {{"-i0"}}},
      {"cut short in a piece", cut(base, 0.41), some_modes},
      {"cut short late", cut(base, 0.87), {{"-i0"}, {"-i0", "-m1"}}},
      {"a stray marker", stray_marker(base, 0.55), some_modes},
      {"more bytes after the end than in the scan", trailed(base, 3 * base.size()), some_modes},
      {"never in step", never_in_step(1600, 1200), {{"-i0"}, {"-i0", "-m8"}}},
      {"never in step, cut short", cut(never_in_step(1600, 1200), 0.7), {{"-i0"}}},
  };
  for (const Picture& p : pictures) {
    for (const auto& options : p.option_sets) {
      SCOPED_TRACE(std::string(p.what) + " " + options.back());
      const test::ApiOutcome one = run_with(p.jpeg, options, 1);
      for (int threads = 2; threads <= 8; ++threads) {
        const test::ApiOutcome many = run_with(p.jpeg, options, threads);
        EXPECT_EQ(many.exit_code, one.exit_code) << threads;
        EXPECT_EQ(many.out, one.out) << threads;
        EXPECT_EQ(many.explained, one.explained) << threads;
        EXPECT_EQ(many.passes, one.passes) << threads;
        EXPECT_TRUE(many.pages[0] == one.pages[0] && many.pages[1] == one.pages[1]) << threads;
      }
    }
  }
}

}  // namespace
}  // namespace taviren
