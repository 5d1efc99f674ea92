// --slideshow without a window: the names and folders it shows, the keys
// read from standard input (whose end counts as next), the timer, the exit
// code, and the options it refuses.
#include "host/slideshow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "host/show_keys.h"
#include "support/desktop.h"
#include "support/jpeg_maker.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace taviren {
namespace {

struct Show {
  test::TempDir dir;
  std::vector<std::string> files;
  Show() {
    test::JpegRecipe recipe;
    recipe.width = 48;
    recipe.height = 32;
    const std::vector<uint8_t> good = test::make_jpeg(recipe);
    std::vector<uint8_t> cut = good;
    cut.resize(cut.size() / 2);
    files = {dir.write("a.jpg", good), dir.write("b.jpg", cut), dir.write("c.jpg", good)};
  }
};

// The letters of the files in the order their runs named them.
std::string order(const std::string& out, const std::vector<std::string>& files) {
  std::string letters;
  for (size_t at = 0;;) {
    size_t best = std::string::npos;
    size_t which = 0;
    for (size_t k = 0; k < files.size(); ++k) {
      const size_t f = out.find(files[k], at);
      if (f < best) best = f, which = k;
    }
    if (best == std::string::npos) return letters;
    letters += static_cast<char>('a' + which);
    at = best + files[which].size();
  }
}

TEST(Slideshow, KeysFromStandardInput) {
  const Show show;
  struct Case {
    const char* keys;
    const char* shown;
    int exit_code;
  };
  const Case cases[] = {
      {"", "abc", 3},              // the end of input is next: the whole show, the highest code
      {"nnn", "abc", 3},
      {" n\n", "abc", 3},          // Space and Enter are next too
      {"xyzq", "a", 0},            // other keys do nothing
      {"q", "a", 0},               // quit early: 0
      {"n\x1b", "ab", 0},          // Escape quits
      {"npq", "aba", 0},           // previous goes back
      {"pppnnn", "aaaabc", 3},     // not before the first
      {"nnq", "abc", 3},           // quit at the last file: not early
      {"n\x7f" "nn", "ababc", 3},  // Backspace is previous
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    const test::RunResult r = test::run_taviren(
        {"--display=none", "--slideshow", "-i0", show.files[0], show.files[1], show.files[2]}, c.keys);
    EXPECT_EQ(order(r.out, show.files), c.shown);
    EXPECT_EQ(r.exit_code, c.exit_code);
  }
}

// Each file is a whole run: its own banner, its own messages; the cut one
// says why on standard error; and with the viewer's key wait (-i1) the
// bell rings before each picture's wait.
TEST(Slideshow, EachFileIsAWholeRun) {
  const Show show;
  const test::RunResult r =
      test::run_taviren({"--display=none", "--slideshow", show.files[0], show.files[1], show.files[2]}, "nnn");
  size_t banners = 0;
  for (size_t at = r.out.find(test::kBanner); at != std::string::npos; at = r.out.find(test::kBanner, at + 1)) ++banners;
  EXPECT_EQ(banners, 3u);
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\a'), 2);
  EXPECT_NE(r.err.find("taviren: " + show.files[1] + " ends early"), std::string::npos) << r.err;
  EXPECT_EQ(r.exit_code, 3);
}

TEST(Slideshow, FoldersStandForTheirPicturesInNameOrder) {
  test::TempDir dir;
  for (const char* name : {"b.JPG", "a.jpeg", "c.txt", "d.png", "e.jpg"}) dir.write(name, "x");
  std::filesystem::create_directory(dir.file("sub.jpg"));  // a folder is no picture of the show
  const std::vector<std::string> files = host::show_files({dir.path(), "named.jpg"});
  EXPECT_EQ(files, (std::vector<std::string>{dir.file("a.jpeg"), dir.file("b.JPG"), dir.file("e.jpg"), "named.jpg"}));
}

TEST(Slideshow, TheTimerMovesOn) {
  const Show show;
  // Standard input stays open and silent: only the time moves the show on,
  // past the last file to the end.
  test::BackgroundViewer viewer({"--display=none", "--slideshow=0.2", show.files[0], show.files[2]},
                                test::clean_environment({}));
  EXPECT_EQ(viewer.wait_exit(10000), 0);
  EXPECT_EQ(order(viewer.output(), show.files), "ac");
}

TEST(Slideshow, RefusedOptionsAndMissingFiles) {
  const Show show;
  const struct {
    std::vector<std::string> args;
    const char* error;
    int exit_code;
  } cases[] = {
      {{"--slideshow=0", show.files[0]}, "taviren: --slideshow=SECONDS takes a number of seconds", 2},
      {{"--slideshow=soon", show.files[0]}, "taviren: --slideshow=SECONDS takes a number of seconds", 2},
      {{"--slideshow", "--screen=x.png", show.files[0]}, "taviren: --pages, --screen and --decoded write one", 2},
      // A missing file is a run that fails as the viewer's does; the show
      // goes on to the next.
      {{"--slideshow", "-i0", show.dir.file("missing.jpg"), show.files[0]}, "taviren: cannot open", 2},
  };
  for (const auto& c : cases) {
    const test::RunResult r = test::run_taviren(c.args);
    EXPECT_EQ(r.err.rfind(c.error, 0), 0u) << r.err;
    EXPECT_EQ(r.exit_code, c.exit_code);
  }
  EXPECT_NE(test::run_taviren({"--slideshow", "-i0", show.dir.file("missing.jpg"), show.files[0]}).out.find(show.files[0]),
            std::string::npos);
  const test::TempDir empty;
  const test::RunResult none = test::run_taviren({"--slideshow", empty.path()});
  EXPECT_EQ(none.err.rfind("taviren: --slideshow has no picture to show", 0), 0u) << none.err;
  EXPECT_EQ(none.exit_code, 2);
}

TEST(ShowKeys, TerminalBytesAndSequences) {
  using host::ShowKey;
  EXPECT_EQ(host::key_of_byte(' '), ShowKey::next);
  EXPECT_EQ(host::key_of_byte('p'), ShowKey::previous);
  EXPECT_EQ(host::key_of_byte('q'), ShowKey::quit);
  EXPECT_EQ(host::key_of_byte('z'), ShowKey::other);
  const struct {
    const char* after_escape;
    ShowKey key;
  } sequences[] = {{"", ShowKey::quit},        {"[C", ShowKey::next},   {"OC", ShowKey::next},
                   {"[D", ShowKey::previous},  {"[6~", ShowKey::next},  {"[5~", ShowKey::previous},
                   {"[A", ShowKey::other},     {"[2~", ShowKey::other}, {"x", ShowKey::other}};
  for (const auto& s : sequences) {
    const std::string bytes = s.after_escape;
    EXPECT_EQ(host::key_of_sequence(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size())), s.key)
        << s.after_escape;
  }
}

}  // namespace
}  // namespace taviren
