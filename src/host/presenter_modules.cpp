// Finding and opening a presenter's module.
#include "host/presenter_modules.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#ifndef TAVIREN_MODULE_DIR
#define TAVIREN_MODULE_DIR "../lib/taviren"
#endif

namespace taviren::host {
namespace {

// The folder of the running binary, as the kernel knows it ("" if unknown).
std::string program_folder() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "";
  std::string folder(path, static_cast<size_t>(n));
  const size_t slash = folder.rfind('/');
  if (slash == std::string::npos) return "";
  folder.erase(slash == 0 ? 1 : slash);
  return folder;
}

bool regular_file(const std::string& path) {
  struct stat st = {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

const PresenterModule* open_presenter_module(const char* file, std::string& error) {
  const std::string folder = program_folder();
  if (folder.empty()) {
    error = "cannot tell where the program is";
    return nullptr;
  }
  const std::string beside = folder + "/" + file;
  const std::string installed = folder + "/" + TAVIREN_MODULE_DIR + "/" + file;
  const std::string path = regular_file(beside) ? beside : installed;
  if (!regular_file(path)) {
    error = std::string("no ") + file + " in " + folder + " or " + folder + "/" + TAVIREN_MODULE_DIR;
    return nullptr;
  }
  // Every symbol bound now: a library of the wrong version fails here, where
  // the run can go on without the presenter, not in the middle of it.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    error = why != nullptr ? why : path + ": cannot be loaded";
    return nullptr;
  }
  const auto entry = reinterpret_cast<TavirenPresenterEntry>(dlsym(handle, kPresenterModuleEntry));
  const PresenterModule* module = entry != nullptr ? entry() : nullptr;
  if (module == nullptr || module->interface != kPresenterInterface || module->window_link_size != sizeof(WindowLink) ||
      module->display_model_size != sizeof(DisplayModel)) {
    // Left loaded: its libraries' own teardown is not worth the risk.
    error = path + ": a module of another build of taviren";
    return nullptr;
  }
  return module;
}

}  // namespace taviren::host
