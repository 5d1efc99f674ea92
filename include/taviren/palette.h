// The viewer's choice of 16 colours for a colour picture, in its two steps:
// the prescan, which counts one colour for every 8 x 8 block of the picture
// in a histogram, and the palette optimiser, which makes the palette from
// the histogram with one of its six routines (-p1 .. -p6). Together they
// give the palette a run of the viewer chooses for the file; apart, a
// program may count once and try every routine and option, or optimise a
// histogram of its own.
//
//   taviren::PrescanResult counted = taviren::prescan_histogram(jpeg, size);
//   taviren::Options options;                       // -p5 and the other defaults
//   options.palette_source = 3;
//   taviren::PaletteChoice choice =
//       taviren::optimize_palette(counted.histogram, counted.width, counted.height, options);
//   choice.outcome == taviren::PaletteOutcome::chosen;  choice.colours[15];  // 8-bit RGB
//
// Nothing here prints, exits or waits; calls may run on several threads at
// once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "taviren/decoder.h"
#include "taviren/export.h"
#include "taviren/options.h"
#include "taviren/viewer.h"

namespace taviren {

// 4096 counters, one per colour of 4 bits a component, indexed by the
// colour code R4 * 256 + G4 * 16 + B4 (colour_code). They are 32 bits wide,
// so that the blocks of the largest picture (4096 x 4096 of them) are all
// counted; the optimiser reads a count above 2^31 - 1 as 2^31 - 1.
using ColorHistogram = std::array<uint32_t, 4096>;

// The cell of an 8-bit colour: the upper four bits of each component.
constexpr size_t colour_code(uint8_t red, uint8_t green, uint8_t blue) {
  return static_cast<size_t>((red >> 4) * 256 + (green >> 4) * 16 + (blue >> 4));
}

struct PrescanResult {
  // As a run of the viewer in colour would end in its prescan (normal when
  // it did not end there).
  ExitCode exit_code = ExitCode::normal;
  // Whether the viewer prescans this file: false when its palette hint
  // settles the palette (or asks for grey), or when its scan is not
  // interleaved (a grey picture, which the viewer shows without a prescan).
  bool counted = false;
  // What the prescan counted; all zero when it did not count (so also
  // after a failure).
  ColorHistogram histogram{};
  // The picture's size from its frame header (0 before it), for the
  // optimiser.
  int width = 0;
  int height = 0;
  // What the viewer prints at -i0 from the file's headers and its prescan
  // (the size line, comments, the prescan's line, a failure's message),
  // without the banner and the file-name line, in the charset and language
  // of the options; the English line of a failure, ended by a line feed.
  std::string messages;
  std::string explanation;
};

// The viewer's prescan of the JPEG in `jpeg`: the file read up to the end of
// its scan, with the viewer's own decoder, as the first pass of a colour run
// reads it when neither the file nor a .rgb file gives a palette.
TAVIREN_API PrescanResult prescan_histogram(const uint8_t* jpeg, size_t size, const ReadOptions& options = {});

enum class PaletteOutcome {
  chosen,
  // The histogram holds more colours of the target class than the
  // optimiser's list takes: the viewer shows no picture then, says why in
  // `messages`, and exits with code 0.
  too_many_colours,
  // The options are not the optimiser's: palette_source is not a routine
  // (1..6), a value is out of its range, or the size is not a picture's
  // (1..32767 each way).
  refused,
};

struct PaletteChoice {
  PaletteOutcome outcome = PaletteOutcome::refused;
  // The 16 colours, 8-bit red, green, blue (each a 4-bit value times 17),
  // darkest first, as Run::palette gives them; all zero unless chosen.
  std::array<std::array<uint8_t, 3>, 16> colours{};
  // For refused: the option as it would be written ("-p0", "-j10"), or ""
  // for the size.
  std::string refused_option;
  // What the optimiser prints at the options' detail level (its class
  // counts from -i4, the palette's entries from -i3; nothing at -i0 .. -i2),
  // and the viewer's message when the picture has too many colours, in the
  // charset and language asked for.
  std::string messages;
};

// The palette the viewer's optimiser makes from a histogram of a picture of
// width x height pixels. Of the options, palette_source (the routine),
// cutoff_rate (-v), region_selection (-j) and detail_level (-i) count; the
// display's -e, -w and -s change nothing of the choice. The histogram of
// prescan_histogram with the same options gives the palette a run of the
// viewer chooses for the file.
TAVIREN_API PaletteChoice optimize_palette(const ColorHistogram& histogram, int width, int height,
                                           const Options& options, Charset charset = Charset::utf8,
                                           Language language = Language::ja);

}  // namespace taviren
