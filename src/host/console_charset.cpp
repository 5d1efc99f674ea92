// Charset conversion of the console with glibc's iconv.
#include "host/console_charset.h"

#include <iconv.h>
#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstring>

namespace taviren::host {
namespace {

// Keeps the console's charset in one process-wide variable, Shift-JIS until it is set, and
// converts text through a single iconv descriptor that is opened at the first conversion and
// reused afterwards.
Charset current = Charset::sjis;

}  // namespace

void set_console_charset(Charset charset) { current = charset; }
Charset console_charset() { return current; }

Charset default_console_charset() {
  if (isatty(STDOUT_FILENO) == 0) return Charset::sjis;
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  const bool utf8 = codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  std::setlocale(LC_CTYPE, "C");
  return utf8 ? Charset::utf8 : Charset::sjis;
}

std::string sjis_to_utf8(const std::string& sjis) {
  static iconv_t cd = iconv_open("UTF-8", "CP932");
  std::string out;
  if (cd == reinterpret_cast<iconv_t>(-1)) return sjis;
  // The descriptor outlives each call, so any state left by the previous text is cleared before
  // this one starts.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  const char* in = sjis.data();
  size_t in_left = sjis.size();
  char buffer[256];
  while (in_left > 0) {
    char* dst = buffer;
    size_t dst_left = sizeof buffer;
    const size_t r = iconv(cd, const_cast<char**>(&in), &in_left, &dst, &dst_left);
    out.append(buffer, static_cast<size_t>(dst - buffer));
    // E2BIG only means the 256-byte buffer is full: its content is already appended and iconv has
    // moved `in` forward, so the loop simply goes on with the rest.
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      // Invalid or incomplete sequence: replace one byte and go on.
      out += "\xEF\xBF\xBD";
      ++in;
      --in_left;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return out;
}

}  // namespace taviren::host
