// Quarter turns, the upside-down flip and the point reflection on every pixel type.
#include "processing/algebra/flips.h"

#include <complex>
#include <cstdint>
#include <functional>
#include <random>
#include <type_traits>

#include "processing/algebra/pointwise.h"
#include "processing/kernels/isa.h"
#include "processing/kernels/turns.h"
#include "support/isa_levels.h"
#include "support/test_support.h"

namespace {

// A distinct value for each index k, and an outside value no pixel holds.
unsigned char px(IMGGRY*, int k) { return static_cast<unsigned char>(k * 7 + 3); }
// The three channels move apart as k grows, so indices k and k + 1 differ in every channel; k = 1
// gives (1, 101, 199).
COR px(IMGCOR*, int k) {
  return COR{static_cast<unsigned char>(k), static_cast<unsigned char>(100 + k),
             static_cast<unsigned char>(200 - k)};
}
// Negative values, for example -1 for k = 0 and -3001 for k = 3.
short px(IMGSHT*, int k) { return static_cast<short>(-1000 * k - 1); }
// Multiples of 0.25 for the indices used here, held exactly in a float, so equality checks are
// exact; k = 77 gives 38.75.
float px(IMGFLT*, int k) { return 0.5f * k + 0.25f; }
// Real and imaginary parts both vary with k; k = 77 gives (77, -155).
std::complex<float> px(IMGCPX*, int k) { return {1.0f * k, -2.0f * k - 1}; }

using testutil::same;

// An nl x nc image of distinct pixels with a moved centre and an unusual outside value.
template <class Img>
Img fixture(int nl, int nc, int lc = 0, int cc = 0) {
  // Pixels get their row-major index, so in a 2 x 3 image pixel (1, 0) holds px(3). The null Img
  // pointer only picks the px overload by type and is never read.
  Img a(nl, nc);
  for (int l = 0; l < nl; l++)
    for (int c = 0; c < nc; c++) a.rows[l][c] = px(static_cast<Img*>(nullptr), l * nc + c);
  // The outside value is px of index 77; each check below expects the result to carry it
  // unchanged.
  a.backg = px(static_cast<Img*>(nullptr), 77);
  a.lc = lc;
  a.cc = cc;
  return a;
}

using Map = std::function<void(int l, int c, int* rl, int* rc)>;

// r has size rnl x rnc and centre (rlc, rcc), a's outside value, and r(map(l, c)) = a(l, c).
template <class Img>
void expect_moved(const Img& a, const Img& r, int rnl, int rnc, int rlc, int rcc, const Map& map) {
  // ASSERT rather than EXPECT: with a wrong size the pixel loop below would index r out of range,
  // so the test stops here.
  ASSERT_EQ(r.nl(), rnl);
  ASSERT_EQ(r.nc(), rnc);
  EXPECT_EQ(r.lc, rlc);
  EXPECT_EQ(r.cc, rcc);
  EXPECT_TRUE(same(r.backg, a.backg));
  for (int l = 0; l < a.nl(); l++)
    for (int c = 0; c < a.nc(); c++) {
      int rl, rc;
      // Each source pixel is sent through map and compared with the result pixel it should land
      // on, so any wrong placement of a distinct pixel is caught.
      map(l, c, &rl, &rc);
      EXPECT_TRUE(same(r.rows[rl][rc], a.rows[l][c])) << l << "," << c;
    }
}

// Size and centre of a fixture image.
struct Shape {
  int nl, nc, lc, cc;
};
// The wider ones cross the 32 x 32 blocks of the quarter turns.
const Shape kShapes[] = {{1, 1, 0, 0},   {2, 3, 0, 1},    {3, 2, 2, 0},   {4, 5, -1, 7},
                         {1, 6, 0, 5},   {5, 1, 3, 0},    {7, 67, 3, 33}, {12, 131, 0, 2},
                         {1, 257, 0, 9}, {70, 33, 69, 0}, {64, 64, 5, 5}};

template <class Img>
void check_rot90(Img (*f)(const Img&)) {
  for (const Shape& s : kShapes) {
    const Img a = fixture<Img>(s.nl, s.nc, s.lc, s.cc);
    // A quarter turn gives an nc x nl result, moves (l, c) to (nc-1-c, l) and moves the centre by
    // the same rule: a 2 x 3 image with centre (0, 1) gets centre (1, 0).
    expect_moved(a, f(a), s.nc, s.nl, s.nc - 1 - s.cc, s.lc, [&](int l, int c, int* rl, int* rc) {
      *rl = s.nc - 1 - c;
      *rc = l;
    });
  }
}
template <class Img>
void check_rot270(Img (*f)(const Img&)) {
  for (const Shape& s : kShapes) {
    const Img a = fixture<Img>(s.nl, s.nc, s.lc, s.cc);
    // The opposite turn moves (l, c) to (c, nl-1-l); a 2 x 3 image with centre (0, 1) gets centre
    // (1, 1).
    expect_moved(a, f(a), s.nc, s.nl, s.cc, s.nl - 1 - s.lc, [&](int l, int c, int* rl, int* rc) {
      *rl = c;
      *rc = s.nl - 1 - l;
    });
  }
}
template <class Img>
void check_rot180(Img (*f)(const Img&)) {
  for (const Shape& s : kShapes) {
    const Img a = fixture<Img>(s.nl, s.nc, s.lc, s.cc);
    // Both coordinates are reversed, for the centre too: 4 x 5 with centre (-1, 7) gives (4, -3).
    expect_moved(a, f(a), s.nl, s.nc, s.nl - 1 - s.lc, s.nc - 1 - s.cc,
                 [&](int l, int c, int* rl, int* rc) {
                   *rl = s.nl - 1 - l;
                   *rc = s.nc - 1 - c;
                 });
  }
}
template <class Img>
void check_virah(Img (*f)(const Img&)) {
  for (const Shape& s : kShapes) {
    const Img a = fixture<Img>(s.nl, s.nc, s.lc, s.cc);
    // Only the rows are reversed, and unlike the turns the centre is kept as it was.
    expect_moved(a, f(a), s.nl, s.nc, s.lc, s.cc, [&](int l, int c, int* rl, int* rc) {
      *rl = s.nl - 1 - l;
      *rc = c;
    });
  }
}

TEST(Rot90, EveryTypeFollowsThePixelMapAndCarriesTheCentre) {
  check_rot90<IMGGRY>(rot90);
  check_rot90<IMGCOR>(rot90);
  check_rot90<IMGSHT>(rot90);
  check_rot90<IMGFLT>(rot90);
  check_rot90<IMGCPX>(rot90);
}

TEST(Rot270, EveryTypeFollowsThePixelMapAndCarriesTheCentre) {
  check_rot270<IMGGRY>(rot270);
  check_rot270<IMGCOR>(rot270);
  check_rot270<IMGFLT>(rot270);
  check_rot270<IMGCPX>(rot270);
}

TEST(Rot180, EveryTypeAndTheReflectionReverseThePixelSequence) {
  check_rot180<IMGGRY>(rot180);
  check_rot180<IMGCOR>(rot180);
  check_rot180<IMGFLT>(rot180);
  check_rot180<IMGCPX>(rot180);
  // The reflection operator~ must give exactly the half turn's placement and centre.
  check_rot180<IMGCPX>(operator~);
}

TEST(Virah, ReversesRowsAndKeepsTheCentre) {
  check_virah<IMGGRY>(virah);
  check_virah<IMGSHT>(virah);
}

// Random pixels of every type (the px values of random indices), for the tiled turns.
template <class Img>
Img random_fixture(int nl, int nc, uint32_t seed) {
  // The seeded generator makes each run repeatable. Unlike fixture, pixel values may repeat here;
  // the centre is (nl/2, nc/3).
  std::mt19937 gen(seed);
  Img a = fixture<Img>(nl, nc, nl / 2, nc / 3);
  for (int l = 0; l < nl; l++)
    for (int c = 0; c < nc; c++)
      a.rows[l][c] = px(static_cast<Img*>(nullptr), static_cast<int>(gen() % 30000));
  return a;
}

// Around the 16-byte tiles and the blocks of a few hundred bytes, and thinner than one tile.
const Shape kTiledShapes[] = {{1, 1, 0, 0},    {7, 67, 0, 0},  {12, 131, 0, 0}, {1, 257, 0, 0},
                              {131, 12, 0, 0}, {257, 1, 0, 0}, {16, 16, 0, 0},  {32, 48, 0, 0},
                              {33, 47, 0, 0},  {50, 70, 0, 0}, {17, 600, 0, 0}, {600, 17, 0, 0},
                              {300, 270, 0, 0}};

template <class Img>
void check_tiled_turns(uint32_t seed) {
  for (const Shape& s : kTiledShapes) {
    SCOPED_TRACE(testing::Message() << s.nl << "x" << s.nc);
    // The seed goes up with each shape, so each shape gets its own image while the whole run
    // depends only on the starting seed.
    const Img a = random_fixture<Img>(s.nl, s.nc, seed++);
    expect_moved(a, rot90(a), s.nc, s.nl, s.nc - 1 - a.cc, a.lc,
                 [&](int l, int c, int* rl, int* rc) {
                   *rl = s.nc - 1 - c;
                   *rc = l;
                 });
    if constexpr (!std::is_same_v<Img, IMGSHT>) {  // no rot270 or rot180 for this type
      expect_moved(a, rot270(a), s.nc, s.nl, a.cc, s.nl - 1 - a.lc,
                   [&](int l, int c, int* rl, int* rc) {
                     *rl = c;
                     *rc = s.nl - 1 - l;
                   });
      const auto half_turn = [&](int l, int c, int* rl, int* rc) {
        *rl = s.nl - 1 - l;
        *rc = s.nc - 1 - c;
      };
      expect_moved(a, rot180(a), s.nl, s.nc, s.nl - 1 - a.lc, s.nc - 1 - a.cc, half_turn);
      // The reflection operator is checked against the half turn here only for grey and float
      // images.
      if constexpr (std::is_same_v<Img, IMGGRY> || std::is_same_v<Img, IMGFLT>)  // ~ reflects
        expect_moved(a, ~a, s.nl, s.nc, s.nl - 1 - a.lc, s.nc - 1 - a.cc, half_turn);
    }
  }
}
TEST(Turns, EveryTierFollowsThePixelMapOnRandomImages) {
  // The checks run once per instruction-set level, each with the same seeds, so every level is
  // held to the same pixel map.
  testutil::for_each_isa([] {
    check_tiled_turns<IMGGRY>(1);
    check_tiled_turns<IMGSHT>(2);
    check_tiled_turns<IMGFLT>(3);
    check_tiled_turns<IMGCPX>(4);
    check_tiled_turns<IMGCOR>(5);
  });
}

// The plain level turns pixel by pixel, a build of its own from SSE2 up.
TEST(Turns, PlainLevelRunsThePixelMap) {
  EXPECT_TRUE(testutil::tables_from_sse2(vistelmo::turn_kernels));
}

// Pixels hold indices 0..5. A quarter turn sends (0, 2) to (3-1-2, 0) = (0, 0) and the centre (0,
// 1) to (1, 0).
TEST(Rot90, TwoByThreeExample) {
  const IMGGRY a = fixture<IMGGRY>(2, 3, 0, 1);
  const IMGGRY r = rot90(a);
  ASSERT_EQ(r.nl(), 3);
  ASSERT_EQ(r.nc(), 2);
  EXPECT_EQ(r.lc, 1);
  EXPECT_EQ(r.cc, 0);
  EXPECT_EQ(r.rows[0][0], a.rows[0][2]);
  EXPECT_EQ(r.rows[2][0], a.rows[0][0]);
  EXPECT_EQ(r.rows[0][1], a.rows[1][2]);

  // The opposite turn sends (0, 0) to (0, 2-1-0) = (0, 1) and the centre to (cc, nl-1-lc) = (1,
  // 1).
  const IMGGRY s = rot270(a);
  EXPECT_EQ(s.lc, 1);
  EXPECT_EQ(s.cc, 1);
  EXPECT_EQ(s.rows[0][1], a.rows[0][0]);
  EXPECT_EQ(s.rows[2][0], a.rows[1][2]);
}

TEST(Rot90, FourTurnsGiveBackPixelsAndCentre) {
  const IMGFLT a = fixture<IMGFLT>(3, 5, 2, 1);
  // The shape goes 3 x 5, 5 x 3 and back twice. The flat data comparison also checks that the
  // row-major layout comes back unchanged.
  const IMGFLT r = rot90(rot90(rot90(rot90(a))));
  EXPECT_EQ(r.lc, 2);
  EXPECT_EQ(r.cc, 1);
  for (int k = 0; k < a.n(); k++) EXPECT_EQ(r.data[k], a.data[k]);
}

// No pixels, but the centre still follows each rule: the quarter turn gives (4-1-2, 5) = (1, 5),
// the half turn (0-1-5, 4-1-2) = (-6, 1), and virah keeps (5, 2).
TEST(Turns, EmptyImagesApplyTheCentreRule) {
  IMGGRY a(0, 4);
  a.lc = 5;
  a.cc = 2;
  a.backg = 9;
  const IMGGRY r = rot90(a);
  EXPECT_EQ(r.nl(), 4);
  EXPECT_EQ(r.nc(), 0);
  EXPECT_EQ(r.lc, 1);
  EXPECT_EQ(r.cc, 5);
  EXPECT_EQ(r.backg, 9);
  const IMGGRY h = rot180(a);
  EXPECT_EQ(h.lc, -6);
  EXPECT_EQ(h.cc, 1);
  const IMGGRY v = virah(a);
  EXPECT_EQ(v.lc, 5);
  EXPECT_EQ(v.cc, 2);
}

TEST(Turns, ExtremeCentresWrapWithoutOverflow) {
  IMGGRY a(2, 3, 0);
  a.lc = INT32_MIN;
  a.cc = INT32_MIN;
  // The centre formulas are expected to wrap in two's complement. 2 - INT32_MIN is 2^31 + 2, which
  // wraps to INT32_MIN + 2; 1 - INT32_MIN wraps to INT32_MIN + 1.
  EXPECT_EQ(rot90(a).lc, INT32_MIN + 2);  // 3 - 1 - INT32_MIN, wrapped
  EXPECT_EQ(rot270(a).cc, INT32_MIN + 1);
  EXPECT_EQ(rot180(a).lc, INT32_MIN + 1);
  IMGBIN b(2, 3);
  b.lc = INT32_MIN;
  b.cc = INT32_MIN;
  EXPECT_EQ((~b).cc, INT32_MIN + 2);
  EXPECT_EQ(rot90(b).lc, INT32_MIN + 2);
}

// ---- binary images: word-wide forms against the pixel rule ----

IMGBIN random_bin(int nl, int nc, uint32_t seed) {
  std::mt19937 gen(seed);
  IMGBIN a(nl, nc);
  for (int l = 0; l < nl; l++)
    for (int c = 0; c < nc; c++) a(l, c) = (gen() & 1u) != 0;
  a.lc = nl / 3;
  a.cc = nc - 1;
  // Whole words of the outside value are compared below, so each turn must copy the upper bits
  // too, not just bit 0.
  a.backg = 0x12345670u;  // black outside, other bits set
  return a;
}

// The spare bits past the last column of every row.
bool spare_bits_clear(const IMGBIN& r) {
  // Column j of a row sits at bit 31 - j of its word, so for nc = 5 the spare mask is 0xFFFFFFFF
  // >> 5 = 0x07FFFFFF. Rows a whole number of words wide have no spare bits, and empty images have
  // no words to check.
  if (r.nc() % 32 == 0 || r.n() == 0) return true;
  const uint32_t spare = 0xFFFFFFFFu >> (r.nc() % 32);
  for (int l = 0; l < r.nl(); l++)
    if ((r.rows[l][r.wpr - 1] & spare) != 0) return false;
  return true;
}

void expect_bin_moved(const IMGBIN& a, const IMGBIN& r, int rnl, int rnc, int rlc, int rcc,
                      const Map& map) {
  ASSERT_EQ(r.nl(), rnl);
  ASSERT_EQ(r.nc(), rnc);
  EXPECT_EQ(r.lc, rlc);
  EXPECT_EQ(r.cc, rcc);
  EXPECT_EQ(r.backg, a.backg);
  // Mismatches are counted rather than reported pixel by pixel, so a wrong 65 x 65 result gives
  // one failure line.
  int wrong = 0;
  for (int l = 0; l < a.nl(); l++)
    for (int c = 0; c < a.nc(); c++) {
      int rl, rc;
      map(l, c, &rl, &rc);
      const IMGBIN& cr = r;
      if (cr(rl, rc) != a(l, c)) wrong++;
    }
  EXPECT_EQ(wrong, 0);
}

// Sizes on either side of 32 and 64, so rows fill one, two or three words, either fully or partly.
const int kBinSizes[] = {1, 2, 31, 32, 33, 63, 64, 65};

TEST(BinaryTurns, WordFormsMatchThePixelRuleAcrossWordBoundaries) {
  uint32_t seed = 1;
  for (int nl : kBinSizes)
    for (int nc : kBinSizes) {
      SCOPED_TRACE(testing::Message() << nl << "x" << nc);
      const IMGBIN a = random_bin(nl, nc, seed++);
      const IMGBIN r90 = rot90(a), r270 = rot270(a), r180 = rot180(a), refl = ~a, v = virah(a);
      expect_bin_moved(a, r90, nc, nl, nc - 1 - a.cc, a.lc, [&](int l, int c, int* rl, int* rc) {
        *rl = nc - 1 - c;
        *rc = l;
      });
      expect_bin_moved(a, r270, nc, nl, a.cc, nl - 1 - a.lc, [&](int l, int c, int* rl, int* rc) {
        *rl = c;
        *rc = nl - 1 - l;
      });
      const Map half = [&](int l, int c, int* rl, int* rc) {
        *rl = nl - 1 - l;
        *rc = nc - 1 - c;
      };
      expect_bin_moved(a, r180, nl, nc, nl - 1 - a.lc, nc - 1 - a.cc, half);
      expect_bin_moved(a, refl, nl, nc, nl - 1 - a.lc, nc - 1 - a.cc, half);
      expect_bin_moved(a, v, nl, nc, a.lc, a.cc, [&](int l, int c, int* rl, int* rc) {
        *rl = nl - 1 - l;
        *rc = c;
      });
      EXPECT_TRUE(spare_bits_clear(r90));
      EXPECT_TRUE(spare_bits_clear(r270));
      EXPECT_TRUE(spare_bits_clear(r180));
    }
}

TEST(BinaryTurns, GarbageInSpareBitsDoesNotLeakIn) {
  IMGBIN a(3, 5, false);
  // Only (1, 4) is white in this image. The half turn sends it to (1, 0), the quarter turn to
  // (5-1-4, 1) = (0, 1) and the opposite turn to (4, 3-1-1) = (4, 1). Any other white pixel in a
  // result could only have come from the set spare bits.
  for (int l = 0; l < 3; l++) a.rows[l][0] |= 0x07FFFFFFu;  // columns 5..31 are spare
  a(1, 4) = true;
  const IMGBIN r180 = rot180(a), r90 = rot90(a), r270 = rot270(a);
  for (int l = 0; l < 3; l++)
    for (int c = 0; c < 5; c++) EXPECT_EQ(r180(l, c), l == 1 && c == 0) << l << "," << c;
  for (int l = 0; l < 5; l++)
    for (int c = 0; c < 3; c++) {
      EXPECT_EQ(r90(l, c), l == 0 && c == 1) << l << "," << c;
      EXPECT_EQ(r270(l, c), l == 4 && c == 1) << l << "," << c;
    }
}

TEST(BinaryTurns, KeepTheOutsideValue) {
  // Both a white (1) and a black (0) outside value must pass through each of the four forms
  // unchanged.
  for (bool white : {true, false}) {
    IMGBIN a(2, 3, true);
    a.backg = white ? 1u : 0u;
    EXPECT_EQ(rot90(a).backg, a.backg);
    EXPECT_EQ(rot270(a).backg, a.backg);
    EXPECT_EQ(rot180(a).backg, a.backg);
    EXPECT_EQ(virah(a).backg, a.backg);
  }
}

}  // namespace
