// PNG writing with libpng.
#include "host/png_files.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/output_file.h"
#include "host/signals.h"

namespace taviren::host {
namespace {

// Feeds write_with one row at a time, so the same writer serves pixels in memory and rows spooled
// to disk. write_with asks for rows 0, 1, 2 and so on, each at most once, and a source may rely on
// that order.
struct RowSource {
  virtual ~RowSource() = default;
  // Fills `out` with one row of width * channels bytes; false ends the write and no file is put in
  // place.
  virtual bool row(int y, uint8_t* out) = 0;
};

// libpng's errors end the write without a word of their own (its default
// prints "libpng error: ..."): the caller names the file and the reason. A
// failed write's errno is kept at once, before anything can change it.
struct PngFailure {
  int error = 0;
};

// libpng requires that an error handler does not return: the jump lands at the setjmp in
// write_with, which then takes its failure path.
[[noreturn]] void on_png_error(png_structp png, png_const_charp) {
  static_cast<PngFailure*>(png_get_error_ptr(png))->error = errno;
  png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

// Rows go into an OutputFile that is committed only after the last one, so a failure or a stop on
// the way leaves an old file untouched. palette_rgb is read only for the palette colour type.
bool write_with(const std::string& path, int width, int height, int color_type, int channels,
                const uint8_t* palette_rgb, int palette_size, RowSource& rows, std::string& reason,
                bool replace = true) {
  OutputFile out;
  if (!out.open(path, replace)) {
    reason = out.reason();
    return false;
  }
  std::FILE* file = out.stream();
  PngFailure failure;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, on_png_error, on_png_warning);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  // Both flags change after setjmp and are read after a possible longjmp; without volatile their
  // values would then be indeterminate.
  volatile bool ok = png != nullptr && info != nullptr;
  volatile bool interrupted = false;
  // Built before setjmp, so a jump back does not skip its destructor.
  std::vector<uint8_t> row(static_cast<size_t>(width) * static_cast<size_t>(channels));
  if (ok && setjmp(png_jmpbuf(png)) != 0) ok = false;
  else if (ok) {
    png_init_io(png, file);
    const bool palette = color_type == PNG_COLOR_TYPE_PALETTE;
    // Up to 16 colours fit in 4 bits, two pixels to a byte: a row 640 wide packs into 320 bytes.
    // With 17 colours it takes 8 bits and 640 bytes.
    const int depth = palette && palette_size <= 16 ? 4 : 8;
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), depth, color_type,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Speed before the last bytes of size: zlib's fastest level and one
    // filter instead of trying all five on every row (the pages at 4 bits a
    // pixel need none). The files stay within a few percent of the smallest.
    png_set_compression_level(png, 1);
    png_set_filter(png, 0, palette ? PNG_FILTER_NONE : PNG_FILTER_SUB);
    if (color_type == PNG_COLOR_TYPE_PALETTE) {
      std::vector<png_color> entries(static_cast<size_t>(palette_size));
      for (int i = 0; i < palette_size; ++i)
        entries[static_cast<size_t>(i)] = {palette_rgb[3 * i], palette_rgb[3 * i + 1], palette_rgb[3 * i + 2]};
      png_set_PLTE(png, info, entries.data(), palette_size);
    }
    png_write_info(png, info);
    // The rows still arrive with one index per byte; libpng packs them to the file's depth.
    if (depth < 8) png_set_packing(png);
    for (int y = 0; y < height && ok; ++y) {
      // A large picture takes seconds: Ctrl-C and SIGTERM are noticed here.
      if (stop_requested()) {
        interrupted = true;
        break;
      }
      ok = rows.row(y, row.data());
      if (ok) png_write_row(png, row.data());
    }
    ok = ok && !interrupted;
    if (ok) png_write_end(png, info);
  }
  png_destroy_write_struct(png != nullptr ? &png : nullptr, info != nullptr ? &info : nullptr);
  // A failed write shows in the stream's error state; commit names it.
  if (ok && out.commit()) return true;
  const int error = failure.error != 0 ? failure.error : errno;
  // The order matters: a stop comes before any other reason, then what OutputFile reported, then
  // the stream's error. A spool that ends early sets none of these and gets the last text.
  reason = interrupted                ? std::string(kInterrupted)
           : !out.reason().empty()    ? out.reason()
           : std::ferror(file) != 0 ? std::strerror(error != 0 ? error : EIO)
                                    : "the rows to write could not be read back";
  return false;
}

// Borrows the caller's pixels, which must lie row after row without padding.
struct MemoryRows : RowSource {
  const uint8_t* pixels;
  size_t row_bytes;
  bool row(int y, uint8_t* out) override {
    // Widened before multiplying, so the offset of a large picture does not overflow int. Row 2 of
    // a 640-wide RGB picture starts at 2 * 1920 = 3840.
    std::copy_n(pixels + static_cast<size_t>(y) * row_bytes, row_bytes, out);
    return true;
  }
};

}  // namespace

