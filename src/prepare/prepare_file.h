// One file's whole preparation: read it, convert it to baseline where it is
// progressive or arithmetic-coded, choose its palette with the viewer, put
// the hint in, check that the viewer takes it, write it.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "prepare/prepare_options.h"

namespace taviren::prepare {

struct FileJob {
  std::string input;
  std::string target;  // where the prepared bytes go
};

enum class FileStatus { written, unchanged, failed, interrupted };

struct FileResult {
  FileStatus status = FileStatus::failed;
  std::string reason;              // for failed
  std::vector<std::string> notes;  // what was dropped on the way
  bool converted = false;          // written as the baseline file of a progressive or arithmetic one
};

FileResult prepare_file(const FileJob& job, const PrepareOptions& options, const std::atomic<bool>& stop);

}  // namespace taviren::prepare
