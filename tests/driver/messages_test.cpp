// Every message's bytes are its Japanese text in Shift-JIS, encoded here by
// glibc's iconv, independently of the generator that wrote the catalogue.
#include <gtest/gtest.h>

#include "common/messages.h"
#include "support/run_binary.h"

namespace taviren {
namespace {

TEST(Messages, EveryMessageIsItsTextInShiftJis) {
  for (const msg::MessageText& m : msg::all_messages) {
    SCOPED_TRACE(m.name);
    EXPECT_EQ(std::string(m.sjis), test::sjis(m.utf8));
  }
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
