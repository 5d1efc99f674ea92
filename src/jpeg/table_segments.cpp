// The table segments: DHT into the decoding layout of HuffmanTable, DQT into
// QuantTable (values times 16, in the segment's zig-zag order), DNL into
// image_height, DRI into the restart interval and countdown.
//
// Every way these segments can be refused (all exit code 3, after text_on, or
// restore_display in the EOI step):
//   payload above 4096 bytes       "ＤＨＴ/ＤＱＴ/ＤＮＬ/ＤＲＩのパラメタ域が長すぎます(%u)。"
//   DHT identifier not 0, 1, 0x10, 0x11
//                                  "ＤＣ/ＡＣハフマンテーブルの番号(%d)が異常です。"
//   DQT table number above 3       "量子化テーブルの番号(%d)が異常です。"
//   DQT precision not 0 or 1       "量子化テーブルの精度(%d)が異常です。"
// Everything else that is wrong decodes on with defined values: bytes past a
// segment's length read as 0 (symbols, quantisation values, the word of a
// DRI or DNL of fewer than two bytes); symbols past a table's room (16 DC,
// 256 AC) read as 0; quantisation values keep the low 16 bits of value * 16.
#include "jpeg/table_segments.h"

#include <algorithm>

#include "common/console.h"
#include "common/end_run.h"
#include "common/fixed16.h"
#include "common/messages.h"
#include "jpeg/decode/byte_reader.h"
#include "jpeg/header_run.h"
#include "jpeg/marker_walk.h"

namespace taviren::jpeg {
namespace {

constexpr int32_t kDcSymbolRoom = 16;
constexpr int32_t kAcSymbolRoom = 256;
constexpr int32_t kHuffmanHeader = 17;  // identifier byte and 16 counts

bool second_pass(HeaderRun& run) { return run.entropy.decoder.pass > 1; }
bool reporting(HeaderRun& run, int16_t level) { return run.settings.detail_level >= level && !second_pass(run); }

// The payload of the segment just read into scratch. Bytes at or past its
// length read as 0.
struct Payload {
  uint16_t length;
};

uint8_t byte_at(HeaderRun& run, Payload payload, int32_t i) {
  if (i < 0 || i >= payload.length) return 0;
  return static_cast<uint8_t>(run.scratch[static_cast<size_t>(i)]);
}

uint16_t word_at(HeaderRun& run, Payload payload, int32_t i) {
  if (i >= 0 && i + 1 < payload.length) return decode::get_be16(reinterpret_cast<const uint8_t*>(run.scratch.data()) + i);
  return static_cast<uint16_t>((byte_at(run, payload, i) << 8) | byte_at(run, payload, i + 1));
}

// The common start of all four segments: the length test, then the payload
// into scratch.
Status read_payload(HeaderRun& run, const char* too_long_message, Payload& payload) {
  TAVIREN_TRY(read_length(run, payload.length));
  if (payload.length > kScratchSize) return failure(kExitData, segment_step(run), too_long_message, payload.length);
  return read_bytes(run, payload.length);
}

// Builds one Huffman table from the definition at p (identifier byte, 16
// counts, symbols) and returns its number of symbols k, as the counts give
// it, whether or not the segment holds them all.
//
// Worked example: counts {0, 2, 1} (lengths 2, 2, 3) and symbols 5 6 7 give
// the canonical codes 00, 01, 100:
//   length 1: first_code 0, code_end 0, value_start 0
//   length 2: first_code 0, code_end 2, value_start 0  (codes 0, 1)
//   length 3: first_code 4, code_end 5, value_start 2  (code 4)
//   length 4: first_code 10, code_end 10, value_start 3 ... doubling on
// and direct_symbol[0] = 5, [1] = 6, [4] = 7, min_length 2.
int32_t load_huffman_table(HeaderRun& run, HuffmanTable& table, Payload payload, int32_t p, int32_t room) {
  // Symbols the table keeps: those that both fit its room and lie inside the
  // segment; the others read as 0, in direct_symbol and symbols alike.
  const int32_t present = std::max(0, static_cast<int32_t>(payload.length) - (p + kHuffmanHeader));
  const int32_t kept_limit = std::min(room, present);
  auto symbol = [&](int32_t i) -> int16_t { return i < kept_limit ? byte_at(run, payload, p + kHuffmanHeader + i) : 0; };

  table = HuffmanTable{};  // a redefinition replaces the whole table
  table.stamp = ++run.table_stamps;
  uint16_t code = 0;
  int32_t k = 0;
  for (size_t l = 0; l < 16; ++l) {
    const uint8_t count = byte_at(run, payload, p + 1 + static_cast<int32_t>(l));
    table.value_start[l] = static_cast<int16_t>(k);
    table.counts[l] = count;
    table.first_code[l] = code;
    for (int32_t s = 0; s < count; ++s) {
      // Code values wrap at 16 bits only in tables with more codes than
      // their lengths allow; the test keeps even those inside the map.
      const auto value = static_cast<uint16_t>(code + s);
      if (value < table.direct_symbol.size()) table.direct_symbol[value] = symbol(k + s);
    }
    code = static_cast<uint16_t>(code + count);
    table.code_end[l] = code;
    k += count;
    code = static_cast<uint16_t>(code << 1);
  }
  // The shortest length is the first whose value_start counts a code of a
  // shorter or equal length: value_start[m] > 0 means codes of length <= m.
  table.min_length = 16;
  for (int16_t m = 0; m < 16; ++m) {
    if (table.value_start[static_cast<size_t>(m)] > 0) {
      table.min_length = m;
      break;
    }
  }
  table.min_length_index = static_cast<int16_t>(table.min_length - 1);
  for (int32_t i = 0; i < kept_limit && i < k; ++i) table.symbols[static_cast<size_t>(i)] = symbol(i);
  table.defined = -1;
  return k;
}

}  // namespace

Status parse_dht(HeaderRun& run) {
  Payload payload{};
  TAVIREN_TRY(read_payload(run, msg::dht_too_long, payload));
  if (second_pass(run)) return {};  // the tables of the first pass stand
  if (reporting(run, 2)) console::print(run.console, msg::report_dht, static_cast<unsigned>(payload.length));

  DecoderState& d = run.entropy.decoder;
  int32_t p = 0;
  int32_t remaining = payload.length;
  while (remaining > kHuffmanHeader) {
    const uint8_t id = byte_at(run, payload, p);
    HuffmanTable* table = nullptr;
    int32_t room = 0;
    if (id < 0x10) {
      if (id > 1) return failure(kExitData, segment_step(run), msg::bad_dc_table_number, static_cast<int>(id));
      table = &d.dc_tables[id];
      room = kDcSymbolRoom;
    } else {
      // The whole byte is shown: 0x12 prints as 18.
      if (id > 0x11) return failure(kExitData, segment_step(run), msg::bad_ac_table_number, static_cast<int>(id));
      table = &d.ac_tables[id - 0x10u];
      room = kAcSymbolRoom;
    }
    const int32_t k = load_huffman_table(run, *table, payload, p, room);
    if (reporting(run, 3)) {
      const auto& c = table->counts;
      console::print(run.console, msg::report_dht_id, static_cast<unsigned>(id));
      console::print(run.console, msg::report_dht_bits, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9], c[10], c[11],
                     c[12], c[13], c[14], c[15]);
    }
    // A definition that reaches the end of the segment (or runs past it)
    // is the last one.
    if (k + kHuffmanHeader >= remaining) break;
    remaining -= k + kHuffmanHeader;
    p += k + kHuffmanHeader;
  }
  return {};
}

