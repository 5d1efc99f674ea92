// Hand-made JPEG byte fragments for tests: markers, segments, whole small
// files built byte by byte.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace taviren::test {

// A byte string; its own type so that + (concatenation) is found from any
// namespace.
struct Bytes : std::vector<uint8_t> {
  using std::vector<uint8_t>::vector;
  Bytes() = default;
  Bytes(const std::vector<uint8_t>& v) : std::vector<uint8_t>(v) {}
};

inline Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline Bytes soi() { return {0xFF, 0xD8}; }
inline Bytes eoi() { return {0xFF, 0xD9}; }

// A segment: 0xFF code, a length field of payload size + 2, the payload.
inline Bytes segment(uint8_t code, const Bytes& payload) {
  const size_t length = payload.size() + 2;
  Bytes out{0xFF, code, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length & 0xFF)};
  return out + payload;
}

inline Bytes text_bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

}  // namespace taviren::test
