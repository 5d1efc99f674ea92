// The port's observer of a run: messages to standard output, keys from the
// console, Ctrl-C from the signal flag, the screen to the window, strips to
// the --decoded picture.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "host/console.h"
#include "host/host_options.h"
#include "host/show_keys.h"
#include "port/message_locale.h"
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

  // For the next run: forgets how the last one's key wait ended.
  void start_run();
  // The key that ended the run's final wait (after the bell), none when it
  // timed out, broke off, or the run did not wait; and whether it waited.
  ShowKey final_key() const { return final_key_; }
  bool waited() const { return waited_; }
  // Whether the run ended by a break (Ctrl-C, the window closed).
  bool broke() const { return broke_; }
  // The run's English line, "" when it had none.
  const std::string& explanation() const { return explanation_; }

 private:
  const HostOptions& options_;
  // The wait that follows the bell is the run's final one; the waits
  // before it only empty the keys typed ahead, one at a time.
  bool bell_rang_ = false;
  bool waited_ = false;
  bool broke_ = false;
  ShowKey final_key_ = ShowKey::none;
  std::string explanation_;
};

// How a slideshow waits for its next file: only its keys count, and with
// --slideshow=SECONDS the wait ends by itself.
KeyWait show_wait(const HostOptions& options);

// Where the viewer's messages and the bell go: standard output, or standard
// error when a picture file is written to standard output ("-" or a name of
// it).
void choose_message_stream(const HostOptions& options);
std::FILE* message_stream();
// Flushes the messages, noting the first failure.
void flush_messages();
// The first failure to write the messages (errno), or 0.
int message_write_error();

// The language and charset of the messages: --lang and --charset, each else
// from the locale (port/message_locale.h), wherever the messages go.
port::MessageChoice message_choice(const HostOptions& options);

// Whether text from the JPEG file is shown with its control characters made
// visible: when the messages go to a terminal, which would act on them.
bool escape_file_text();

}  // namespace taviren::host
