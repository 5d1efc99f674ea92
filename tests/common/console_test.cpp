// The console: messages in the run's language and charset; text from the
// JPEG file with its control characters made visible when asked, in either
// charset, and byte for byte otherwise.
#include "common/console.h"

#include <gtest/gtest.h>

#include <string>

#include "common/messages.h"
#include "support/run_binary.h"

namespace taviren {
namespace {

TEST(VisibleControls, EachCharset) {
  const struct Case {
    const char* what;
    Charset charset;
    std::string text;
    std::string shown;
  } cases[] = {
      {"plain text", Charset::utf8, "Photo 1994, Tokyo", "Photo 1994, Tokyo"},
      {"OSC 52 to the clipboard", Charset::utf8, "\x1b]52;c;aGk=\a", "^[]52;c;aGk=^G"},
      {"C0 at both ends and DEL", Charset::sjis, std::string("\0\x01\x1f\x7f", 4), "^@^A^_^?"},
      {"tab and line feed kept", Charset::sjis, "a\tb\nc", "a\tb\nc"},
      {"CR before a line feed kept", Charset::utf8, "a\r\nb", "a\r\nb"},
      {"a CR of its own shown", Charset::sjis, "fake\rreal\r\r\n", "fake^Mreal^M\r\n"},
      {"CR at the end shown", Charset::utf8, "x\r", "x^M"},
      {"C1 in UTF-8", Charset::utf8, "\xc2\x80\xc2\x9b" "2J\xc2\x9d", "<U+0080><U+009B>2J<U+009D>"},
      {"UTF-8 beside C1 untouched", Charset::utf8, "\xc2\xa0\xc2\xbf\xe3\x82\x9b\xf0\x9f\x98\x80",
       "\xc2\xa0\xc2\xbf\xe3\x82\x9b\xf0\x9f\x98\x80"},
      {"lone C1 bytes are not UTF-8 C1", Charset::utf8, "\x9b\x85", "\x9b\x85"},
      // Trail bytes 0x80..0x9F and lead bytes in the C1 range: 亜 (88 9F),
      // ÷ (81 80), 奸 (9B 40), 黑 (FC 4B, trail below 0x7F), 滌 (9F FC).
      {"Shift-JIS pairs whole", Charset::sjis, "\x88\x9f\x81\x80\x9b\x40\xfc\x4b\x9f\xfc",
       "\x88\x9f\x81\x80\x9b\x40\xfc\x4b\x9f\xfc"},
      {"Shift-JIS 0x80..0x9F bytes alone", Charset::sjis, "\x80\xa0\x9b", "\x80\xa0\x9b"},
      // After a lead byte, a byte no trail can be is read on its own.
      {"lead byte before ESC", Charset::sjis, "\x81\x1b[2J", "\x81^[[2J"},
      {"lead byte before DEL", Charset::sjis, "\x9f\x7f", "\x9f^?"},
      {"lead byte before a line feed", Charset::sjis, "\xe0\n", "\xe0\n"},
      {"two leads: the second is a trail", Charset::sjis, "\x81\x81\x1b", "\x81\x81^["},
      {"half-width katakana", Charset::sjis, "\xb6\xc0\x1b", "\xb6\xc0^["},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(console::visible_controls(c.text, c.charset), c.shown);
  }
}

TEST(FileText, EscapedOnlyWhenAsked) {
  // 日本語, then an escape sequence and a lone lead byte before a BEL.
  const char* sjis = "\x93\xfa\x96\x7b\x8c\xea\x1b]0;t\a\x81\x07";
  const char* utf8 = "日本語\x1b]0;t\a\xef\xbf\xbd\a";
  const struct {
    Charset charset;
    bool escape;
    std::string shown;
  } cases[] = {
      {Charset::sjis, false, sjis},
      {Charset::utf8, false, utf8},
      {Charset::sjis, true, "\x93\xfa\x96\x7b\x8c\xea^[]0;t^G\x81^G"},
      {Charset::utf8, true, "日本語^[]0;t^G\xef\xbf\xbd^G"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.charset == Charset::utf8 ? "UTF-8" : "Shift-JIS") + (c.escape ? ", escaped" : ""));
    Console console;
    console.charset = c.charset;
    console.escape_file_text = c.escape;
    EXPECT_EQ(std::string(console::file_text(console, sjis)), c.shown);
    // A second text replaces the first.
    EXPECT_EQ(std::string(console::file_text(console, "\x1b")), c.escape ? "^[" : "\x1b");
  }
}

// A message in each language and charset: the catalogue's English text of
// the same message with the same arguments, the same bytes in either
// charset; the file's text beside it converted as in Japanese; a format the
// catalogue does not hold as it is.
TEST(Console, MessagesInTheConsolesLanguageAndCharset) {
  struct Kept final : Observer {
    void message(std::string_view bytes) override { out.append(bytes); }
    std::string out;
  };
  const char* comment = "\x93\xfa\x96\x7b\x8c\xea";  // 日本語 in Shift-JIS
  const struct {
    Language language;
    Charset charset;
    std::string shown;
  } cases[] = {
      {Language::ja, Charset::sjis, test::sjis("解釈できないマーカー(D3)が現れました。\nコメント域 = 日本語\n")},
      {Language::ja, Charset::utf8, "解釈できないマーカー(D3)が現れました。\nコメント域 = 日本語\n"},
      {Language::en, Charset::sjis, "Cannot interpret the marker (D3).\nComment = " + std::string(comment) + "\n"},
      {Language::en, Charset::utf8, "Cannot interpret the marker (D3).\nComment = 日本語\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.language == Language::en ? "English" : "Japanese") +
                 (c.charset == Charset::utf8 ? ", UTF-8" : ", Shift-JIS"));
    Kept kept;
    Console console;
    console.observer = &kept;
    console.language = c.language;
    console.charset = c.charset;
    // Twice: the second time from what the console kept of the first.
    for (int twice = 0; twice < 2; ++twice) {
      kept.out.clear();
      console::print(console, msg::bad_marker, 0xD3);
      console::print(console, msg::comment_line, console::file_text(console, comment));
      EXPECT_EQ(kept.out, c.shown);
    }
    kept.out.clear();
    console::put(console, " - Linux port");
    EXPECT_EQ(kept.out, " - Linux port");
  }
}

}  // namespace
}  // namespace taviren
