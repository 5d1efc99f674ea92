// The .rgb palette file: 48 bytes, byte 3 * i + c the 4-bit component c
// (red, green, blue) of entry i; bytes beyond the 48th are not read.
//
// Writing goes to a temporary file beside the target, which is renamed over
// it only once all 48 bytes are safely out: a run that fails half-way never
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

// The file that the name stands for: a symbolic link is written through, as
// opening it for writing would, instead of being replaced by a plain file.
std::string write_target(const char* name) {
  struct stat st {};
  if (lstat(name, &st) == 0 && S_ISLNK(st.st_mode)) {
    char resolved[PATH_MAX];
    if (realpath(name, resolved) != nullptr) return resolved;
  }
  return name;
}

// Opening an existing file for writing fails when it is a folder or
// read-only; the rename would not ask, so ask here.
bool may_replace(const std::string& target) {
  struct stat st {};
  if (stat(target.c_str(), &st) != 0) return true;  // a new file
  return !S_ISDIR(st.st_mode) && access(target.c_str(), W_OK) == 0;
}

// The mode the new file gets: the old file's, or what creating it would give.
mode_t new_file_mode(const std::string& target) {
  struct stat st {};
  if (stat(target.c_str(), &st) == 0) return st.st_mode & 07777;
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

bool write_all(int fd, const uint8_t* bytes, size_t n) {
  while (n > 0) {
    const ssize_t done = write(fd, bytes, n);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    bytes += done;
    n -= static_cast<size_t>(done);
  }
  return true;
}

}  // namespace

bool form_rgb_name(RunState& run) {
  const char* source = run.file_name.data();
  const size_t length = strnlen(source, run.file_name.size());
  if (length == run.file_name.size()) return false;  // no terminator
  const int dot = find_extension_dot(source);
  const size_t stem = dot >= 0 ? static_cast<size_t>(dot) : length;
  if (stem + sizeof kRgbExtension > run.scratch.size()) return false;
  char* name = run.scratch.data();
  std::memmove(name, source, stem);
  std::memcpy(name + stem, kRgbExtension, sizeof kRgbExtension);
  return true;
}

void read_rgb_palette(RunState& run) {
  // A folder of that name opens on Linux but is no palette file.
  std::FILE* file = nullptr;
  if (form_rgb_name(run) && !is_folder(run.scratch.data())) file = std::fopen(run.scratch.data(), "rb");
  if (file == nullptr) fail(run.end, DisplayStep::text_on, kExitData, msg::cannot_open_rgb);
  auto* bytes = reinterpret_cast<uint8_t*>(run.palette.data());
  for (int i = 0; i < kRgbFileSize; ++i) {
    const int v = std::fgetc(file);
    if (v == EOF) {
      std::fclose(file);
      fail(run.end, DisplayStep::text_on, kExitData, msg::rgb_too_short);
    }
    // 17 * v kept to 8 bits: 0..15 give 0, 17, ..., 255; 16 gives 272 - 256 = 16.
    bytes[i] = static_cast<uint8_t>(17 * v);
  }
  run.decoder.palette_known = -1;
  std::fclose(file);
}

void write_rgb_palette(RunState& run) {
  // Creating a file is a point where MS-DOS notices Ctrl-C; honouring it
  // here, before anything exists, leaves no temporary file behind.
  honour_break(run.end);
  int fd = -1;
  std::string target;
  std::string temporary;
  if (form_rgb_name(run)) {
    target = write_target(run.scratch.data());
    temporary = target + ".tmp-XXXXXX";
    if (may_replace(target)) fd = mkstemp(temporary.data());
  }
  // The picture is still on the screen and the page flip installed.
  if (fd < 0) fail(run.end, DisplayStep::restore_display, kExitData, msg::cannot_create_rgb);

  uint8_t bytes[kRgbFileSize];
  const auto* palette = reinterpret_cast<const uint8_t*>(run.palette.data());
  for (int i = 0; i < kRgbFileSize; ++i) bytes[i] = static_cast<uint8_t>(palette[i] / 16);

  // Write errors after a successful creation are not reported; the old file
  // simply stays.
  bool written = write_all(fd, bytes, sizeof bytes) && fchmod(fd, new_file_mode(target)) == 0 && fsync(fd) == 0;
  written = close(fd) == 0 && written;
  if (!written || std::rename(temporary.c_str(), target.c_str()) != 0) unlink(temporary.c_str());
}

}  // namespace taviren::driver
