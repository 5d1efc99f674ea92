// The run's console on its observer.
#include "common/console.h"

#include <cstdio>
#include <vector>

namespace taviren::console {
namespace {

SjisToUtf8& converter(Console& c) {
  if (c.to_utf8 == nullptr) c.to_utf8 = std::make_unique<SjisToUtf8>();
  return *c.to_utf8;
}

const char* shown_format(Console& c, const char* format) {
  if (c.charset != Charset::utf8) return format;
  auto it = c.utf8_formats.find(format);
  if (it == c.utf8_formats.end()) it = c.utf8_formats.emplace(format, converter(c)(format)).first;
  return it->second.c_str();
}

}  // namespace

void vprint(Console& c, const char* format, va_list args) {
  format = shown_format(c, format);
  char small[512];
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(small, sizeof small, format, args);
  if (n < 0) {
    va_end(again);
    return;
  }
  if (static_cast<size_t>(n) < sizeof small) {
    c.observer->message(std::string_view(small, static_cast<size_t>(n)));
  } else {
    std::vector<char> big(static_cast<size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), format, again);
    c.observer->message(std::string_view(big.data(), static_cast<size_t>(n)));
  }
  va_end(again);
}

void print(Console& c, const char* format, ...) {
  va_list args;
  va_start(args, format);
  vprint(c, format, args);
  va_end(args);
}

void put(Console& c, const char* message) { c.observer->message(shown_format(c, message)); }

const char* file_text(Console& c, const char* sjis) {
  if (c.charset == Charset::sjis) return sjis;
  c.text = converter(c)(sjis);
  return c.text.c_str();
}

bool key_waiting(Console& c) { return c.observer->key_waiting(); }
void read_key(Console& c) { c.observer->wait_key(); }
void bell(Console& c) { c.observer->bell(); }
bool take_break(Console& c) { return c.observer->take_break(); }

}  // namespace taviren::console
