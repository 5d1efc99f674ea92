// The console the viewer talks to: formatted messages, keys and the bell.
// The port implements it for its terminal (charset, raw keys, presenters).
#pragma once

#include <cstdarg>

namespace taviren::console {

// Prints a message given as a printf format of Shift-JIS bytes. The console
// shows it in its charset.
// Arguments pass through as given (file names stay in the system's charset);
// text from the JPEG file goes through file_text first.
void print(const char* format, ...) __attribute__((format(printf, 1, 2)));
void vprint(const char* format, va_list args);
// Prints a message that takes no arguments.
void put(const char* message);

// Text that comes from the JPEG file (comments, palette-hint text), Shift-JIS
// in practice: returns it in the console's charset, valid until the next call.
const char* file_text(const char* sjis);

// Is a key waiting? Also where a pending Ctrl-C is noticed.
bool key_waiting();
// Reads one key without echo, waiting for it.
void read_key();
// Sounds the bell.
void bell();
// Writes out everything printed so far.
void flush();

}  // namespace taviren::console
