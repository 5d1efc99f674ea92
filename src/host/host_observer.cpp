// The port's observer of a run.
#include "host/host_observer.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "host/console.h"
#include "host/run_outputs.h"
#include "host/window_presenter.h"
#include "port/output_file.h"
#include "port/signals.h"

namespace taviren::host {
namespace {

std::FILE* messages = stdout;
// Holds the first failure only: every setter tests it for 0 first, so a later EIO cannot hide an
// earlier ENOSPC. start_run leaves it alone, so it spans all runs.
int write_error = 0;

}  // namespace

void choose_message_stream(const HostOptions& options) {
  // "-", /dev/stdout, /dev/fd/1 or a link to them: the picture needs the
  // stream to itself.
  const auto to_stdout = [](const std::string& name) { return !name.empty() && port::same_file(name, "-"); };
  messages = to_stdout(options.screen_file) || to_stdout(options.decoded_file) ? stderr : stdout;
}

std::FILE* message_stream() { return messages; }

void flush_messages() {
  // Cleared first so that a value found afterwards comes from fflush; EIO stands in when none was
  // set.
  errno = 0;
  if (std::fflush(messages) != 0 && write_error == 0) write_error = errno != 0 ? errno : EIO;
}

int message_write_error() {
  // Buffered bytes may fail only when they reach the file, so the answer needs this flush first.
  flush_messages();
  // Catches failures of code that wrote to message_stream() directly, whose errno is gone by now.
  if (write_error == 0 && std::ferror(messages) != 0) write_error = EIO;
  return write_error;
}

void HostObserver::message(std::string_view bytes) {
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), messages) != bytes.size() && write_error == 0)
    write_error = errno != 0 ? errno : EIO;
}
// The host:: matters: the bare name would find this member and call itself without end.
bool HostObserver::key_waiting() { return host::key_waiting(); }
void HostObserver::wait_key() {
  // Before the bell the key is dropped, and the default KeyWait takes any key with no deadline.
  if (!bell_rang_) {
    read_key();
    return;
  }
  bell_rang_ = false;
  // show_wait reads the clock here, so a slideshow's seconds count from the start of this wait,
  // not of the run.
  final_key_ = read_key(options_.slideshow ? show_wait(options_) : KeyWait{});
  waited_ = true;
}
void HostObserver::bell() {
  bell_rang_ = true;
  host::bell();
}

void HostObserver::start_run() {
  // A run that rang but never waited would otherwise make the next run's first wait count as its
  // final one.
  bell_rang_ = false;
  waited_ = false;
  broke_ = false;
  final_key_ = ShowKey::none;
  explanation_.clear();
}

KeyWait show_wait(const HostOptions& options) {
  KeyWait wait;
  wait.slideshow = true;
  if (options.slideshow_seconds > 0)
    wait.until = std::chrono::steady_clock::now() +
                 std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                     std::chrono::duration<double>(options.slideshow_seconds));
  return wait;
}
bool HostObserver::take_break() {
  const bool taken = port::take_break();
  // Sticky until start_run: the caller gets this call's answer, while broke_ remembers an earlier
  // true.
  broke_ = broke_ || taken;
  return taken;
}

void HostObserver::display_changed(const DisplayModel& screen, DisplayChange change, int, int) {
  window_display_changed(screen, change);
}

bool HostObserver::wants_strips() { return !options_.decoded_file.empty(); }
void HostObserver::strip_converted(const StripView& strip) { record_decoded_strip(strip); }
bool HostObserver::write_file(const std::string& name, std::string_view bytes) { return write_run_file(name, bytes); }
void HostObserver::explain(std::string_view line) {
  // Kept for explanation() as well as printed; a later line replaces it.
  explanation_ = line;
  explain_on_stderr(line);
}

port::MessageChoice message_choice(const HostOptions& options) {
  // The locale decides, for a terminal, a pipe and a file alike: a log or a
  // pager reads what the user's locale reads.
  return port::message_choice(options.charset, options.lang, port::environment_locale());
}

bool escape_file_text() { return isatty(fileno(message_stream())) != 0; }

}  // namespace taviren::host