bool write_indexed_png(const std::string& path, int width, int height, const uint8_t* indices,
                       const uint8_t* palette_rgb, int palette_size, std::string& reason) {
  MemoryRows rows;
  rows.pixels = indices;
  rows.row_bytes = static_cast<size_t>(width);
  return write_with(path, width, height, PNG_COLOR_TYPE_PALETTE, 1, palette_rgb, palette_size, rows, reason);
}

// Any channel count but 1 is written as RGB, so `channels` must be 1 or 3.
bool write_png(const std::string& path, int width, int height, int channels, const uint8_t* pixels,
               std::string& reason, bool replace) {
  MemoryRows rows;
  rows.pixels = pixels;
  rows.row_bytes = static_cast<size_t>(width) * static_cast<size_t>(channels);
  return write_with(path, width, height, channels == 1 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, channels,
                    nullptr, 0, rows, reason, replace);
}

// A PNG states its height in its header, before the pixels. Here the height is known only at the
// end, so the rows wait in a temporary file and are counted.
struct StreamedPng {
  int width;
  int channels;
  int rows;
  std::FILE* spool;
};

// A failed tmpfile is not reported here: the spool stays null, added rows are dropped, and
// finish_streamed_png gives the reason.
StreamedPng* begin_streamed_png(int width, int channels) {
  return new StreamedPng{width, channels, 0, std::tmpfile()};
}

void add_png_row(StreamedPng* png, const uint8_t* row) {
  if (png->spool == nullptr) return;
  const size_t bytes = static_cast<size_t>(png->width) * static_cast<size_t>(png->channels);
  if (std::fwrite(row, 1, bytes, png->spool) == bytes) ++png->rows;
}

int streamed_png_rows(const StreamedPng* png) { return png->rows; }

// Frees `png` whether or not the write succeeds, so the caller must neither use it again nor
// discard it.
bool finish_streamed_png(StreamedPng* png, const std::string& path, std::string& reason) {
  struct SpoolRows : RowSource {
    std::FILE* spool;
    size_t row_bytes;
    // Ignores the row number and reads on from where the last row ended.
    bool row(int, uint8_t* out) override { return std::fread(out, 1, row_bytes, spool) == row_bytes; }
  } rows;
  // The seek also makes the switch from writing to reading valid, which C requires on a stream
  // open for both.
  bool ok = png->spool != nullptr && png->rows > 0 && std::fseek(png->spool, 0, SEEK_SET) == 0;
  if (!ok) reason = png->spool == nullptr ? "no room for the picture's rows" : "the picture has no rows";
  rows.spool = png->spool;
  rows.row_bytes = static_cast<size_t>(png->width) * static_cast<size_t>(png->channels);
  if (ok)
    ok = write_with(path, png->width, png->rows, png->channels == 1 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB,
                    png->channels, nullptr, 0, rows, reason);
  if (png->spool != nullptr) std::fclose(png->spool);
  delete png;
  return ok;
}

// The other way to end a streamed picture, in place of finish_streamed_png; closing the spool also
// deletes the temporary file.
void discard_streamed_png(StreamedPng* png) {
  if (png->spool != nullptr) std::fclose(png->spool);
  delete png;
}

}  // namespace taviren::host
