// The slideshow's loop.
#include "host/slideshow.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <future>
#include <memory>
#include <system_error>

#include "host/console.h"
#include "host/picture_run.h"
#include "host/presenter.h"
#include "host/run_outputs.h"
#include "host/window_presenter.h"
#include "port/file_names.h"
#include "port/signals.h"

namespace taviren::host {
namespace {

bool is_jpeg_name(const std::string& name) {
  std::string ext = port::extension(name);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == "jpg" || ext == "jpeg";
}

void add_folder(const std::string& folder, std::vector<std::string>& out) {
  std::vector<std::string> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    std::error_code kind_error;
    if (!entry.is_regular_file(kind_error)) continue;
    const std::string name = entry.path().filename().string();
    if (is_jpeg_name(name)) found.push_back(name);
  }
  std::sort(found.begin(), found.end());
  const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  for (const std::string& name : found) out.push_back(prefix + name);
}

}  // namespace

std::vector<std::string> show_files(const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (const std::string& name : names) {
    std::error_code error;
    if (std::filesystem::is_directory(name, error)) add_folder(name, out);
    else out.push_back(name);
  }
  return out;
}

int run_show(const HostOptions& options, HostObserver& observer, const std::vector<std::string>& viewer_options,
             std::vector<std::string> files, bool first, PictureRun& shown) {
  int highest = 0;
  // With --search, the next file's palette is searched while this one is
  // shown; a file the show goes to otherwise searches its own.
  const auto arguments_of = [&](size_t i) {
    std::vector<std::string> arguments = viewer_options;
    arguments.push_back(files[i]);
    return arguments;
  };
  std::future<Searched> ahead;
  size_t ahead_file = files.size();
  for (size_t i = 0; i < files.size();) {
    const std::vector<std::string> arguments = arguments_of(i);
    if (options.slideshow) place_next_in_show(i + 1, files.size());
    Searched searched;
    if (ahead.valid()) {
      Searched found = ahead.get();
      if (ahead_file == i) searched = std::move(found);
    }
    if (options.search && options.slideshow && i + 1 < files.size()) {
      ahead_file = i + 1;
      ahead = std::async(std::launch::async, search_ahead, options, arguments_of(i + 1));
    }
    observer.start_run();
    PictureRun next = run_picture(options, observer, arguments, first, searched.bytes != nullptr ? &searched : nullptr);
    first = first && next.run == nullptr;  // a file whose conversion was refused had no run to present
    const int code = next.exit_code;
    highest = std::max(highest, code);
    if (next.run != nullptr) shown = std::move(next);
    end_presenting();
    const auto ended = [&observer] { return observer.broke() || port::break_requested() || port::ending_signal() != 0; };
    if (ended()) return 0;  // Ctrl-C, the window closed, SIGTERM, SIGHUP
    if (shown.run != nullptr) name_window(*shown.run);
    if (code != 0 && !observer.explanation().empty()) caption_window("taviren: " + observer.explanation());
    // The run's own key wait decides; in a slideshow a run that had none
    // (-i0, a failure) waits here, the screen as it left it.
    ShowKey key = observer.final_key();
    if (options.slideshow && !observer.waited()) key = read_key(show_wait(options));
    if (ended()) return 0;
    const std::string dropped = take_dropped_file();
    if (!dropped.empty()) {
      files.insert(files.begin() + static_cast<long>(i) + 1, dropped);
      ++i;
      continue;
    }
    if (!options.slideshow) break;  // the one file's key ends it
    switch (key) {
      case ShowKey::quit: return i + 1 < files.size() ? 0 : highest;
      case ShowKey::previous: i = i > 0 ? i - 1 : 0; break;
      case ShowKey::none:  // the time is up
      case ShowKey::next:
      case ShowKey::other: ++i; break;
    }
  }
  return highest;
}

}  // namespace taviren::host
