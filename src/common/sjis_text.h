// Shift-JIS text of the viewer and of JPEG files in UTF-8, for a run whose
// messages are UTF-8.
#pragma once

#include <iconv.h>

#include <string>

namespace taviren {

// A converter of one run: glibc's iconv keeps a state per descriptor, so
// each run opens its own.
class SjisToUtf8 {
 public:
  SjisToUtf8();
  ~SjisToUtf8();
  SjisToUtf8(const SjisToUtf8&) = delete;
  SjisToUtf8& operator=(const SjisToUtf8&) = delete;

  // Shift-JIS (as code page 932, so 0x5C stays a backslash) to UTF-8; a byte
  // that is not valid Shift-JIS becomes U+FFFD.
  std::string operator()(const std::string& sjis);

 private:
  iconv_t cd_;
};

}  // namespace taviren
