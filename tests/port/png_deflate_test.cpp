// The streamed PNG file's deflate stream, inflated by zlib: every byte back, for
// blocks of any size and spread of values, runs of any length, and codes that
// stay within 15 bits however lopsided the counts.
#include "port/png_deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace taviren::port::deflate {
namespace {

std::vector<uint8_t> inflated(const std::vector<uint8_t>& stream, size_t expected, int& status) {
  std::vector<uint8_t> out(expected + 16);
  uLongf size = static_cast<uLongf>(out.size());
  status = uncompress(out.data(), &size, stream.data(), static_cast<uLong>(stream.size()));
  out.resize(size);
  return out;
}

// The bytes given in blocks of the sizes listed, the last size repeated
// until the input ends.
std::vector<uint8_t> compressed(const std::vector<uint8_t>& input, const std::vector<size_t>& block_sizes) {
  BlockStream stream;
  std::vector<uint8_t> out;
  begin_stream(stream);
  size_t at = 0, k = 0;
  do {
    const size_t want = block_sizes[std::min(k++, block_sizes.size() - 1)];
    const size_t size = std::min(want, input.size() - at);
    add_block(stream, input.data() + at, size, at + size == input.size());
    at += size;
    out.insert(out.end(), stream.out.get(), stream.out.get() + stream.size);
    stream.size = 0;
  } while (at < input.size());
  return out;
}

struct Case {
  std::string name;
  std::vector<uint8_t> input;
  std::vector<size_t> blocks;
};

std::vector<Case> cases() {
  std::mt19937 random(7);
  const auto bytes = [&random](size_t n, auto draw) {
    std::vector<uint8_t> v(n);
    for (uint8_t& b : v) b = static_cast<uint8_t>(draw(random));
    return v;
  };
  std::uniform_int_distribution<int> any(0, 255), two(0, 1);
  std::geometric_distribution<int> steep(0.5);  // counts halving from value to value
  std::binomial_distribution<int> photo(255, 0.5);
  std::vector<Case> out = {
      {"empty", {}, {0}},
      {"one byte", {42}, {1}},
      {"one value throughout", std::vector<uint8_t>(70000, 9), {32768}},
      {"two values", bytes(5000, two), {5000}},
      {"every value evenly", bytes(200000, any), {32768}},
      {"steep counts", bytes(100000, steep), {100000}},
      {"photograph-like", bytes(300000, photo), {32768}},
      // Blocks at and around the size where a block is coded in two
      // stretches side by side, and odd sizes, so that blocks start at
      // every bit position.
      {"blocks of odd sizes", bytes(60000, photo), {1, 4095, 4096, 4097, 3, 8191, 777}},
      {"an empty block between", bytes(9000, any), {4500, 0, 4500}},
  };
  // A Fibonacci series of counts makes a Huffman code as deep as there are
  // values: far past 15 bits unless it is cut.
  std::vector<uint8_t> fibonacci;
  uint64_t a = 1, b = 1;
  for (int v = 0; v < 26; ++v) {
    fibonacci.insert(fibonacci.end(), a, static_cast<uint8_t>(v));
    const uint64_t next = a + b;
    a = b;
    b = next;
  }
  out.push_back({"Fibonacci counts", fibonacci, {fibonacci.size()}});
  // Runs of every length from 1 to 600, so every length code and its extra
  // bits are used, and runs longer than one match can say; then a flat
  // picture's rows, mostly zeros with some noise.
  std::vector<uint8_t> runs;
  for (size_t len = 1; len <= 600; ++len) runs.insert(runs.end(), len, static_cast<uint8_t>(len % 5));
  out.push_back({"runs of every length", runs, {32768}});
  std::vector<uint8_t> flat(90000, 0);
  for (size_t i = 0; i < flat.size(); i += 1 + random() % 40) flat[i] = static_cast<uint8_t>(photo(random));
  out.push_back({"flat with noise", flat, {32768}});
  return out;
}

TEST(PngDeflate, ZlibInflatesEveryByteBack) {
  for (const Case& c : cases()) {
    const std::vector<uint8_t> stream = compressed(c.input, c.blocks);
    int status = 0;
    const std::vector<uint8_t> back = inflated(stream, c.input.size(), status);
    EXPECT_EQ(status, Z_OK) << c.name;
    EXPECT_EQ(back, c.input) << c.name;
  }
}

TEST(PngDeflate, RunsCostAFewBitsEach) {
  const std::vector<uint8_t> flat(64 * 1024, 0);
  EXPECT_LT(compressed(flat, {32768}).size(), 300u);
}

TEST(PngDeflate, PhotographLikeBytesShrink) {
  std::mt19937 random(3);
  std::binomial_distribution<int> photo(255, 0.5);
  std::vector<uint8_t> input(100000);
  for (uint8_t& v : input) v = static_cast<uint8_t>(photo(random));
  // About 5.3 bits of entropy a byte: a fitted code comes within a few
  // percent of it.
  EXPECT_LT(compressed(input, {32768}).size(), input.size() * 56 / 80);
}

TEST(PngDeflate, CodeLengthsAreCompleteAndWithinTheLimit) {
  std::vector<uint32_t> fibonacci(257, 0);
  uint32_t a = 1, b = 1;
  for (size_t v = 0; v < 30; ++v) {
    fibonacci[v * 7] = a;
    const uint32_t next = a + b;
    a = b;
    b = next;
  }
  std::vector<uint32_t> one(19, 0);
  one[5] = 100;
  std::vector<uint32_t> even(257, 1);
  const std::vector<std::pair<std::vector<uint32_t>, int>> tables = {{fibonacci, 15}, {fibonacci, 7}, {one, 7},
                                                                     {even, 15}, {even, 9}};
  for (const auto& [counts, limit] : tables) {
    std::vector<uint8_t> lengths(counts.size());
    code_lengths(counts.data(), counts.size(), limit, lengths.data());
    uint64_t kraft = 0;
    int used = 0;
    for (size_t s = 0; s < counts.size(); ++s) {
      EXPECT_LE(lengths[s], limit);
      if (counts[s] != 0) {
        EXPECT_GT(lengths[s], 0) << "symbol " << s;
      }
      if (lengths[s] != 0) {
        kraft += uint64_t{1} << (limit - lengths[s]);
        ++used;
      }
    }
    EXPECT_EQ(kraft, uint64_t{1} << limit) << "limit " << limit;
    EXPECT_GE(used, 2);
  }
}

}  // namespace
}  // namespace taviren::port::deflate
