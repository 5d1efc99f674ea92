// PNG writing: the chunks written here; the image data compressed by
// libdeflate (the screen's mean) or by the block coder of png_deflate.h
// (the pages and the decoded picture).
#include "port/png_files.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "port/png_deflate.h"
#include "port/output_file.h"
#include "port/signals.h"

namespace taviren::port {
namespace {

// Fills row y of the picture; false when the row could not be had.
using RowSource = std::function<bool(int y, uint8_t* out)>;

enum class PngKind : uint8_t { grey = 0, rgb = 2, indexed = 3 };  // the colour type's value

// How the image data is compressed.
// - whole: the screen's mean in RGB (--screen, the window's screenshot),
//   held whole. Its dithering repeats in patterns that only matching finds:
//   libdeflate's fastest level, on the whole image at once, makes files a
//   third the size the block coder would, at several times zlib's speed.
// - in_blocks: the decoded picture, of any size, streamed, and the pages.
//   Filtered photograph rows (each byte less the one a pixel before) have
//   little but runs to match, and the pages' 4-bit indices little that a
//   fitted code misses; the block coder codes bytes and runs at a few times
//   libdeflate's speed, a block at a time.
enum class Coding : uint8_t { whole, in_blocks };

// Filtered rows are coded a block at a time: large enough that a block's
// code table is a small part of it, small enough to stay in the cache.
constexpr size_t kBlockBytes = 32 * 1024;

struct ChunkWriter {
  std::FILE* file;
  int error = 0;  // of the first write that failed
  void bytes(const void* data, size_t size) {
    if (error == 0 && size != 0 && std::fwrite(data, 1, size, file) != size) error = errno != 0 ? errno : EIO;
  }
  void word(uint32_t v) {
    const std::array<uint8_t, 4> b = {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
                                      static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
    bytes(b.data(), 4);
  }
  void chunk(const char (&type)[5], const uint8_t* data, size_t size) {
    word(static_cast<uint32_t>(size));
    bytes(type, 4);
    bytes(data, size);
    uint32_t crc = libdeflate_crc32(0, type, 4);
    if (size != 0) crc = libdeflate_crc32(crc, data, size);
    word(crc);
  }
};

void put_word(uint8_t* at, uint32_t v) {
  for (int k = 0; k < 4; ++k) at[k] = static_cast<uint8_t>(v >> (24 - 8 * k));
}

// One row as the image data holds it: the filter byte, then the row, two
// 4-bit indices a byte where the palette has 16 entries. With `sub` each
// byte is taken less the one a pixel before, which turns a photograph's
// smooth stretches into small numbers and its flat ones into runs of 0.
void append_row(std::vector<uint8_t>& block, const uint8_t* row, int width, int channels, int depth, bool sub) {
  const size_t at = block.size();
  if (depth == 4) {
    block.push_back(0);
    for (int x = 0; x < width; x += 2) {
      const unsigned low = x + 1 < width ? row[x + 1] & 15u : 0u;
      block.push_back(static_cast<uint8_t>(((row[x] & 15u) << 4) | low));
    }
    return;
  }
  const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(channels);
  block.resize(at + 1 + bytes);
  uint8_t* out = block.data() + at + 1;
  if (!sub) {
    block[at] = 0;
    std::copy_n(row, bytes, out);
    return;
  }
  block[at] = 1;
  const size_t step = static_cast<size_t>(channels);
  std::copy_n(row, std::min(step, bytes), out);
  for (size_t x = step; x < bytes; ++x) out[x] = static_cast<uint8_t>(row[x] - row[x - step]);
}

bool write_with(const std::string& path, int width, int height, PngKind kind, int channels,
                const uint8_t* palette_rgb, int palette_size, const RowSource& rows, Coding coding, std::string& reason,
                bool replace = true) {
  OutputFile out;
  if (!out.open(path, replace)) {
    reason = out.reason();
    return false;
  }
  ChunkWriter w{out.stream()};
  const int depth = kind == PngKind::indexed && palette_size <= 16 ? 4 : 8;
  static constexpr std::array<uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  w.bytes(kSignature.data(), kSignature.size());
  std::array<uint8_t, 13> header{};
  put_word(header.data(), static_cast<uint32_t>(width));
  put_word(header.data() + 4, static_cast<uint32_t>(height));
  header[8] = static_cast<uint8_t>(depth);
  header[9] = static_cast<uint8_t>(kind);  // then deflate, adaptive filters, no interlace: all 0
  w.chunk("IHDR", header.data(), header.size());
  if (kind == PngKind::indexed) w.chunk("PLTE", palette_rgb, static_cast<size_t>(palette_size) * 3);

  const bool in_blocks = coding == Coding::in_blocks;
  const bool sub = in_blocks && kind != PngKind::indexed;
  deflate::BlockStream stream;
  if (in_blocks) deflate::begin_stream(stream);
  std::vector<uint8_t> row(static_cast<size_t>(width) * static_cast<size_t>(channels));
  std::vector<uint8_t> block;
  const size_t row_data = (depth == 4 ? (static_cast<size_t>(width) + 1) / 2 : row.size()) + 1;
  block.reserve(in_blocks ? kBlockBytes + row_data : row_data * static_cast<size_t>(height));
  bool ok = true, interrupted = false;
  for (int y = 0; y < height && ok && w.error == 0; ++y) {
    // A large picture takes seconds: Ctrl-C and SIGTERM are noticed here.
    if (stop_requested()) {
      interrupted = true;
      break;
    }
    ok = rows(y, row.data());
    if (!ok) break;
    append_row(block, row.data(), width, channels, depth, sub);
    if (in_blocks && block.size() >= kBlockBytes && y + 1 < height) {
      deflate::add_block(stream, block.data(), block.size(), false);
      w.chunk("IDAT", stream.out.get(), stream.size);
      stream.size = 0;
      block.clear();
    }
  }
  ok = ok && !interrupted;
  if (ok && in_blocks) {
    deflate::add_block(stream, block.data(), block.size(), true);
    w.chunk("IDAT", stream.out.get(), stream.size);
  } else if (ok) {
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(1);
    const size_t bound = compressor != nullptr ? libdeflate_zlib_compress_bound(compressor, block.size()) : 0;
    std::unique_ptr<uint8_t[]> data = std::make_unique_for_overwrite<uint8_t[]>(bound);
    const size_t size =
        compressor != nullptr ? libdeflate_zlib_compress(compressor, block.data(), block.size(), data.get(), bound) : 0;
    libdeflate_free_compressor(compressor);
    if (size == 0 && w.error == 0) w.error = ENOMEM;
    w.chunk("IDAT", data.get(), size);
  }
  if (ok) w.chunk("IEND", nullptr, 0);
  if (ok && w.error == 0 && out.commit()) return true;
  reason = interrupted                ? std::string(kInterrupted)
           : w.error != 0             ? std::strerror(w.error)
           : !out.reason().empty()    ? out.reason()
           : !ok                      ? "the rows to write could not be read back"
                                      : std::strerror(EIO);
  return false;
}

}  // namespace

bool write_indexed_png_rows(const std::string& path, int width, int height, const RowMaker& row,
                            const uint8_t* palette_rgb, int palette_size, std::string& reason) {
  const RowSource rows = [&row](int y, uint8_t* out) {
    row(y, out);
    return true;
  };
  return write_with(path, width, height, PngKind::indexed, 1, palette_rgb, palette_size, rows, Coding::in_blocks,
                    reason);
}

bool write_png_rows(const std::string& path, int width, int height, int channels, const RowMaker& row,
                    std::string& reason) {
  const RowSource rows = [&row](int y, uint8_t* out) {
    row(y, out);
    return true;
  };
  return write_with(path, width, height, channels == 1 ? PngKind::grey : PngKind::rgb, channels, nullptr, 0, rows,
                    Coding::whole, reason);
}

bool write_png(const std::string& path, int width, int height, int channels, const uint8_t* pixels,
               std::string& reason, bool replace) {
  const size_t row_bytes = static_cast<size_t>(width) * static_cast<size_t>(channels);
  const RowSource rows = [pixels, row_bytes](int y, uint8_t* out) {
    std::copy_n(pixels + static_cast<size_t>(y) * row_bytes, row_bytes, out);
    return true;
  };
  return write_with(path, width, height, channels == 1 ? PngKind::grey : PngKind::rgb, channels,
                    nullptr, 0, rows, Coding::whole, reason, replace);
}

// Rows are held in memory up to kHeldBytes (a screen-sized picture), and go
// to a temporary file beyond, so that memory stays bounded for any picture.
constexpr size_t kHeldBytes = 4 * 1024 * 1024;

struct StreamedPng {
  int width = 0;
  int channels = 0;
  int rows = 0;
  std::vector<uint8_t> held;
  std::FILE* spool = nullptr;
  bool spool_failed = false;
  std::unique_ptr<char[]> buffer;  // the spool's: rows go out and come back in large pieces
};

StreamedPng* begin_streamed_png(int width, int channels, int expected_rows) {
  auto* png = new StreamedPng;
  png->width = width;
  png->channels = channels;
  const size_t expected = static_cast<size_t>(width) * static_cast<size_t>(channels) *
                          static_cast<size_t>(std::max(expected_rows, 0));
  png->held.reserve(std::min(expected, kHeldBytes));
  return png;
}

void add_png_row(StreamedPng* png, const uint8_t* row) {
  if (png->spool_failed) return;
  const size_t bytes = static_cast<size_t>(png->width) * static_cast<size_t>(png->channels);
  if (png->spool == nullptr && png->held.size() + bytes <= kHeldBytes) {
    png->held.insert(png->held.end(), row, row + bytes);
    ++png->rows;
    return;
  }
  if (png->spool == nullptr) {
    constexpr size_t kSpoolBuffer = 64 * 1024;
    png->spool = std::tmpfile();
    png->buffer = std::make_unique_for_overwrite<char[]>(kSpoolBuffer);
    if (png->spool != nullptr) std::setvbuf(png->spool, png->buffer.get(), _IOFBF, kSpoolBuffer);
    if (png->spool == nullptr ||
        std::fwrite(png->held.data(), 1, png->held.size(), png->spool) != png->held.size()) {
      png->spool_failed = true;
      return;
    }
    std::vector<uint8_t>().swap(png->held);
  }
  if (std::fwrite(row, 1, bytes, png->spool) == bytes) ++png->rows;
}

int streamed_png_rows(const StreamedPng* png) { return png->rows; }

bool finish_streamed_png(StreamedPng* png, const std::string& path, std::string& reason) {
  const size_t row_bytes = static_cast<size_t>(png->width) * static_cast<size_t>(png->channels);
  const RowSource rows = [png, row_bytes](int y, uint8_t* out) {
    if (png->spool != nullptr) return std::fread(out, 1, row_bytes, png->spool) == row_bytes;
    std::copy_n(png->held.data() + static_cast<size_t>(y) * row_bytes, row_bytes, out);
    return true;
  };
  bool ok = !png->spool_failed && png->rows > 0 &&
            (png->spool == nullptr || std::fseek(png->spool, 0, SEEK_SET) == 0);
  if (!ok) reason = png->spool_failed ? "no room for the picture's rows" : "the picture has no rows";
  if (ok)
    ok = write_with(path, png->width, png->rows, png->channels == 1 ? PngKind::grey : PngKind::rgb,
                    png->channels, nullptr, 0, rows, Coding::in_blocks, reason);
  discard_streamed_png(png);
  return ok;
}

void discard_streamed_png(StreamedPng* png) {
  if (png->spool != nullptr) std::fclose(png->spool);
  delete png;
}

}  // namespace taviren::port
