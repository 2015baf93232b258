// Resampling: the border rules against the element access, and the fast loops of rotation and
// zoom against the plain per-sample ones, bit for bit.
#include <immintrin.h>

#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "processing/algebra/planes.h"
#include "processing/algebra/resample_internal.h"
#include "processing/algebra/rotation.h"
#include "processing/algebra/zoom.h"
#include "processing/algebra/zoom_area.h"
#include "processing/kernels/resample.h"
#include "processing/kernels/resample_rows.h"
#include "support/isa_levels.h"
#include "support/test_support.h"

// The vector rounding forms of the AVX2 and AVX-512 builds: round_index's and round_to_byte's of
// kLanes values.
VISTELMO_TARGET_BEGIN(VISTELMO_TARGET_AVX2)
namespace vistelmo::avx2_rounding {
constexpr int kLanes = 4;
#include "processing/kernels/vector_ops_body.h"
// (after the vector operations)
#include "processing/kernels/resample_lanes_body.h"
// Loads kLanes doubles from v and stores kLanes rounded indices to index and kLanes rounded bytes
// to byte, so each pointer must reach kLanes elements; the test passes buffers of 8, which is
// enough for both builds.
void roundings(const double* v, int* index, int* byte) {
  const Doubles x = load_vector<Doubles>(v);
  store_vector(index, round_indices(x));
  store_vector(byte, round_to_bytes(x));
}
}  // namespace vistelmo::avx2_rounding
VISTELMO_TARGET_END

