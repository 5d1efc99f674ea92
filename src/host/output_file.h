// The one way the port writes a file (the PNGs, the .rgb file, and whatever
// a companion writes).
//
// - A regular file, or a new name, is written to an unnamed temporary file in
//   the target's own directory (O_TMPFILE; where the file system has none, a
//   name no one can guess, made with mkstemp), given the old file's mode and
//   owner (or the mode the umask gives a new file), and moved into place in
//   one step. A run that fails or is stopped leaves the old file as it was.
// - A symbolic link is followed to the file it names; that file is replaced,
//   the link stays.
// - Anything else (a device, a FIFO, /dev/stdout, "-" for standard output) is
//   written directly, never replaced.
// - A folder, a read-only file and every failed write are refused with the
//   operating system's reason.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <string>

namespace taviren::host {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Opens the output `name`; false, with reason() set, when it cannot be.
  // With `replace` false, a file of that name is never replaced: open or
  // commit fails ("File exists") when one stands there.
  bool open(const std::string& name, bool replace = true);
  // Where the bytes go, between open and commit.
  std::FILE* stream() const { return stream_; }
  // Checks that every byte went out and puts the new file in place; false,
  // with reason() set and the old file left as it was, when anything failed.
  bool commit();
  // Why open or commit failed.
  const std::string& reason() const { return reason_; }

 private:
  bool fail(const std::string& why);
  void discard();

  std::FILE* stream_ = nullptr;
  int fd_ = -1;
  bool direct_ = false;       // written where it stands
  bool replaces_ = false;     // a file of that name exists and is replaced
  bool may_replace_ = true;
  mode_t mode_ = 0;           // the replaced file's mode
  std::string target_;        // the file that gets the bytes
  std::string named_temp_;    // mkstemp's name, where there is one
  std::string reason_;
};

// Writes size bytes as the whole of the output `name`; false, with `reason`
// set, when anything failed.
bool write_output_file(const std::string& name, const void* bytes, size_t size, std::string& reason);

// Whether two names stand for the same file: the same file when both exist,
// else the same place once the folders and links on the way are resolved.
// "-" is standard output.
bool same_file(const std::string& a, const std::string& b);

}  // namespace taviren::host
