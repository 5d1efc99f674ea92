// The table segments: their refusals and report lines as the binary prints
// them, and the tables they build, parsed from real segment bytes fed
// through the input buffer.
#include "jpeg/table_segments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/run_state.h"
#include "driver/settings.h"
#include "support/entropy_bytes.h"
#include "support/run_binary.h"
#include "support/segment_bytes.h"
#include "support/decode_stage.h"
#include "support/kernel_levels.h"
#include "support/temp_dir.h"

namespace taviren {
namespace {

using test::Bytes;
using test::eoi;
using test::segment;
using test::sjis;
using test::soi;

// The byte that follows FF in each marker, passed as the code to segment() and long_segment().
constexpr uint8_t kDht = 0xC4, kDqt = 0xDB, kDnl = 0xDC, kDri = 0xDD;

// counts {0, 2, 1}: 00 -> 5, 01 -> 6, 100 -> 7
const Bytes kSmallDc = test::huffman_table(0x00, {0, 2, 1}, {5, 6, 7});

// A segment whose length field claims `payload_size` bytes, followed by
// that many bytes of the given value.
Bytes long_segment(uint8_t code, uint16_t length_field, size_t payload_size, uint8_t fill = 0) {
  // The length goes out high byte first and counts its own two bytes, so 4098 stands for 4096
  // bytes of payload. It is written as given, apart from payload_size, which lets a case claim
  // 65534 bytes with a field of 0 and supply none.
  Bytes out{0xFF, code, static_cast<uint8_t>(length_field >> 8), static_cast<uint8_t>(length_field & 0xFF)};
  return out + Bytes(payload_size, fill);
}

// Builds a 65-byte table body: the identifier, then 64 values counting up from `first`. The upper
// four bits of the identifier are the precision and the lower four the table number, so 0x25 asks
// for precision 2 and table 5. Each value differs from its neighbours, so a value stored in the
// wrong place shows.
Bytes dqt8(uint8_t id, uint8_t first) {
  Bytes t{id};
  for (int i = 0; i < 64; ++i) t.push_back(static_cast<uint8_t>(first + i));
  return t;
}

// Builds a 129-byte table body with the precision bits set to 1 and each value high byte first.
// Positions past the end of `head` get 1, so a case spells out only the values it cares about.
Bytes dqt16(uint8_t id, const std::vector<uint16_t>& head) {
  Bytes t{static_cast<uint8_t>(0x10 | id)};
  for (size_t i = 0; i < 64; ++i) {
    const uint16_t v = i < head.size() ? head[i] : 1;
    t.push_back(static_cast<uint8_t>(v >> 8));
    t.push_back(static_cast<uint8_t>(v & 0xFF));
  }
  return t;
}

// One run of the binary. An accepted file still exits with 0 and the no-picture message, because
// no case holds a frame; a refusal exits with 3.
struct BinaryCase {
  const char* what;
  Bytes segments;  // between SOI and a final EOI
  std::vector<std::string> options;
  std::string expected;  // after the file-name line
  int exit_code;
};

TEST(TableSegments, RefusalsAndReports) {
  const std::string none = sjis("画像のないデータです。\n");
  const std::string none_i2 = none + "\a";  // the key wait at level 1 and above
  // The dqt8(…, 1) values in the order of the segment, eight to a row and each four wide. A
  // five-digit value such as 65535 widens its row.
  const std::string rows_of_1_to_64 =
      "    :    1   2   3   4   5   6   7   8\n"
      "    :    9  10  11  12  13  14  15  16\n"
      "    :   17  18  19  20  21  22  23  24\n"
      "    :   25  26  27  28  29  30  31  32\n"
      "    :   33  34  35  36  37  38  39  40\n"
      "    :   41  42  43  44  45  46  47  48\n"
      "    :   49  50  51  52  53  54  55  56\n"
      "    :   57  58  59  60  61  62  63  64\n";
  // 16-bit values print as the segment gives them, each "%4d".
  const std::string first_row_16bit = std::string("    : ") + " 300" + "2048" + "4096" + "65535" + "   1   1   1   1\n";
  // Rows two to eight of the 16-bit table, where dqt16 has filled every position with 1.
  std::string ones;
  for (int r = 0; r < 7; ++r) ones += "    :    1   1   1   1   1   1   1   1\n";

  // The length in a report line is the payload without the length field: 39 is 20 bytes of
  // kSmallDc, 18 of a one-symbol table and 1 spare byte, and 194 is 65 + 129. Tables are handled
  // one after another, so the good table is reported before the bad identifier behind it is
  // refused. The 4096-byte payloads are all zeros, which read as table 0 over and over, so the
  // length is the only thing these cases put to the test.
  const std::vector<BinaryCase> cases = {
      // Identifiers: below 0x10 a DC table, from 0x10 on an AC table shown whole.
      {"DC table 2", segment(kDht, test::huffman_table(0x02, {1}, {0}) + Bytes{0}), {},
       sjis("ＤＣハフマンテーブルの番号(2)が異常です。\n"), 3},
      {"AC table 0x12", segment(kDht, test::huffman_table(0x12, {1}, {0}) + Bytes{0}), {},
       sjis("ＡＣハフマンテーブルの番号(18)が異常です。\n"), 3},
      {"AC table 0x20", segment(kDht, test::huffman_table(0x20, {1}, {0}) + Bytes{0}), {},
       sjis("ＡＣハフマンテーブルの番号(32)が異常です。\n"), 3},
      {"bad identifier after a good table", segment(kDht, kSmallDc + test::huffman_table(0x03, {1}, {0}) + Bytes{0}),
       {"-i3"},
       "SOI :\nDHT : length=39\n    : ID = 0\n    : bits = 0 2 1 0 0 0 0 0 0 0 0 0 0 0 0 0\n" +
           sjis("ＤＣハフマンテーブルの番号(3)が異常です。\n"),
       3},
      {"DQT precision 2", segment(kDqt, dqt8(0x20, 1)), {}, sjis("量子化テーブルの精度(2)が異常です。\n"), 3},
      {"DQT table 4", segment(kDqt, dqt8(0x04, 1)), {}, sjis("量子化テーブルの番号(4)が異常です。\n"), 3},
      {"DQT number tested before precision", segment(kDqt, dqt8(0x25, 1)), {},
       sjis("量子化テーブルの番号(5)が異常です。\n"), 3},

      // The length test: 4096 payload bytes fit the work area, 4097 do not;
      // a length field of 0 or 1 reads as 65534 or 65535.
      {"DHT of 4096 bytes", long_segment(kDht, 4098, 4096), {}, none, 0},
      {"DQT of 4096 bytes", long_segment(kDqt, 4098, 4096), {}, none, 0},
      {"DHT of 4097 bytes", long_segment(kDht, 4099, 4097), {}, sjis("ＤＨＴのパラメタ域が長すぎます(4097)。\n"), 3},
      {"DQT length field 0", long_segment(kDqt, 0, 0), {}, sjis("ＤＱＴのパラメタ域が長すぎます(65534)。\n"), 3},
      {"DNL length field 1", long_segment(kDnl, 1, 0), {}, sjis("ＤＮＬのパラメタ域が長すぎます(65535)。\n"), 3},
      {"DRI of 4097 bytes", long_segment(kDri, 4099, 4097), {}, sjis("ＤＲＩのパラメタ域が長すぎます(4097)。\n"), 3},
      // After a picture, a refused segment in the EOI step restores the whole
      // display; here no picture came, so the message and the code show.
      {"too long in the EOI step", eoi() + long_segment(kDri, 4099, 4097), {},
       none + sjis("ＤＲＩのパラメタ域が長すぎます(4097)。\n"), 3},

      // Reports.
      {"headers at -i2", segment(kDht, kSmallDc) + segment(kDqt, dqt8(0x00, 1)) + segment(kDri, {0, 4}) +
           segment(kDnl, {0x01, 0xE0}),
       {"-i2"}, "SOI :\nDHT : length=20\nDQT : length=65\nDRI : length=2\nDNL : length=2\n" + none_i2, 0},
      {"DHT contents at -i3",
       segment(kDht, kSmallDc + test::huffman_table(0x11, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}, {1, 2})),
       {"-i3"},
       "SOI :\nDHT : length=39\n    : ID = 0\n    : bits = 0 2 1 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
       "    : ID = 11\n    : bits = 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 2\n" +
           none_i2,
       0},
      {"DQT contents at -i3", segment(kDqt, dqt8(0x02, 1) + dqt16(3, {300, 2048, 4096, 65535})), {"-i3"},
       "SOI :\nDQT : length=194\n    : ID = 2 , Prec = 8bits\n" + rows_of_1_to_64 +
           "    : ID = 3 , Prec = 16bits\n" + first_row_16bit + ones + none_i2,
       0},
      {"DRI and DNL contents at -i3", segment(kDri, {0, 4}) + segment(kDnl, {0x01, 0xE0}), {"-i3"},
       "SOI :\nDRI : length=2\n    : interval = 4\nDNL : length=2\n" + sjis("    : 修正された画像サイズ 0 X 480\n") +
           none_i2,
       0},
      {"no report lines at -i1", segment(kDht, kSmallDc) + segment(kDri, {0, 4}), {"-i1"}, none_i2, 0},
  };
  test::TempDir dir;
  for (const BinaryCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The options of a case come after these defaults, so a later -i2 or -i3 takes the place of
    // -i0.
    std::vector<std::string> args = {"-i0", "-m1"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    test::expect_file_run(dir, "tables.jpg", soi() + c.segments + eoi(), args, c.expected, c.exit_code);
  }
}

// Parses one segment body with the given parser, as next_marker would.
void parse(test::DecodeStage& run, Status (*parser)(jpeg::HeaderRun&), const Bytes& payload) {
  // The body starts at the length field, since the marker itself has already been read when a
  // parser is called. Nothing is reset here: tables from earlier calls on the same run stay in the
  // decoder, and several tests build on that.
  test::FedInput input(run.entropy.input, test::segment_body(payload));
  EXPECT_TRUE(parser(run.header_run).ok());
}

// Follows kSmallDc into every array of the table. Index i of the per-length arrays stands for
// codes of i + 1 bits, so min_length 2 goes with min_length_index 1.
TEST(HuffmanTableLayout, WorkedExample) {
  test::DecodeStage run;
  run.reset();
  parse(run, jpeg::parse_dht, kSmallDc + Bytes{0});  // one byte more: the loop runs while more than 17 remain
  const HuffmanTable& t = run.entropy.decoder.dc_tables[0];
  // A table that has been set is marked -1, an unset one 0.
  EXPECT_EQ(t.defined, -1);
  EXPECT_EQ(t.min_length, 2);
  EXPECT_EQ(t.min_length_index, 1);
  const std::array<int16_t, 16> counts = {0, 2, 1};
  // Each entry is the end of the previous length doubled: the two 2-bit codes start at 0 and end
  // at 2, so 3-bit codes start at 4; one code there ends at 5, so 4-bit codes start at 10.
  const std::array<uint16_t, 16> first_code = {0, 0, 4, 10, 20, 40, 80, 160, 320, 640, 1280, 2560, 5120, 10240, 20480, 40960};
  // The end is exclusive, first code plus count. Where a length has no codes it equals the first
  // code, which leaves an empty range.
  const std::array<uint16_t, 16> code_end = {0, 2, 5, 10, 20, 40, 80, 160, 320, 640, 1280, 2560, 5120, 10240, 20480, 40960};
  // The number of symbols belonging to shorter codes, which is the position in `symbols` of the
  // first symbol of this length: 2 for the 3-bit code, whose symbol 7 is at symbols[2].
  const std::array<int16_t, 16> value_start = {0, 0, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3};
  EXPECT_EQ(t.counts, counts);
  EXPECT_EQ(t.first_code, first_code);
  EXPECT_EQ(t.code_end, code_end);
  EXPECT_EQ(t.value_start, value_start);
  // Indexed by the value of the code whatever its length: 00 is slot 0, 01 is slot 1 and 100 is
  // slot 4. Slots 2 and 3 belong to no code and stay 0.
  std::array<int16_t, 1024> direct{};
  direct[0] = 5;
  direct[1] = 6;
  direct[4] = 7;
  EXPECT_EQ(t.direct_symbol, direct);
  std::array<int16_t, 256> symbols{};
  symbols[0] = 5;
  symbols[1] = 6;
  symbols[2] = 7;
  EXPECT_EQ(t.symbols, symbols);
}

// The same four tables must come out alike whether they share one segment or arrive in four. The
// upper four bits of the identifier choose DC or AC and the lower four the slot, so 0x11 is
// ac_tables[1].
TEST(HuffmanTableLayout, TablesPerSegment) {
  test::DecodeStage run;
  const Bytes dc0 = test::huffman_table(0x00, {1}, {3});
  const Bytes dc1 = test::huffman_table(0x01, {0, 1}, {4});
  const Bytes ac0 = test::huffman_table(0x10, {2}, {0x01, 0x02});
  const Bytes ac1 = test::huffman_table(0x11, {0, 0, 3}, {0x11, 0x22, 0x00});

  run.reset();
  parse(run, jpeg::parse_dht, dc0 + dc1 + ac0 + ac1);
  // A copy, not a reference, because the reset below starts the same decoder afresh.
  const DecoderState one_segment = run.entropy.decoder;
  EXPECT_EQ(one_segment.dc_tables[0].symbols[0], 3);
  EXPECT_EQ(one_segment.dc_tables[1].direct_symbol[0], 4);
  EXPECT_EQ(one_segment.ac_tables[0].direct_symbol[1], 0x02);
  EXPECT_EQ(one_segment.ac_tables[1].direct_symbol[1], 0x22);
  EXPECT_EQ(one_segment.ac_tables[1].min_length, 3);

  run.reset();
  for (const Bytes* table : {&dc0, &dc1, &ac0, &ac1}) parse(run, jpeg::parse_dht, *table + Bytes{0});
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(run.entropy.decoder.dc_tables[i].defined, -1);
    EXPECT_EQ(run.entropy.decoder.ac_tables[i].defined, -1);
    EXPECT_EQ(run.entropy.decoder.dc_tables[i].direct_symbol, one_segment.dc_tables[i].direct_symbol);
    EXPECT_EQ(run.entropy.decoder.ac_tables[i].direct_symbol, one_segment.ac_tables[i].direct_symbol);
    EXPECT_EQ(run.entropy.decoder.ac_tables[i].code_end, one_segment.ac_tables[i].code_end);
  }

