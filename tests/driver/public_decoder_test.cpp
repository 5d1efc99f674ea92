// taviren::decode_rows against the binary: its rows are the picture the
// binary's --decoded writes in the same mode, its messages and English
// lines those of the binary's one-pass run (-i0 -p0 with a .rgb file);
// a damaged file gives the binary's failure and only the rows before the
// damage; a caller's exception ends the decoding.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/jpeg_maker.h"
#include "support/png_read.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"
#include "taviren/decoder.h"

namespace taviren {
namespace {

struct Decoded {
  DecodeResult result;
  std::vector<uint8_t> pixels;  // the rows, one after the other
  bool in_order = true;         // each row's y the one after the last
};

Decoded decode_all(const std::vector<uint8_t>& jpeg, DecodedContent content, const std::string& name,
                   Language language = Language::ja) {
  Decoded d;
  ReadOptions options;
  options.file_name = name;
  options.charset = Charset::sjis;  // as the binary prints under the tests' locale
  options.language = language;
  int next = 0;
  d.result = decode_rows(jpeg.data(), jpeg.size(), content, [&](int y, std::span<const uint8_t> row) {
    d.in_order = d.in_order && y == next++;
    d.pixels.insert(d.pixels.end(), row.begin(), row.end());
  }, options);
  return d;
}

const char* mode_option(DecodedContent content) {
  switch (content) {
    case DecodedContent::grey: return "-m1";
    case DecodedContent::eighth_grey: return "-m8";
    default: return "-m0";
  }
}

// The binary's run that decodes in one pass, as decode_rows does: the
// palette from a .rgb file beside the picture.
test::RunResult one_pass_run(const test::TempDir& dir, const std::string& jpeg_path, DecodedContent content,
                             const std::string& language = "--lang=ja") {
  dir.write("pic.rgb", std::vector<uint8_t>(48, 0));
  return test::run_taviren({"--display=none", language, "-i0", "-p0", mode_option(content), jpeg_path});
}

// The English lines as the binary prints them on standard error.
std::string as_stderr(const std::string& explanation) {
  std::string out;
  size_t at = 0;
  while (at < explanation.size()) {
    const size_t end = explanation.find('\n', at);
    out += "taviren: " + explanation.substr(at, end - at + 1);
    at = end + 1;
  }
  return out;
}

test::JpegRecipe recipe(int width, int height, int components, test::Sampling luma, int restarts) {
  test::JpegRecipe r;
  r.width = width;
  r.height = height;
  r.components = components;
  r.sampling = {{luma, {1, 1}, {1, 1}}};
  r.restart_interval = restarts;
  return r;
}

TEST(DecodeRows, RowsAreTheBinarysDecodedPictureInEachMode) {
  struct Picture {
    const char* what;
    test::JpegRecipe recipe;
  };
  // Sizes that are no multiple of the MCU, so that the last strip is cut.
  const Picture pictures[] = {
      {"2x2, 37 x 21", recipe(37, 21, 3, {2, 2}, 0)},
      {"1x1, restarts, 30 x 17", recipe(30, 17, 3, {1, 1}, 3)},
      {"2x1, 45 x 12", recipe(45, 12, 3, {2, 1}, 0)},
      {"1x2, 20 x 33", recipe(20, 33, 3, {1, 2}, 0)},
      {"grey, 19 x 11", recipe(19, 11, 1, {1, 1}, 0)},
  };
  const test::TempDir dir;
  for (const Picture& p : pictures) {
    const std::vector<uint8_t> jpeg = test::make_jpeg(p.recipe);
    const std::string path = dir.write("pic.jpg", jpeg);
    for (const DecodedContent content : {DecodedContent::rgb, DecodedContent::grey, DecodedContent::eighth_grey}) {
      SCOPED_TRACE(std::string(p.what) + " " + mode_option(content));
      const Decoded d = decode_all(jpeg, content, path);
      // The binary as a user runs it: in colour with its prescan and
      // optimiser before the displaying pass.
      const test::RunResult shown = test::run_taviren(
          {"--display=none", "-i0", mode_option(content), "--decoded=" + dir.file("d.png"), path});
      ASSERT_EQ(shown.exit_code, 0) << shown.out << shown.err;
      const test::PngImage png = test::read_png(dir.file("d.png"));
      ASSERT_GT(png.width, 0);

      const DecodeResult& r = d.result;
      EXPECT_EQ(r.exit_code, ExitCode::normal);
      EXPECT_TRUE(r.whole());
      EXPECT_TRUE(d.in_order);
      EXPECT_EQ(r.width, p.recipe.width);
      EXPECT_EQ(r.height, p.recipe.height);
      EXPECT_EQ(r.components, p.recipe.components);
      const bool rgb = content == DecodedContent::rgb && p.recipe.components == 3;
      EXPECT_EQ(r.content, rgb ? DecodedContent::rgb : content == DecodedContent::rgb ? DecodedContent::grey : content);
      EXPECT_EQ(r.row_bytes, png.width * png.channels);
      EXPECT_EQ(r.row_count, png.height);
      EXPECT_EQ(r.rows, png.height);
      EXPECT_EQ(png.channels, rgb ? 3 : 1);
      EXPECT_TRUE(d.pixels == png.pixels);

      const test::RunResult once = one_pass_run(dir, path, content);
      EXPECT_EQ(r.messages, once.out);
      EXPECT_EQ(as_stderr(r.explanation), once.err);
    }
  }
}

// A file cut in its entropy-coded data, and one that is no JPEG: the
// binary's exit code, message and English line; of the cut one, the rows
// before the cut, as the whole file decodes them, and no row more.
TEST(DecodeRows, RefusedFileGivesTheBinarysFailureAndTheRowsBeforeIt) {
  const std::vector<uint8_t> whole = test::make_jpeg(recipe(48, 64, 3, {2, 2}, 0));
  const size_t data = test::scan_data_start(whole);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    ExitCode code;
    bool some_rows;
  };
  const Case cases[] = {
      {"cut in the middle of its scan", {whole.begin(), whole.begin() + static_cast<long>((data + whole.size()) / 2)},
       ExitCode::data, true},
      {"a PNG's signature", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13}, ExitCode::data, false},
  };
  const test::TempDir dir;
  for (const Case& c : cases)
    for (const DecodedContent content : {DecodedContent::rgb, DecodedContent::grey, DecodedContent::eighth_grey}) {
      SCOPED_TRACE(std::string(c.what) + " " + mode_option(content));
      const std::string path = dir.write("pic.jpg", c.bytes);
      const Decoded cut = decode_all(c.bytes, content, path);
      const test::RunResult once = one_pass_run(dir, path, content);
      EXPECT_EQ(static_cast<int>(cut.result.exit_code), once.exit_code);
      EXPECT_EQ(cut.result.exit_code, c.code);
      EXPECT_EQ(cut.result.messages, once.out);
      EXPECT_EQ(as_stderr(cut.result.explanation), once.err);
      EXPECT_EQ(decode_all(c.bytes, content, path, Language::en).result.messages,
                one_pass_run(dir, path, content, "--lang=en").out);
      EXPECT_FALSE(cut.result.whole());
      EXPECT_EQ(cut.result.rows < cut.result.row_count, c.some_rows);
      if (!c.some_rows) {
        EXPECT_EQ(cut.result.rows, 0);
        continue;
      }
      EXPECT_GT(cut.result.rows, 0);
      const Decoded full = decode_all(whole, content, path);
      ASSERT_TRUE(full.result.whole());
      const std::vector<uint8_t> before(full.pixels.begin(), full.pixels.begin() + static_cast<long>(cut.pixels.size()));
      EXPECT_TRUE(cut.pixels == before);
    }
}

