// The line for a picture larger than the screen.
#include "host/crop_hint.h"

#include "taviren/screen.h"

namespace taviren::host {

std::string crop_hint(const std::string& file, int width, int height, OutputMode mode) {
  // The sizes the display draws, rounded up as it rounds them.
  const int divisor = mode == OutputMode::half ? 2 : mode == OutputMode::eighth ? 8 : 1;
  const int shown_width = (width + divisor - 1) / divisor;
  const int shown_height = (height + divisor - 1) / divisor;
  if (shown_width <= kScreenWidth && shown_height <= kScreenHeight) return "";
  const auto size = [](int w, int h) { return std::to_string(w) + " x " + std::to_string(h); };
  std::string line = file + " (" + size(width, height);
  if (divisor > 1) line += ", " + size(shown_width, shown_height) + (divisor == 2 ? " at half size" : " at one-eighth size");
  return line + ") is larger than the " + size(kScreenWidth, kScreenHeight) +
         " screen, which shows only part of it: --fit shows the whole picture";
}

}  // namespace taviren::host
