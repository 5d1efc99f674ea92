// The console's charset: Shift-JIS bytes as the viewer wrote them, or UTF-8
// for a terminal whose locale speaks it.
#pragma once

#include <string>

namespace taviren::host {

enum class Charset { sjis, utf8 };

void set_console_charset(Charset charset);
Charset console_charset();
// The charset to use when none was asked for: UTF-8 when standard output is
// a terminal and the locale's charset is UTF-8, else Shift-JIS.
Charset default_console_charset();

// Shift-JIS (as code page 932, so 0x5C stays a backslash) to UTF-8; a byte
// that is not valid Shift-JIS becomes U+FFFD.
std::string sjis_to_utf8(const std::string& sjis);

}  // namespace taviren::host
