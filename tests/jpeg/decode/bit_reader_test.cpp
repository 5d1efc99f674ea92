// The bit reader over hand-made bytes fed through the real input buffer:
// requests served from the reservoir or by one or two new bytes, stuffed
// zeros, markers inside the data, EXTEND, Huffman decoding, restart markers.
#include "jpeg/decode/bit_reader.h"
#include "jpeg/decode/huffman_decode.h"

#include <gtest/gtest.h>

#include <vector>

#include "driver/run_state.h"
#include "driver/settings.h"
#include "jpeg/table_segments.h"
#include "support/entropy_bytes.h"
#include "support/run_binary.h"
#include "support/decode_stage.h"
#include "support/kernel_levels.h"

namespace taviren::decode {
namespace {

using test::Bytes;

struct Request {
  int16_t n;
  uint16_t value;
  int16_t bits_left;  // after the request
  int taken;          // bytes taken from the file after the request
};

TEST(BitReader, GetBits) {
  test::DecodeStage run;
  struct Case {
    const char* what;
    Bytes bytes;
    std::vector<Request> requests;
  };
  // AB CD EF = 1010 1011  1100 1101  1110 1111
  const Bytes abcdef = {0xAB, 0xCD, 0xEF};
  const std::vector<Case> cases = {
      {"0 bits read nothing", abcdef, {{0, 0, 0, 0}, {4, 0xA, 4, 1}, {0, 0, 4, 1}}},
      {"served from the reservoir", abcdef, {{3, 0b101, 5, 1}, {5, 0b01011, 0, 1}}},
      {"one byte completes a request", abcdef, {{3, 0b101, 5, 1}, {10, 0b0101111001, 3, 2}}},
      // 7 bits left, 16 asked: two bytes come in and 7 bits stay.
      {"16 bits with 7 left", abcdef, {{1, 1, 7, 1}, {16, 0x579B, 7, 3}, {7, 0x6F, 0, 3}}},
      {"16 bits from nothing", abcdef, {{16, 0xABCD, 0, 2}}},
      {"stuffed zero dropped", {0xFF, 0x00, 0x12}, {{8, 0xFF, 0, 2}, {8, 0x12, 0, 3}}},
      {"stuffed zeros in a two-byte fetch", {0xFF, 0x00, 0xFF, 0x00, 0x34}, {{16, 0xFFFF, 0, 4}, {8, 0x34, 0, 5}}},
      {"0xFF split across requests", {0xFF, 0x00, 0x80}, {{4, 0xF, 4, 2}, {5, 0b11111, 7, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    run.reset();
    test::FedInput input(run.entropy.input, c.bytes);
    for (const Request& r : c.requests) {
      SCOPED_TRACE(r.n);
      EXPECT_EQ(get_bits(run.entropy, r.n), r.value);
      EXPECT_EQ(run.entropy.decoder.bits_left, r.bits_left);
      EXPECT_EQ(input.taken(), r.taken);
    }
  }
}

// A marker where data is expected ends the run after putting the whole
// display back, whichever refill path meets it.
TEST(BitReader, MarkerInsideTheData) {
  test::DecodeStage run;
  struct Case {
    const char* what;
    Bytes bytes;
    int16_t first, second;  // two requests
    const char* message;
  };
  const Case cases[] = {
      {"early EOI, one-byte refill", {0x12, 0xFF, 0xD9}, 8, 8, "データ中にマーカー(D9)が現れました。\n"},
      {"restart marker without DRI, two-byte refill", {0x12, 0xFF, 0xD0}, 4, 16,
       "データ中にマーカー(D0)が現れました。\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    run.reset();
    test::FedInput input(run.entropy.input, c.bytes);
    get_bits(run.entropy, c.first);
    int code = -1;
    DisplayStep step = DisplayStep::none;
    const std::string out = test::printed(
        [&] { code = test::noted_exit_code_of(run, [&] { get_bits(run.entropy, c.second); }, &step); });
    EXPECT_EQ(code, 3);
    EXPECT_EQ(out, test::sjis(c.message));
    EXPECT_EQ(step, DisplayStep::restore_display);  // the whole display, not only text_on
  }
}

TEST(BitReader, Extend) {
  struct Case {
    uint16_t v;
    int16_t s;
    int16_t expected;
  };
  const Case cases[] = {
      {0b011, 3, -4}, {0b100, 3, 4}, {0b000, 3, -7}, {0b111, 3, 7}, {0, 0, 0},
      {0, 1, -1},     {1, 1, 1},     {0, 11, -2047}, {0x7FFF, 15, 32767}, {0, 15, -32767},
  };
  for (const Case& c : cases) EXPECT_EQ(extend(c.v, c.s), c.expected) << c.v << " " << c.s;
}

// Feeds a DHT segment body followed by entropy-coded data, and parses the
// segment, so that the table is built exactly as a file would build it.
struct TableAndData {
  TableAndData(test::DecodeStage& run, const Bytes& table, const Bytes& data) : input(run.entropy.input, test::segment_body(table) + data) {
    EXPECT_TRUE(jpeg::parse_dht(run.header_run).ok());
  }
  test::FedInput input;
};

TEST(HuffmanDecode, CodesOfEveryKind) {
  test::DecodeStage run;
  // DC table 0:
  //   0                -> 0x0A  (1 bit: read alone)
  //   10               -> 0x0B
  //   110000000000     -> 0x0C  (12 bits, value 3072: past the direct map)
  //   1100000000010000 -> 0x0D  (16 bits)
  // 1111111111111111 is no code.
  const Bytes table = test::huffman_table(0x00, {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1}, {0x0A, 0x0B, 0x0C, 0x0D});

  {
    SCOPED_TRACE("a 1-bit code takes one bit");
    run.reset();
    TableAndData t(run, table, test::entropy_bits("0 0"));
    const int before = t.input.taken();
    EXPECT_EQ(decode_huffman(run.entropy, run.entropy.decoder.dc_tables[0]), 0x0A);
    EXPECT_EQ(run.entropy.decoder.bits_left, 7);
    EXPECT_EQ(t.input.taken(), before + 1);
  }
  {
    SCOPED_TRACE("a sequence; no code within 16 bits gives 0 after those 16 bits");
    run.reset();
    TableAndData t(run, table, test::entropy_bits("0 10 110000000000 1100000000010000 1111111111111111 10 0"));
    const std::vector<int16_t> expected = {0x0A, 0x0B, 0x0C, 0x0D, 0, 0x0B, 0x0A};
    for (int16_t symbol : expected) EXPECT_EQ(decode_huffman(run.entropy, run.entropy.decoder.dc_tables[0]), symbol);
  }
  {
    SCOPED_TRACE("only 16-bit codes");
    run.reset();
    // 0000000000000000 -> 0x21, 0000000000000001 -> 0x22
    const Bytes only16 = test::huffman_table(0x10, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}, {0x21, 0x22});
    TableAndData t(run, only16, test::entropy_bits("0000000000000001 0000000000000000"));
    EXPECT_EQ(decode_huffman(run.entropy, run.entropy.decoder.ac_tables[0]), 0x22);
    EXPECT_EQ(decode_huffman(run.entropy, run.entropy.decoder.ac_tables[0]), 0x21);
  }
}

// Sets the restart interval through a real DRI segment; the bytes after it
// are the "entropy-coded data" of the test.
void start_with_interval(test::DecodeStage& run, uint16_t interval) {
  EXPECT_TRUE(jpeg::parse_dri(run.header_run).ok());
  EXPECT_EQ(run.entropy.decoder.restart_interval, static_cast<int16_t>(interval));
}

Bytes dri(uint16_t interval) {
  return test::segment_body({static_cast<uint8_t>(interval >> 8), static_cast<uint8_t>(interval & 0xFF)});
}

TEST(Restart, MarkersComeEveryIntervalInAnyOrder) {
  test::DecodeStage run;
  struct Case {
    uint16_t interval;
    std::vector<int> marker_before;  // MCUs before which a marker is consumed
  };
  const Case cases[] = {
      {0, {}},
      {1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      {4, {4, 8}},
  };
  // Garbage before a marker, fill bytes, numbers out of sequence.
  Bytes markers;
  const uint8_t numbers[] = {0xD0, 0xD7, 0xD3, 0xD3, 0xD1, 0xD2, 0xD6, 0xD5, 0xD4, 0xD0, 0xD1};
  for (uint8_t m : numbers) markers = markers + Bytes{0x5A, 0xFF, 0xFF, m};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.interval);
    run.reset();
    test::FedInput input(run.entropy.input, dri(c.interval) + markers);
    start_with_interval(run, c.interval);
    run.entropy.decoder.component_count = 3;
    std::vector<int> seen;
    for (int mcu = 0; mcu < 12; ++mcu) {
      const int before = input.taken();
      run.entropy.decoder.bits_left = 5;
      for (ComponentInfo& comp : run.entropy.decoder.components) comp.dc_predictor = 9;
      check_restart(run.entropy);
      if (input.taken() == before) continue;
      seen.push_back(mcu);
      EXPECT_EQ(input.taken(), before + 4);
      EXPECT_EQ(run.entropy.decoder.bits_left, 0);
      EXPECT_EQ(run.entropy.decoder.restart_countdown, static_cast<int16_t>(c.interval));
      EXPECT_EQ(run.entropy.decoder.components[0].dc_predictor, 0);
      EXPECT_EQ(run.entropy.decoder.components[2].dc_predictor, 0);
      EXPECT_EQ(run.entropy.decoder.components[3].dc_predictor, 9);  // not a frame component
    }
    EXPECT_EQ(seen, c.marker_before);
  }
}

TEST(Restart, ReportAtDetailLevelFive) {
  test::DecodeStage run;
  for (int16_t level : {4, 5}) {
    SCOPED_TRACE(level);
    run.reset();
    test::FedInput input(run.entropy.input, dri(1) + Bytes{0xFF, 0xD0, 0xFF, 0xD7, 0xFF, 0xD0});
    start_with_interval(run, 1);
    run.settings.detail_level = level;
    const std::string out = test::printed([&] {
      for (int mcu = 0; mcu < 4; ++mcu) check_restart(run.entropy);
    });
    EXPECT_EQ(out, level == 5 ? "RST0: RST7: RST0: " : "");
  }
}

TEST(Restart, OtherMarkerWhereARestartIsDue) {
  test::DecodeStage run;
  run.reset();
  test::FedInput input(run.entropy.input, dri(1) + Bytes{0x00, 0xFF, 0xFF, 0xD9});
  start_with_interval(run, 1);
  int code = -1;
  DisplayStep step = DisplayStep::none;
  const std::string out = test::printed([&] {
    code = test::noted_exit_code_of(
        run,
        [&] {
          check_restart(run.entropy);
          check_restart(run.entropy);
        },
        &step);
  });
  EXPECT_EQ(code, 3);
  EXPECT_EQ(out, test::sjis("データ中に予期しないマーカー(D9)が現れました。\n"));
  EXPECT_EQ(step, DisplayStep::restore_display);
}

}  // namespace
}  // namespace taviren::decode
