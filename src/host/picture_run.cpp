// One run of the viewer on one picture.
#include "host/picture_run.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "host/key_sources.h"
#include "host/presenter.h"
#include "port/transcode.h"
#include "taviren/search.h"

namespace taviren::host {

namespace {

// What run_picture and search_ahead ask of a run alike.
void take_options(const HostOptions& options, RunRequest& request) {
  request.charset = message_charset(options);
  request.escape_file_text = escape_file_text();
  request.fit = options.fit == FitChoice::grow     ? Fit::grow
                : options.fit == FitChoice::shrink ? Fit::shrink
                                                   : Fit::none;
  request.apply_orientation = options.apply_orientation;
  request.threads = run_threads(options);
  request.kernels = options.kernels;
  request.search = options.search;
}

}  // namespace

Searched search_ahead(const HostOptions& options, const std::vector<std::string>& arguments) {
  Searched out;
  if (options.transcode || !options.search) return out;
  std::ifstream file(picture_name(arguments), std::ios::binary);
  if (!file) return out;
  auto bytes = std::make_shared<std::vector<uint8_t>>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (!file.eof()) return out;
  RunRequest request;
  request.arguments = arguments;
  request.input = bytes;
  take_options(options, request);
  out.bytes = bytes;
  std::array<std::array<uint8_t, 3>, 16> palette{};
  if (search_for_run(std::move(request), palette)) out.palette = palette;
  return out;
}

PictureRun run_picture(const HostOptions& options, HostObserver& observer, const std::vector<std::string>& arguments,
                       bool first, const Searched* searched) {
  PictureRun out;
  RunRequest request;
  request.arguments = arguments;
  if (searched != nullptr && searched->bytes != nullptr) {
    request.input = searched->bytes;
    request.searched_palette = searched->palette;
  }
  if (options.transcode) {
    // A file that cannot be read is the viewer's to refuse, as without.
    const std::string name = picture_name(arguments);
    std::ifstream file(name, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.good() || file.eof()) {
      port::Transcoded t = port::transcode(bytes.data(), bytes.size());
      if (t.outcome == port::Transcoded::Outcome::refused) {
        const std::string line = "--transcode cannot convert " + name + ": " + t.reason;
        observer.explain(line);
        out.exit_code = t.exit_code;
        return out;
      }
      if (t.outcome == port::Transcoded::Outcome::converted)
        request.input = std::make_shared<const std::vector<uint8_t>>(std::move(t.bytes));
    }
  }
  take_options(options, request);
  request.screen_watched = window_may_open(options);
  out.run = std::make_unique<Run>(std::move(request), observer);
  if (first) begin_presenting(options, *out.run);
  else present_next_run(*out.run);
  out.exit_code = out.run->run();
  restore_terminal();
  flush_messages();
  return out;
}

}  // namespace taviren::host
