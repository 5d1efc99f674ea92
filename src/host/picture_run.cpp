// One run of the viewer on one picture.
#include "host/picture_run.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "host/key_sources.h"
#include "host/presenter.h"
#include "host/transcode.h"

namespace taviren::host {

PictureRun run_picture(const HostOptions& options, HostObserver& observer, const std::vector<std::string>& arguments,
                       bool first) {
  PictureRun out;
  RunRequest request;
  request.arguments = arguments;
  if (options.transcode) {
    // A file that cannot be read is the viewer's to refuse, as without.
    const std::string name = picture_name(arguments);
    std::ifstream file(name, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.good() || file.eof()) {
      Transcoded t = transcode(bytes.data(), bytes.size());
      if (t.outcome == Transcoded::Outcome::refused) {
        const std::string line = "--transcode cannot convert " + name + ": " + t.reason;
        observer.explain(line);
        out.exit_code = t.exit_code;
        return out;
      }
      if (t.outcome == Transcoded::Outcome::converted)
        request.input = std::make_shared<const std::vector<uint8_t>>(std::move(t.bytes));
    }
  }
  const port::MessageChoice messages = message_choice(options);
  request.charset = messages.charset;
  request.language = messages.language;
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
