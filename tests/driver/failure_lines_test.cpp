// Every run that ends with exit code 1 to 4 says in one English line on
// standard error what happened, to which file, and what can be done; the
// viewer's own message on standard output stays as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "driver/failure_lines.h"
#include "support/jpeg_maker.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace taviren {
namespace {

// Writes one small picture or damaged file per kind of refusal, then runs the binary once per
// table row and compares exit code and standard error. The file names end in .jpg even where the
// content is something else, so the expected wording has to come from the bytes.
TEST(FailureLines, EveryRefusalSaysWhatHappened) {
  test::TempDir dir;
  test::JpegRecipe recipe;
  recipe.width = 64;
  recipe.height = 48;
  const std::vector<uint8_t> jpeg = test::make_jpeg(recipe);
  const std::string good = dir.write("good.jpg", jpeg);
  std::vector<uint8_t> cut = jpeg;
  // Keeps the headers and 40 bytes of scan data, so the file is accepted as a JPEG and runs out
  // only while decoding. The picture must have more scan data than that, since resize would
  // otherwise pad with zeros.
  cut.resize(test::scan_data_start(jpeg) + 40);
  const std::string cut_file = dir.write("cut.jpg", cut);
  // The length 16 is given because the literal holds zero bytes; without it the string would end
  // after the 8-byte signature.
  const std::string png = dir.write("photo.jpg", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
  const std::string text = dir.write("notes.jpg", std::string("just some words\n"));
  const std::string empty = dir.write("empty.jpg", std::string());
  // Only the paths are made here; jpegtran writes both files below and must be installed, or the
  // test stops.
  const std::string progressive = dir.file("progressive.jpg");
  const std::string arithmetic = dir.file("arithmetic.jpg");
  ASSERT_EQ(std::system(("jpegtran -progressive -outfile " + progressive + " " + good).c_str()), 0);
  ASSERT_EQ(std::system(("jpegtran -arithmetic -outfile " + arithmetic + " " + good).c_str()), 0);
  // Ten bytes beside short.jpg give -p0 a palette file that is too small, while good.jpg has none
  // beside it and gives the missing-file case.
  dir.write("short.rgb", std::string(10, '\x05'));
  const std::string short_rgb = dir.write("short.jpg", jpeg);
  const struct {
    std::vector<std::string> args;
    int exit_code;
    // Held without the "taviren: " prefix and the newline, which the comparison adds.
    std::string line;
  } cases[] = {
      {{}, 1, "no file name given: taviren [options] FILE.jpg (taviren --help lists the options)"},
      {{"-?"}, 1, "the usage was shown (-?); taviren --help lists every option"},
      {{"-x3", good}, 2, "bad option or argument -x3 (taviren -? lists the viewer's options, taviren --help all)"},
      {{"-m1"}, 2, "no file name given: taviren [options] FILE.jpg"},
      {{dir.file("missing.jpg")}, 2, "cannot open " + dir.file("missing.jpg") + ": No such file or directory"},
      {{png}, 3, png + " is not a JPEG file (it looks like a PNG picture)"},
      {{text}, 3, text + " is not a JPEG file (it looks like text)"},
      {{empty}, 3, empty + " is empty, not a JPEG file"},
      {{cut_file}, 3, cut_file + " ends early, after " + std::to_string(cut.size()) + " bytes: the file is cut short"},
      {{"--no-transcode", progressive}, 3, progressive + " is a progressive JPEG: show it with --transcode"},
      {{"--no-transcode", arithmetic}, 3, arithmetic + " is an arithmetic-coded JPEG: show it with --transcode"},
      {{"-p0", good}, 3,
       "cannot open the palette file " + dir.file("good.rgb") + " that -p0 reads: No such file or directory"},
      {{"-p0", short_rgb}, 3, "the palette file " + dir.file("short.rgb") + " is shorter than 48 bytes"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--display=none", "-i0"};
    // The usage case needs an empty command line, so even the two common options must go.
    if (c.args.empty()) args.clear();  // no argument at all
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(c.line);
    const test::RunResult r = test::run_taviren(args);
    EXPECT_EQ(r.exit_code, c.exit_code);
    // Equality over the whole stream also rules out a second line.
    EXPECT_EQ(r.err, "taviren: " + c.line + "\n");
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(r.out.rfind(test::kBanner, 0), 0u) << "the viewer's own output comes first";
  }
  // A run that ends well says nothing on standard error.
  EXPECT_EQ(test::run_taviren({"--display=none", "-i0", good}).err, "");
}

TEST(FailureLines, TheFirstBytesTellWhatAFileIs) {
  const struct {
    std::string bytes;
    // Empty when the bytes match no known kind, as for 01 02 03.
    std::string kind;
  } cases[] = {
      {"\x89PNG\r\n", "a PNG picture"},  {"GIF89a", "a GIF picture"},    {"BM\x36\x10", "a BMP picture"},
      {std::string("RIFF\0\0\0\0WEBPVP8 ", 16), "a WebP picture"}, {"%PDF-1.7", "a PDF document"}, {"II*\0", "a TIFF picture"},
      {std::string("\0\0\0\x18" "ftypheic", 12), "an HEIF or MP4 file"}, {"hello\n", "text"},
      {std::string("\x01\x02\x03", 3), ""},
  };
  for (const auto& c : cases) {
    // The bytes are passed as unsigned, so 0x89 arrives as 137 even where plain char is signed.
    const auto* b = reinterpret_cast<const unsigned char*>(c.bytes.data());
    EXPECT_EQ(kind_of_file(b, c.bytes.size()), c.kind) << c.kind;
  }
}

}  // namespace
}  // namespace taviren
