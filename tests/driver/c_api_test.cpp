// The C API: what one call returns, against a run of the C++ API on the
// same arguments; the inputs it takes instead of files; what it refuses;
// and calls on several threads at once, each giving what it gives alone.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/api_run.h"
#include "support/jpeg_maker.h"
#include "support/temp_dir.h"
#include "taviren/taviren.h"

namespace taviren {
namespace {

struct Shown {
  int exit_code = -1;
  std::string messages;
  std::string explanation;
  std::vector<uint8_t> pages[2];
  std::vector<uint8_t> palette;
  std::vector<uint8_t> rgb_file;
  bool rgb_written = false;
};

using Deleter = decltype(&taviren_free);

Shown show(const std::vector<uint8_t>* jpeg, const std::vector<std::string>& options,
           const std::vector<uint8_t>* rgb = nullptr) {
  std::vector<const char*> argv;
  for (const std::string& o : options) argv.push_back(o.c_str());
  const std::unique_ptr<taviren_result, Deleter> r(
      taviren_show(jpeg ? jpeg->data() : nullptr, jpeg ? jpeg->size() : 0, argv.data(), static_cast<int>(argv.size()),
                   rgb ? rgb->data() : nullptr, rgb ? rgb->size() : 0),
      taviren_free);
  Shown s;
  if (r == nullptr) return s;
  s.exit_code = taviren_exit_code(r.get());
  s.messages = taviren_messages(r.get());
  s.explanation = taviren_explanation(r.get());
  const size_t screen = TAVIREN_SCREEN_WIDTH * TAVIREN_SCREEN_HEIGHT;
  for (int p = 0; p < 2; ++p)
    if (const unsigned char* page = taviren_page(r.get(), p)) s.pages[p].assign(page, page + screen);
  if (const unsigned char* palette = taviren_palette(r.get())) s.palette.assign(palette, palette + 48);
  size_t size = 0;
  if (const unsigned char* rgb_bytes = taviren_rgb_file(r.get(), &size)) {
    s.rgb_file.assign(rgb_bytes, rgb_bytes + size);
    s.rgb_written = true;
  }
  EXPECT_EQ(taviren_page(r.get(), 2), nullptr);
  return s;
}

std::vector<uint8_t> picture() {
  test::JpegRecipe recipe;
  recipe.width = 200;
  recipe.height = 120;
  return test::make_jpeg(recipe);
}

// The C++ API's run on the same viewer arguments, in UTF-8.
void expect_as_run(const Shown& s, const std::vector<uint8_t>& jpeg, const std::vector<std::string>& arguments) {
  RunRequest request;
  request.arguments = arguments;
  request.charset = Charset::utf8;
  request.input = std::make_shared<const std::vector<uint8_t>>(jpeg);
  const test::ApiOutcome o = test::run_through_api(request);
  EXPECT_EQ(s.exit_code, o.exit_code);
  EXPECT_EQ(s.messages, o.out);  // the bell a byte of them, as the command prints it
  for (int p = 0; p < 2; ++p) EXPECT_EQ(s.pages[p], o.pages[p]) << "page " << p;
  if (!o.pages[0].empty()) {
    ASSERT_EQ(s.palette.size(), 48u);
    for (size_t i = 0; i < 48; ++i) EXPECT_EQ(s.palette[i], o.palette[i / 3][i % 3] * 17) << i;
  }
}

TEST(CApi, ShowsAsTheViewerShows) {
  const std::vector<uint8_t> jpeg = picture();
  std::vector<uint8_t> cut = jpeg;
  cut.resize(test::scan_data_start(cut) + 300);
  const struct {
    const std::vector<uint8_t>* bytes;
    std::vector<std::string> arguments;
    int exit_code;
  } cases[] = {
      {&jpeg, {"pic.jpg"}, 0},
      {&jpeg, {"-m1", "-i3", "pic.jpg"}, 0},
      {&jpeg, {"-m8", "pic.jpg"}, 0},
      {&cut, {"-i0", "pic.jpg"}, 3},
      {&jpeg, {"-m3", "pic.jpg"}, 2},
      {&jpeg, {"-?"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    const Shown s = show(c.bytes, c.arguments);
    EXPECT_EQ(s.exit_code, c.exit_code);
    expect_as_run(s, *c.bytes, c.arguments);
  }
  // Without a name the picture still shows, under a name of its own.
  const Shown unnamed = show(&jpeg, {"-i0"});
  EXPECT_EQ(unnamed.exit_code, 0);
  EXPECT_NE(unnamed.messages.find("picture.jpg"), std::string::npos) << unnamed.messages;
  EXPECT_EQ(unnamed.pages[0], show(&jpeg, {"-i0", "picture.jpg"}).pages[0]);
}

TEST(CApi, TakesTheFileOrItsBytesAndThePaletteFileAsBytes) {
  const test::TempDir dir;
  const std::vector<uint8_t> jpeg = picture();
  const std::string name = dir.write("pic.jpg", jpeg);
  std::vector<uint8_t> rgb(48);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 7 % 16);
  dir.write("pic.rgb", rgb);

  // The named file read by the call, or its bytes given: the same run.
  const Shown from_file = show(nullptr, {"-i0", name});
  const Shown from_bytes = show(&jpeg, {"-i0", name});
  EXPECT_EQ(from_file.exit_code, 0);
  EXPECT_EQ(from_file.messages, from_bytes.messages);
  EXPECT_EQ(from_file.pages[0], from_bytes.pages[0]);

  // -p0: the .rgb beside the file, or the bytes given instead.
  const Shown beside = show(nullptr, {"-i0", "-p0", name});
  const Shown given = show(&jpeg, {"-i0", "-p0", "elsewhere.jpg"}, &rgb);
  EXPECT_EQ(beside.exit_code, 0);
  EXPECT_EQ(given.exit_code, 0);
  EXPECT_EQ(beside.pages[0], given.pages[0]);
  for (size_t i = 0; i < 48; ++i) EXPECT_EQ(given.palette[i], rgb[i] * 17) << i;
  // A short palette file is refused as the viewer refuses it.
  const std::vector<uint8_t> short_rgb(rgb.begin(), rgb.begin() + 47);
  const Shown refused = show(&jpeg, {"-i0", "-p0", "pic.jpg"}, &short_rgb);
  EXPECT_EQ(refused.exit_code, 3);
  EXPECT_TRUE(refused.pages[0].empty());

  // -f1: the file's bytes come back; nothing is written.
  const Shown written = show(&jpeg, {"-i0", "-f1", dir.file("out.jpg")});
  EXPECT_EQ(written.exit_code, 0);
  ASSERT_TRUE(written.rgb_written);
  ASSERT_EQ(written.rgb_file.size(), 48u);
  for (size_t i = 0; i < 48; ++i) EXPECT_EQ(written.rgb_file[i] * 17, written.palette[i]) << i;
  EXPECT_FALSE(test::file_exists(dir.file("out.rgb")));
  EXPECT_FALSE(show(&jpeg, {"-i0", "pic.jpg"}).rgb_written);
}

TEST(CApi, PortOptions) {
  const std::vector<uint8_t> jpeg = picture();
  const Shown plain = show(&jpeg, {"-i0", "pic.jpg"});
  const Shown fitted = show(&jpeg, {"-i0", "--fit=grow", "pic.jpg"});
  EXPECT_EQ(fitted.exit_code, 0);
  EXPECT_NE(fitted.pages[0], plain.pages[0]);  // enlarged to the screen
  EXPECT_EQ(show(&jpeg, {"-i0", "--threads=3", "pic.jpg"}).pages[0], plain.pages[0]);
  // Without --lang the viewer's own Japanese: a call reads no locale.
  EXPECT_NE(plain.messages.find("ファイル名 = pic.jpg\n"), std::string::npos) << plain.messages;
  const Shown english = show(&jpeg, {"-i0", "--lang=en", "pic.jpg"});
  EXPECT_NE(english.messages.find("File name = pic.jpg\n"), std::string::npos) << english.messages;
  EXPECT_EQ(english.pages[0], plain.pages[0]);
  EXPECT_EQ(show(&jpeg, {"--lang=ja", "-i0", "pic.jpg"}).messages, plain.messages);
  for (const char* refused : {"--pages=x", "--threads=0", "--threads=+3", "--threads= 3", "--charset=sjis", "--fit=small",
                               "--lang=fr", "--lang"}) {
    SCOPED_TRACE(refused);
    const Shown s = show(&jpeg, {refused, "pic.jpg"});
    EXPECT_EQ(s.exit_code, 2);
    EXPECT_EQ(s.messages, "");  // refused before the run: not even the banner
    EXPECT_EQ(s.explanation.rfind("taviren: ", 0), 0u) << s.explanation;
    EXPECT_TRUE(s.pages[0].empty());
  }
  EXPECT_STREQ(taviren_version(), TAVIREN_VERSION_STRING);
}

TEST(CApi, CallsOnSeveralThreadsGiveWhatEachGivesAlone) {
  const std::vector<uint8_t> jpeg = picture();
  std::vector<uint8_t> cut = jpeg;
  cut.resize(test::scan_data_start(cut) + 500);
  const struct {
    const std::vector<uint8_t>* bytes;
    std::vector<std::string> options;
  } runs[] = {
      {&jpeg, {"-i0", "a.jpg"}}, {&jpeg, {"-m1", "b.jpg"}}, {&jpeg, {"-p2", "-f1", "c.jpg"}}, {&cut, {"-i5", "d.jpg"}}};
  std::vector<Shown> alone;
  for (const auto& r : runs) alone.push_back(show(r.bytes, r.options));
  std::vector<Shown> together(std::size(runs));
  std::vector<std::thread> threads;
  for (size_t i = 0; i < std::size(runs); ++i)
    threads.emplace_back([&, i] { together[i] = show(runs[i].bytes, runs[i].options); });
  for (std::thread& t : threads) t.join();
  for (size_t i = 0; i < std::size(runs); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(together[i].exit_code, alone[i].exit_code);
    EXPECT_EQ(together[i].messages, alone[i].messages);
    EXPECT_EQ(together[i].pages[0], alone[i].pages[0]);
    EXPECT_EQ(together[i].pages[1], alone[i].pages[1]);
    EXPECT_EQ(together[i].rgb_file, alone[i].rgb_file);
  }
}

}  // namespace
}  // namespace taviren
