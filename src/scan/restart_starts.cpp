// Finding restart markers in the entropy-coded data.
#include "scan/restart_starts.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace taviren::scan {
namespace {

// The file's bytes through a window of its own: the memory, or pread.
class Bytes {
 public:
  explicit Bytes(const InputBuffer& input) : input_(input) {}

  // The byte at p, or -1 past the end.
  int at(int64_t p) {
    if (p < start_ || p >= start_ + static_cast<int64_t>(size_)) fill(p);
    return p - start_ < static_cast<int64_t>(size_) ? window()[p - start_] : -1;
  }

  // The position of the next 0xFF from p on, or -1.
  int64_t next_ff(int64_t p) {
    for (;;) {
      if (at(p) < 0) return -1;
      const uint8_t* w = window();
      const size_t from = static_cast<size_t>(p - start_);
      const void* hit = std::memchr(w + from, 0xFF, size_ - from);
      if (hit != nullptr) return start_ + (static_cast<const uint8_t*>(hit) - w);
      p = start_ + static_cast<int64_t>(size_);
    }
  }

 private:
  const uint8_t* window() const { return input_.memory != nullptr ? input_.memory + start_ : buffer_.data(); }

  void fill(int64_t p) {
    start_ = p;
    size_ = 0;
    if (input_.memory != nullptr) {
      size_ = p < input_.memory_size ? static_cast<size_t>(input_.memory_size - p) : 0;
      return;
    }
    buffer_.resize(1 << 16);
    const ssize_t n = pread(input_.handle, buffer_.data(), buffer_.size(), static_cast<off_t>(p));
    size_ = n > 0 ? static_cast<size_t>(n) : 0;
  }

  const InputBuffer& input_;
  std::vector<uint8_t> buffer_;
  int64_t start_ = 0;
  size_t size_ = 0;
};

}  // namespace

std::vector<int64_t> restart_starts(const InputBuffer& input, int64_t from, size_t every, size_t count) {
  std::vector<int64_t> found;
  if (every == 0 || from < 0) return found;
  Bytes bytes(input);
  size_t markers = 0;
  int64_t p = from;
  while (found.size() < count) {
    const int64_t ff = bytes.next_ff(p);
    if (ff < 0) break;
    int64_t q = ff + 1;
    int c = bytes.at(q);
    while (c == 0xFF) c = bytes.at(++q);
    if (c == 0x00) {
      p = q + 1;
      continue;
    }
    if (c < 0xD0 || c > 0xD7) break;  // the end of the scan, or damage
    p = q + 1;
    if (++markers % every == 0) found.push_back(p);
  }
  return found;
}

}  // namespace taviren::scan
