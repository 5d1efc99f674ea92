// The one way the viewer and taviren-prepare write a file (the PNGs, the
// .rgb files, the prepared copies).
//
// - A regular file, or a new name, is written to an unnamed temporary file in
//   the target's own directory (O_TMPFILE; where the file system has none, a
//   name no one can guess, made with mkstemp), given the old file's mode and
//   owner (or the mode the umask gives a new file, or the mode the rules
//   give), and moved into place in one step. A run that fails or is stopped
//   leaves the old file as it was; one killed while it writes leaves no
//   temporary file either, since the bytes have no name until they are whole.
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

namespace taviren::port {

// How a regular file is written.
struct OutputRules {
  // False: a file of that name is never replaced; open or commit fails
  // ("File exists") when one stands there.
  bool replace = true;
  // False: a read-only file is replaced as a writable one is (its owner's
  // program decided that before).
  bool refuse_read_only = true;
  // The permission bits the new file gets; -1: the replaced file's, or what
  // the umask leaves of 0666 for a new name.
  int mode = -1;
  // On the disk before it takes the name.
  bool sync = false;
};

// Where a write failed.
enum class OutputStep { none, open, write, place };

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Opens the output `name`; false, with reason() set, when it cannot be.
  bool open(const std::string& name, const OutputRules& rules);
  bool open(const std::string& name, bool replace = true) { return open(name, OutputRules{replace}); }
  // Where the bytes go, between open and commit.
  std::FILE* stream() const { return stream_; }
  // Checks that every byte went out and puts the new file in place; false,
  // with reason() set and the old file left as it was, when anything failed.
  bool commit();
  // Why open or commit failed, and in which step.
  const std::string& reason() const { return reason_; }
  OutputStep failed_step() const { return step_; }

 private:
  bool fail(const std::string& why, OutputStep step);
  void discard();

  std::FILE* stream_ = nullptr;
  int fd_ = -1;
  bool direct_ = false;       // written where it stands
  bool replaces_ = false;     // a file of that name exists and is replaced
  OutputRules rules_;
  mode_t mode_ = 0;           // the mode given, or the replaced file's
  OutputStep step_ = OutputStep::none;
  std::string target_;        // the file that gets the bytes
  std::string named_temp_;    // mkstemp's name, where there is one
  std::string reason_;
};

// Writes size bytes as the whole of the output `name`; false, with `reason`
// set, when anything failed (and `step`, where given, says where).
bool write_output_file(const std::string& name, const void* bytes, size_t size, std::string& reason,
                       const OutputRules& rules = {}, OutputStep* step = nullptr);

// Whether two names stand for the same file: the same file when both exist,
// else the same place once the folders and links on the way are resolved.
// "-" is standard output.
bool same_file(const std::string& a, const std::string& b);

}  // namespace taviren::port
