// The port's observer of a run: messages to standard output, keys from the
// console, Ctrl-C from the signal flag, the screen to the window, strips to
// the --decoded picture.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "host/host_options.h"
#include "taviren/viewer.h"

namespace taviren::host {

class HostObserver final : public Observer {
 public:
  explicit HostObserver(const HostOptions& options) : options_(options) {}
  void message(std::string_view bytes) override;
  bool key_waiting() override;
  void wait_key() override;
  void bell() override;
  bool take_break() override;
  void display_changed(const DisplayModel& screen, DisplayChange change, int a, int b) override;
  bool wants_strips() override;
  void strip_converted(const StripView& strip) override;
  bool write_file(const std::string& name, std::string_view bytes) override;
  void explain(std::string_view line) override;

 private:
  const HostOptions& options_;
};

// Where the viewer's messages and the bell go: standard output, or standard
// error when a picture file is written to standard output ("-" or a name of
// it).
void choose_message_stream(const HostOptions& options);
std::FILE* message_stream();
// Flushes the messages, noting the first failure.
void flush_messages();
// The first failure to write the messages (errno), or 0.
int message_write_error();

// The charset of the messages: --charset, or UTF-8 when the locale's
// charset is UTF-8 (wherever the messages go), else Shift-JIS.
Charset message_charset(const HostOptions& options);

// Whether text from the JPEG file is shown with its control characters made
// visible: when the messages go to a terminal, which would act on them.
bool escape_file_text();

}  // namespace taviren::host
