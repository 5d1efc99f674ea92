// A JPEG decoded by the viewer's own decoder, row by row, for a program
// that wants the pixels and not the screen: the rows the displaying pass
// converts before it reduces them to the palette, byte for byte what
// `taviren --decoded=FILE.png` writes in the mode of the same content.
//
//   std::vector<uint8_t> rgb;
//   const taviren::DecodeResult r = taviren::decode_rows(jpeg, size, taviren::DecodedContent::rgb,
//       [&](int y, std::span<const uint8_t> row) { rgb.insert(rgb.end(), row.begin(), row.end()); });
//   r.whole();        // every row came: rgb holds r.width * r.height * 3 bytes
//
// A call never prints, exits or waits, and calls may run on several threads
// at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "taviren/export.h"
#include "taviren/options.h"
#include "taviren/viewer.h"

namespace taviren {

// What the rows hold, as the viewer decodes for each output mode: colour
// (-m0, three bytes red, green, blue per pixel), luminance alone (-m1, one
// byte per pixel), or the one-eighth picture of the blocks' DC values (-m8,
// one byte per 8 x 8 block: (width + 7) / 8 bytes a row, (height + 7) / 8
// rows).
enum class DecodedContent { rgb, grey, eighth_grey };

// How a call that reads a JPEG from memory names it and talks.
struct ReadOptions {
  // The name the messages and the English lines give the file; nothing is
  // read from or written beside it.
  std::string file_name = "picture.jpg";
  Charset charset = Charset::utf8;
  Language language = Language::ja;
  // Threads the decoding may use (RunRequest::threads); the bytes are those
  // of one.
  int threads = 1;
};

struct DecodeResult {
  // As the viewer exits for this file in this mode.
  ExitCode exit_code = ExitCode::normal;
  // The picture's size and its frame's component count, from its frame
  // header (0 when the run ended before it).
  int width = 0;
  int height = 0;
  int components = 0;
  // What the rows hold: the content asked for, except where the viewer
  // decodes otherwise, as it does a one-component picture asked for in
  // rgb, or a file whose palette hint asks for grey: grey.
  DecodedContent content = DecodedContent::rgb;
  // Bytes of each row, and the rows the picture has in that content (0
  // before the first row).
  int row_bytes = 0;
  int row_count = 0;
  // Rows given to on_row.
  int rows = 0;
  // What the viewer prints for the file at -i0 (the banner, the file-name
  // line, the size and comments, a failure's message), in the charset and
  // language asked for; and its English lines of a failure, each ended by a
  // line feed.
  std::string messages;
  std::string explanation;

  // Whether every row of the picture came.
  bool whole() const { return exit_code == ExitCode::normal && row_count > 0 && rows == row_count; }
};

// Row y (0, 1, ... in order) of the decoded picture, row_bytes long, valid
// during the call only.
using RowSink = std::function<void(int y, std::span<const uint8_t> row)>;

// Decodes the JPEG in `jpeg` (size bytes) and gives each row to on_row as
// it is decoded: in one pass, without a prescan, the palette optimiser or a
// screen. The messages are those of `taviren -i0 -p0 -mN` with a .rgb file
// there, -m0, -m1 or -m8 for rgb, grey or eighth_grey.
//
// A file the viewer refuses ends the call with the viewer's exit code,
// message and English line. Its rows decoded before the failure have then
// been given to on_row (`rows` counts them; the viewer's --decoded writes
// no file for such a picture), so a caller that wants whole pictures only
// checks whole() before it uses them.
//
// An exception thrown by on_row ends the decoding (no row follows it) and
// is thrown on from this call.
TAVIREN_API DecodeResult decode_rows(const uint8_t* jpeg, size_t size, DecodedContent content, const RowSink& on_row,
                                     const ReadOptions& options = {});

}  // namespace taviren