// (g++ 12's AVX-512 headers warn of their own undefined vectors.)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
VISTELMO_TARGET_BEGIN(VISTELMO_TARGET_AVX512)
namespace vistelmo::avx512_rounding {
// Eight lanes, because a 512-bit register holds eight doubles. The includes below sit inside this
// namespace, so this build gets its own copy of the vector operations, separate from the AVX2 copy
// above.
constexpr int kLanes = 8;
#include "processing/kernels/vector_ops_body.h"
// (after the vector operations)
#include "processing/kernels/resample_lanes_body.h"
// Same contract as the AVX2 form, at eight lanes: v must hold eight readable doubles, and index
// and byte must each hold eight ints.
void roundings(const double* v, int* index, int* byte) {
  const Doubles x = load_vector<Doubles>(v);
  store_vector(index, round_indices(x));
  store_vector(byte, round_to_bytes(x));
}
}  // namespace vistelmo::avx512_rounding
VISTELMO_TARGET_END
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace {

// Every letter and code a sampler takes, but 'e' (outside samples end the program).
const char kModes[] = {'n', 'x', 'r', 'c', 's', 'N', 'X', 'C', 0, 1, 3, 4, 5, 10, 11, 14};

// A source's size nl x nc and its centre lc, cc. The centre may lie outside the image, as in {3,
// 5, -2, 7}, and the size may be zero.
struct Shape {
  int nl, nc, lc, cc;
};
// Covers a single pixel, a single row and a single column, centres outside the image, the empty
// image, and widths 67, 131 and 257. None of those widths is a multiple of 2, so every vector
// width leaves a partial tail.
const Shape kShapes[] = {{1, 1, 0, 0},    {1, 4, 0, 2},    {4, 1, 3, 0},  {3, 5, 1, 2},
                         {3, 5, -2, 7},   {0, 0, 0, 0},    {2, 6, 5, -3}, {7, 67, 3, 33},
                         {12, 131, 6, 0}, {1, 257, 0, 128}};

// Random pixels of the shape, its centre and an unusual outside value.
template <class Img>
Img shaped(const Shape& s, unsigned seed) {
  using Pixel = typename Img::Pixel;
  // v is drawn first in every branch, so the random sequence depends on the pixel type. v runs
  // from 0 to 255.99 in steps of 0.01. The complex imaginary part runs from -60 to 64.875 in steps
  // of 0.125.
  Img a = testutil::noise<Img>(s.nl, s.nc, seed, [](std::mt19937& g) {
    const float v = static_cast<float>(g() % 25600) / 100.0f;
    if constexpr (std::is_same_v<Pixel, unsigned char>)
      return static_cast<Pixel>(g() % 256);
    else if constexpr (std::is_same_v<Pixel, float>)
      return v;
    else
      return Pixel(v, static_cast<float>(g() % 1000) / 8.0f - 60.0f);
  });
  // The centre comes from the shape and is set after the noise helper builds the image.
  a.lc = s.lc;
  a.cc = s.cc;
  // Each pixel type gets its own fixed outside value. colour() later replaces the grey one with a
  // colour triple.
  if constexpr (std::is_same_v<Pixel, unsigned char>)
    a.backg = 201;
  else if constexpr (std::is_same_v<Pixel, float>)
    a.backg = -7.5f;
  else
    a.backg = {1.5f, -2.0f};
  return a;
}

// Same frame, outside value and pixel bits.
template <class Img>
::testing::AssertionResult same_bits(const Img& a, const Img& b) {
  // Compares in order: centre, then outside value, then pixels. The first difference found becomes
  // the failure message.
  if (a.lc != b.lc || a.cc != b.cc) return ::testing::AssertionFailure() << "centres differ";
  if (!testutil::same(a.backg, b.backg))
    return ::testing::AssertionFailure() << "outside values differ";
  return testutil::same_pixels(a, b);
}

// The result of op on every level equals the plain level's.
template <class Op>
void expect_levels_agree(Op op) {
  // The plain result is built once, inside an immediately invoked lambda, so the plain tier holds
  // only for that call and is restored before for_each_isa switches tiers. op runs once more per
  // tier, so each op must build its destination afresh.
  const auto plain = [&] {
    vistelmo::ScopedIsa at(vistelmo::Isa::kPlain);
    return op();
  }();
  // EXPECT rather than ASSERT, so a tier that disagrees does not stop the remaining tiers from
  // being checked.
  testutil::for_each_isa([&] { EXPECT_TRUE(same_bits(op(), plain)); });
}

// The resolvers themselves are in the border rule's table test (tests/images/border_test.cpp).
TEST(ResampleBorder, ErrorAndUnknownModesFailAsTheElementAccess) {
  // A 45 degree turn of a 3 x 5 image centred at (1, 2) samples positions outside it. Under 'e'
  // those samples must raise the element access's index error.
  const IMGGRY a = shaped<IMGGRY>({3, 5, 1, 2}, 4);
  EXPECT_ERRO(rotacao(a, 45, 'b', 'm', 'e'), "Indice invalido", "");
  IMGFLT b(4, 4);
  // 'q' is not among the sampler's modes, so the zoom must fail with the unknown-mode message.
  // IMGFLT(a) gives the float zoom a float source.
  EXPECT_ERRO(ZoomF::zoomx(IMGFLT(a), b, 2, 'q'), "Erro: Modo de acesso invalido", "");
  EXPECT_ERRO(ZoomF::zoomy(IMGFLT(a), b, 0.5, 'e'), "Indice invalido", "");
}

// A destination of about the source's size times the factors, centred somewhere inside.
template <class Img>
Img destination(const Shape& sh, double fx, double fy) {
  // Example: shape 3 x 5 with fx 1.5 and fy 1 gives 4 x 9, because 3 * 1 + 1 = 4 rows and int(7.5)
  // + 2 = 9 columns. The centre is then (2, 3).
  Img b(static_cast<int>(sh.nl * fy) + 1, static_cast<int>(sh.nc * fx) + 2);
  b.lc = b.nl / 2;
  b.cc = b.nc / 3;
  // A colour destination needs a COR triple as its outside value. The other types take the scalar
  // 9.
  if constexpr (std::is_same_v<Img, IMGCOR>)
    b.backg = COR{9, 9, 9};
  else
    b.backg = 9;
  return b;
}

// Trace text of a case.
std::string label(const Shape& sh, double u, double v) {
  // std::to_string prints six decimals, so a factor of 1/3 appears as 0.333333 in the trace.
  return std::to_string(sh.nl) + "x" + std::to_string(sh.nc) + " " + std::to_string(u) + " " +
         std::to_string(v);
}

// Shapes wide enough for whole groups of columns inside, beside and off the source.
const Shape kWideShapes[] = {{37, 90, 18, 45}, {70, 33, 10, 30}, {16, 200, 3, 150}};

// Multiples of 90 degrees, including 0 and 270, sit next to off-grid turns (-45, 30, 17.3).
const double kAngles[] = {0, 90, 180, -45, 30, 17.3, 270};
// Factors mix the identity, exact halves and a quarter, 1/3 (not exact in binary), and
// enlargements of 2.5 and 4.
const double kFactors[] = {1, 0.5, 1.0 / 3, 2.5, 0.7, 4, 0.25};

// Float and complex rotations use the default mode; grey rotations go through every entry of
// kModes. Each call compares every tier against the plain tier.
TEST(ResampleTiers, RotationAgreesOnEveryTier) {
  std::vector<Shape> shapes(std::begin(kShapes), std::end(kShapes));
  shapes.insert(shapes.end(), std::begin(kWideShapes), std::end(kWideShapes));
  for (const Shape& sh : shapes) {
    const IMGGRY g = shaped<IMGGRY>(sh, 5);
    const IMGFLT f = shaped<IMGFLT>(sh, 6);
    const IMGCPX x = shaped<IMGCPX>(sh, 7);
    for (double deg : kAngles)
      for (char interp : {'n', 'b'})
        for (char frame : {'m', 'a'}) {
          SCOPED_TRACE(std::to_string(sh.nl) + "x" + std::to_string(sh.nc) + " " +
                       std::to_string(deg) + interp + frame);
          expect_levels_agree([&] { return rotacao(f, deg, interp, frame); });
          expect_levels_agree([&] { return rotacao(x, deg, interp, frame); });
          for (char mode : kModes) {
            // mode is a char, so std::to_string takes the int overload and 'n' is traced as 110.
            SCOPED_TRACE(std::to_string(mode));
            expect_levels_agree([&] { return rotacao(g, deg, interp, frame, mode); });
          }
        }
  }
}

// Grey rotation with zoom is checked only under 'C' and 'X', while float runs every mode. The grey
// destination is 1.5 times wider, the float one 1.5 times taller.
TEST(ResampleTiers, RotationWithZoomAgreesOnEveryTier) {
  for (const Shape& sh : kShapes) {
    const IMGGRY g = shaped<IMGGRY>(sh, 8);
    const IMGFLT f = shaped<IMGFLT>(sh, 9);
    for (double deg : kAngles)
      for (double fac : kFactors) {
        SCOPED_TRACE(label(sh, deg, fac));
        for (char mode : {'C', 'X'})
          expect_levels_agree([&] {
            // The destination is made inside the lambda because rotzoom writes into r, so each
            // tier starts from the same untouched image.
            IMGGRY r = destination<IMGGRY>(sh, 1.5, 1);
            rotzoom(g, r, deg, fac, mode);
            return r;
          });
        for (char mode : kModes)
          expect_levels_agree([&] {
            IMGFLT r = destination<IMGFLT>(sh, 1, 1.5);
            rotzoom(f, r, deg, fac, mode);
            return r;
          });
      }
  }
}

// A colour image whose channels are three unrelated grey images.
IMGCOR colour(const Shape& sh, unsigned seed) {
  // Seeds seed, seed + 1 and seed + 2 give three different noise planes. Each plane's own outside
  // value of 201 is replaced below.
  const IMGGRY r = shaped<IMGGRY>(sh, seed), g = shaped<IMGGRY>(sh, seed + 1),
               b = shaped<IMGGRY>(sh, seed + 2);
  // The centre and outside value are set explicitly after the merge, so they come from the shape
  // and not from the planes.
  IMGCOR c = iprisma(r, g, b);
  c.lc = sh.lc;
  c.cc = sh.cc;
  c.backg = COR{7, 8, 9};
  return c;
}

// op(plane, result plane) on each plane of a into planes of frame's size and centre, merged.
template <class Op>
IMGCOR by_planes(const IMGCOR& a, const IMGCOR& frame, Op op) {
  // prisma splits a into three grey planes. The result planes take frame's size and centre but
  // keep their constructed outside value.
  IMGGRY p[3];
  prisma(a, p[0], p[1], p[2]);
  IMGGRY q[3];
  for (int k = 0; k < 3; k++) {
    q[k] = IMGGRY(frame.nl, frame.nc);
    q[k].lc = frame.lc;
    q[k].cc = frame.cc;
    op(p[k], q[k]);
  }
  return iprisma(q[0], q[1], q[2]);
}

// Colour rotation with zoom is the grey one on each plane, merged (its outside value 0).
TEST(ResampleTiers, ColourRotationWithZoomIsThePlanesOnEveryTier) {
  for (const Shape& sh : kShapes) {
    const IMGCOR a = colour(sh, 20);
    for (double deg : kAngles)
      for (double fac : kFactors)
        for (char mode : {'C', 'X'}) {
          SCOPED_TRACE(label(sh, deg, fac) + mode);
          // The reference is built once under the plain tier. The lambda below then checks on
          // every tier that colour equals the merged planes, while expect_levels_agree also checks
          // that the tiers agree with each other.
          const IMGCOR want = [&] {
            vistelmo::ScopedIsa plain(vistelmo::Isa::kPlain);
            return by_planes(a, destination<IMGCOR>(sh, 1, 1.5),
                             [&](const IMGGRY& p, IMGGRY& q) { rotzoom(p, q, deg, fac, mode); });
          }();
          expect_levels_agree([&] {
            IMGCOR got = destination<IMGCOR>(sh, 1, 1.5);
            rotzoom(a, got, deg, fac, mode);
            // Runs on the plain call and again on each tier, so the comparison with the planes
            // covers every tier.
            EXPECT_TRUE(same_bits(got, want));
            return got;
          });
        }
  }
}

// Only the wide shapes, with a shorter list of factors, and with both grey and colour
// destinations.
TEST(ResampleTiers, WideRotationsWithZoomAgreeOnEveryTier) {
  for (const Shape& sh : kWideShapes) {
    const IMGGRY g = shaped<IMGGRY>(sh, 15);
    const IMGCOR a = colour(sh, 16);
    for (double deg : kAngles)
      for (double fac : {1.0, 1.5, 2.5, 0.5, 1.0 / 3})
        for (char mode : {'C', 'X'}) {
          SCOPED_TRACE(label(sh, deg, fac) + mode);
          expect_levels_agree([&] {
            IMGGRY r = destination<IMGGRY>(sh, 1, 1);
            rotzoom(g, r, deg, fac, mode);
            return r;
          });
          expect_levels_agree([&] {
            IMGCOR r = destination<IMGCOR>(sh, 1.2, 1);
            rotzoom(a, r, deg, fac, mode);
            return r;
          });
        }
  }
}

// Sources large enough for the inner rows to fetch ahead.
TEST(ResampleTiers, LargeRotationsAgreeOnEveryTier) {
  // About 2.25 million float samples at a 30 degree turn.
  const Shape sh = {1500, 1501, 700, 760};
  const IMGFLT f = shaped<IMGFLT>(sh, 24);
  expect_levels_agree([&] { return rotacao(f, 30, 'n', 'm'); });
  const IMGCOR a = colour({1200, 1201, 600, 500}, 25);
  expect_levels_agree([&] {
    IMGCOR r(1200, 1201);
    rotzoom(a, r, -17.3, 1.5, 'C');
    return r;
  });
}

// A rotation-zoom into its own source reads the source as it was.
TEST(ResampleTiers, RotationWithZoomIntoItsSource) {
  const Shape sh = {37, 90, 18, 45};
  // Takes its image by value, so each call works on its own copy. want and got start as copies of
  // a, with the same frame, outside value and size.
  auto check = [](auto a) {
    for (double fac : {1.5, 0.5}) {
      auto want = a, got = a;
      rotzoom(a, want, 30, fac, 'X');
      // Source and destination are the same object here; the result must equal the one written
      // into the separate copy want.
      rotzoom(got, got, 30, fac, 'X');
      EXPECT_TRUE(same_bits(got, want)) << fac;
    }
  };
  check(shaped<IMGGRY>(sh, 21));
  check(shaped<IMGFLT>(sh, 22));
  check(colour(sh, 23));
}

// The bilinear and nearest loops of table k for s: any sampler's, or the block forms where s
// allows them.
template <class Img>
std::pair<typename vistelmo::RowKernels<Img>::Loop, typename vistelmo::RowKernels<Img>::Loop> loops(
    const vistelmo::Sampler<Img>& s, const vistelmo::ResampleKernels& k, bool block) {
  // Picks the image type's table from k. The block forms are used only when asked for and when
  // rows_form_block accepts the sampler; otherwise the general loops are used. The bilinear loop
  // comes first in the pair, the nearest loop second.
  const vistelmo::RowKernels<Img>& rows = vistelmo::row_kernels<Img>(k);
  if (block && vistelmo::rows_form_block(s)) return {rows.block_bilinear, rows.block_nearest};
  return {rows.bilinear, rows.nearest};
}

// The row loops of every level's table straight (the block forms where the sampler allows them),
// on maps whose positions fall on halves, far off (zoom factor near 0) or are not numbers
// (factor 0), against the one-column loops.
TEST(ResampleTiers, RowLoopsAgreeOnAwkwardMaps) {
  // Every available tier except plain. The reference here is the one-column bilinear_row and
  // nearest_row, not the plain table.
  std::vector<const vistelmo::ResampleKernels*> tables;
  for (vistelmo::Isa level : testutil::available_isas())
    if (level != vistelmo::Isa::kPlain) tables.push_back(vistelmo::resample_kernels(level));
  // Centres at columns 60, 33, 128 and 0, on widths with vector tails, plus a single pixel.
  const Shape shapes[] = {{12, 131, 6, 60}, {7, 67, 3, 33}, {1, 257, 0, 128}, {1, 1, 0, 0}};
  const double factors[] = {1, 2, 0.5, 1e-12, 0};
  // Each pair's squares sum to 1: the four axis turns, a 0.6 and 0.8 pair, and the cosine and sine
  // of 30 degrees.
  const double turns[][2] = {{1, 0}, {0, 1}, {-1, 0}, {0.6, 0.8}, {0.8660254037844387, 0.5}};
  // Halves, a far-off 1e9, and the doubles just inside 0.5 and -2.5, where rounding to the nearest
  // sample can split.
  const double shifts[][2] = {{0, 0},       {3, -2},
                              {0.5, 2.5},   {-0.5, 1e9},
                              {-7.5, -3.5}, {0.49999999999999994, -2.4999999999999996}};
  for (const Shape& sh : shapes) {
    const IMGGRY g = shaped<IMGGRY>(sh, 17);
    const IMGFLT f = shaped<IMGFLT>(sh, 18);
    const IMGCOR a = colour(sh, 19);
    const IMGCPX z = shaped<IMGCPX>(sh, 26);
    for (char mode : kModes) {
      // One sampler per image type and mode. Only the colour sampler is given an explicit outside
      // value, COR{3, 4, 5}.
      const vistelmo::Sampler<IMGGRY> sg(g, mode);
      const vistelmo::Sampler<IMGFLT> sf(f, mode);
      const vistelmo::Sampler<IMGCOR> sa(a, mode, COR{3, 4, 5});
      const vistelmo::Sampler<IMGCPX> sz(z, mode);
      for (double fac : factors)
        for (const auto& t : turns)
          for (const auto& pq : shifts) {
            // Rows run to 2 * nc + 5 columns, past the source's width. Example: nc 131 gives width
            // 267, with the terms' centre column at 131.
            const int width = 2 * sh.nc + 5, cc = sh.nc;
            vistelmo::ColumnTerms terms(cc, fac, t[0], t[1]);
            SCOPED_TRACE(label(sh, fac, t[0]) + " " + std::to_string(pq[0]) + " " +
                         std::to_string(pq[1]) + " " + std::to_string(mode));
            auto blend = [](auto& p, double dx, double dy, const auto& q) {
              vistelmo::store_blend(p, vistelmo::bilinear_weights(dx, dy), q);
            };
            // Starting at column 3 as well as 0 checks that a loop can begin mid-row. Columns
            // before from are left out of the comparison.
            for (int from : {0, 3}) {
              // One map per start, shared by the reference loops and every table below.
              const vistelmo::RowMap m = terms.map(from, width, pq[0], pq[1]);
              std::vector<unsigned char> gn(width), gb(width), wgn(width), wgb(width);
              std::vector<float> fn(width), wfn(width), fb(width), wfb(width);
              std::vector<COR> ab(width), wab(width);
              std::vector<std::complex<float>> zb(width), wzb(width);
              // The complex blend of rotacao: weights rounded to float, float products and sums.
              auto complex_blend = [](std::complex<float>& p, double dx, double dy,
                                      const vistelmo::SampleQuad<std::complex<float>>& q) {
                // Each weight is computed in double, then rounded to float. The order
                // (1-dx)(1-dy), (1-dx)dy, dx(1-dy), dx dy pairs with s00, s01, s10, s11.
                const float w[4] = {static_cast<float>((1 - dx) * (1 - dy)),
                                    static_cast<float>((1 - dx) * dy),
                                    static_cast<float>(dx * (1 - dy)), static_cast<float>(dx * dy)};
                const std::complex<float> v[4] = {q.s00, q.s01, q.s10, q.s11};
                // Sums run left to right from the first product, so the float rounding order is
                // fixed and results compare bit for bit.
                float re = w[0] * v[0].real(), im = w[0] * v[0].imag();
                for (int n = 1; n < 4; n++) {
                  re = re + w[n] * v[n].real();
                  im = im + w[n] * v[n].imag();
                }
                p = {re, im};
              };
              // All reference rows are computed once, before any table runs. They are kept in the
              // w-prefixed vectors.
              vistelmo::bilinear_row(sz, from, width, m,
                                     [&](int c, double dx, double dy, const auto& q) {
                                       complex_blend(wzb[c], dx, dy, q);
                                     });
              vistelmo::nearest_row(sg, from, width, m,
                                    [&](int c, unsigned char v) { wgn[c] = v; });
              vistelmo::nearest_row(sf, from, width, m, [&](int c, float v) { wfn[c] = v; });
              vistelmo::bilinear_row(
                  sg, from, width, m,
                  [&](int c, double dx, double dy, const auto& q) { blend(wgb[c], dx, dy, q); });
              vistelmo::bilinear_row(
                  sf, from, width, m,
                  [&](int c, double dx, double dy, const auto& q) { blend(wfb[c], dx, dy, q); });
              vistelmo::bilinear_row(
                  sa, from, width, m,
                  [&](int c, double dx, double dy, const auto& q) { blend(wab[c], dx, dy, q); });
              // Each table runs its general loops, then its block loops. The block pass is skipped
              // where the table has no grey block bilinear loop.
              for (size_t t = 0; t < tables.size(); t++)
                for (bool block : {false, true}) {
                  const vistelmo::ResampleKernels& k = *tables[t];
                  if (block && k.grey.block_bilinear == nullptr) continue;
                  SCOPED_TRACE("table " + std::to_string(t) + (block ? " block" : ""));
                  // .second is the nearest loop, .first the bilinear one, as loops() returns them.
                  loops(sg, k, block).second(sg, from, width, m, gn.data());
                  loops(sf, k, block).second(sf, from, width, m, fn.data());
                  loops(sg, k, block).first(sg, from, width, m, gb.data());
                  loops(sf, k, block).first(sf, from, width, m, fb.data());
                  loops(sz, k, block).first(sz, from, width, m, zb.data());
                  loops(sa, k, block).first(sa, from, width, m, ab.data());
                  for (int c = from; c < width; c++) {
                    ASSERT_EQ(gn[c], wgn[c]) << c;
                    ASSERT_TRUE(testutil::same(fn[c], wfn[c])) << c;
                    ASSERT_EQ(gb[c], wgb[c]) << c;
                    // Where a position is 0/0 the weights are NaNs of either sign, and which one a
                    // product keeps follows the compiler's operand order: any NaN matches.
                    ASSERT_TRUE(testutil::same_or_both_nan(fb[c], wfb[c])) << c;
                    // Colour channels are bytes, so they must match exactly, with no NaN
                    // allowance.
                    ASSERT_TRUE(testutil::same(ab[c], wab[c])) << c;
                    ASSERT_TRUE(testutil::same_or_both_nan(zb[c].real(), wzb[c].real())) << c;
                    ASSERT_TRUE(testutil::same_or_both_nan(zb[c].imag(), wzb[c].imag())) << c;
                  }
                }
            }
          }
    }
  }
}

// Colour zoom is the grey one on each plane, merged (its outside value 0), on every tier.
TEST(ResampleTiers, ColourZoomIsThePlanesOnEveryTier) {
  // Both factors go through the whole list, so shrinks and enlargements are mixed on each axis.
  for (const Shape& sh : kShapes) {
    const IMGCOR a = colour(sh, 30);
    for (double fx : kFactors)
      for (double fy : kFactors)
        for (char mode : {'C', 'X'}) {
          SCOPED_TRACE(label(sh, fx, fy) + mode);
          const IMGCOR want = [&] {
            vistelmo::ScopedIsa plain(vistelmo::Isa::kPlain);
            return by_planes(a, destination<IMGCOR>(sh, fx, fy),
                             [&](const IMGGRY& p, IMGGRY& q) { zoomfat(p, q, fx, fy, mode); });
          }();
          expect_levels_agree([&] {
            IMGCOR got = destination<IMGCOR>(sh, fx, fy);
            zoomfat(a, got, fx, fy, mode);
            EXPECT_TRUE(same_bits(got, want));
            return got;
          });
        }
  }
}

// Grey uses the two-axis zoomfat under 'C' and 'X'. Float runs each single-axis pass, zoomx and
// zoomy, under every mode.
TEST(ResampleTiers, ZoomPassesAgreeOnEveryTier) {
  for (const Shape& sh : kShapes) {
    const IMGGRY g = shaped<IMGGRY>(sh, 10);
    const IMGFLT f = shaped<IMGFLT>(sh, 11);
    for (double fx : kFactors)
      for (double fy : kFactors) {
        SCOPED_TRACE(label(sh, fx, fy));
        for (char mode : {'C', 'X'})
          expect_levels_agree([&] {
            IMGGRY b = destination<IMGGRY>(sh, fx, fy);
            zoomfat(g, b, fx, fy, mode);
            return b;
          });
        for (char mode : kModes) {
          SCOPED_TRACE(std::to_string(mode));
          expect_levels_agree([&] {
            IMGFLT b = destination<IMGFLT>(sh, fx, fy);
            ZoomF::zoomx(f, b, fx, mode);
            return b;
          });
          expect_levels_agree([&] {
            IMGFLT b = destination<IMGFLT>(sh, fx, fy);
            ZoomF::zoomy(f, b, fy, mode);
            return b;
          });
        }
      }
  }
}

// The byte means of every level's table against their one-at-a-time forms, on run lengths around
// each vector width and a very wide one, from random bytes and from bytes all 255 (the largest
// sums), the inputs at odd addresses.
TEST(ResampleTiers, ByteMeanKernelsMatchTheOneByOneForms) {
  // Length 0 must write nothing, so got and want keep their filler value 7 there.
  const int lengths[] = {0,  1,  2,  7,  10, 11, 15, 16, 17,  21,  22,
                         31, 32, 33, 43, 47, 63, 64, 65, 127, 129, 4099};
  testutil::Rng rng(41);
  for (bool full : {false, true}) {
    // 6 * 4099 + 7 bytes cover the farthest read after the offset of 1. The colour pairs reach
    // byte 2i - i % 3 + 3 <= 6n + 1 for i < 3n.
    std::vector<unsigned char> src(6 * 4099 + 7), rows[4];
    for (auto& v : src) v = full ? 255 : static_cast<unsigned char>(rng.below(256));
    for (auto& r : rows) {
      r.resize(4099 + 1);
      for (auto& v : r) v = full ? 255 : static_cast<unsigned char>(rng.below(256));
    }
    // Starting one byte in puts every input at an odd address.
    const unsigned char* in = src.data() + 1;
    const unsigned char* const r[4] = {rows[0].data() + 1, rows[1].data() + 1, rows[2].data() + 1,
                                       rows[3].data() + 1};
    for (vistelmo::Isa level : testutil::available_isas()) {
      if (level == vistelmo::Isa::kPlain) continue;
      SCOPED_TRACE(testing::Message() << "instruction set " << level);
      const vistelmo::ResampleKernels& k = *vistelmo::resample_kernels(level);
      for (int n : lengths) {
        SCOPED_TRACE(n);
        // The same got and want buffers pass through all five kernels, so each comparison also
        // covers the bytes the previous kernels left. Bytes no kernel writes stay 7 in both.
        std::vector<unsigned char> got(3 * n + 1, 7), want(3 * n + 1, 7);
        k.pair_means(got.data(), in, n);
        vistelmo::pair_means_from(0, want.data(), in, n);
        ASSERT_EQ(got, want) << "pairs";
        k.quad_means(got.data(), in, n);
        vistelmo::quad_means_from(0, want.data(), in, n);
        ASSERT_EQ(got, want) << "fours";
        k.row_means(got.data(), r[0], r[1], n);
        vistelmo::row_means_from(0, want.data(), r[0], r[1], n);
        ASSERT_EQ(got, want) << "two rows";
        k.row_quads(got.data(), r, n);
        vistelmo::row_quads_from(0, want.data(), r, n);
        ASSERT_EQ(got, want) << "four rows";
        if (k.colour_pair_means == nullptr) continue;
        k.colour_pair_means(got.data(), in, n);
        // Output byte i is channel i % 3 of output pixel i / 3. It averages that channel of input
        // pixels 2(i / 3) and 2(i / 3) + 1, at bytes 2i - i % 3 and 3 further on. Example: i = 4
        // reads bytes 7 and 10.
        for (int i = 0; i < 3 * n; i++)
          want[i] =
              static_cast<unsigned char>((in[2 * i - i % 3] + in[2 * i - i % 3 + 3] + 1) >> 1);
        ASSERT_EQ(got, want) << "colour pairs";
      }
    }
  }
}

// Halving a grey line averages every byte pair (a, b) as (a + b + 1) >> 1 on every tier, across
// and down the image: the source holds the 65536 pairs, pair p in offsets 2p - 1 and 2p.
TEST(ResampleTiers, GreyHalvingRoundsEveryPairOfBytes) {
  // n is 131073: the centre pixel plus two bytes per pair.
  const int pairs = 65536, n = 2 * pairs + 1;
  IMGGRY across(1, n), down(n, 1);
  across.lc = across.cc = 0;
  down.lc = n - 1;
  down.cc = 0;
  // The high byte of p - 1 goes to offset 2p - 1 and the low byte to 2p, so the 65536 pairs cover
  // every byte combination. down mirrors this upward from its last row. Example: p = 257 gives the
  // pair (1, 0).
  for (int p = 1; p <= pairs; p++) {
    const unsigned char u = static_cast<unsigned char>((p - 1) >> 8),
                        v = static_cast<unsigned char>(p - 1);
    across.rows[0][2 * p - 1] = down.rows[n - 2 * p][0] = u;
    across.rows[0][2 * p] = down.rows[n - 1 - 2 * p][0] = v;
  }
  // The centre pixel, at offset 0 across and in the last row down, must land alone at the output
  // centre, as the checks below require.
  across.rows[0][0] = down.rows[n - 1][0] = 77;
  testutil::for_each_isa([&] {
    IMGGRY x(1, pairs + 1), y(pairs + 1, 1);
    x.lc = x.cc = y.cc = 0;
    y.lc = pairs;
    for (char mode : {'C', 'X'}) {
      ZoomG::zoomx(across, x, 0.5, mode);
      ZoomG::zoomy(down, y, 0.5, mode);
      ASSERT_EQ(x.rows[0][0], 77);
      ASSERT_EQ(y.rows[pairs][0], 77);
      for (int p = 1; p <= pairs; p++) {
        // Example: p = 258 gives p - 1 = 257, so u = 1 and v = 1, and (1 + 1 + 1) >> 1 = 1.
        const int want = (((p - 1) >> 8) + ((p - 1) & 255) + 1) >> 1;
        ASSERT_EQ(x.rows[0][p], want) << p;
        ASSERT_EQ(y.rows[pairs - p][0], want) << p;
      }
    }
  });
}

// A wide grey image halved and quartered both ways, once per tier, against the plain tier.
TEST(ResampleTiers, GreyHalvingAgreesOnEveryTier) {
  // The third shape's centre column, -5, lies left of the image.
  for (const Shape& sh : {Shape{37, 301, 18, 150}, Shape{40, 260, 3, 250}, Shape{9, 130, 4, -5}}) {
    const IMGGRY g = shaped<IMGGRY>(sh, 16);
    for (int part : {2, 4})
      for (int wider : {0, 7})
        for (char mode : {'C', 'X'}) {
          SCOPED_TRACE(label(sh, part, wider) + mode);
          const double fac = 1.0 / part;
          expect_levels_agree([&] {
            // Destinations are the shrunk size, with or without 7 extra rows and columns. The
            // centres use integer division, so 18 / 4 gives 4.
            IMGGRY b(sh.nl / part + wider, sh.nc / part + wider);
            b.lc = sh.lc / part;
            b.cc = sh.cc / part;
            zoomfat(g, b, fac, fac, mode);
            return b;
          });
          expect_levels_agree([&] {
            IMGGRY b(sh.nl / part + wider, sh.nc + wider);
            b.lc = sh.lc / part;
            b.cc = sh.cc;
            ZoomG::zoomy(g, b, fac, mode);
            return b;
          });
        }
  }
}

// Float halving by area, with negative zeros among the pixels (0 + -0 is +0), on every tier.
TEST(ResampleTiers, FloatHalvingAgreesOnEveryTier) {
  // Where (l + c) % 5 < 2, a pixel is set to -0; elsewhere every seventh column is negated. Signed
  // zeros and negative values therefore meet in the same sums.
  for (const Shape& sh : {Shape{9, 301, 4, 150}, Shape{40, 260, 3, 250}, Shape{2, 9, 0, 4}}) {
    IMGFLT f = shaped<IMGFLT>(sh, 17);
    for (int l = 0; l < sh.nl; l++)
      for (int c = 0; c < sh.nc; c++)
        if ((l + c) % 5 < 2)
          f.rows[l][c] = -0.0f;
        else if (c % 7 == 0)
          f.rows[l][c] = -f.rows[l][c];
    // 0.5001 is just above a half.
    for (double fac : {0.5, 0.25, 0.5001})
      for (int wider : {0, 3}) {
        SCOPED_TRACE(label(sh, fac, wider));
        expect_levels_agree([&] { return zoomfat(f, fac, fac); });
        expect_levels_agree([&] { return zoomfat(f, 1, fac); });
        expect_levels_agree([&] { return zoomfat(f, fac, 1); });
        expect_levels_agree([&] {
          // Target sizes are clamped to at least 1, so the two-row shape still shrinks to a whole
          // image.
          return zoomnp(f, std::max(1, static_cast<int>(sh.nl * fac)), std::max(1, sh.nc / 2));
        });
        expect_levels_agree([&] {
          IMGFLT b(sh.nl + wider, sh.nc / 2 + wider);
          ZoomF::zoomc(f, b, fac);
          return b;
        });
        expect_levels_agree([&] {
          IMGFLT b(sh.nl / 2 + 1, sh.nc + wider);
          ZoomF::zooml(f, b, fac);
          return b;
        });
      }
  }
}

// A strong shrink into a wide destination: a few large groups among many empty columns.
TEST(ResampleTiers, UnevenShrinkAgreesOnEveryTier) {
  // At 0.01, 257 columns cover under 3 of the 120 destination columns; the rest fall outside the
  // source.
  for (const Shape& sh : {Shape{1, 257, 0, 128}, Shape{12, 131, 6, 0}}) {
    const IMGGRY g = shaped<IMGGRY>(sh, 14);
    const IMGFLT f = shaped<IMGFLT>(sh, 15);
    for (double fac : {0.01, 0.03}) {
      SCOPED_TRACE(label(sh, fac, 0));
      expect_levels_agree([&] {
        IMGGRY b(sh.nl, 120);
        b.lc = sh.lc;
        ZoomG::zoomx(g, b, fac, 'X');
        return b;
      });
      for (char mode : kModes)
        expect_levels_agree([&] {
          IMGFLT b(sh.nl, 120);
          b.lc = sh.lc;
          ZoomF::zoomx(f, b, fac, mode);
          return b;
        });
    }
  }
}

TEST(ResampleTiers, SizedZoomsAgreeOnEveryTier) {
  // The empty source is checked on its own first; the loop below skips it.
  expect_levels_agree([] { return zoomnp(IMGGRY(), 2, 3); });
  for (const Shape& sh : kShapes) {
    if (sh.nl == 0) continue;
    const IMGGRY g = shaped<IMGGRY>(sh, 12);
    const IMGFLT f = shaped<IMGFLT>(sh, 13);
    for (double fx : kFactors)
      for (double fy : kFactors) {
        SCOPED_TRACE(label(sh, fx, fy));
        // Sizes are rounded to nearest, with a minimum of 1. Example: 3 x 5 at 0.25 both ways
        // gives int(0.75 + 0.5) = 1 row and int(1.25 + 0.5) = 1 column.
        const int nl = std::max(1, static_cast<int>(sh.nl * fy + 0.5));
        const int nc = std::max(1, static_cast<int>(sh.nc * fx + 0.5));
        expect_levels_agree([&] { return zoomnp(f, nl, nc); });
        expect_levels_agree([&] { return zoomnp(g, nl, nc); });
        // The factor form is checked only where both rounded sizes are at least 1.
        if (std::round(sh.nl * fy) >= 1 && std::round(sh.nc * fx) >= 1)
          expect_levels_agree([&] { return zoomfat(f, fy, fx); });
      }
  }
}

// The vector roundings (0.5 - 2^-54 added, then truncated) against the scalar rules on the values
// that part them: halves and their neighbours, far and non-finite values, signed zeros.
TEST(ResampleRounding, VectorFormsMatchTheScalarRules) {
  // Both vector builds need AVX2. AVX-512 is checked separately for its own build below.
  if (!vistelmo::isa_available(vistelmo::Isa::kAvx2)) GTEST_SKIP() << "no AVX2 here";
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> v = {std::numeric_limits<double>::quiet_NaN(),
                           inf,
                           -inf,
                           -0.0,
                           0.0,
                           0.49999999999999994,
                           -0.49999999999999994,
                           4.9e-324,
                           -4.9e-324,
                           1e300,
                           -1e300,
                           vistelmo::kFar,
                           -vistelmo::kFar,
                           vistelmo::kFar + 0.5,
                           -vistelmo::kFar - 0.5};
  // Around each k, from 0 to 255 and 256 at the byte limits up to 2^20 and 2^30 - 1, the set
  // includes the halves, the doubles just inside them, and each value's two neighbouring doubles,
  // with both signs.
  for (double k : {0.0, 1.0, 2.0, 127.0, 254.0, 255.0, 256.0, 1000.0, 1048576.0, 1073741823.0})
    for (double sign : {1.0, -1.0})
      for (double x : {k, k + 0.5, k - 0.5, k + 0.49999999999999994, k - 0.49999999999999994}) {
        v.push_back(sign * x);
        v.push_back(sign * std::nextafter(x, -inf));
        v.push_back(sign * std::nextafter(x, inf));
      }
  while (v.size() % 8 != 0) v.push_back(0.5);
  struct Build {
    vistelmo::Isa level;
    int lanes;
    void (*roundings)(const double*, int*, int*);
  };
  const Build builds[] = {{vistelmo::Isa::kAvx2, 4, vistelmo::avx2_rounding::roundings},
                          {vistelmo::Isa::kAvx512, 8, vistelmo::avx512_rounding::roundings}};
  for (const Build& b : builds) {
    if (!vistelmo::isa_available(b.level)) continue;
    SCOPED_TRACE(testing::Message() << "instruction set " << b.level);
    for (size_t i = 0; i < v.size(); i += b.lanes) {
      // Eight ints cover the wider of the two builds.
      int index[8], byte[8];
      b.roundings(&v[i], index, byte);
      for (int j = 0; j < b.lanes; j++) {
        // Each lane must match the scalar index and byte roundings of the same value.
        EXPECT_EQ(index[j], vistelmo::round_index(v[i + j])) << v[i + j];
        EXPECT_EQ(byte[j], vistelmo::round_to_byte(v[i + j])) << v[i + j];
      }
    }
  }
}

}  // namespace