  // A redefinition replaces the whole table.
  parse(run, jpeg::parse_dht, test::huffman_table(0x11, {1}, {0x33}) + Bytes{0});
  // The earlier table here had three 3-bit codes, with 0x22 in slot 1. The new one has a single
  // 1-bit code, so slot 1 must be cleared as well as slot 0 overwritten.
  const HuffmanTable& ac = run.entropy.decoder.ac_tables[1];
  EXPECT_EQ(ac.direct_symbol[0], 0x33);
  EXPECT_EQ(ac.direct_symbol[1], 0);
  EXPECT_EQ(ac.symbols[1], 0);
  EXPECT_EQ(ac.min_length, 1);
}

TEST(HuffmanTableLayout, EmptyAndLongCodes) {
  test::DecodeStage run;
  // An identifier and 16 counts of zero make exactly 17 bytes, the edge of the parser's loop,
  // which needs more than 17.
  const Bytes empty = test::huffman_table(0x01, {}, {});
  {
    SCOPED_TRACE("17 bytes: no definition");
    run.reset();
    parse(run, jpeg::parse_dht, empty);
    EXPECT_EQ(run.entropy.decoder.dc_tables[1].defined, 0);
  }
  {
    SCOPED_TRACE("18 bytes: a table without codes");
    run.reset();
    parse(run, jpeg::parse_dht, empty + Bytes{0});
    EXPECT_EQ(run.entropy.decoder.dc_tables[1].defined, -1);
    // With no code to find, the shortest length rests at 16, the longest there is.
    EXPECT_EQ(run.entropy.decoder.dc_tables[1].min_length, 16);
  }
  {
    SCOPED_TRACE("only 16-bit codes");
    run.reset();
    parse(run, jpeg::parse_dht, test::huffman_table(0x10, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, {9}));
    const HuffmanTable& t = run.entropy.decoder.ac_tables[0];
    EXPECT_EQ(t.min_length, 16);
    EXPECT_EQ(t.min_length_index, 15);
    EXPECT_EQ(t.direct_symbol[0], 9);  // the code 0000000000000000
  }
}

// Counts that claim more symbols than the table holds or the segment has:
// the symbols that fit are kept, the rest read as 0, and never as bytes that
// scratch still holds from an earlier segment.
TEST(HuffmanTableLayout, CountsPastTheTableOrTheSegment) {
  test::DecodeStage run;
  {
    SCOPED_TRACE("20 symbols for a DC table of 16, then an AC table");
    run.reset();
    // Symbol i + 1 belongs to code i, so the last one that fits, 16, lies at code 15. The parser
    // must still step over all 20 bytes; stepping over 16 would take symbol 17 for the identifier
    // of the next table.
    Bytes symbols;
    for (uint8_t s = 1; s <= 20; ++s) symbols.push_back(s);
    // 20 codes of 5 bits: 00000 .. 10011
    parse(run, jpeg::parse_dht, test::huffman_table(0x00, {0, 0, 0, 0, 20}, symbols) +
                               test::huffman_table(0x10, {1}, {0x42}) + Bytes{0});
    const HuffmanTable& dc = run.entropy.decoder.dc_tables[0];
    EXPECT_EQ(dc.direct_symbol[15], 16);
    EXPECT_EQ(dc.direct_symbol[16], 0);
    EXPECT_EQ(dc.direct_symbol[19], 0);
    EXPECT_EQ(dc.symbols[15], 16);
    EXPECT_EQ(dc.symbols[16], 0);
    EXPECT_EQ(run.entropy.decoder.ac_tables[0].direct_symbol[0], 0x42);  // found after all 20
  }
  {
    SCOPED_TRACE("symbols past the segment");
    run.reset();
    // Leftover bytes would now show up as 0xAA instead of passing for the expected 0.
    run.scratch.fill(static_cast<char>(0xAA));
    // Eight 3-bit codes are claimed but only four symbols follow, so the payload ends after 21
    // bytes.
    parse(run, jpeg::parse_dht, test::huffman_table(0x11, {0, 0, 8}, {1, 2, 3, 4}));
    const HuffmanTable& ac = run.entropy.decoder.ac_tables[1];
    EXPECT_EQ(ac.defined, -1);
    EXPECT_EQ(ac.direct_symbol[3], 4);
    EXPECT_EQ(ac.direct_symbol[4], 0);
    EXPECT_EQ(ac.direct_symbol[7], 0);
    EXPECT_EQ(ac.symbols[4], 0);
    // The code ranges follow the counts, not the symbols present: all eight codes remain valid,
    // and the last four decode to 0.
    EXPECT_EQ(ac.code_end[2], 8);
  }
}

TEST(QuantTableLayout, Tables) {
  test::DecodeStage run;
  {
    SCOPED_TRACE("two 8-bit tables in 130 bytes");
    run.reset();
    parse(run, jpeg::parse_dqt, dqt8(0x00, 1) + dqt8(0x03, 100));
    EXPECT_EQ(run.entropy.decoder.quant_tables[0].defined, -1);
    EXPECT_EQ(run.entropy.decoder.quant_tables[3].defined, -1);
    EXPECT_EQ(run.entropy.decoder.quant_tables[1].defined, 0);
    // Entries are stored as sixteen times the segment's value and in the segment's order: entry 5
    // of table 3 is (100 + 5) * 16.
    EXPECT_EQ(run.entropy.decoder.quant_tables[0].entries[0], 16);
    EXPECT_EQ(run.entropy.decoder.quant_tables[0].entries[63], 64 * 16);
    EXPECT_EQ(run.entropy.decoder.quant_tables[3].entries[5], 105 * 16);
  }
  {
    SCOPED_TRACE("a 16-bit table of 129 bytes, kept to 16 bits after times 16");
    run.reset();
    parse(run, jpeg::parse_dqt, dqt16(1, {300, 2047, 2048, 4095, 4096, 4097, 65535}));
    const auto& e = run.entropy.decoder.quant_tables[1].entries;
    EXPECT_EQ(run.entropy.decoder.quant_tables[1].defined, -1);
    // Products wrap to signed 16 bits: 2048 * 16 = 32768 becomes -32768, 4095 * 16 = 65520 becomes
    // -16, and 4096 * 16 = 65536 becomes 0. The final 16 is the first filler value of 1.
    const std::vector<int16_t> expected = {4800, 32752, -32768, -16, 0, 16, -16, 16};
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(e[i], expected[i]) << i;
  }
  {
    SCOPED_TRACE("a 16-bit table cut short by the segment");
    run.reset();
    run.scratch.fill(static_cast<char>(0xAA));
    std::vector<uint16_t> head(41, 1);
    head[0] = 7;
    // The two bytes differ from each other and from 0, so entry 40 tells whether the high byte
    // alone was used.
    head[40] = 0x0102;
    Bytes cut = dqt16(2, head);
    cut.resize(1 + 2 * 40 + 1);  // 40 values and the high byte of the 41st
    parse(run, jpeg::parse_dqt, cut);
    const auto& e = run.entropy.decoder.quant_tables[2].entries;
    EXPECT_EQ(e[0], 7 * 16);
    EXPECT_EQ(e[39], 16);
    EXPECT_EQ(e[40], 0x0100 * 16);  // the low byte lies past the segment
    EXPECT_EQ(e[41], 0);
    EXPECT_EQ(e[63], 0);
  }
}

TEST(TableSegments, LinesAndRestartInterval) {
  test::DecodeStage run;
  run.reset();
  run.entropy.decoder.image_height = 100;
  parse(run, jpeg::parse_dnl, {0x01, 0xE0});
  EXPECT_EQ(run.entropy.decoder.image_height, 480);

  // The countdown is armed one above the interval, even for interval 0, where it is 1. The value
  // 300 is 01 2C in the segment and needs both bytes.
  for (int16_t interval : {0, 1, 300}) {
    parse(run, jpeg::parse_dri, {static_cast<uint8_t>(interval >> 8), static_cast<uint8_t>(interval & 0xFF)});
    EXPECT_EQ(run.entropy.decoder.restart_interval, interval);
    EXPECT_EQ(run.entropy.decoder.restart_countdown, interval + 1);
  }

  // A payload too short for its word reads the missing bytes as 0.
  parse(run, jpeg::parse_dri, {});
  // The interval was 300 before, so the 0 comes from this empty payload.
  EXPECT_EQ(run.entropy.decoder.restart_interval, 0);
  parse(run, jpeg::parse_dnl, {0x02});
  EXPECT_EQ(run.entropy.decoder.image_height, 512);
}

// The second pass only moves through DHT, DQT and DNL, but still tests the
// length; DRI re-arms the restart count.
TEST(TableSegments, SecondPass) {
  test::DecodeStage run;
  run.reset();
  run.entropy.decoder.pass = 2;
  // In the first pass this level prints the contents of the segments, so the empty output below
  // shows that the second pass reports nothing, not even for DRI.
  run.settings.detail_level = 3;
  // Differs from the 480 in the DNL segment, so a height taken over in this pass would be noticed.
  run.entropy.decoder.image_height = 100;
  const std::string out = test::printed([&] {
    parse(run, jpeg::parse_dht, kSmallDc + Bytes{0});
    parse(run, jpeg::parse_dqt, dqt8(0x00, 1));
    parse(run, jpeg::parse_dnl, {0x01, 0xE0});
    parse(run, jpeg::parse_dri, {0, 4});
  });
  EXPECT_EQ(out, "");
  EXPECT_EQ(run.entropy.decoder.dc_tables[0].defined, 0);
  EXPECT_EQ(run.entropy.decoder.quant_tables[0].defined, 0);
  EXPECT_EQ(run.entropy.decoder.image_height, 100);
  EXPECT_EQ(run.entropy.decoder.restart_interval, 4);
  EXPECT_EQ(run.entropy.decoder.restart_countdown, 5);

  int code = -1;
  const std::string refused = test::printed([&] {
    code = test::exit_code_of(run, [&] {
      // The body is put together by hand because parse() expects success. The field 0x1003 is
      // 4099, less its own two bytes 4097, one more than the work area takes. The run is still in
      // its second pass.
      test::FedInput input(run.entropy.input, Bytes{0x10, 0x03} + Bytes(4097, 0));
      return jpeg::parse_dht(run.header_run);
    });
  });
  EXPECT_EQ(code, 3);
  EXPECT_EQ(refused, sjis("ＤＨＴのパラメタ域が長すぎます(4097)。\n"));
}

}  // namespace
}  // namespace taviren
