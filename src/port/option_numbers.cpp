// Reading the options' numbers.
#include "port/option_numbers.h"

#include <charconv>

namespace taviren::port {
namespace {

bool digits_only(std::string_view text) {
  // An empty text needs its own test, since the search finds nothing wrong in it.
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

std::optional<long> whole_number(std::string_view text, long min, long max) {
  // from_chars would take a leading minus: "-5" stops here, even when min is negative.
  if (!digits_only(text)) return std::nullopt;
  long n = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  // On overflow n stays 0, which may lie within min and max, so the error must be tested too.
  if (error != std::errc() || end != text.data() + text.size() || n < min || n > max) return std::nullopt;
  return n;
}

std::optional<double> positive_decimal(std::string_view text, double max) {
  // Digits with one point at most, anywhere among them.
  const size_t point = text.find('.');
  const std::string_view before = text.substr(0, point);
  // Without a point, point + 1 would wrap to 0 and give the whole text again.
  const std::string_view after = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  // "." fails with both sides empty; "1.2.3" fails because after is "2.3".
  if ((before.empty() && after.empty()) || (!before.empty() && !digits_only(before)) ||
      (!after.empty() && !digits_only(after)))
    return std::nullopt;
  double x = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), x, std::chars_format::fixed);
  if (error != std::errc() || end != text.data() + text.size() || !(x > 0 && x <= max)) return std::nullopt;
  return x;
}

}  // namespace taviren::port
