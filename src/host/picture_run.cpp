// One run of the viewer on one picture.
#include "host/picture_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>

#include "host/key_sources.h"
#include "host/presenter.h"
#include "port/signals.h"
#include "port/transcode.h"
#include "taviren/search.h"

namespace taviren::host {
namespace {

// The bytes of a file whose frame needs converting; nothing for any other,
// which the viewer reads itself as it always did. Only as much as holds the
// frame header is read to tell. Only a regular file is looked into: what is
// read of a pipe would be gone for the viewer, and a file that cannot be
// opened or read is the viewer's to refuse.
std::optional<std::vector<uint8_t>> bytes_to_convert(const std::string& name) {
  struct stat st {};
  if (stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::vector<uint8_t> bytes;
  port::Conversion need = port::Conversion::unknown;
  for (;;) {
    const size_t got = bytes.size();
    bytes.resize(got + 65536);
    const ssize_t n = read(fd, bytes.data() + got, 65536);
    if (n < 0 && errno == EINTR) {
      bytes.resize(got);
      continue;
    }
    bytes.resize(got + static_cast<size_t>(std::max<ssize_t>(n, 0)));
    if (n < 0) need = port::Conversion::none;
    if (n <= 0) break;
    if (need == port::Conversion::unknown) need = port::conversion_needed(bytes.data(), bytes.size());
    if (need == port::Conversion::none) break;
  }
  close(fd);
  if (need != port::Conversion::needed) return std::nullopt;
  return bytes;
}

// What run_picture and search_ahead ask of a run alike.
void take_options(const HostOptions& options, RunRequest& request) {
  const port::MessageChoice messages = message_choice(options);
  request.charset = messages.charset;
  request.language = messages.language;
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
  if (!options.search) return out;
  std::ifstream file(picture_name(arguments), std::ios::binary);
  if (!file) return out;
  auto bytes = std::make_shared<std::vector<uint8_t>>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (!file.eof()) return out;
  if (options.transcode && port::conversion_needed(bytes->data(), bytes->size()) == port::Conversion::needed) {
    // Searched on the bytes the run then shows; a refused conversion is the
    // run's own to report, when the show gets there.
    port::TranscodeBounds bounds;
    bounds.max_memory = options.max_memory;
    port::Transcoded t = port::transcode(bytes->data(), bytes->size(), bounds, &port::stop_signalled());
    if (t.outcome != port::Transcoded::Outcome::converted) return out;
    bytes = std::make_shared<std::vector<uint8_t>>(std::move(t.bytes));
  }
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
  // Bytes searched ahead are already those the run shows.
  if (options.transcode && request.input == nullptr) {
    const std::string name = picture_name(arguments);
    if (std::optional<std::vector<uint8_t>> bytes = bytes_to_convert(name)) {
      port::TranscodeBounds bounds;
      bounds.max_memory = options.max_memory;
      port::Transcoded t = port::transcode(bytes->data(), bytes->size(), bounds, &port::stop_signalled());
      switch (t.outcome) {
        case port::Transcoded::Outcome::stopped: return out;  // Ctrl-C: exit code 0, as in the run
        case port::Transcoded::Outcome::refused:
          observer.explain(port::refusal_line(name, t));
          out.exit_code = t.exit_code;
          return out;
        case port::Transcoded::Outcome::converted:
          request.input = std::make_shared<const std::vector<uint8_t>>(std::move(t.bytes));
          break;
        case port::Transcoded::Outcome::as_it_is: break;
      }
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
