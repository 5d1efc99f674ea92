// The .rgb palette file: 48 bytes, byte 3 * i + c the 4-bit component c
// (red, green, blue) of entry i; bytes beyond the 48th are not read.
//
// Writing goes through the caller's file writer, which replaces an old file
// only once all 48 bytes are safely out: a run that fails half-way never
// leaves a short palette that the next -p0 run would refuse.
#include "driver/rgb_palette.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/end_run.h"
#include "common/messages.h"
#include "display/display_model.h"
#include "driver/run_sequence.h"
#include "driver/run_state.h"

namespace taviren::driver {
namespace {

constexpr int kRgbFileSize = 48;
constexpr char kRgbExtension[] = ".rgb";
static_assert(sizeof(Palette) == kRgbFileSize, "the palette is read and written as 48 bytes");

bool is_folder(const char* path) {
  struct stat st {};
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Whether the .rgb name stands for the picture itself (the same name, or
// the same file under another): writing it would destroy the picture.
bool is_the_picture(const char* rgb_name, const char* picture) {
  if (std::strcmp(rgb_name, picture) == 0) return true;
  struct stat a {}, b {};
  return stat(rgb_name, &a) == 0 && stat(picture, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

bool form_rgb_name(RunState& run) {
  const char* source = run.file_name.data();
  const size_t length = strnlen(source, run.file_name.size());
  if (length == run.file_name.size()) return false;  // no terminator
  const int dot = extension_dot(source);
  const size_t stem = dot >= 0 ? static_cast<size_t>(dot) : length;
  if (stem + sizeof kRgbExtension > run.scratch.size()) return false;
  char* name = run.scratch.data();
  std::memmove(name, source, stem);
  std::memcpy(name + stem, kRgbExtension, sizeof kRgbExtension);
  return true;
}

Status read_rgb_palette(RunState& run) {
  auto* bytes = reinterpret_cast<uint8_t*>(run.pair_display.palette.data());
  // 17 * v kept to 8 bits: 0..15 give 0, 17, ..., 255; 16 gives 272 - 256 = 16.
  const auto store = [&](int i, int v) { bytes[i] = static_cast<uint8_t>(17 * v); };
  if (run.rgb_bytes != nullptr) {
    // The caller gave the file's bytes: they are read as the file would be.
    const std::vector<uint8_t>& given = *run.rgb_bytes;
    for (int i = 0; i < kRgbFileSize; ++i) {
      if (static_cast<size_t>(i) >= given.size()) return failure(kExitData, DisplayStep::text_on, msg::rgb_too_short);
      store(i, given[static_cast<size_t>(i)]);
    }
    run.entropy.decoder.palette_known = -1;
    return {};
  }
  // A folder of that name opens on Linux but is no palette file.
  std::FILE* file = nullptr;
  if (form_rgb_name(run) && !is_folder(run.scratch.data())) file = std::fopen(run.scratch.data(), "rb");
  if (file == nullptr) return failure(kExitData, DisplayStep::text_on, msg::cannot_open_rgb);
  for (int i = 0; i < kRgbFileSize; ++i) {
    const int v = std::fgetc(file);
    if (v == EOF) {
      std::fclose(file);
      return failure(kExitData, DisplayStep::text_on, msg::rgb_too_short);
    }
    store(i, v);
  }
  run.entropy.decoder.palette_known = -1;
  std::fclose(file);
  return {};
}

Status write_rgb_palette(RunState& run) {
  // Creating a file is a point where MS-DOS notices Ctrl-C.
  TAVIREN_TRY(honour_break(run.console));
  // The picture is still on the screen and the page flip installed.
  if (!form_rgb_name(run)) return failure(kExitData, DisplayStep::restore_display, msg::cannot_create_rgb);
  if (is_the_picture(run.scratch.data(), run.file_name.data())) {
    run.explanation = std::string(run.scratch.data()) + " is the picture itself: -f1 does not overwrite it";
    return failure(kExitData, DisplayStep::restore_display, msg::cannot_create_rgb);
  }
  char bytes[kRgbFileSize];
  const auto* palette = reinterpret_cast<const uint8_t*>(run.pair_display.palette.data());
  for (int i = 0; i < kRgbFileSize; ++i) bytes[i] = static_cast<char>(palette[i] / 16);
  // The caller's writer replaces an old file only once all 48 bytes are out.
  if (!run.console.observer->write_file(run.scratch.data(), std::string_view(bytes, sizeof bytes))) {
    run.explanation = "";  // the writer has said why
    return failure(kExitData, DisplayStep::restore_display, msg::cannot_create_rgb);
  }
  return {};
}

}  // namespace taviren::driver
