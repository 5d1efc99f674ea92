// The run's console on its observer.
#include "common/console.h"

#include <cstdio>
#include <vector>

#include "common/messages.h"

namespace taviren::console {
namespace {

SjisToUtf8& converter(Console& c) {
  if (c.to_utf8 == nullptr) c.to_utf8 = std::make_unique<SjisToUtf8>();
  return *c.to_utf8;
}

// The English text of the catalogue's message at `format`, or null for a
// format the catalogue does not hold.
const char* english_of(const char* format) {
  for (const msg::MessageText& m : msg::all_messages)
    if (m.sjis == format) return m.english;
  return nullptr;
}

const char* shown_format(Console& c, const char* format) {
  // The viewer's own bytes are printed as they stand, with nothing looked
  // up: -i3 prints a table's entries one number at a time.
  if (c.language == Language::ja && c.charset == Charset::sjis) return format;
  auto it = c.shown_formats.find(format);
  if (it == c.shown_formats.end()) {
    const char* english = c.language == Language::en ? english_of(format) : nullptr;
    // English is ASCII, the same bytes in both charsets.
    std::string shown = english != nullptr           ? std::string(english)
                        : c.charset == Charset::utf8 ? converter(c)(format)
                                                     : std::string(format);
    it = c.shown_formats.emplace(format, std::move(shown)).first;
  }
  return it->second.c_str();
}

}  // namespace

void vprint(Console& c, const char* format, va_list args) {
  format = shown_format(c, format);
  char small[512];
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(small, sizeof small, format, args);
  if (n < 0) {
    va_end(again);
    return;
  }
  if (static_cast<size_t>(n) < sizeof small) {
    c.observer->message(std::string_view(small, static_cast<size_t>(n)));
  } else {
    std::vector<char> big(static_cast<size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), format, again);
    c.observer->message(std::string_view(big.data(), static_cast<size_t>(n)));
  }
  va_end(again);
}

void print(Console& c, const char* format, ...) {
  va_list args;
  va_start(args, format);
  vprint(c, format, args);
  va_end(args);
}

void put(Console& c, const char* message) { c.observer->message(shown_format(c, message)); }

const char* file_text(Console& c, const char* sjis) {
  if (c.charset == Charset::sjis && !c.escape_file_text) return sjis;
  c.text = c.charset == Charset::utf8 ? converter(c)(sjis) : std::string(sjis);
  if (c.escape_file_text) c.text = visible_controls(c.text, c.charset);
  return c.text.c_str();
}

std::string visible_controls(std::string_view text, Charset charset) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0u;
    // Byte by byte is safe in Shift-JIS too: a trail byte is 0x40..0x7E or
    // 0x80..0xFC, never C0 or DEL, and 0x80..0x9F are left alone there (they
    // lead double-byte characters). A lead byte before a control is broken
    // text, and the terminal still takes the control as one.
    if (charset == Charset::utf8 && byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
      // A C1 control, U+0080..U+009F: a terminal takes the 8-bit CSI, OSC
      // and DCS as it takes ESC [, ESC ] and ESC P. (The converter's UTF-8
      // is well formed, so this 0xC2 is a lead byte.)
      out += "<U+00";
      out += kHex[next >> 4];
      out += kHex[next & 0xF];
      out += '>';
      ++i;
    } else if (byte == '\t' || byte == '\n' || (byte == '\r' && next == '\n')) {
      // A CR of its own sends the cursor back over the line, which the rest
      // of the text would then overwrite: the label before it, or lines that
      // pass for the viewer's own. Before a line feed it only ends the line.
      out += static_cast<char>(byte);
    } else if (byte < 0x20) {
      out += '^';
      out += static_cast<char>(byte + 0x40);
    } else if (byte == 0x7F) {
      out += "^?";
    } else {
      out += static_cast<char>(byte);
    }
  }
  return out;
}

bool key_waiting(Console& c) { return c.observer->key_waiting(); }
void read_key(Console& c) { c.observer->wait_key(); }
void bell(Console& c) { c.observer->bell(); }
bool take_break(Console& c) { return c.observer->take_break(); }

}  // namespace taviren::console