TEST(DecodeRows, ExceptionOfTheCallerEndsTheDecoding) {
  const std::vector<uint8_t> jpeg = test::make_jpeg(recipe(16, 200, 3, {1, 1}, 0));
  int rows = 0;
  const auto stop_at_20 = [&rows](int y, std::span<const uint8_t>) {
    ++rows;
    if (y == 20) throw std::runtime_error("enough");
  };
  EXPECT_THROW(decode_rows(jpeg.data(), jpeg.size(), DecodedContent::rgb, stop_at_20), std::runtime_error);
  EXPECT_EQ(rows, 21);
  // Nothing of the ended run stays behind: the next call decodes whole.
  const Decoded again = decode_all(jpeg, DecodedContent::rgb, "again.jpg");
  EXPECT_TRUE(again.result.whole());
}

// Calls share nothing: on several threads at once, and with threads of
// their own, each gives what one call alone gives.
TEST(DecodeRows, CallsOnSeveralThreadsGiveWhatOneGives) {
  const std::vector<uint8_t> jpeg = test::grainy_jpeg(120, 96, 3, {2, 2}, 2);
  const Decoded alone = decode_all(jpeg, DecodedContent::rgb, "pic.jpg");
  ASSERT_TRUE(alone.result.whole());
  std::vector<std::vector<uint8_t>> pixels(4);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < pixels.size(); ++t)
    threads.emplace_back([&jpeg, &pixels, t] {
      ReadOptions options;
      options.threads = static_cast<int>(t) + 1;
      decode_rows(jpeg.data(), jpeg.size(), DecodedContent::rgb, [&pixels, t](int, std::span<const uint8_t> row) {
        pixels[t].insert(pixels[t].end(), row.begin(), row.end());
      }, options);
    });
  for (std::thread& t : threads) t.join();
  for (const std::vector<uint8_t>& p : pixels) EXPECT_TRUE(p == alone.pixels);
}

}  // namespace
}  // namespace taviren
