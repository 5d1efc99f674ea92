// Messages in the console's charset, and the port's own options.
#include <gtest/gtest.h>

#include "support/run_binary.h"
#include "support/segment_bytes.h"
#include "support/temp_dir.h"

namespace taviren {
namespace {

using test::run_taviren;

TEST(Console, ShiftJisByDefaultUtf8WhenAsked) {
  test::TempDir dir;
  // A name in UTF-8 passes through unchanged in both charsets.
  const std::string name = dir.write("写真.jpg", test::soi() + test::eoi());
  const std::string sjis_out = run_taviren({"-i0", "-m1", name}).out;
  EXPECT_NE(sjis_out.find(test::sjis("ファイル名 = ") + name + "\n"), std::string::npos);
  EXPECT_NE(sjis_out.find(test::sjis("画像のないデータです。\n")), std::string::npos);

  const std::string utf8_out = run_taviren({"--charset=utf-8", "-i0", "-m1", name}).out;
  EXPECT_NE(utf8_out.find("ファイル名 = " + name + "\n"), std::string::npos);
  EXPECT_NE(utf8_out.find("画像のないデータです。\n"), std::string::npos);
  EXPECT_EQ(run_taviren({"--charset=sjis", "-i0", "-m1", name}).out, sjis_out);
}

TEST(HostOptions, RefusedAndInformational) {
  struct Case {
    std::vector<std::string> args;
    const char* expected_start;  // after the banner for the viewer's own lines
    int exit_code;
  } cases[] = {
      {{"--frobnicate", "x.jpg"}, "taviren: unknown option --frobnicate", 2},
      {{"--pages", "x.jpg"}, "taviren: option --pages needs a value", 2},
      {{"--screen=", "x.jpg"}, "taviren: option --screen needs a value", 2},
      {{"--charset=latin1", "x.jpg"}, "taviren: --charset must be sjis or utf-8", 2},
      {{"--display=tv", "x.jpg"}, "taviren: --display must be window, terminal or none", 2},
      {{"--version"}, "JPEG Viewer TAVIREN for PC-9801  Ver 1.04", 0},
      {{"--help"}, "JPEG Viewer TAVIREN for PC-9801  Ver 1.04", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const test::RunResult r = run_taviren(c.args);
    EXPECT_EQ(r.out.rfind(c.expected_start, 0), 0u) << r.out;
    EXPECT_EQ(r.exit_code, c.exit_code);
  }
  // --help shows the viewer's usage and then the port's options.
  const std::string help = run_taviren({"--help"}).out;
  EXPECT_NE(help.find(test::sjis("使用法 : TAVIREN [options] filename\n")), std::string::npos);
  EXPECT_NE(help.find("--pages=PREFIX"), std::string::npos);
}

TEST(HostOptions, NeverReachTheViewersParser) {
  test::TempDir dir;
  const std::string name = dir.write("p.jpg", test::soi() + test::eoi());
  const test::RunResult r = run_taviren({"-i0", "-m1", "--charset=sjis", name});
  EXPECT_EQ(r.exit_code, 0);
  // No picture was set up, so --pages writes nothing.
  const test::RunResult none = run_taviren({"-i0", "-m1", "--pages=" + dir.file("p"), name});
  EXPECT_EQ(none.exit_code, 0);
  EXPECT_FALSE(test::file_exists(dir.file("p-0.png")));
}

}  // namespace
}  // namespace taviren
