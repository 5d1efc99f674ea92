// The command line and bad input, through the built binary: what it says on
// standard error, its exit code, and which copies it wrote.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "prepare/prepare_run.h"
#include "support/costly_jpeg.h"
#include "support/jpeg_maker.h"
#include "support/temp_dir.h"

namespace taviren {
namespace {

// Runs the built program once for each row of a table and compares its messages, exit code and
// copies with what the row expects. Every row gets a fresh temporary folder holding the same set
// of good and bad inputs, and the program runs inside it, so rows use plain relative names. In the
// table, exit code 2 goes with a command line that is turned down, 1 with a file or output folder
// that fails, and 0 with a run in which everything was prepared. A new row may name only inputs
// that the test body creates.
struct Case {
  std::vector<std::string> args;
  const char* said;  // part of standard error
  int exit_code;
  std::vector<std::string> written;  // files the run must have made
};

// One byte over the limit of 4088, to be refused; substr(1) in a later row drops one byte and
// gives the longest text that is accepted. It must stay defined above kCases, which is initialised
// from it in order of definition.
const std::string kLongText(4089, 'x');

// The expected text is matched as a part of the output, so a row may quote just the piece that
// matters. An empty last list also makes the test check that o/good.jpg does not exist.
const std::vector<Case> kCases = {
    {{}, "say where the prepared files go: --out=DIR or --in-place", 2, {}},
    {{"--out=o"}, "no file given", 2, {}},
    {{"--out=o", "--in-place", "good.jpg"}, "say where the prepared files go", 2, {}},
    {{"--out=o", "--bogus", "good.jpg"}, "unknown option --bogus", 2, {}},
    {{"--out=o", "-m1", "good.jpg"}, "unknown option -m1", 2, {}},
    {{"--out=o", "-p7", "good.jpg"}, "bad value in -p7", 2, {}},
    {{"--out=o", "-j16", "good.jpg"}, "bad value in -j16", 2, {}},
    {{"--out=o", "-p", "good.jpg"}, "bad value in -p", 2, {}},
    {{"--out=o", "--hint=grey", "good.jpg"}, "unknown hint in --hint=grey", 2, {}},
    {{"--out=o", "--hint=text:" + kLongText, "good.jpg"}, "holds 4089 bytes; the viewer reads at most 4088", 2, {}},
    {{"--out=o", "--rgb", "--hint=mono16", "good.jpg"}, "--rgb writes the palette of", 2, {}},
    {{"--out=o", "--jobs=0", "good.jpg"}, "--jobs needs a number", 2, {}},
    // Decimal digits alone: strtol would take these.
    {{"--out=o", "--jobs=+2", "good.jpg"}, "--jobs needs a number", 2, {}},
    {{"--out=o", "--jobs= 2", "good.jpg"}, "--jobs needs a number", 2, {}},
    {{"--out=o", "--jobs=", "good.jpg"}, "--jobs needs a number", 2, {}},
    {{"--out=o", "--jobs=02", "good.jpg"}, "1 prepared, 0 failed", 0, {"o/good.jpg"}},
    {{"--out=o", "--lang=fr", "good.jpg"}, "--lang must be ja or en", 2, {}},
    // The written text is checked as a viewer in English shows it.
    {{"--out=o", "--lang=en", "--hint=text:written", "good.jpg"}, "1 prepared, 0 failed", 0, {"o/good.jpg"}},
    {{"--out=good.jpg", "good.jpg"}, "good.jpg is not a folder", 1, {}},
    // Values the viewer reads as it does: no digit keeps the default.
    {{"--out=o", "-px", "-J17", "--hint=text:" + kLongText.substr(1), "good.jpg"}, "1 prepared, 0 failed", 0, {"o/good.jpg"}},
    {{"--out=o", "png.jpg", "good.jpg"}, "png.jpg: not prepared: png.jpg is not a JPEG file (it looks like a PNG picture)",
     1, {"o/good.jpg"}},
    {{"--out=o", "missing.jpg"}, "missing.jpg: not prepared: cannot open it: No such file or directory", 1, {}},
    {{"--out=o", "folder"}, "folder: not prepared: it is not a regular file", 1, {}},
    {{"--out=o", "fifo"}, "fifo: not prepared: it is not a regular file", 1, {}},
    {{"--out=o", "--max-memory=0", "good.jpg"}, "--max-memory=MB takes a number of megabytes from 1 to 1048576", 2, {}},
    {{"--out=o", "--max-memory=lots", "good.jpg"}, "--max-memory=MB takes a number of megabytes", 2, {}},
    {{"--out=o", "prog.jpg"}, "1 prepared (1 converted to baseline), 0 failed", 0, {"o/prog.jpg"}},
    {{"--out=o", "huge.jpg"},
     "huge.jpg: not prepared: it is a progressive JPEG of 8000 x 30000 pixels, whose conversion to baseline would hold "
     "687 MB of coefficients, more than the 128 MB allowed for a file of 1 KB (--max-memory=687 allows it)",
     1, {}},
    {{"--out=o", "cut.jpg"}, "cut.jpg: not prepared: cut.jpg ends early", 1, {}},
    {{"--out=o", "--hint=mono16", "cut.jpg"}, "cut.jpg: not prepared: cut.jpg ends early", 1, {}},
    {{"--out=o", "--strip", "cut.jpg"}, "cut.jpg: not prepared: cut.jpg ends early", 1, {}},
    {{"--out=.", "good.jpg"}, "good.jpg: not prepared: its copy would replace it", 1, {}},
    {{"--out=o", "good.jpg", "folder/good.jpg"}, "folder/good.jpg: not prepared: its copy would go where the copy of good.jpg goes",
     1, {"o/good.jpg"}},
    {{"--out=o", "with space.jpg", "--", "-dash.jpg", "\xff\xfe.jpg"}, "3 prepared, 0 failed", 0,
     {"o/with space.jpg", "o/-dash.jpg", "o/\xff\xfe.jpg"}},
    {{"--out=o", "-dash.jpg"}, "unknown option -dash.jpg", 2, {}},
};

class CommandLine : public testing::TestWithParam<Case> {};

TEST_P(CommandLine, SaysWhatIsWrongAndWritesOnlyGoodFiles) {
  const Case& c = GetParam();
  test::TempDir dir;
  test::JpegRecipe recipe;
  recipe.width = 40;
  recipe.height = 24;
  const std::vector<uint8_t> good = test::make_jpeg(recipe);
  for (const char* name : {"good.jpg", "with space.jpg", "-dash.jpg", "\xff\xfe.jpg"}) dir.write(name, good);
  // The recipe is changed only after good has been made, so good.jpg stays baseline while prog.jpg
  // and huge.jpg are progressive.
  recipe.progressive = true;
  dir.write("prog.jpg", test::make_jpeg(recipe));
  // The small file only claims this size in its frame header. Sampled 4:2:0, it makes 500 x 1875
  // MCUs of 6 blocks, or 5625000 blocks of 128 bytes: 720000000 bytes, which is the 687 MB,
  // rounded up, that the expected message names.
  dir.write("huge.jpg", test::with_frame_size(test::make_jpeg(recipe), 8000, 30000));
  // The range is valid only while good holds at least 200 bytes, and the file counts as cut only
  // while good is longer than that.
  dir.write("cut.jpg", std::vector<uint8_t>(good.begin(), good.begin() + 200));
  // The length is given because the text holds zero bytes: 8 of signature, 4 of chunk length and 4
  // of chunk name make 16. Without it the string would end at the first zero, after the signature.
  dir.write("png.jpg", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
  // The folder is an input in its own right, refused as no regular file, and also the home of the
  // second good.jpg.
  mkdir(dir.file("folder").c_str(), 0755);
  mkfifo(dir.file("fifo").c_str(), 0644);  // no writer: opening it must not wait
  // It shares its last name with good.jpg, so with --out=o both copies would go to o/good.jpg; the
  // row that names both expects the second to fail.
  dir.write("folder/good.jpg", good);

  // The temporary folder is the working directory, which is what makes the relative names in the
  // rows, --out=. included, point into it.
  const test::RunResult r = test::run_prepare(c.args, dir.path());
  // Failures go to standard error, the summary to standard output.
  EXPECT_NE((r.err + r.out).find(c.said), std::string::npos) << "stderr: " << r.err << "\nstdout: " << r.out;
  EXPECT_EQ(r.exit_code, c.exit_code);
  for (const std::string& name : c.written) EXPECT_TRUE(test::file_exists(dir.file(name))) << name;
  if (c.written.empty()) {
    EXPECT_FALSE(test::file_exists(dir.file("o/good.jpg")));
  }
  // The inputs are never touched without --in-place.
  EXPECT_TRUE(test::read_file(dir.file("good.jpg")) == good);
}

// The empty first argument leaves the test names without a prefix. Each test is numbered by its
// row's place in kCases, from 0, so a row put in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(, CommandLine, testing::ValuesIn(kCases));

}  // namespace
}  // namespace taviren
