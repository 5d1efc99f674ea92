// libFuzzer target: the whole run of the viewer, in-process, on arbitrary
// bytes as the JPEG file, under one option set chosen at build time
// (TAVIREN_FUZZ_OPTIONS, blank-separated). A palette file beside the picture
// serves -p0. "--decoded" in the set writes the decoded picture as the port
// does, so that its strip observer sees every strip.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "driver/end_run.h"
#include "driver/run_sequence.h"
#include "host/host_options.h"
#include "host/run_outputs.h"

namespace {

std::string folder;
std::string picture;
std::vector<std::string> words;
taviren::host::HostOptions outputs;

void remove_folder() {
  for (const char* name : {"/in.jpg", "/in.rgb", "/decoded.png"}) std::remove((folder + name).c_str());
  rmdir(folder.c_str());
}

void set_up() {
  char pattern[] = "/tmp/taviren-fuzz-XXXXXX";
  if (mkdtemp(pattern) == nullptr) std::abort();
  folder = pattern;
  std::atexit(remove_folder);
  picture = folder + "/in.jpg";
  // A palette of 16 greys for -p0.
  if (std::FILE* rgb = std::fopen((folder + "/in.rgb").c_str(), "wb")) {
    for (int i = 0; i < 48; ++i) std::fputc(i / 3, rgb);
    std::fclose(rgb);
  }
  std::istringstream options(TAVIREN_FUZZ_OPTIONS);
  for (std::string w; options >> w;) {
    if (w == "--decoded") outputs.decoded_file = folder + "/decoded.png";
    else words.push_back(w);
  }
  // The viewer's messages are not of interest, and the key wait must end at
  // once: standard input at its end counts as a key.
  const int null = open("/dev/null", O_RDWR);
  dup2(null, STDIN_FILENO);
  dup2(null, STDOUT_FILENO);
  close(null);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (folder.empty()) set_up();
  if (std::FILE* f = std::fopen(picture.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  std::vector<char*> argv{const_cast<char*>("taviren")};
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(picture.data());
  argv.push_back(nullptr);
  taviren::host::begin_run_outputs(outputs);
  try {
    taviren::driver::viewer_main(static_cast<int>(argv.size()) - 1, argv.data());
  } catch (const taviren::RunEnded& ended) {
    const int code = ended.exit_code;
    if (code != 0 && code != 3 && code != 4) std::abort();  // only these can come from a file
  }
  taviren::host::finish_run_outputs(outputs);
  return 0;
}
