/*
 * Builds KORVA hint segments for writing and judges APP9 payloads found in a file. On the way out,
 * the kind picks a code and its data, and one helper wraps both with marker, length and
 * identifier. On the way in, judging starts at the payload, with marker and length already
 * stripped, so the code sits at index 6 there but at 10 in a built segment. No state is kept
 * between calls.
 */
#include "prepare/korva_segment.h"

#include <cstdlib>
#include <cstring>

namespace taviren::prepare {
namespace {

constexpr char kIdentifier[6] = {'K', 'O', 'R', 'V', 'A', '\0'};
constexpr size_t kHeader = 7;  // identifier and code
constexpr size_t kLargestPayload = 4096;  // what the viewer reads of an APP9 segment

std::vector<uint8_t> segment_of(uint8_t code, const uint8_t* data, size_t size) {
  // The length counts its own two bytes but not the marker: a 48-byte palette gives 2 + 7 + 48 =
  // 57, stored as 0x00 0x39, in a segment of 59 bytes.
  const size_t length = 2 + kHeader + size;
  std::vector<uint8_t> out(2 + length);
  out[0] = 0xFF;
  out[1] = 0xE9;
  out[2] = static_cast<uint8_t>(length >> 8);
  out[3] = static_cast<uint8_t>(length & 0xFF);
  std::memcpy(out.data() + 4, kIdentifier, sizeof kIdentifier);
  out[4 + sizeof kIdentifier] = code;
  if (size > 0) std::memcpy(out.data() + 4 + kHeader, data, size);
  return out;
}

// The viewer's own acceptance test of a pair table, so that a table it
// would refuse is recognised in a file as well.
bool pairs_usable(const uint8_t* t) {
  for (int i = 0; i < 16; ++i)
    for (int j = 0; j < 16; ++j)
      for (int c = 0; c < 3; ++c) {
        // Entry 17 * i is 16 * i + i, the diagonal, read as colour i itself. With a = 255 and b =
        // 0 the mean is 127, so m may lie from 111 to 143.
        const int a = t[3 * (17 * i) + c], b = t[3 * (17 * j) + c], m = t[3 * (16 * i + j) + c];
        if (std::abs(m - (a + b) / 2) > 16) return false;
      }
  return true;
}

}  // namespace

uint8_t code_of(HintKind kind) {
  switch (kind) {
    case HintKind::palette: return 0x04;
    case HintKind::pairs: return 0x08;
    case HintKind::mono16: return 0x84;
    case HintKind::mono256: return 0x88;
    case HintKind::text: return 0x00;
  }
  return 0x00;
}

std::vector<uint8_t> pair_table(const Palette16& palette) {
  std::vector<uint8_t> table(256 * 3);
  for (size_t i = 0; i < 16; ++i)
    for (size_t j = 0; j < 16; ++j)
      for (size_t c = 0; c < 3; ++c)
        table[3 * (16 * i + j) + c] = static_cast<uint8_t>((palette[i][c] + palette[j][c]) / 2);
  return table;
}

std::vector<uint8_t> hint_segment(HintKind kind, const Palette16& palette, const std::string& text) {
  const uint8_t code = code_of(kind);
  switch (kind) {
    case HintKind::palette: {
      uint8_t bytes[48];
      for (size_t i = 0; i < 16; ++i) std::memcpy(bytes + 3 * i, palette[i].data(), 3);
      return segment_of(code, bytes, sizeof bytes);
    }
    case HintKind::pairs: {
      const std::vector<uint8_t> table = pair_table(palette);
      return segment_of(code, table.data(), table.size());
    }
    case HintKind::text: {
      // With its zero byte, so that a reader that wants a C string finds one.
      std::vector<uint8_t> bytes(text.begin(), text.end());
      bytes.push_back(0);
      return segment_of(code, bytes.data(), bytes.size());
    }
    case HintKind::mono16:
    case HintKind::mono256:
      // The code alone is the hint; with size 0 the null pointer is never read.
      return segment_of(code, nullptr, 0);
  }
  return {};
}

App9Judgement judge_app9(const uint8_t* p, size_t size) {
  const bool korva = size >= sizeof kIdentifier && std::memcmp(p, kIdentifier, sizeof kIdentifier) == 0;
  // Tested before the identifier counts, so an oversized APP9 of another program is malformed too,
  // not foreign.
  if (size > kLargestPayload)
    return {App9Verdict::malformed, "an APP9 segment of " + std::to_string(size) +
                                        " bytes, longer than the viewer reads (4096), which it refuses"};
  if (!korva) return {App9Verdict::foreign, ""};
  if (size < kHeader) return {App9Verdict::malformed, "a KORVA segment without a code"};
  const uint8_t code = p[6];
  const size_t data = size - kHeader;
  // Only a lower bound: surplus bytes are accepted. The same check for pairs must come before
  // pairs_usable, which reads 768 bytes without knowing the size.
  if (code == 0x04 && data < 48)
    return {App9Verdict::malformed, "a KORVA palette of " + std::to_string(data) + " bytes instead of 48"};
  if (code == 0x08 && data < 768)
    return {App9Verdict::malformed, "a KORVA pair table of " + std::to_string(data) + " bytes instead of 768"};
  if (code == 0x08 && !pairs_usable(p + kHeader))
    return {App9Verdict::malformed, "a KORVA pair table that page switching cannot show"};
  // Codes other than 0x04 and 0x08 arrive here with their data unchecked.
  return {App9Verdict::korva, ""};
}

}  // namespace taviren::prepare
