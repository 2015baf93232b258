/*
 * Tests ConvH, ConvV and ConvHV on float and double images in every access mode against
 * naive_pass, and the colour ConvHV against naive_colour, a clamped reference that stores a float
 * intermediate and rounds to bytes. ConvHV runs the row pass into a fresh intermediate and then
 * the column pass over it. The SeparableIsa tests also call the column passes of filter_rows()
 * directly, for each instruction set IsaTest selects. These passes take an array of input row
 * pointers, the taps, the tap count, the number of output rows, the width and the output row
 * pointers. Output row r reads input rows rows-1-r onward.
 */
#include "processing/filters/separable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "images/colour_internal.h"
#include "processing/filters/filter_rows_internal.h"
#include "processing/filters/gauss.h"
#include "processing/kernels/separable_rows.h"
#include "support/conv_fixtures.h"
#include "support/isa_levels.h"
#include "support/test_support.h"

using namespace convtest;

namespace {

// Copies the listed values, in order, into a VETOR<double> of the same length.
VETOR<double> taps(std::initializer_list<double> v) {
  VETOR<double> r(int(v.size()));
  int i = 0;
  for (double x : v) r.data[i++] = x;
  return r;
}

// Kernels of length 1 to 5, both odd and even, one with a negative tap; built once as a static and
// shared by the tests.
const std::vector<VETOR<double>>& kernels() {
  static const std::vector<VETOR<double>> ks = {taps({0.7}), taps({1, 2}), taps({0.25, 0.5, 0.3}),
                                                taps({0.1, -0.2, 0.35, 0.15}),
                                                taps({0.05, 0.2, 0.4, 0.2, 0.1})};
  return ks;
}

// For every size, both sample images, every kernel and every mode, checks each pass against
// naive_pass. It also checks that ConvHV keeps the operand's lc, cc and backg.
template <class Img>
void check_all_modes() {
  for (const Size& sz : sizes())
    for (int centred = 0; centred < 2; centred++) {
      const Img a =
          centred ? sample<Img>(sz.nl, sz.nc, 1, -3.5, sz.nl - 1, 0) : sample<Img>(sz.nl, sz.nc, 2);
      for (const VETOR<double>& k : kernels())
        for (char m : modes()) {
          SCOPED_TRACE(std::to_string(sz.nl) + "x" + std::to_string(sz.nc) + " taps " +
                       std::to_string(k.n()) + " mode " + mode_name(m));
          const Img h = ConvH(a, k, m), v = ConvV(a, k, m), hv = ConvHV(a, k, m);
          EXPECT_TRUE(same_pixels(h, naive_pass(a, k, m, true)));
          EXPECT_TRUE(same_pixels(v, naive_pass(a, k, m, false)));
          // The column pass reads the fresh intermediate, not a.
          EXPECT_TRUE(same_pixels(hv, naive_pass(naive_pass(a, k, m, true), k, m, false)));
          expect_fresh(h);
          expect_fresh(v);
          EXPECT_EQ(hv.lc, a.lc);
          EXPECT_EQ(hv.cc, a.cc);
          EXPECT_TRUE(same(hv.backg, a.backg));
        }
    }
}

TEST(Separable, FloatMatchesElementAccessInEveryMode) { check_all_modes<IMGFLT>(); }
TEST(Separable, DoubleMatchesElementAccessInEveryMode) { check_all_modes<IMGDBL>(); }

TEST(Separable, EvenKernelReachesFurtherLeft) {
  IMGDBL a(1, 3);
  a.rows[0][0] = 1, a.rows[0][1] = 10, a.rows[0][2] = 100;
  a.backg = 5;
  // With two taps the centre is (2 - 1) / 2 = 0, so tap 1 reads one column to the left. At column
  // 0 that falls outside, and mode 'n' supplies backg 5: 1 + 2 * 5 = 11.
  const IMGDBL r = ConvH(a, taps({1, 2}), 'n');  // r(i, j) = a(i, j) + 2 a(i, j-1)
  EXPECT_EQ(r.rows[0][0], 1 + 2 * 5.0);
  EXPECT_EQ(r.rows[0][1], 10 + 2 * 1.0);
  EXPECT_EQ(r.rows[0][2], 100 + 2 * 10.0);
}

TEST(Separable, ColumnPassUsesZeroOutside) {
  IMGDBL a(2, 2, 1.0);
  a.backg = 5;
  const IMGDBL r = ConvHV(a, taps({1, 1, 1}), 'n');
  // Rows: 1 + 1 + 5 = 7; columns: 7 + 7 + 0 outside.
  for (int i = 0; i < 4; i++) EXPECT_EQ(r.data[i], 14.0);
  // The outside value of 0 is used only inside the column pass; the result still carries backg 5.
  EXPECT_EQ(r.backg, 5.0);
}

TEST(Separable, EmptyAndSingleTapKernels) {
  const IMGFLT a = sample<IMGFLT>(2, 3, 4, 1.0, 0, 2);
  // An empty kernel gives all zeros but still keeps the operand's lc and cc.
  const IMGFLT h = ConvH(a, VETOR<double>(), 'q'), hv = ConvHV(a, VETOR<double>(), 'q');
  EXPECT_EQ(hv.lc, 0);
  EXPECT_EQ(hv.cc, 2);
  for (int i = 0; i < 6; i++) {
    EXPECT_EQ(h.data[i], 0.0f);
    EXPECT_EQ(hv.data[i], 0.0f);
  }
  const IMGFLT s = ConvHV(a, taps({2}), 'e');
  // The row pass rounds 2 * a to float; the column pass multiplies that by 2 in double and rounds
  // again.
  for (int i = 0; i < 6; i++) EXPECT_EQ(s.data[i], float(double(float(2.0 * a.data[i])) * 2.0));
}

TEST(Separable, ModeFailures) {
  const IMGFLT a = sample<IMGFLT>(3, 3, 5);
  const IMGDBL d(3, 3, 1.0);
  // Mode 'e' raises the index error as soon as a kernel reaches outside the image, in either pass.
  EXPECT_ERRO(ConvH(a, taps({1, 1}), 'e'), "Indice invalido", "");
  EXPECT_ERRO(ConvV(d, taps({1, 1}), 'e'), "Indice invalido", "");
  EXPECT_ERRO(ConvHV(d, taps({1, 1, 1}), 'e'), "Indice invalido", "");
  // An unknown mode is rejected even when the single tap reads no neighbour.
  EXPECT_ERRO(ConvH(d, taps({1}), 'z'), "Erro: Modo de acesso invalido", "");
  EXPECT_ERRO(ConvHV(a, taps({1}), 'z'), "Erro: Modo de acesso invalido", "");
  // An empty image comes back empty before the mode is checked.
  EXPECT_EQ(ConvV(IMGFLT(), taps({1}), 'z').n(), 0);
}

// Gives each pixel channel-wise bytes derived from its index and the seed, so every call with the
// same arguments is the same.
IMGCOR colour(int nl, int nc, int seed) {
  IMGCOR a(nl, nc);
  for (int i = 0; i < a.n(); i++)
    a.data[i] = COR{static_cast<unsigned char>((i * 37 + seed * 11) % 256),
                    static_cast<unsigned char>((i * 91 + seed * 5) % 256),
                    static_cast<unsigned char>((i * 53 + seed * 71) % 256)};
  return a;
}

// The colour pass through clamped indices, float intermediate, rounded bytes.
IMGCOR naive_colour(const IMGCOR& a, const VETOR<double>& k) {
  // c0 is the kernel centre. Tap t reads offset c0 - t, so tap 0 sits furthest right (or lowest),
  // matching the byte and float passes.
  const int nl = a.nl(), nc = a.nc(), c0 = (k.n() - 1) / 2;
  auto cl = [](int i, int n) { return i < 0 ? 0 : (i >= n ? n - 1 : i); };
  std::vector<float> mid(size_t(nl) * nc * 3);
  for (int i = 0; i < nl; i++)
    for (int j = 0; j < nc; j++) {
      double s[3] = {0, 0, 0};
      for (int t = 0; t < k.n(); t++) {
        const COR& p = a.rows[i][cl(j + c0 - t, nc)];
        s[0] += k.data[t] * p.r, s[1] += k.data[t] * p.g, s[2] += k.data[t] * p.b;
      }
      // The row result is rounded to float before the column pass, as ConvHV does for colour.
      for (int ch = 0; ch < 3; ch++) mid[(size_t(i) * nc + j) * 3 + ch] = float(s[ch]);
    }
  // Copying a keeps its lc, cc and backg; only the pixels are overwritten.
  IMGCOR r = a;
  // Clamps to 0..255 and then rounds, with halves going away from zero: 127.5 becomes 128.
  auto byte = [](double v) {
    if (v < 0) v = 0;
    if (v > 255.0) v = 255;
    return static_cast<unsigned char>(std::round(v));
  };
  for (int i = 0; i < nl; i++)
    for (int j = 0; j < nc; j++) {
      double s[3] = {0, 0, 0};
      for (int t = 0; t < k.n(); t++)
        for (int ch = 0; ch < 3; ch++)
          s[ch] += k.data[t] * double(mid[(size_t(cl(i + c0 - t, nl)) * nc + j) * 3 + ch]);
      r.rows[i][j] = COR{byte(s[0]), byte(s[1]), byte(s[2])};
    }
  return r;
}

TEST(SeparableColour, MatchesClampedReference) {
  for (const Size& sz : sizes())
    for (const VETOR<double>& k : kernels()) {
      IMGCOR a = colour(sz.nl, sz.nc, 3);
      a.lc = 0, a.cc = sz.nc - 1, a.backg = COR{1, 2, 3};
      // The colour ConvHV takes no mode; at the edges it repeats the nearest pixel, as
      // naive_colour does.
      const IMGCOR r = ConvHV(a, k);
      EXPECT_TRUE(same_pixels(r, naive_colour(a, k)));
      EXPECT_EQ(r.lc, 0);
      EXPECT_EQ(r.cc, sz.nc - 1);
      EXPECT_TRUE(same(r.backg, COR{1, 2, 3}));
    }
}

TEST(SeparableColour, RoundingClampingAndEdges) {
  IMGCOR a(1, 1, COR{255, 0, 1});
  const IMGCOR half = ConvHV(a, taps({0.5, 0.5}));  // kernel sum 1 on one pixel: unchanged
  EXPECT_TRUE(same(half.rows[0][0], COR{255, 0, 1}));
  IMGCOR b(1, 2, COR{0, 0, 0});
  b.rows[0][0] = COR{255, 0, 0};
  // Row pass: (0.5 * 255 + 0.5 * 0) = 127.5 at column 1 (tap 1 reads column 0).
  EXPECT_EQ(ConvHV(b, taps({0.5, 0.5})).rows[0][1].r, 128);
  // Row pass 2 * 255 = 510, column pass 2 * 510 = 1020, clamped to 255.
  EXPECT_EQ(ConvHV(b, taps({2})).rows[0][0].r, 255);         // 1020 clamped
  EXPECT_EQ(ConvHV(b, taps({-1})).rows[0][0].r, 255);        // (-1)(-1) = 1
  // The row pass gives 0.5 * 255 = 127.5 at column 1. The column pass sums all three taps on the
  // clamped single row: (-1 + 0 + 0.5) * 127.5 < 0, so the byte is 0.
  EXPECT_EQ(ConvHV(b, taps({-1, 0, 0.5})).rows[0][1].r, 0);  // 127.5 * -0.5 clamped
  IMGCOR c(2, 4, COR{0, 0, 0});
  for (int i = 0; i < 2; i++) c.rows[i][0] = COR{255, 0, 0};
  const double third = 1.0 / 3;
  // The row pass centre is 1. Column 0 reads columns 1, 0 and a clamped 0: (0 + 255 + 255) / 3 =
  // 170. Column 1 reads 2, 1, 0: 85. Column 2 reads 3, 2, 1: 0. The column pass over two equal
  // rows keeps these values.
  const IMGCOR r = ConvHV(c, taps({third, third, third}));
  EXPECT_EQ(r.rows[0][0].r, 170);
  EXPECT_EQ(r.rows[0][1].r, 85);
  EXPECT_EQ(r.rows[1][2].r, 0);
  // An empty kernel gives black, not the operand.
  const IMGCOR e = ConvHV(c, VETOR<double>());
  for (int i = 0; i < e.n(); i++) EXPECT_TRUE(same(e.data[i], COR{0, 0, 0}));
}

// Every instruction set of the row kernels this processor has.
class SeparableIsa : public testutil::IsaTest {};

TEST_P(SeparableIsa, ColourMatchesReference) {
  std::mt19937 gen(17);
  std::uniform_real_distribution<double> u(-0.4, 1.0);
  std::vector<Size> ss = sizes();
  // Extra sizes give widths with partial blocks, up to 601 columns.
  ss.insert(ss.end(), {{5, 9}, {6, 2}, {9, 40}, {13, 5}, {3, 601}});
  for (const Size& sz : ss)
    for (int n : {1, 2, 3, 4, 5, 8, 13, 17, 20}) {
      IMGCOR a(sz.nl, sz.nc);
      for (int i = 0; i < a.n(); i++)
        a.data[i] = COR{static_cast<unsigned char>(gen()), static_cast<unsigned char>(gen()),
                        static_cast<unsigned char>(gen())};
      // Sums below 0 and above 255 as well.
      VETOR<double> k(n);
      // Taps lie in [-0.88, 2.2) / n, so a sum can fall below 0 or exceed 255, which tests the
      // clamping.
      for (int t = 0; t < n; t++) k.data[t] = u(gen) * 2.2 / n;
      SCOPED_TRACE(std::to_string(sz.nl) + "x" + std::to_string(sz.nc) + " taps " +
                   std::to_string(n));
      EXPECT_TRUE(same_pixels(ConvHV(a, k), naive_colour(a, k)));
    }
  const IMGCOR a = colour(12, 131, 5);
  // ConvGaussHV must equal ConvHV with the kernel from VETORnormal for the same sigma.
  EXPECT_TRUE(same_pixels(ConvGaussHV(a, 2.0), naive_colour(a, VETORnormal(2.0))));
}

// One tap of 1: each output is its row's sample itself, rounded to a byte.
TEST_P(SeparableIsa, ColumnPassRoundsAsRoundToByte) {
  const double inf = std::numeric_limits<double>::infinity();
  // Rounding ties, their neighbouring doubles, values outside 0..255, infinities, NaN, signed
  // zeros and the smallest subnormal; these fill the first samples of each run.
  const std::vector<double> special = {0.5,
                                       std::nextafter(0.5, 0.0),
                                       std::nextafter(0.5, 1.0),
                                       1.5,
                                       2.5,
                                       254.5,
                                       std::nextafter(254.5, 0.0),
                                       255.0,
                                       255.5,
                                       256.0,
                                       1e300,
                                       inf,
                                       -inf,
                                       std::numeric_limits<double>::quiet_NaN(),
                                       -0.0,
                                       0.0,
                                       -0.5,
                                       -1e300,
                                       4.9e-324,
                                       std::nextafter(1.0, 0.0),
                                       0.49999999999999994 + 3,
                                       127.49999999999999,
                                       std::nextafter(1.5, 0.0),
                                       std::nextafter(1.5, 2.0),
                                       std::nextafter(255.5, 0.0),
                                       std::nextafter(0.25, 0.0),
                                       0.25,
                                       std::nextafter(-0.5, 0.0),
                                       -0.49999999999999994,
                                       std::nextafter(1.0, 2.0),
                                       std::nextafter(128.5, 0.0),
                                       128.5};
  std::mt19937 gen(3);
  std::uniform_real_distribution<double> u(-2, 258);
  const double one = 1.0;
  // Every row count the pass forms at once, and widths on both sides of block boundaries.
  for (int rows = 1; rows <= vistelmo::kColumnRows; rows++)
    for (int w : {1, 3, 4, 7, 8, 15, 16, 17, 31, 33, 64, 70}) {
      std::vector<std::vector<double>> q(rows, std::vector<double>(w));
      for (int r = 0; r < rows; r++)
        for (int j = 0; j < w; j++) {
          const size_t pick = size_t(r * w + j);
          // After the special values, one sample in four is an exact half (floor + 0.5), to
          // exercise ties.
          q[r][j] = pick < special.size() ? special[pick]
                                          : (gen() % 4 ? u(gen) : std::floor(u(gen)) + 0.5);
        }
      std::vector<const double*> qp;
      for (const auto& row : q) qp.push_back(row.data());
      // Prefilled with 7, so an output the pass fails to write shows up as a mismatch.
      std::vector<std::vector<unsigned char>> out(rows, std::vector<unsigned char>(w, 7));
      std::vector<unsigned char*> op;
      for (auto& row : out) op.push_back(row.data());
      // One tap of 1 at a time, so output row r is input row rows-1-r rounded.
      vistelmo::filter_rows().colour_column_pass(qp.data(), &one, 1, rows, w, op.data());
      for (int r = 0; r < rows; r++)
        for (int j = 0; j < w; j++)
          ASSERT_EQ(out[r][j], vistelmo::round_to_byte(q[rows - 1 - r][j]))
              << "rows " << rows << " width " << w << " value " << q[rows - 1 - r][j];
    }
}

// The column passes on their own, every count of rows they form at once, tap counts below and
// above it, widths with partial blocks: output row r sums taps[p] * q[rows - 1 - r + p] in order
// of p, bytes from the first product, floats and doubles from +0.
TEST_P(SeparableIsa, ColumnPassesMatchPerSampleSums) {
  std::mt19937 gen(29);
  std::uniform_real_distribution<double> u(-40, 300), t(-0.3, 0.9);
  for (int rows = 1; rows <= vistelmo::kColumnRows; rows++)
    for (int n : {1, 2, 3, 4, 5, 9, 17})
      for (int w : {1, 7, 8, 31, 32, 33, 64, 65, 131}) {
        std::vector<double> taps(n);
        for (double& x : taps) x = t(gen);
        // Each output row needs n inputs, so rows outputs read n + rows - 1 input rows.
        std::vector<std::vector<double>> q(n + rows - 1, std::vector<double>(w));
        for (auto& row : q)
          for (double& x : row) x = gen() % 5 ? u(gen) : -0.0;
        std::vector<const double*> qp;
        for (const auto& row : q) qp.push_back(row.data());
        std::vector<std::vector<unsigned char>> b(rows, std::vector<unsigned char>(w));
        std::vector<std::vector<float>> f(rows, std::vector<float>(w));
        std::vector<std::vector<double>> d(rows, std::vector<double>(w));
        std::vector<unsigned char*> bp;
        std::vector<float*> fp;
        std::vector<double*> dp;
        for (int r = 0; r < rows; r++) {
          bp.push_back(b[r].data());
          fp.push_back(f[r].data());
          dp.push_back(d[r].data());
        }
        const vistelmo::FilterRows kernels = vistelmo::filter_rows();
        kernels.colour_column_pass(qp.data(), taps.data(), n, rows, w, bp.data());
        kernels.column_pass(qp.data(), taps.data(), n, rows, w, fp.data());
        kernels.column_pass(qp.data(), taps.data(), n, rows, w, dp.data());
        for (int r = 0; r < rows; r++)
          for (int j = 0; j < w; j++) {
            // The byte reference starts from the first product. The float and double reference
            // starts from +0, so a sum of -0.0 products ends as +0.
            double first = taps[0] * q[rows - 1 - r][j], zero = 0.0 + taps[0] * q[rows - 1 - r][j];
            for (int p = 1; p < n; p++) {
              first += taps[p] * q[rows - 1 - r + p][j];
              zero += taps[p] * q[rows - 1 - r + p][j];
            }
            ASSERT_EQ(b[r][j], vistelmo::round_to_byte(first))
                << "rows " << rows << " taps " << n << " width " << w << " at " << r << "," << j;
            // The float output is the double sum rounded once to float, and its sign of zero must
            // match.
            ASSERT_TRUE(same(f[r][j], static_cast<float>(zero)))
                << "rows " << rows << " taps " << n << " width " << w << " at " << r << "," << j;
            ASSERT_TRUE(same(d[r][j], zero))
                << "rows " << rows << " taps " << n << " width " << w << " at " << r << "," << j;
          }
      }
}

// Float and double rows through the several-rows column pass: every mode, tall and short
// images, kernels longer than the image. Negative zeros: the column sums start from +0, and the
// row pass's zero signs do not reach them.
template <class Img>
void check_rows() {
  using Pixel = typename Img::Pixel;
  std::vector<Size> ss = sizes();
  ss.insert(ss.end(), {{5, 9}, {6, 2}, {9, 40}, {13, 5}});
  int seed = 1;
  for (const Size& sz : ss)
    for (int n : {1, 2, 3, 4, 5, 9, 17}) {
      VETOR<double> k(n);
      for (int t = 0; t < n; t++)
        k.data[t] = (t * 0.37 + seed * 0.11) - std::floor(t * 0.37 + seed * 0.11) - 0.3;
      // The seed advances with each size and tap count, so every combination gets a different
      // image.
      Img a = sample<Img>(sz.nl, sz.nc, seed++, -2.5, sz.nl / 2, sz.nc - 1);
      for (char m : modes()) {
        SCOPED_TRACE(std::to_string(sz.nl) + "x" + std::to_string(sz.nc) + " taps " +
                     std::to_string(n) + " mode " + mode_name(m));
        EXPECT_TRUE(
            same_pixels(ConvHV(a, k, m), naive_pass(naive_pass(a, k, m, true), k, m, false)));
      }
      // An all -0.0 image with all-negative and then all-positive taps: the zero signs of ConvHV
      // must match the naive two-pass reference.
      for (double sign : {-1.0, 1.0}) {
        Img z(sz.nl, sz.nc, Pixel(-0.0));
        for (int t = 0; t < n; t++) k.data[t] = sign * (1.0 + t);
        EXPECT_TRUE(
            same_pixels(ConvHV(z, k, 'x'), naive_pass(naive_pass(z, k, 'x', true), k, 'x', false)));
      }
    }
  // The Gaussian pass must equal two naive passes with the VETORnormal kernel in mode 'x'.
  const Img a = sample<Img>(12, 131, 9);
  EXPECT_TRUE(same_pixels(
      ConvGaussHV(a, 1.0, 'x'),
      naive_pass(naive_pass(a, VETORnormal(1.0), 'x', true), VETORnormal(1.0), 'x', false)));
}

TEST_P(SeparableIsa, FloatMatchesReference) { check_rows<IMGFLT>(); }
TEST_P(SeparableIsa, DoubleMatchesReference) { check_rows<IMGDBL>(); }

// Runs every SeparableIsa test for each instruction set the macro supplies.
VISTELMO_INSTANTIATE_ISAS(SeparableIsa);

}  // namespace
