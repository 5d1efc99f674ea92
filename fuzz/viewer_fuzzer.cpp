// libFuzzer target: the whole run of the viewer, in-process, on arbitrary
// bytes as the JPEG file, under one option set chosen at build time
// (TAVIREN_FUZZ_OPTIONS, blank-separated). A palette file beside the picture
// serves -p0. "--decoded" in the set writes the decoded picture as the port
// does, so that its strip observer sees every strip; "--fit" and
// "--fit=grow" scale the picture into the screen; "--threads" decodes on a
// second thread.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "host/host_options.h"
#include "host/run_outputs.h"
#include "taviren/viewer.h"

namespace {

std::string folder;
std::string picture;
std::vector<std::string> words;
taviren::host::HostOptions outputs;
taviren::Fit fit = taviren::Fit::none;
int threads = 1;
taviren::Kernels kernels = taviren::Kernels::best;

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
  if (const char* k = std::getenv("TAVIREN_KERNELS"); k != nullptr && !taviren::kernels_named(k, kernels)) std::abort();
  std::istringstream options(TAVIREN_FUZZ_OPTIONS);
  for (std::string w; options >> w;) {
    if (w == "--decoded") outputs.decoded_file = folder + "/decoded.png";
    else if (w == "--fit") fit = taviren::Fit::shrink;
    else if (w == "--fit=grow") fit = taviren::Fit::grow;
    else if (w == "--threads") threads = 2;
    else words.push_back(w);
  }
}

// The viewer's messages are not of interest, and every key wait ends at once.
class QuietObserver final : public taviren::Observer {
 public:
  bool wants_strips() override { return !outputs.decoded_file.empty(); }
  void strip_converted(const taviren::StripView& strip) override { taviren::host::record_decoded_strip(strip); }
  bool write_file(const std::string& name, std::string_view bytes) override {
    return taviren::host::write_run_file(name, bytes);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (folder.empty()) set_up();
  if (std::FILE* f = std::fopen(picture.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  taviren::RunRequest request;
  request.arguments = words;
  request.arguments.push_back(picture);
  request.fit = fit;
  request.threads = threads;
  request.kernels = kernels;
  QuietObserver observer;
  taviren::Run run(std::move(request), observer);
  const int code = run.run();
  if (code != 0 && code != 3 && code != 4) std::abort();  // only these can come from a file
  taviren::host::finish_run_outputs(outputs, run);
  return 0;
}
