// Runs in English say what runs in Japanese say, line for line: the same
// number of lines, each with the same numbers, in words of plain ASCII. Over
// the roads that print the most: the usage, bad arguments, every detail
// level of pictures with and without prescan, palette hints of every kind,
// palette files, and every single-byte change of the headers of small
// pictures, which reaches the format errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/api_run.h"
#include "support/jpeg_maker.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace taviren {
namespace {

// The numbers of a line, sorted: what it says, whatever the words around
// them and their order ("4096色中%d色使用" and "%d of 4096 colours used").
// Full-width digits (１６色) count as the digits they are.
std::vector<std::string> numbers(const std::string& line) {
  std::vector<std::string> out;
  std::string digits;
  for (size_t i = 0; i < line.size(); ++i) {
    char digit = 0;
    if (line[i] >= '0' && line[i] <= '9') {
      digit = line[i];
    } else if (line.compare(i, 2, "\xEF\xBC") == 0 && i + 2 < line.size() &&
               static_cast<uint8_t>(line[i + 2]) >= 0x90 && static_cast<uint8_t>(line[i + 2]) <= 0x99) {
      digit = static_cast<char>('0' + (static_cast<uint8_t>(line[i + 2]) - 0x90));
      i += 2;
    }
    if (digit != 0) {
      digits += digit;
    } else if (!digits.empty()) {
      out.push_back(digits);
      digits.clear();
    }
  }
  if (!digits.empty()) out.push_back(digits);
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    out.push_back(text.substr(start, end + 1 - start));
    start = end + 1;
  }
  if (start < text.size()) out.push_back(text.substr(start));
  return out;
}

struct Case {
  std::string what;
  std::vector<std::string> arguments;
  std::vector<uint8_t> bytes;  // the picture, read instead of the named file
  std::shared_ptr<const std::vector<uint8_t>> rgb;
};

// Runs a case in Japanese and in English, both in UTF-8, and compares.
// Returns the English output.
std::string expect_same_lines(const Case& c) {
  SCOPED_TRACE(c.what);
  RunRequest request;
  request.arguments = c.arguments;
  if (!c.bytes.empty()) request.input = std::make_shared<const std::vector<uint8_t>>(c.bytes);
  request.rgb_input = c.rgb;
  request.charset = Charset::utf8;
  const test::ApiOutcome japanese = test::run_through_api(request);
  request.language = Language::en;
  const test::ApiOutcome english = test::run_through_api(request);
  EXPECT_EQ(english.exit_code, japanese.exit_code);
  EXPECT_EQ(english.explained, japanese.explained);
  EXPECT_EQ(english.pages[0], japanese.pages[0]);
  const std::vector<std::string> ja = lines(japanese.out);
  const std::vector<std::string> en = lines(english.out);
  EXPECT_EQ(en.size(), ja.size()) << english.out;
  for (size_t i = 0; i < en.size() && i < ja.size(); ++i) {
    EXPECT_EQ(numbers(en[i]), numbers(ja[i])) << "[" << en[i] << "] for [" << ja[i] << "]";
    EXPECT_EQ(en[i].ends_with('\n'), ja[i].ends_with('\n')) << en[i];
    EXPECT_TRUE(std::all_of(en[i].begin(), en[i].end(), [](char b) { return b == '\n' || b == '\a' || (b >= 0x20 && b < 0x7F); }))
        << en[i];
  }
  return english.out;
}

// A palette-hint segment: "KORVA", a zero byte, the code and what follows.
test::ExtraMarker korva(uint8_t code, const std::vector<uint8_t>& payload) {
  test::ExtraMarker m{0xE9, {'K', 'O', 'R', 'V', 'A', 0, code}};
  m.payload.reserve(7 + payload.size());
  for (const uint8_t b : payload) m.payload.push_back(b);
  return m;
}

// A pair table of 256 entries whose mixed entries are the means of the two
// colours they mix, as the page-switching display shows them; or one whose
// first mixed entry is far from its mean.
std::vector<uint8_t> pair_table(bool showable) {
  std::vector<uint8_t> table(768);
  const auto colour = [](int i, int c) { return static_cast<uint8_t>((i * 16 + c * 40) & 0xF0); };
  for (int i = 0; i < 16; ++i)
    for (int j = 0; j < 16; ++j)
      for (int c = 0; c < 3; ++c) table[static_cast<size_t>(3 * (16 * i + j) + c)] = static_cast<uint8_t>((colour(i, c) + colour(j, c)) / 2);
  if (!showable) table[3 * 1] = 0xFF;
  return table;
}

test::JpegRecipe small(int width, int height) {
  test::JpegRecipe r;
  r.width = width;
  r.height = height;
  return r;
}

