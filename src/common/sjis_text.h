// Shift-JIS text of the viewer and of JPEG files in UTF-8, for a run whose
// messages are UTF-8; and UTF-8 file names in Shift-JIS, for one whose
// messages are Shift-JIS.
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

// A UTF-8 name (a file name of a UTF-8 system) in Shift-JIS (code page
// 932) for Shift-JIS messages: the name itself when it is plain ASCII, is
// not UTF-8, or has a character that Shift-JIS lacks.
std::string name_in_sjis(const std::string& utf8);

}  // namespace taviren
