// Every message's bytes are its Japanese text in Shift-JIS, encoded here by
// glibc's iconv, independently of the generator that wrote the catalogue;
// and every message has an English text that prints the same arguments in
// the same lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/messages.h"
#include "support/run_binary.h"

namespace taviren {
namespace {

// The printf conversions of a format, in order, as printf reads them: "%"
// then flags, width, precision and the conversion letter; "%%" is one.
std::vector<std::string> conversions(const std::string& format) {
  std::vector<std::string> out;
  for (size_t i = format.find('%'); i != std::string::npos; i = format.find('%', i)) {
    size_t end = i + 1;
    while (end < format.size() && std::string_view("-+ #0123456789.").find(format[end]) != std::string_view::npos) ++end;
    out.push_back(format.substr(i, end + 1 - i));
    i = end + 1;
  }
  return out;
}

TEST(Messages, EveryMessageIsItsTextInShiftJis) {
  for (const msg::MessageText& m : msg::all_messages) {
    SCOPED_TRACE(m.name);
    EXPECT_EQ(std::string(m.sjis), test::sjis(m.utf8));
  }
}

TEST(Messages, EveryMessageHasItsEnglishTextWithTheSameArgumentsAndLines) {
  for (const msg::MessageText& m : msg::all_messages) {
    SCOPED_TRACE(m.name);
    const std::string japanese = m.utf8;
    ASSERT_NE(m.english, nullptr);
    const std::string english = m.english;
    EXPECT_FALSE(english.empty());
    // Plain ASCII: the same bytes in Shift-JIS and UTF-8, and no Japanese
    // left in it.
    EXPECT_TRUE(std::all_of(english.begin(), english.end(),
                            [](char c) { return c == '\n' || (c >= 0x20 && c < 0x7F); }))
        << english;
    EXPECT_EQ(conversions(english), conversions(japanese)) << english;
    EXPECT_EQ(std::count(english.begin(), english.end(), '\n'), std::count(japanese.begin(), japanese.end(), '\n'));
    EXPECT_EQ(english.ends_with('\n'), japanese.ends_with('\n'));
  }
  // The reader of the conversions, on the catalogue's longest and oddest.
  EXPECT_EQ(conversions("    : %2d = (%2d,%2d,%2d)\n%%%4d"), (std::vector<std::string>{"%2d", "%2d", "%2d", "%2d", "%%", "%4d"}));
}

TEST(Messages, SpotChecksAgainstHandEncodedBytes) {
  // ＪＰＥＧ is four full-width letters: 82 69 82 6F 82 64 82 66.
  EXPECT_EQ(std::string(msg::cannot_open_jpeg).substr(0, 8), "\x82\x69\x82\x6F\x82\x64\x82\x66");
  // 表 ends in 0x5C, which must not be taken for a backslash escape.
  EXPECT_NE(std::string(msg::usage_3).find("\x95\x5C\x8E\xA6"), std::string::npos);
  // Half-width katakana are single bytes: ｶﾗｰ is B6 D7 B0.
  EXPECT_NE(std::string(msg::usage_2).find("\xB6\xD7\xB0"), std::string::npos);
}

}  // namespace
}  // namespace taviren
