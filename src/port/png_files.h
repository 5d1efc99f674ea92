// PNG files of the port, written through the output writer (output_file.h):
// a half-written PNG never stands under the target's name. Each returns
// false with the reason when the file could not be written.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace taviren::port {

// The reason a PNG gives up when Ctrl-C, SIGTERM or SIGHUP came while it was
// written; the old file then stays as it was.
inline constexpr char kInterrupted[] = "interrupted";

// An 8-bit RGB (channels 3) or grey (channels 1) image, rows packed.
// With `replace` false, an existing file of that name is never replaced.
bool write_png(const std::string& path, int width, int height, int channels, const uint8_t* pixels,
               std::string& reason, bool replace = true);

// The same from rows made as they are written: `row(y, out)` fills row y
// (pixels of `channels` bytes, or palette indices), so the picture is never
// held whole. A palette image has palette_size entries of red, green, blue,
// and 4 bits a pixel where there are at most 16.
using RowMaker = std::function<void(int y, uint8_t* out)>;
bool write_indexed_png_rows(const std::string& path, int width, int height, const RowMaker& row,
                            const uint8_t* palette_rgb, int palette_size, std::string& reason);
bool write_png_rows(const std::string& path, int width, int height, int channels, const RowMaker& row,
                    std::string& reason);

// Row-by-row writer for images of any size: rows are kept (in memory up to a
// few megabytes, in a temporary file beyond) and become a PNG at finish,
// with as many rows as were added; `expected_rows` only sizes the memory.
struct StreamedPng;
StreamedPng* begin_streamed_png(int width, int channels, int expected_rows = 0);
void add_png_row(StreamedPng* png, const uint8_t* row);
int streamed_png_rows(const StreamedPng* png);
bool finish_streamed_png(StreamedPng* png, const std::string& path, std::string& reason);  // also frees
void discard_streamed_png(StreamedPng* png);  // frees, writing nothing

}  // namespace taviren::port
