// The port's observer of a run.
#include "host/host_observer.h"

#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstring>

#include "host/break_flag.h"
#include "host/console.h"
#include "host/run_outputs.h"
#include "host/window_presenter.h"

namespace taviren::host {

void HostObserver::message(std::string_view bytes) { std::fwrite(bytes.data(), 1, bytes.size(), stdout); }
bool HostObserver::key_waiting() { return host::key_waiting(); }
void HostObserver::wait_key() { read_key(); }
void HostObserver::bell() { host::bell(); }
bool HostObserver::take_break() { return host::take_break(); }

void HostObserver::display_changed(const DisplayModel& screen, DisplayChange change, int, int) {
  window_display_changed(screen, change);
}

bool HostObserver::wants_strips() { return !options_.decoded_file.empty(); }
void HostObserver::strip_converted(const StripView& strip) { record_decoded_strip(strip); }
bool HostObserver::write_file(const std::string& name, std::string_view bytes) { return write_run_file(name, bytes); }
void HostObserver::explain(std::string_view line) { explain_on_stderr(line); }

Charset message_charset(const HostOptions& options) {
  if (options.charset == "utf-8") return Charset::utf8;
  if (options.charset == "sjis") return Charset::sjis;
  if (isatty(STDOUT_FILENO) == 0) return Charset::sjis;
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  const bool utf8 = codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  std::setlocale(LC_CTYPE, "C");
  return utf8 ? Charset::utf8 : Charset::sjis;
}

}  // namespace taviren::host
