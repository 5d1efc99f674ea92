// The console a run talks to: formatted messages, keys, the bell and the
// Ctrl-C poll. It hands everything to the run's observer, which the caller
// (the port's host, a test, a companion) supplies; messages reach it as
// bytes in the run's language and charset.
#pragma once

#include <cstdarg>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "common/sjis_text.h"
#include "taviren/viewer.h"

namespace taviren {

struct Console {
  Observer* observer = nullptr;
  Charset charset = Charset::sjis;
  Language language = Language::ja;
  // file_text makes control characters visible (RunRequest::escape_file_text).
  bool escape_file_text = false;
  // The formats as this console shows them (English, or Japanese in UTF-8),
  // by the address of the catalogue's Shift-JIS bytes: each is looked up or
  // converted once. And the converter; made on first use.
  std::map<const char*, std::string> shown_formats;
  std::unique_ptr<SjisToUtf8> to_utf8;
  std::string text;  // the last file_text
};

namespace console {

// Prints a message given as a printf format of Shift-JIS bytes from the
// catalogue (common/messages.h). The console shows it in its language and
// charset: in English the catalogue's English text of the same message, with
// the same arguments; a format the catalogue does not hold (the banner's
// notice) is shown as it is.
// Arguments pass through as given (file names stay in the system's charset);
// text from the JPEG file goes through file_text first.
void print(Console& console, const char* format, ...) __attribute__((format(printf, 2, 3)));
void vprint(Console& console, const char* format, va_list args);
// Prints a message that takes no arguments.
void put(Console& console, const char* message);

// Text that comes from the JPEG file (comments, palette-hint text), Shift-JIS
// in practice: returns it in the console's charset, with its control
// characters made visible when the console's escape_file_text is set; valid
// until the next call.
const char* file_text(Console& console, const char* sjis);

// Text in `charset` with its control characters in a visible form: C0 and
// DEL in caret notation (^[ for ESC, ^@..^_, ^?), except tab, line feed and
// a CR just before a line feed; in UTF-8 also the C1 controls, as <U+009B>.
// In Shift-JIS a double-byte character is kept whole, its trail byte never
// taken for a control.
std::string visible_controls(std::string_view text, Charset charset);

// Is a key waiting? Also where a pending Ctrl-C is noticed.
bool key_waiting(Console& console);
// Reads one key without echo, waiting for it.
void read_key(Console& console);
// Sounds the bell.
void bell(Console& console);
// Whether Ctrl-C was pressed since the last time this was asked.
bool take_break(Console& console);

}  // namespace console
}  // namespace taviren
