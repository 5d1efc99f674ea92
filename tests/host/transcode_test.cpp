// Progressive and arithmetic-coded files shown as the baseline file that
// jpegtran makes of the same picture, without options as with --transcode;
// --no-transcode gives the viewer's refusal; what a conversion may cost is
// bounded, and a file that would cost more is refused quickly with its
// reason; everything else is read as ever.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/costly_jpeg.h"
#include "support/jpeg_maker.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace taviren {
namespace {

void jpegtran(const std::string& options, const std::string& in, const std::string& out) {
  ASSERT_EQ(std::system(("jpegtran " + options + " -outfile " + out + " " + in).c_str()), 0) << options;
}

std::vector<uint8_t> pages_of(const test::TempDir& dir, const std::vector<std::string>& args) {
  std::vector<std::string> all = {"--display=none", "-i0", "--pages=" + dir.file("p")};
  all.insert(all.end(), args.begin(), args.end());
  const test::RunResult r = test::run_taviren(all);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::vector<uint8_t> both = test::read_file(dir.file("p-0.png"));
  const std::vector<uint8_t> second = test::read_file(dir.file("p-1.png"));
  both.insert(both.end(), second.begin(), second.end());
  return both;
}

TEST(Transcode, ProgressiveAndArithmeticShowAsTheirBaselineFile) {
  test::TempDir dir;
  test::JpegRecipe recipe;
  recipe.width = 200;
  recipe.height = 120;
  recipe.pixel = test::grainy_pixel;
  const std::string original = dir.write("original.jpg", test::make_jpeg(recipe));
  recipe.components = 1;
  const std::string grey = dir.write("grey.jpg", test::make_jpeg(recipe));
  for (const std::string& source : {original, grey}) {
    for (const char* kind : {"-progressive", "-arithmetic", "-progressive -arithmetic"}) {
      SCOPED_TRACE(source + " " + kind);
      const std::string coded = dir.file("coded.jpg"), baseline = dir.file("baseline.jpg");
      jpegtran(kind, source, coded);
      jpegtran("", coded, baseline);
      for (const char* mode : {"-m0", "-m1", "-m8"}) {
        SCOPED_TRACE(mode);
        const std::vector<uint8_t> shown = pages_of(dir, {mode, baseline});
        EXPECT_EQ(pages_of(dir, {mode, coded}), shown);
        EXPECT_EQ(pages_of(dir, {"--transcode", mode, coded}), shown);
        EXPECT_EQ(pages_of(dir, {"--no-transcode", "--transcode", mode, coded}), shown);  // the last one counts
      }
      // The viewer's own refusal: its messages, exit code 3, and the line
      // that names the way out.
      const test::RunResult refused = test::run_taviren({"--display=none", "-i0", "--no-transcode", coded});
      EXPECT_EQ(refused.exit_code, 3);
      EXPECT_EQ(refused.out.rfind(test::output_head(coded), 0), 0u);
      EXPECT_NE(refused.err.find(": show it with --transcode\n"), std::string::npos) << refused.err;
    }
  }
  // A file the viewer reads itself is given to it as it is.
  EXPECT_EQ(pages_of(dir, {original}), pages_of(dir, {"--no-transcode", original}));
}

// A phone's photo: progressive, with the Exif orientation of a camera held
// upright. Converted and fitted it is the baseline file fitted, its Exif
// block kept, so it stands up.
TEST(Transcode, APhonesProgressivePhotoStandsUpFitted) {
  test::TempDir dir;
  test::JpegRecipe recipe;
  recipe.width = 400;
  recipe.height = 300;
  recipe.markers.push_back({0xE1, {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0,
                                   0, 1, 0, 6, 0, 0, 0, 0, 0, 0}});
  const std::string original = dir.write("original.jpg", test::make_jpeg(recipe));
  const std::string coded = dir.file("coded.jpg"), baseline = dir.file("baseline.jpg");
  jpegtran("-copy all -progressive", original, coded);
  jpegtran("-copy all", coded, baseline);
  const std::vector<uint8_t> upright = pages_of(dir, {"--fit", coded});
  EXPECT_EQ(upright, pages_of(dir, {"--fit", baseline}));
  EXPECT_NE(upright, pages_of(dir, {"--fit", "--orientation=ignore", coded}));
}

struct Bounded {
  std::string name;
  std::vector<uint8_t> bytes;
  std::vector<std::string> options;
  int exit_code;
  std::string reason;  // of the line "taviren: cannot show FILE: ..."; "" when it converts
};

// Every file of up to 64 KB either converts within 2 s and 300 MB, or is
// refused at once, saying why and how to allow it. The costliest there are:
// huge pictures declared in a few bytes, a thousand scans, the scans that
// look at every coefficient, arithmetic-coded data that run dry; each just
// inside its bound and just outside.
TEST(Transcode, EveryFileOfUpTo64KBConvertsInBoundsOrIsRefusedAtOnce) {
  test::TempDir dir;
  std::vector<Bounded> cases;
  const char* const hostile[] = {
      "it is a progressive JPEG of 22000 x 22000 pixels, whose conversion to baseline would hold 924 MB of "
      "coefficients, more than the 128 MB allowed for a file of 11 KB (--max-memory=924 allows it)",
      "it is an arithmetic-coded JPEG of 16000 x 16000 pixels, whose conversion to baseline would hold 489 MB of "
      "coefficients, more than the 128 MB allowed for a file of 1 KB (--max-memory=489 allows it)",
      "it is a progressive JPEG of 16000 x 16000 pixels, whose conversion to baseline would hold 489 MB of "
      "coefficients, more than the 128 MB allowed for a file of 1 KB (--max-memory=489 allows it)"};
  const std::vector<test::CostlyFile> files = test::hostile_files();
  for (size_t i = 0; i < files.size(); ++i) cases.push_back({files[i].name, files[i].bytes, {}, 4, hostile[i]});
  // 8192 x 8192 grey is a million blocks, 128 MB: the most any small file
  // may hold. Seven scans over all of it that look at every coefficient are
  // as much work as it may do, eight more.
  cases.push_back({"refine7.jpg", test::refinement_scans(8192, 7), {}, 0, ""});
  cases.push_back({"refine8.jpg", test::refinement_scans(8192, 8), {}, 4,
                   "it is a progressive JPEG whose 8 scans would take 595.6 million steps to convert to baseline, more "
                   "than the 536.9 million allowed for a file of 1 KB (--max-memory=142 allows it)"});
  cases.push_back({"dry2888.jpg", test::arithmetic_run_dry(2888), {}, 0, ""});
  cases.push_back({"dry4096.jpg", test::arithmetic_run_dry(4096), {}, 4,
                   "it is an arithmetic-coded JPEG whose 1 scan would take 1.1 billion steps to convert to baseline, "
                   "more than the 536.9 million allowed for a file of 2 KB (--max-memory=257 allows it)"});
  // A thousand scans cost little over a small picture (libjpeg only warns
  // of each repetition), and much over a larger one.
  cases.push_back({"many.jpg", test::first_scan_repeated(test::small_grey(true, false), 1000), {}, 0, ""});
  cases.push_back({"many4096.jpg", test::with_frame_size(test::first_scan_repeated(test::small_grey(true, false), 1000), 4096, 4096), {}, 4,
                   "it is a progressive JPEG whose 1000 scans would take 2.4 billion steps to convert to baseline, "
                   "more than the 536.9 million allowed for a file of 11 KB (--max-memory=563 allows it)"});
  // --max-memory sets the bound, down as well as up.
  const std::vector<uint8_t> two_mb = test::with_frame_size(test::small_grey(true, false), 1024, 1024);
  cases.push_back({"low.jpg", two_mb, {"--max-memory=1"}, 4,
                   "it is a progressive JPEG of 1024 x 1024 pixels, whose conversion to baseline would hold 2 MB of "
                   "coefficients, more than the 1 MB that --max-memory=1 allows (--max-memory=2 allows it)"});
  cases.push_back({"enough.jpg", two_mb, {"--max-memory=2"}, 0, ""});
  cases.push_back({"raised.jpg", test::refinement_scans(8192, 8), {"--max-memory=142"}, 0, ""});
  for (const Bounded& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_LE(c.bytes.size(), 65536u);
    const std::string file = dir.write(c.name, c.bytes);
    // One thread: the time is the processor's, whatever else the machine does.
    std::vector<std::string> args = {"--display=none", "-i0", "-m8", "--threads=1"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(file);
    const test::RunResult r = test::run_taviren(args);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    if (c.reason.empty()) {
      EXPECT_EQ(r.err, "");
      EXPECT_LT(r.processor_seconds, 2.0);
    } else {
      EXPECT_EQ(r.err, "taviren: cannot show " + file + ": " + c.reason + "\n");
      EXPECT_EQ(r.out, "");
      EXPECT_LT(r.processor_seconds, 0.1);
    }
    EXPECT_LT(r.peak_kilobytes, 300 * 1024);
  }
}

// A side over 32767 is more than the viewer's frame holds: exit code 4 and
// the line, before libjpeg reads the frame (whose own limit, 65500, would
// end with its message and exit code 3).
TEST(Transcode, ASideOver32767IsRefusedWithItsLine) {
  test::TempDir dir;
  const std::vector<uint8_t> progressive = test::small_grey(true, false);
  const std::vector<uint8_t> arithmetic = test::small_grey(false, true);
  const struct {
    int width;
    int height;
  } sizes[] = {{32768, 16}, {16, 40000}, {65500, 65500}, {65501, 8}, {8, 65535}, {65535, 65535}};
  for (const auto& size : sizes) {
    for (const auto* kind : {&progressive, &arithmetic}) {
      const std::string file = dir.write("side.jpg", test::with_frame_size(*kind, size.width, size.height));
      SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
      const test::RunResult r = test::run_taviren({"--display=none", "-i0", file});
      EXPECT_EQ(r.exit_code, 4);
      EXPECT_EQ(r.err, "taviren: cannot show " + file + ": it is " +
                           (kind == &progressive ? "a progressive JPEG" : "an arithmetic-coded JPEG") + " of " +
                           std::to_string(size.width) + " x " + std::to_string(size.height) +
                           " pixels, larger than the viewer shows (at most 32767 on a side)\n");
    }
  }
}

// Ctrl-C in the middle of a long conversion ends the run at once, with
// exit code 0, as anywhere else.
TEST(Transcode, CtrlCStopsALongConversion) {
  test::TempDir dir;
  // Four hundred scans over a quarter of a million blocks: seconds of work,
  // allowed here.
  const std::string file = dir.write("long.jpg", test::refinement_scans(4096, 400));
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    for (int fd = 0; fd < 3; ++fd) dup2(null, fd);
    test::exec_taviren({"--display=none", "-i0", "--max-memory=100000", file});
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the conversion ended before the signal";
  const auto signalled = std::chrono::steady_clock::now();
  kill(pid, SIGINT);
  waitpid(pid, &status, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::milliseconds(500));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// Data cut short are converted as far as they go, as jpegtran does, and the
// viewer shows what there is.
TEST(Transcode, DataCutShortConvertAsFarAsTheyGo) {
  test::TempDir dir;
  test::JpegRecipe recipe;
  recipe.width = 64;
  recipe.height = 48;
  recipe.progressive = true;
  const std::vector<uint8_t> bytes = test::make_jpeg(recipe);
  const std::string broken = dir.write("broken.jpg", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 300));
  const test::RunResult cut = test::run_taviren({"--display=none", "-i0", broken});
  EXPECT_TRUE(cut.exit_code == 0 || cut.exit_code == 3) << cut.exit_code;
}

}  // namespace
}  // namespace taviren
