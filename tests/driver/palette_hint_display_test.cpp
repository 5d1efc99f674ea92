// Palette hints in real pictures: a hinted palette is shown at once, in one
// pass; a ban on colour reduction shows the picture in grey in every mode.
#include <gtest/gtest.h>

#include <string>

#include "support/jpeg_maker.h"
#include "support/png_read.h"
#include "support/run_binary.h"
#include "support/stage_run.h"
#include "support/temp_dir.h"

namespace taviren {
namespace {

// Builds an APP9 segment payload: the five letters, a zero byte and the code make seven bytes, and
// whatever the caller passes follows. With a 48-byte palette that is 55 bytes; with no payload the
// marker ends at the code.
test::ExtraMarker korva(uint8_t code, const std::vector<uint8_t>& payload = {}) {
  test::ExtraMarker m{0xE9, {}};
  m.payload.reserve(7 + payload.size());
  for (uint8_t b : {uint8_t{'K'}, uint8_t{'O'}, uint8_t{'R'}, uint8_t{'V'}, uint8_t{'A'}, uint8_t{0}, code})
    m.payload.push_back(b);
  for (uint8_t b : payload) m.payload.push_back(b);
  return m;
}

struct Shown {
  test::RunResult run;
  test::PngImage page;
  test::PngImage decoded;
};

// Makes a 96 x 40 picture carrying the hint, runs the viewer on it, then reads both PNGs into the
// result, because the folder object goes out of scope on return. The exit code is left for the
// caller to check.
Shown show(const test::ExtraMarker& hint, const std::string& mode) {
  test::TempDir dir;
  test::JpegRecipe recipe;
  recipe.width = 96;
  recipe.height = 40;
  recipe.markers = {hint};
  const std::string jpeg = dir.write("pic.jpg", test::make_jpeg(recipe));
  Shown s;
  s.run = test::run_taviren(
      {"-i2", mode, "--pages=" + dir.file("p"), "--decoded=" + dir.file("d.png"), jpeg});
  s.page = test::read_png(dir.file("p-0.png"));
  s.decoded = test::read_png(dir.file("d.png"));
  return s;
}

// The search resumes one byte after each hit, so overlapping occurrences count too.
size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(PaletteHintDisplay, HintedPaletteIsShownInOnePass) {
  std::vector<uint8_t> palette;
  // Red climbs from 0 to 240, green falls from 255 to 15 and blue goes from 40 to 160, so a
  // swapped channel or reversed order would show.
  for (int i = 0; i < 16; ++i) palette.insert(palette.end(), {uint8_t(16 * i), uint8_t(255 - 16 * i), uint8_t(40 + 8 * i)});
  for (const char* mode : {"-m0", "-m2"}) {
    SCOPED_TRACE(mode);
    const Shown s = show(korva(0x04, palette), mode);
    EXPECT_EQ(s.run.exit_code, 0);
    EXPECT_EQ(count(s.run.out, test::sjis("プレスキャン")), 0u);
    EXPECT_EQ(count(s.run.out, "EOI :\n"), 1u);
    // Sixteen entries of three bytes; a different size must stop the test here, since the loop
    // indexes all 48.
    ASSERT_EQ(s.page.palette.size(), 48u);
    // The page keeps only the high four bits of each hinted byte, spread back over 0 to 255: 40
    // gives 2 * 17 = 34, and 239 gives 14 * 17 = 238.
    for (size_t i = 0; i < 48; ++i) EXPECT_EQ(s.page.palette[i], palette[i] / 16 * 17) << i;
    EXPECT_EQ(s.decoded.channels, 3);
  }
}

TEST(PaletteHintDisplay, BanOnColourReductionShowsGrey) {
  for (uint8_t code : {uint8_t{0x84}, uint8_t{0x88}}) {
    for (const char* mode : {"-m0", "-m2"}) {
      SCOPED_TRACE(std::to_string(code) + mode);
      const Shown s = show(korva(code), mode);
      EXPECT_EQ(s.run.exit_code, 0);
      EXPECT_EQ(count(s.run.out, test::sjis("プレスキャン")), 0u);  // no prescan, one pass
      EXPECT_EQ(count(s.run.out, "EOI :\n"), 1u);
      ASSERT_EQ(s.page.palette.size(), 48u);
      // i / 3 is the entry number, so the three channels are equal: entry 1 is 17, 17, 17 and
      // entry 15 is 255, 255, 255.
      for (size_t i = 0; i < 48; ++i) EXPECT_EQ(s.page.palette[i], i / 3 * 17) << i;
      EXPECT_EQ(s.decoded.channels, 1);      // the monochrome decode
      // Under -m2 a half-size decode would be 48 wide.
      EXPECT_EQ(s.decoded.width, 96);        // at full size, whatever -m said
    }
  }
}

// Control case for the two tests above: these codes come without a payload, and the run must still
// prescan and decode in colour.
TEST(PaletteHintDisplay, ColourSpaceNoteAndUnknownCodesChangeNothing) {
  for (uint8_t code : {uint8_t{0x80}, uint8_t{0x42}}) {
    SCOPED_TRACE(code);
    const Shown s = show(korva(code), "-m0");
    EXPECT_EQ(s.run.exit_code, 0);
    EXPECT_EQ(count(s.run.out, test::sjis("プレスキャン")), 1u);  // the palette is still chosen
    EXPECT_EQ(s.decoded.channels, 3);
  }
}

}  // namespace
}  // namespace taviren
