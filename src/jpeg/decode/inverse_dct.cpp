// The 16-bit fixed-point inverse DCT: eight 1-D transforms over the rows,
// then eight over the columns. Every product with a cosine is the upper half
// of a 32-bit product, M(K, x) = floor(K * x / 65536) with K = 32768 *
// cos(n * pi / 16), which is x * cos(n * pi / 16) / 2, floored; every sum
// wraps at 16 bits.
//
// Each 1-D output is (1/2) * sum of C(u) X(u) cos((2n + 1) u pi / 16), C(0) =
// 1/sqrt(2), so the two passes together scale by 1/4 as the 2-D transform
// does. Worked example: a lone DC of 1024 gives, per row, x0 = M(23170, 1024)
// = 362 everywhere, then per column M(23170, 362) = 127 (exactly 128 would be
// 1024 / 8): the floors lose the last unit.
#include "jpeg/decode/inverse_dct.h"

#include "common/fixed16.h"
#include "jpeg/decode/decode_kernels.h"

namespace taviren::decode {
namespace {

// 32768 * cos(n * pi / 16), rounded.
constexpr int16_t kCos1 = 32138, kCos2 = 30274, kCos3 = 27246, kCos4 = 23170, kCos5 = 18205, kCos6 = 12540,
                  kCos7 = 6393;

using fixed16::add;
using fixed16::mul_hi;
using fixed16::sub;

struct OddPart {
  int16_t b0, b1, b2, b3;
};

// The odd part from x1, x3 and whichever of x5, x7 is non-zero. Since
// M(K, 0) = 0, every variant equals the full formula
//   b0 = M(c1, x1) + M(c3, x3) + M(c5, x5) + M(c7, x7)
//   b1 = M(c3, x1) - M(c7, x3) - M(c1, x5) - M(c5, x7)
//   b2 = M(c5, x1) - M(c1, x3) + M(c7, x5) + M(c3, x7)
//   b3 = M(c7, x1) - M(c5, x3) + M(c3, x5) - M(c1, x7)
// and only skips products that are known to be 0.
OddPart odd_part(int16_t x1, int16_t x3, int16_t x5, int16_t x7) {
  OddPart o{
      add(mul_hi(kCos1, x1), mul_hi(kCos3, x3)),
      sub(mul_hi(kCos3, x1), mul_hi(kCos7, x3)),
      sub(mul_hi(kCos5, x1), mul_hi(kCos1, x3)),
      sub(mul_hi(kCos7, x1), mul_hi(kCos5, x3)),
  };
  if (x5 != 0 && x7 != 0) {
    o.b0 = add(o.b0, add(mul_hi(kCos5, x5), mul_hi(kCos7, x7)));
    o.b1 = sub(o.b1, add(mul_hi(kCos1, x5), mul_hi(kCos5, x7)));
    o.b2 = add(o.b2, add(mul_hi(kCos7, x5), mul_hi(kCos3, x7)));
    o.b3 = add(o.b3, sub(mul_hi(kCos3, x5), mul_hi(kCos1, x7)));
  } else if (x5 != 0) {
    o.b0 = add(o.b0, mul_hi(kCos5, x5));
    o.b1 = sub(o.b1, mul_hi(kCos1, x5));
    o.b2 = add(o.b2, mul_hi(kCos7, x5));
    o.b3 = add(o.b3, mul_hi(kCos3, x5));
  } else if (x7 != 0) {
    o.b0 = add(o.b0, mul_hi(kCos7, x7));
    o.b1 = sub(o.b1, mul_hi(kCos5, x7));
    o.b2 = add(o.b2, mul_hi(kCos3, x7));
    o.b3 = sub(o.b3, mul_hi(kCos1, x7));
  }
  return o;
}

}  // namespace

void idct_1d(int16_t* v, int stride) {
  const int16_t x0 = v[0], x1 = v[stride], x2 = v[2 * stride], x3 = v[3 * stride];
  const int16_t x4 = v[4 * stride], x5 = v[5 * stride], x6 = v[6 * stride], x7 = v[7 * stride];

  // Even part.
  const int16_t p = mul_hi(kCos4, x0), q = mul_hi(kCos4, x4);
  const int16_t e0 = add(p, q), e1 = sub(p, q);
  const int16_t gs = add(mul_hi(kCos2, x2), mul_hi(kCos6, x6));
  const int16_t f = sub(mul_hi(kCos6, x2), mul_hi(kCos2, x6));
  const int16_t a0 = add(e0, gs), a3 = sub(e0, gs), a1 = add(e1, f), a2 = sub(e1, f);

  const OddPart o = odd_part(x1, x3, x5, x7);

  v[0] = add(a0, o.b0);
  v[7 * stride] = sub(a0, o.b0);
  v[stride] = add(a1, o.b1);
  v[6 * stride] = sub(a1, o.b1);
  v[2 * stride] = add(a2, o.b2);
  v[5 * stride] = sub(a2, o.b2);
  v[3 * stride] = add(a3, o.b3);
  v[4 * stride] = sub(a3, o.b3);
}

void inverse_dct(int16_t* block) {
  // Rows first: the floors of the products make the order matter.
  for (int r = 0; r < 8; ++r) idct_1d(block + r * 8, 1);
  for (int c = 0; c < 8; ++c) idct_1d(block + c, 8);
}

void inverse_dct_pair(int16_t* first, int16_t* second) {
  inverse_dct(first);
  inverse_dct(second);
}

void inverse_dct_blocks(const DecodeKernels& kernels, int16_t* const* blocks, int count) {
  int i = 0;
  for (; i + 1 < count; i += 2) kernels.inverse_dct_pair(blocks[i], blocks[i + 1]);
  if (i < count) kernels.inverse_dct(blocks[i]);
}

}  // namespace taviren::decode