Status parse_dqt(HeaderRun& run) {
  Payload payload{};
  TAVIREN_TRY(read_payload(run, msg::dqt_too_long, payload));
  if (second_pass(run)) return {};
  if (reporting(run, 2)) console::print(run.console, msg::report_dqt, static_cast<unsigned>(payload.length));

  DecoderState& d = run.entropy.decoder;
  int32_t p = 0;
  int32_t remaining = payload.length;
  while (remaining > 64) {
    const uint8_t n = byte_at(run, payload, p) & 0x0F;
    const uint8_t precision = byte_at(run, payload, p) >> 4;
    if (n > 3) return failure(kExitData, segment_step(run), msg::bad_quant_table_number, static_cast<int>(n));
    if (precision > 1) return failure(kExitData, segment_step(run), msg::bad_quant_precision, static_cast<int>(precision));

    // The values as the segment gives them, for the report; a 16-bit table
    // cut short by the segment's end reads its missing bytes as 0.
    std::array<uint16_t, 64> values{};
    for (int32_t i = 0; i < 64; ++i) {
      values[static_cast<size_t>(i)] = precision == 0 ? byte_at(run, payload, p + 1 + i) : word_at(run, payload, p + 1 + 2 * i);
    }
    // Times 16, kept to 16 bits. A 16-bit value of 4096 or more loses its
    // high bits here, and 2048 and more reads as negative; neither changes a
    // decoded block, whose product coefficient * entry keeps only 16 bits
    // anyway: (v * 16 mod 65536) * a = v * 16 * a (mod 65536).
    QuantTable& table = d.quant_tables[n];
    for (size_t i = 0; i < 64; ++i) table.entries[i] = fixed16::wrap(values[i] << 4);
    table.defined = -1;

    const int32_t size = precision == 0 ? 65 : 129;
    p += size;
    remaining = remaining <= size ? 0 : remaining - size;

    if (reporting(run, 3)) {
      console::print(run.console, msg::report_dqt_id, static_cast<unsigned>(n), (precision + 1) * 8);
      for (size_t row = 0; row < 8; ++row) {
        console::put(run.console, msg::report_line_start);
        for (size_t col = 0; col < 8; ++col) console::print(run.console, msg::report_dqt_entry, values[row * 8 + col]);
        console::put(run.console, msg::line_end);
      }
    }
  }
  return {};
}

Status parse_dnl(HeaderRun& run) {
  Payload payload{};
  TAVIREN_TRY(read_payload(run, msg::dnl_too_long, payload));
  if (second_pass(run)) return {};
  DecoderState& d = run.entropy.decoder;
  d.image_height = fixed16::wrap(word_at(run, payload, 0));
  if (reporting(run, 2)) console::print(run.console, msg::report_dnl, static_cast<unsigned>(payload.length));
  if (reporting(run, 3)) console::print(run.console, msg::report_dnl_size, d.image_width, d.image_height);
  return {};
}

Status parse_dri(HeaderRun& run) {
  Payload payload{};
  TAVIREN_TRY(read_payload(run, msg::dri_too_long, payload));
  // Both passes: the second pass re-arms the count for its own reading.
  DecoderState& d = run.entropy.decoder;
  d.restart_interval = fixed16::wrap(word_at(run, payload, 0));
  d.restart_countdown = fixed16::add(d.restart_interval, 1);
  if (second_pass(run)) return {};
  if (reporting(run, 2)) console::print(run.console, msg::report_dri, static_cast<unsigned>(payload.length));
  if (reporting(run, 3)) console::print(run.console, msg::report_dri_interval, d.restart_interval);
  return {};
}

}  // namespace taviren::jpeg
