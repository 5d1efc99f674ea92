// The vector inverse DCT's two steps, written once for both register widths:
// the 1-D transform of every lane of eight registers, and the 8x8 transpose
// of 16-bit lanes (within each 128-bit half, which is what the AVX2 unpacks
// do, so two blocks side by side in one register never mix). Ops names the
// register type and its 16-bit operations: inverse_dct_sse2.cpp and
// inverse_dct_avx2.cpp each give their own and include this file after
// choosing their instruction set.
//
// It gives the same bits as the scalar transform because every operation is
// the same one: mulhi is the upper half of the signed 32-bit product,
// floor(K * x / 65536), for each lane (all constants are below 32768, so
// they fit a signed lane), and add / sub wrap at 16 bits like fixed16::add /
// sub. The scalar code's skipping of x5 and x7 products that are 0 does not
// change any sum, so the full formula is used here.
#pragma once

namespace taviren::decode {

template <class Ops>
struct IdctLanes {
  typename Ops::Reg x[8];
};

template <class Ops>
[[gnu::always_inline]] inline void idct_lanes(IdctLanes<Ops>& v) {
  using R = typename Ops::Reg;
  const R c1 = Ops::set1(32138), c2 = Ops::set1(30274), c3 = Ops::set1(27246), c4 = Ops::set1(23170),
          c5 = Ops::set1(18205), c6 = Ops::set1(12540), c7 = Ops::set1(6393);
  const R x0 = v.x[0], x1 = v.x[1], x2 = v.x[2], x3 = v.x[3];
  const R x4 = v.x[4], x5 = v.x[5], x6 = v.x[6], x7 = v.x[7];

  const R p = Ops::mulhi(c4, x0), q = Ops::mulhi(c4, x4);
  const R e0 = Ops::add(p, q), e1 = Ops::sub(p, q);
  const R gs = Ops::add(Ops::mulhi(c2, x2), Ops::mulhi(c6, x6));
  const R f = Ops::sub(Ops::mulhi(c6, x2), Ops::mulhi(c2, x6));
  const R a0 = Ops::add(e0, gs), a3 = Ops::sub(e0, gs), a1 = Ops::add(e1, f), a2 = Ops::sub(e1, f);

  const R b0 =
      Ops::add(Ops::add(Ops::mulhi(c1, x1), Ops::mulhi(c3, x3)), Ops::add(Ops::mulhi(c5, x5), Ops::mulhi(c7, x7)));
  const R b1 =
      Ops::sub(Ops::sub(Ops::mulhi(c3, x1), Ops::mulhi(c7, x3)), Ops::add(Ops::mulhi(c1, x5), Ops::mulhi(c5, x7)));
  const R b2 =
      Ops::add(Ops::sub(Ops::mulhi(c5, x1), Ops::mulhi(c1, x3)), Ops::add(Ops::mulhi(c7, x5), Ops::mulhi(c3, x7)));
  const R b3 =
      Ops::add(Ops::sub(Ops::mulhi(c7, x1), Ops::mulhi(c5, x3)), Ops::sub(Ops::mulhi(c3, x5), Ops::mulhi(c1, x7)));

  v.x[0] = Ops::add(a0, b0);
  v.x[7] = Ops::sub(a0, b0);
  v.x[1] = Ops::add(a1, b1);
  v.x[6] = Ops::sub(a1, b1);
  v.x[2] = Ops::add(a2, b2);
  v.x[5] = Ops::sub(a2, b2);
  v.x[3] = Ops::add(a3, b3);
  v.x[4] = Ops::sub(a3, b3);
}

// Three rounds of interleaving. In line, so that the lanes stay in
// registers from the load to the store.
template <class Ops>
[[gnu::always_inline]] inline void transpose_lanes(IdctLanes<Ops>& v) {
  using R = typename Ops::Reg;
  const R a0 = Ops::unpacklo16(v.x[0], v.x[1]), a1 = Ops::unpackhi16(v.x[0], v.x[1]);
  const R a2 = Ops::unpacklo16(v.x[2], v.x[3]), a3 = Ops::unpackhi16(v.x[2], v.x[3]);
  const R a4 = Ops::unpacklo16(v.x[4], v.x[5]), a5 = Ops::unpackhi16(v.x[4], v.x[5]);
  const R a6 = Ops::unpacklo16(v.x[6], v.x[7]), a7 = Ops::unpackhi16(v.x[6], v.x[7]);
  const R b0 = Ops::unpacklo32(a0, a2), b1 = Ops::unpackhi32(a0, a2);
  const R b2 = Ops::unpacklo32(a1, a3), b3 = Ops::unpackhi32(a1, a3);
  const R b4 = Ops::unpacklo32(a4, a6), b5 = Ops::unpackhi32(a4, a6);
  const R b6 = Ops::unpacklo32(a5, a7), b7 = Ops::unpackhi32(a5, a7);
  v.x[0] = Ops::unpacklo64(b0, b4);
  v.x[1] = Ops::unpackhi64(b0, b4);
  v.x[2] = Ops::unpacklo64(b1, b5);
  v.x[3] = Ops::unpackhi64(b1, b5);
  v.x[4] = Ops::unpacklo64(b2, b6);
  v.x[5] = Ops::unpackhi64(b2, b6);
  v.x[6] = Ops::unpacklo64(b3, b7);
  v.x[7] = Ops::unpackhi64(b3, b7);
}

// Rows in, register r = row r: transposed so that one pass transforms the
// rows, transposed back for the column pass, whose outputs are the rows of
// the result. The floors of the products make the order matter.
template <class Ops>
[[gnu::always_inline]] inline void transform_lanes(IdctLanes<Ops>& v) {
  transpose_lanes(v);  // register k: column k of every row
  idct_lanes(v);       // rows first
  transpose_lanes(v);  // register r: row r again
  idct_lanes(v);       // then the columns
}

}  // namespace taviren::decode
