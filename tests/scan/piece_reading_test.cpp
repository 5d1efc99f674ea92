// A scan read in pieces and joined is the scan read from its start: every
// block where it begins and with its DC predictor, and every MCU's reader
// state as the 16-bit reader leaves it. On hand-made scans where it is known
// where the readers fall into step (and where one is in step on the bits
// but at another place in the MCU, which is no meeting), for every place a
// piece may begin, with a block the decoder treats out of the ordinary and
// a stray marker; and on pictures made by cjpeg, whose prescan (histogram
// and map) must be the one-thread prescan's.
#include "scan/piece_reading.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "driver/decode_pass.h"
#include "driver/run_state.h"
#include "driver/settings.h"
#include "jpeg/marker_walk.h"
#include "jpeg/table_segments.h"
#include "scan/interleaved_scan.h"
#include "scan/piece_rows.h"
#include "scan/scan_plan.h"
#include "support/decode_stage.h"
#include "support/entropy_bytes.h"
#include "support/jpeg_maker.h"
#include "support/stage_run.h"

namespace taviren {
namespace {

using test::Bytes;

// DC table 0 (symbol = size category):
//   00 -> 0    01 -> 3    10 -> 4    110 -> 16 (only a corrupt table has it)
// AC table 0 (symbol = run << 4 | size):
//   00 -> EOB    01 -> 0/1    100 -> ZRL    101 -> 3/1    110 -> 15/1
const Bytes kDht = test::huffman_table(0x00, {0, 3, 1}, {0, 3, 4, 16}) +
                   test::huffman_table(0x10, {0, 2, 3}, {0x00, 0x01, 0xF0, 0x31, 0xF1});

std::string bits_of(unsigned v, int n) {
  std::string s;
  for (int i = n - 1; i >= 0; --i) s += ((v >> i) & 1) != 0 ? '1' : '0';
  return s;
}

// A hand-made scan of three components sampled 1x1, all on the tables
// above: the bits of its MCUs, and each block's DC predictor as the
// decoder moves it.
struct HandScan {
  std::string bits;
  std::vector<int16_t> dc;  // per block, in order
  std::array<int16_t, 3> predictor{};

  // A block of one byte: DC size 4 with its bits, end of block.
  // 10 vvvv 00; v = 0..15 is the difference v - 15 below 8, v from 8 on.
  void one_byte_block(unsigned v) {
    bits += "10" + bits_of(v, 4) + "00";
    add_dc(v < 8 ? static_cast<int>(v) - 15 : static_cast<int>(v));
  }
  // A block of many shapes: any DC size, coefficients, ZRLs, runs.
  void random_block(std::mt19937& random) {
    const unsigned dc = random() % 3;
    if (dc == 0) {
      bits += "00";
      add_dc(0);
    } else {
      const int size = dc == 1 ? 3 : 4;
      const unsigned v = random() % (1u << size);
      bits += (dc == 1 ? "01" : "10") + bits_of(v, size);
      add_dc(v < (1u << (size - 1)) ? static_cast<int>(v) - ((1 << size) - 1) : static_cast<int>(v));
    }
    for (int k = 1; k < 64;) {
      const unsigned pick = random() % 6;
      if (pick == 0) break;
      if (pick == 1 && k + 16 <= 64) {
        bits += "100";  // ZRL
        k += 16;
      } else if (pick == 2 && k + 3 <= 63) {
        bits += "101" + bits_of(random() % 2, 1);  // run 3, one bit
        k += 4;
      } else if (pick == 3 && k + 15 <= 63) {
        bits += "110" + bits_of(random() % 2, 1);  // run 15, one bit
        k += 16;
      } else {
        bits += "01" + bits_of(random() % 2, 1);  // a coefficient
        k += 1;
      }
      if (k == 64) return;  // the block is full: no end of block
    }
    bits += "00";
  }
  void add_dc(int difference) {
    const size_t c = dc.size() % 3;
    predictor[c] = static_cast<int16_t>(predictor[c] + difference);
    dc.push_back(predictor[c]);
  }
  size_t mcus() const { return dc.size() / 3; }
};

// The stage whose decoder holds the tables and the frame of a hand-made
// scan, and the scan's data in memory.
struct HandReading {
  explicit HandReading(const std::string& bits, const std::vector<uint8_t>& extra_at_end = {}) {
    {
      const test::FedInput input(stage.entropy.input, test::segment_body(kDht));
      EXPECT_TRUE(jpeg::parse_dht(stage.header_run).ok());
    }
    DecoderState& d = stage.entropy.decoder;
    d.component_count = 3;
    d.max_h_sampling = d.max_v_sampling = 1;
    for (size_t c = 0; c < 3; ++c) {
      d.components[c] = ComponentInfo{static_cast<int16_t>(c + 1), 1, 1, 0, 0};
      d.scan_components[c] = ScanComponent{static_cast<int16_t>(c + 1), 0, 0, static_cast<int16_t>(c)};
    }
    data = test::entropy_bits(bits);
    data.insert(data.end(), extra_at_end.begin(), extra_at_end.end());
  }

