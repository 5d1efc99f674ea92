// The APP9 "KORVA" palette-hint segment: how each kind is written, and how
// an APP9 segment already in a file is judged.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace taviren::prepare {

// 16 entries of 8-bit red, green, blue, entry 0 first.
using Palette16 = std::array<std::array<uint8_t, 3>, 16>;

enum class HintKind { palette, pairs, mono16, mono256, text };

// The codes of the hint kinds, as the byte after the identifier holds them.
uint8_t code_of(HintKind kind);

// The whole segment (0xFF 0xE9, length, payload) of each kind. The palette
// is used by palette and pairs, the text by text only.
std::vector<uint8_t> hint_segment(HintKind kind, const Palette16& palette, const std::string& text);

// The pair table of the pairs hint: entry 16 * i + j the channel by channel
// truncated mean of palette colours i and j, which the viewer's test of a
// pair table passes (its diagonal is the palette itself).
std::vector<uint8_t> pair_table(const Palette16& palette);

// The longest text a text hint may carry: the viewer takes APP9 payloads of
// at most 4096 bytes, and the payload holds identifier, code and a zero.
inline constexpr size_t kMaxHintText = 4096 - 8;

enum class App9Verdict {
  foreign,    // another program's APP9: kept
  korva,      // a palette hint the viewer reads: replaced
  malformed,  // a KORVA hint the viewer cannot use, or a payload it refuses: dropped, and said
};

struct App9Judgement {
  App9Verdict verdict;
  std::string why;  // for malformed
};

App9Judgement judge_app9(const uint8_t* payload, size_t size);

}  // namespace taviren::prepare
