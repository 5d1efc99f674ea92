// One run of the viewer on one picture.
#include "host/picture_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>

#include "host/key_sources.h"
#include "host/presenter.h"
#include "port/signals.h"
#include "port/transcode.h"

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

}  // namespace

PictureRun run_picture(const HostOptions& options, HostObserver& observer, const std::vector<std::string>& arguments,
                       bool first) {
  PictureRun out;
  RunRequest request;
  request.arguments = arguments;
  if (options.transcode) {
    const std::string name = picture_name(arguments);
    if (std::optional<std::vector<uint8_t>> bytes = bytes_to_convert(name)) {
      port::TranscodeBounds bounds;
      bounds.max_memory = options.max_memory;
      port::Transcoded t = port::transcode(bytes->data(), bytes->size(), bounds, &port::stop_signalled());
      switch (t.outcome) {
        case port::Transcoded::Outcome::stopped: return out;  // Ctrl-C: exit code 0, as in the run
        case port::Transcoded::Outcome::refused:
          observer.explain("cannot show " + name + ": " + t.reason);
          out.exit_code = t.exit_code;
          return out;
        case port::Transcoded::Outcome::converted:
          request.input = std::make_shared<const std::vector<uint8_t>>(std::move(t.bytes));
          break;
        case port::Transcoded::Outcome::as_it_is: break;
      }
    }
  }
  request.charset = message_charset(options);
  request.escape_file_text = escape_file_text();
  request.screen_watched = window_may_open(options);
  request.fit = options.fit == FitChoice::grow     ? Fit::grow
                : options.fit == FitChoice::shrink ? Fit::shrink
                                                   : Fit::none;
  request.apply_orientation = options.apply_orientation;
  request.threads = run_threads(options);
  request.kernels = options.kernels;
  out.run = std::make_unique<Run>(std::move(request), observer);
  if (first) begin_presenting(options, *out.run);
  else present_next_run(*out.run);
  out.exit_code = out.run->run();
  restore_terminal();
  flush_messages();
  return out;
}

}  // namespace taviren::host