TEST(MessageLanguage, EnglishRunsSayTheSameLineForLine) {
  test::TempDir dir;
  const std::string name = dir.file("pic.jpg");
  const std::vector<uint8_t> sample = test::read_file(std::string(TAVIREN_SOURCE_DIR) + "/samples/evening.jpg");
  test::JpegRecipe grey = small(17, 9);
  grey.components = 1;
  grey.restart_interval = 1;
  test::JpegRecipe wide = small(20, 10);
  wide.sampling = {{{2, 1}, {1, 1}, {1, 1}}};
  wide.quality = 8;
  wide.force_baseline = false;
  wide.restart_interval = 2;
  wide.write_jfif = false;
  const std::vector<uint8_t> colour = test::make_jpeg(small(24, 16));
  test::JpegRecipe many = small(512, 512);
  many.sampling = {{{1, 1}, {1, 1}, {1, 1}}};
  many.quality = 95;
  // 4096 colours in as many blocks, three blocks each: more than the
  // optimiser takes.
  many.pixel = [](int x, int y, uint8_t* out) {
    const int code = (y / 8 * 64 + x / 8) / 3 * 3;
    out[0] = static_cast<uint8_t>((code >> 8) * 16 + 8);
    out[1] = static_cast<uint8_t>((code >> 4 & 15) * 16 + 8);
    out[2] = static_cast<uint8_t>((code & 15) * 16 + 8);
  };
  std::vector<uint8_t> hint_palette;
  for (int i = 0; i < 48; ++i) hint_palette.push_back(static_cast<uint8_t>(i * 5));
  const auto rgb = [](size_t size) { return std::make_shared<const std::vector<uint8_t>>(size, uint8_t{7}); };

  std::vector<Case> cases = {
      {"no argument: the usage", {}, {}, nullptr},
      {"-?", {"-?"}, {}, nullptr},
      {"a bad option", {"-m3", name}, {}, nullptr},
      {"no file name", {"-m1"}, {}, nullptr},
      {"a missing file", {dir.file("missing.jpg")}, {}, nullptr},
      {"prescan and optimiser, every report", {"-i5", name}, sample, nullptr},
      {"palette statistics, half size", {"-i4", "-m2", name}, sample, nullptr},
      {"short lines", {"-i1", name}, sample, nullptr},
      {"grey, a restart after every MCU", {"-i5", name}, test::make_jpeg(grey), nullptr},
      {"2x1, 16-bit tables, no JFIF", {"-i5", name}, test::make_jpeg(wide), nullptr},
      {"too many colours", {"-i4", name}, test::make_jpeg(many), nullptr},
      {"a palette file", {"-i3", "-p0", "-f1", name}, colour, rgb(48)},
      {"a short palette file", {"-p0", name}, colour, rgb(10)},
      {"no palette file", {"-p0", dir.file("alone.jpg")}, colour, nullptr},
      {"no picture", {"-m1", name}, {0xFF, 0xD8, 0xFF, 0xD9}, nullptr},
      {"a palette file that cannot be written", {"-f1", "/nonexistent-folder/pic.jpg"}, colour, nullptr},
  };
  const struct {
    const char* what;
    test::ExtraMarker marker;
  } segments[] = {
      {"a text hint", korva(0x00, {'h', 'i', ' ', '4', '2'})},
      {"a palette hint", korva(0x04, hint_palette)},
      {"a pair table", korva(0x08, pair_table(true))},
      {"a pair table the display cannot show", korva(0x08, pair_table(false))},
      {"colour-space information", korva(0x80, {})},
      {"no reduction to 16 colours", korva(0x84, {})},
      {"no reduction to 256 colours", korva(0x88, {})},
      {"an unknown code", korva(0x42, {})},
      {"another APP9", {0xE9, {'K', 'O', 'R', 'V', 'B', 0, 4}}},
      {"a comment", {0xFE, {'1', '9', '9', '4', ' ', 'T', 'o', 'k', 'y', 'o'}}},
  };
  for (const auto& s : segments) {
    test::JpegRecipe r = small(40, 24);
    r.markers = {s.marker};
    for (const char* level : {"-i1", "-i3"}) cases.push_back({std::string(s.what) + " " + level, {level, name}, test::make_jpeg(r), nullptr});
  }
  for (const Case& c : cases) expect_same_lines(c);

  // Every single-byte change of the headers of two small pictures.
  for (const std::vector<uint8_t>& picture : {colour, test::make_jpeg(wide)}) {
    const size_t data = test::scan_data_start(picture);
    for (size_t i = 0; i < data; ++i)
      for (const uint8_t value : {uint8_t{0x00}, uint8_t{0xFF}, uint8_t(picture[i] ^ 0x80), uint8_t(picture[i] + 1)}) {
        if (value == picture[i]) continue;
        std::vector<uint8_t> damaged = picture;
        damaged[i] = value;
        expect_same_lines({"byte " + std::to_string(i) + " = " + std::to_string(value), {"-i5", name}, damaged, nullptr});
      }
  }
}

}  // namespace
}  // namespace taviren