  // The scan read in pieces beginning at these byte offsets, on `threads`
  // threads, and joined.
  std::unique_ptr<scan::PiecedScan> read(const std::vector<int64_t>& starts, size_t threads, uint64_t mcus) {
    auto s = std::make_unique<scan::PiecedScan>();
    EXPECT_TRUE(scan::lay_out(stage.entropy.decoder, *s));
    s->file.memory = data.data();
    s->file.memory_size = static_cast<int64_t>(data.size());
    s->file.start = 0;
    s->file.end = static_cast<int64_t>(data.size());
    s->total_mcus = mcus;
    scan::cut_pieces(*s, starts);
    const std::atomic<bool> go_on{false};
    scan::read_pieces(*s, threads, go_on);
    EXPECT_TRUE(scan::join_pieces(*s, stage.console).ok());
    return s;
  }

  test::DecodeStage stage;
  std::vector<uint8_t> data;
};

// Everything known of two readings is the same.
void expect_same_reading(const scan::PiecedScan& got, const scan::PiecedScan& truth) {
  ASSERT_EQ(got.known_mcus, truth.known_mcus);
  scan::FileWindow a, b;
  for (uint64_t g = 0; g < got.known_mcus * 3; ++g) {
    ASSERT_EQ(scan::block_dc(got, g), scan::block_dc(truth, g)) << "block " << g;
    ASSERT_EQ(scan::block_position(got, g), scan::block_position(truth, g)) << "block " << g;
  }
  for (uint64_t m = 0; m <= got.known_mcus; ++m)
    ASSERT_TRUE(scan::landmark_at(got, m, 3, a) == scan::landmark_at(truth, m, 3, b)) << "MCU " << m;
}

TEST(PieceReading, MeetWhereTheReadersFallIntoStep) {
  // MCUs of three one-byte blocks: a piece that begins on a multiple of
  // three bytes begins at an MCU's start, and its reader is in step at once.
  HandScan h;
  std::mt19937 random(11);
  for (int i = 0; i < 3 * 400; ++i) h.one_byte_block(random() % 16);
  HandReading reading(h.bits);
  const auto s = reading.read({0, 300, 600, 900}, 3, h.mcus());
  ASSERT_EQ(s->pieces.size(), 4u);
  for (size_t i = 0; i + 1 < s->pieces.size(); ++i) {
    const scan::Piece& p = s->pieces[i];
    // Piece i + 1's first block is 300 blocks after piece i's: the reader
    // of piece i read p.records.count of them before it read on.
    ASSERT_TRUE(p.meeting.has_value()) << i;
    EXPECT_EQ(p.meeting->first + p.records.count, 300u) << i;
    EXPECT_EQ(p.meeting->second, 0u) << i;
  }
  EXPECT_TRUE(s->read_again.empty());
  ASSERT_EQ(s->known_mcus, h.mcus());
  for (uint64_t g = 0; g < h.dc.size(); ++g) {
    ASSERT_EQ(scan::block_dc(*s, g), h.dc[g]) << "block " << g;
    ASSERT_EQ(scan::block_position(*s, g), 8 * g) << "block " << g;
  }
  // The reader's state where MCU m begins: byte 3m, nothing in the
  // reservoir, the last two bytes in bit_buffer, each predictor as the
  // blocks before left it.
  scan::FileWindow window;
  for (const uint64_t m : {uint64_t{1}, uint64_t{100}, uint64_t{250}, h.mcus()}) {
    const scan::ReaderLandmark mark = scan::landmark_at(*s, m, 3, window);
    EXPECT_EQ(mark.offset, static_cast<int64_t>(3 * m));
    EXPECT_EQ(mark.bits_left, 0);
    EXPECT_EQ(mark.bit_buffer, reading.data[3 * m - 2] << 8 | reading.data[3 * m - 1]);
    for (size_t c = 0; c < 3; ++c) EXPECT_EQ(mark.dc_predictors[c], h.dc[3 * m - 3 + c]) << m;
  }
}

TEST(PieceReading, InStepOnTheBitsAtAnotherPlaceInTheMcuIsNoMeeting) {
  // Pieces that begin one and two blocks into an MCU: their readers read
  // the same blocks as the true reading (one byte each, the same tables),
  // each taking a Cb or Cr block for a luminance one, and never fall into
  // step. The reading of the first piece goes on through both.
  HandScan h;
  std::mt19937 random(12);
  for (int i = 0; i < 3 * 400; ++i) h.one_byte_block(random() % 16);
  HandReading reading(h.bits);
  const auto s = reading.read({0, 301, 602}, 2, h.mcus());
  EXPECT_FALSE(s->pieces[0].meeting.has_value());
  EXPECT_EQ(s->read_again.size(), 1u);
  ASSERT_EQ(s->known_mcus, h.mcus());
  for (uint64_t g = 0; g < h.dc.size(); ++g) ASSERT_EQ(scan::block_dc(*s, g), h.dc[g]) << "block " << g;
}

TEST(PieceReading, EveryPlaceAPieceBeginsGivesTheReadingFromTheStart) {
  HandScan whole;
  std::mt19937 random(5);
  for (int i = 0; i < 3 * 120; ++i) whole.random_block(random);
  // A DC code of a size past 15 in MCU 70: known up to there.
  HandScan odd;
  std::mt19937 again(5);
  for (int i = 0; i < 3 * 120; ++i) {
    if (i == 3 * 70 + 1) odd.bits += "110";
    odd.random_block(again);
  }
  struct Case {
    const char* what;
    std::string bits;
    std::vector<uint8_t> extra;
    uint64_t mcus;
    bool stray_marker;  // written over the middle of the data
    int64_t known;      // the MCUs known from the start, or -1: fewer than all
  };
  const Case cases[] = {
      {"whole", whole.bits, {}, whole.mcus(), false, static_cast<int64_t>(whole.mcus())},
      {"a DC size past 15", odd.bits, {}, odd.mcus(), false, 70},
      {"a stray marker", whole.bits, {}, whole.mcus(), true, -1},
      {"more MCUs than the data holds", whole.bits, {0xFF, 0xD9}, whole.mcus() + 10, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HandReading reading(c.bits, c.extra);
    if (c.stray_marker) {
      const size_t at = reading.data.size() / 2;
      reading.data[at] = 0xFF;
      reading.data[at + 1] = 0xD3;
    }
    const auto truth = reading.read({0}, 1, c.mcus);
    if (c.known >= 0) {
      EXPECT_EQ(truth->known_mcus, static_cast<uint64_t>(c.known));
    } else {
      EXPECT_LT(truth->known_mcus, c.mcus);
    }
    const auto size = static_cast<int64_t>(reading.data.size());
    for (int64_t cut = 1; cut < size; ++cut) {
      SCOPED_TRACE("cut at byte " + std::to_string(cut));
      expect_same_reading(*reading.read({0, cut}, 1, c.mcus), *truth);
      expect_same_reading(*reading.read({0, cut / 2, cut, cut + 7, cut + 31}, 1, c.mcus), *truth);
      if (cut % 16 == 0) expect_same_reading(*reading.read({0, cut / 3, cut, cut + 5}, 3, c.mcus), *truth);
    }
  }
}

// The first pass of a run on a picture made by cjpeg, with `threads`.
struct Prescanned {
  int exit_code = -1;
  std::string out;
  ColorHistogram histogram{};
  scan::ScanMap map{};
};

Prescanned prescan(RunState& run, const Bytes& jpeg, int threads) {
  driver::init_settings(run);
  run.threads = threads;
  run.settings.detail_level = 0;
  Prescanned p;
  const test::FedInput input{run.entropy.input, jpeg};
  p.out = test::printed([&] { p.exit_code = test::exit_code_of(run, [&] { return driver::decode_pass(run); }); });
  p.histogram = run.histogram;
  p.map = run.scan_map;
  return p;
}

TEST(PieceReading, ThePrescanInPiecesIsThePrescanOnOneThread) {
  test::OwnRun own;
  RunState& run = own.run;
  // Wider than the screen, so that the prescan maps the scan on one thread
  // too; a megapixel or more, so that more threads read it in pieces.
  const struct {
    const char* what;
    Bytes jpeg;
  } pictures[] = {
      {"2x2 1400x760", Bytes(test::grainy_jpeg(1400, 760, 3, {2, 2}, 0))},
      {"1x1 1300x800", Bytes(test::grainy_jpeg(1300, 800, 3, {1, 1}, 0))},
      {"4x2 1501x701", Bytes(test::grainy_jpeg(1501, 701, 3, {4, 2}, 0))},
  };
  for (const auto& p : pictures) {
    SCOPED_TRACE(p.what);
    const Prescanned one = prescan(run, p.jpeg, 1);
    ASSERT_EQ(one.exit_code, -1);
    ASSERT_TRUE(one.map.recorded);
    // Read in pieces, every piece met, everything known.
    {
      driver::init_settings(run);
      run.threads = 4;
      const test::FedInput input{run.entropy.input, p.jpeg};
      jpeg::ReadyScan ready = jpeg::ReadyScan::none;
      static_cast<void>(test::printed([&] { ASSERT_TRUE(jpeg::start_pass(run.header_run, ready).ok()); }));
      ASSERT_TRUE(scan::reads_in_pieces(run.scan_run));
      const uint64_t mcus = one.map.leave.size() * ((run.entropy.decoder.image_width + 8 * run.entropy.decoder.max_h_sampling - 1) /
                                                      (8 * run.entropy.decoder.max_h_sampling));
      scan::PiecedScan s;
      bool read = false;
      ASSERT_TRUE(scan::read_in_pieces(run.scan_run, s, mcus, read).ok());
      ASSERT_TRUE(read);
      EXPECT_GT(s.pieces.size(), 4u);
      EXPECT_EQ(s.known_mcus, mcus);
      for (size_t i = 0; i + 1 < s.pieces.size(); ++i) EXPECT_TRUE(s.pieces[i].meeting.has_value()) << i;
    }
    for (const int threads : {2, 4, 8}) {
      const Prescanned many = prescan(run, p.jpeg, threads);
      EXPECT_EQ(many.exit_code, one.exit_code) << threads;
      EXPECT_EQ(many.out, one.out) << threads;
      EXPECT_TRUE(many.histogram == one.histogram) << threads;
      EXPECT_TRUE(many.map.start == one.map.start) << threads;
      EXPECT_TRUE(many.map.enter == one.map.enter) << threads;
      EXPECT_TRUE(many.map.leave == one.map.leave) << threads;
    }
  }
}

// The map a one-pass run makes from the pieces holds, at every row's shown
// MCUs' first and end, the reader's state as the displaying pass's own
// decoders leave it there (the monochrome ones move the luminance's
// predictor alone).
TEST(PieceReading, TheOnePassMapIsWhereTheDisplayingReaderStands) {
  test::OwnRun own;
  RunState& run = own.run;
  const Bytes jpeg(test::grainy_jpeg(1400, 760, 3, {2, 2}, 0));
  for (const int16_t mode : {int16_t{0}, int16_t{1}, int16_t{2}}) {
    SCOPED_TRACE("-m" + std::to_string(mode));
    driver::init_settings(run);
    run.threads = 4;
    run.settings.output_mode = mode;
    const test::FedInput input{run.entropy.input, jpeg};
    jpeg::ReadyScan ready = jpeg::ReadyScan::none;
    static_cast<void>(test::printed([&] { ASSERT_TRUE(jpeg::start_pass(run.header_run, ready).ok()); }));
    const scan::ScanPlan plan = scan::interleaved_plan(run.scan_run);
    const scan::McuSpan span = scan::shown_mcus(run.scan_run, plan, 0);
    ASSERT_LT(span.end, span.row_end);  // columns are skipped
    bool mapped = false;
    ASSERT_TRUE(scan::map_in_pieces(run.scan_run, plan, span, mapped).ok());
    ASSERT_TRUE(mapped);
    const scan::ScanMap map = run.scan_map;
    const size_t rows = scan::strip_count(run.scan_run, plan);
    ASSERT_EQ(map.leave.size(), rows);
    ASSERT_EQ(map.enter.size(), rows + 1);
    for (size_t r = 0; r < rows; ++r) {
      for (int32_t x = 0;; x += plan.mcu_width) {
        if (x == span.first) {
          ASSERT_TRUE(scan::reader_landmark(run.scan_run) == map.enter[r]) << "row " << r;
        }
        if (x == span.end) {
          ASSERT_TRUE(scan::reader_landmark(run.scan_run) == map.leave[r]) << "row " << r;
        }
        if (x >= run.entropy.decoder.image_width) break;
        (x >= span.first && x < span.end ? plan.decoder : plan.hidden_decoder)(run.entropy);
      }
    }
    EXPECT_TRUE(scan::reader_landmark(run.scan_run) == map.enter[rows]);
    run.scan_map.active = false;
  }
}

}  // namespace
}  // namespace taviren
