// What the companion's tests share: running the built taviren-prepare, and
// the viewer's view of a file's bytes.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/api_run.h"
#include "support/run_binary.h"
#include "support/segment_bytes.h"

namespace taviren::test {

inline RunResult run_prepare(const std::vector<std::string>& args, const std::string& cwd = "") {
  return run_program(TAVIREN_PREPARE_BINARY, args, "", cwd);
}

// Starts taviren-prepare with its output and messages going nowhere, for a
// test that signals it while it works; its process id (-1 when none).
inline pid_t start_prepare(const std::vector<std::string>& args) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    exec_program(TAVIREN_PREPARE_BINARY, args);
  }
  return pid;
}

// The viewer run on the bytes with its own options ("-p3", "-w0", ...), as
// the file `name`, at detail level 0: messages, exit code, passes, pages.
inline ApiOutcome view_bytes(const std::vector<uint8_t>& bytes, std::vector<std::string> options,
                             const std::string& name = "picture.jpg") {
  RunRequest request;
  options.insert(options.begin(), "-i0");
  options.push_back(name);
  request.arguments = options;
  request.input = std::make_shared<const std::vector<uint8_t>>(bytes);
  return run_through_api(request);
}

// The names in a folder, "." and ".." left out (none when it is missing).
inline std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> out;
  if (DIR* d = opendir(folder.c_str())) {
    while (const dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") out.push_back(name);
    }
    closedir(d);
  }
  return out;
}

// A KORVA segment of a code and its data, as the tests write it by hand.
inline Bytes korva(uint8_t code, const Bytes& data = {}) {
  return segment(0xE9, text_bytes(std::string("KORVA\0", 6)) + Bytes{code} + data);
}

// SOI and the JFIF APP0 of a file made by make_jpeg, and the rest behind it.
struct SplitJpeg {
  Bytes head;
  Bytes rest;
};

inline SplitJpeg split_after_app0(const std::vector<uint8_t>& jpeg) {
  const size_t app0_end = 4 + (size_t{jpeg[4]} << 8 | jpeg[5]);
  return {Bytes(jpeg.begin(), jpeg.begin() + static_cast<long>(app0_end)),
          Bytes(jpeg.begin() + static_cast<long>(app0_end), jpeg.end())};
}

}  // namespace taviren::test
