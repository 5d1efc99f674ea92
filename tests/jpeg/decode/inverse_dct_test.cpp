// The fixed-point inverse DCT: the worked values, random blocks against the
// plain formula (bit for bit) and against the exact transform, each on the
// transforms of every kernel table this processor runs.
#include "jpeg/decode/inverse_dct.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "common/fixed16.h"
#include "driver/kernel_tables.h"
#include "support/kernel_levels.h"

namespace taviren::decode {
namespace {

using Block = std::array<int16_t, 64>;

// The block transformed by a table's kernels: alone, and as the first and
// as the second block of a pair whose other block differs.
std::vector<Block> transformed_by(const KernelTable& kernels, const Block& block) {
  Block other = block;
  std::reverse(other.begin(), other.end());
  other[0] = static_cast<int16_t>(other[0] + 160);
  Block alone = block, first = block, second = block, spare = other;
  kernels.decode.inverse_dct(alone.data());
  kernels.decode.inverse_dct_pair(first.data(), other.data());
  kernels.decode.inverse_dct_pair(spare.data(), second.data());
  return {alone, first, second};
}

// Every table this processor runs, and how each of its kernels transformed
// the block.
struct Transformed {
  KernelLevel level;
  std::vector<Block> results;
};
std::vector<Transformed> transformed_everywhere(const Block& block) {
  std::vector<Transformed> out;
  for (const KernelLevel level : kernel_levels_here()) out.push_back({level, transformed_by(kernel_table(level), block)});
  return out;
}

TEST(InverseDct, WorkedBlocks) {
  struct Case {
    const char* what;
    int position;
    int16_t value;
    std::array<int16_t, 8> row;  // every row of the result
  };
  const Case cases[] = {
      // Exactly 128 would be 1024 / 8; the floors of the products lose a unit.
      {"lone DC", 0, 1024, {127, 127, 127, 127, 127, 127, 127, 127}},
      // Antisymmetric only up to the floors.
      {"lone first horizontal frequency", 1, 160, {27, 23, 15, 5, -6, -16, -24, -28}},
      {"all zero", 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Block block{};
    block[static_cast<size_t>(c.position)] = c.value;
    for (const Transformed& t : transformed_everywhere(block)) {
      for (size_t k = 0; k < t.results.size(); ++k) {
        SCOPED_TRACE(testing::Message() << test::level_name(t.level) << " kernels, way " << k);
        for (int r = 0; r < 8; ++r)
          for (int x = 0; x < 8; ++x)
            EXPECT_EQ(t.results[k][static_cast<size_t>(r * 8 + x)], c.row[static_cast<size_t>(x)]) << r;
      }
    }
  }
}

// The 1-D transform as written, every product taken, for a bit-exact check of
// the variants that skip the products of zero inputs.
void plain_idct_1d(int16_t* v, int stride) {
  using fixed16::add;
  using fixed16::mul_hi;
  using fixed16::sub;
  int16_t x[8];
  for (int i = 0; i < 8; ++i) x[i] = v[i * stride];
  const int16_t p = mul_hi(23170, x[0]), q = mul_hi(23170, x[4]);
  const int16_t e0 = add(p, q), e1 = sub(p, q);
  const int16_t g = add(mul_hi(30274, x[2]), mul_hi(12540, x[6]));
  const int16_t f = sub(mul_hi(12540, x[2]), mul_hi(30274, x[6]));
  const int16_t a[4] = {add(e0, g), add(e1, f), sub(e1, f), sub(e0, g)};
  const int16_t b[4] = {
      add(add(mul_hi(32138, x[1]), mul_hi(27246, x[3])), add(mul_hi(18205, x[5]), mul_hi(6393, x[7]))),
      sub(sub(mul_hi(27246, x[1]), mul_hi(6393, x[3])), add(mul_hi(32138, x[5]), mul_hi(18205, x[7]))),
      add(sub(mul_hi(18205, x[1]), mul_hi(32138, x[3])), add(mul_hi(6393, x[5]), mul_hi(27246, x[7]))),
      sub(add(sub(mul_hi(6393, x[1]), mul_hi(18205, x[3])), mul_hi(27246, x[5])), mul_hi(32138, x[7])),
  };
  for (int i = 0; i < 4; ++i) {
    v[i * stride] = add(a[i], b[i]);
    v[(7 - i) * stride] = sub(a[i], b[i]);
  }
}

double basis(int n, int u) {
  const double c = u == 0 ? 1.0 / std::sqrt(2.0) : 1.0;
  return c * std::cos((2 * n + 1) * u * std::numbers::pi / 16);
}

Block transformed_plainly(Block block) {
  for (int r = 0; r < 8; ++r) plain_idct_1d(block.data() + r * 8, 1);
  for (int c = 0; c < 8; ++c) plain_idct_1d(block.data() + c, 8);
  return block;
}

// Any input, half of it zero so that every combination of zero and non-zero
// x5, x7 occurs in rows and columns, and values over the whole 16-bit range
// so that the sums wrap: the shortcuts must not change a single bit.
TEST(InverseDct, ZeroInputShortcutsGiveTheFullFormula) {
  std::mt19937 random(77);
  for (int trial = 0; trial < 20000; ++trial) {
    Block block{};
    for (int16_t& v : block)
      if (random() % 2 != 0) v = static_cast<int16_t>(static_cast<int>(random() % 65536) - 32768);
    const Block expected = transformed_plainly(block);
    for (const Transformed& t : transformed_everywhere(block))
      for (size_t k = 0; k < t.results.size(); ++k)
        ASSERT_EQ(t.results[k], expected) << "trial " << trial << ", " << test::level_name(t.level) << " kernels, way " << k;
  }
}

// Blocks as pictures give them: a DC term and up to 16 AC coefficients (of
// up to 100 quantised units) at random places, stored times 16. The floors
// bias the result downwards; it stays within 11 units (less than one sample
// level) of the exact transform. Blocks with all 64 coefficients non-zero
// stray further, up to about 20 units.
TEST(InverseDct, RandomBlocksStayNearTheExactTransform) {
  std::mt19937 random(1234);
  double worst = 0;
  for (int trial = 0; trial < 20000; ++trial) {
    int coefficients[64] = {};
    coefficients[0] = static_cast<int>(random() % 2048) - 1024;
    const int count = 1 + static_cast<int>(random() % 16);
    for (int i = 0; i < count; ++i) coefficients[random() % 64] = static_cast<int>(random() % 201) - 100;
    Block block{};
    for (size_t i = 0; i < 64; ++i) block[i] = static_cast<int16_t>(coefficients[i] * 16);
    // The kernels agree bit for bit (above), so the plain one stands for all.
    inverse_dct(block.data());
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        double exact = 0;
        for (int v = 0; v < 8; ++v)
          for (int u = 0; u < 8; ++u) exact += coefficients[v * 8 + u] * basis(x, u) * basis(y, v);
        exact = exact / 4 * 16;
        worst = std::max(worst, std::abs(block[static_cast<size_t>(y * 8 + x)] - exact));
      }
    }
  }
  EXPECT_LE(worst, 11.0);
}

}  // namespace
}  // namespace taviren::decode
