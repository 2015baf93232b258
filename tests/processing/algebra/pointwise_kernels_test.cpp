// The pointwise operators on every kernel tier the processor has, against per-pixel rules
// written here, on random images of awkward sizes (vector bodies and tails of every length).
#include <algorithm>
#include <climits>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "processing/algebra/grey_ops.h"
#include "processing/algebra/planes.h"
#include "processing/algebra/pointwise.h"
#include "processing/algebra/pointwise_fixtures.h"
#include "processing/algebra/pointwise_internal.h"
#include "processing/algebra/statistics.h"
#include "processing/kernels/pointwise.h"
#include "support/isa_levels.h"

namespace {

using Complex = std::complex<float>;

// Checks the pointwise image operators and the raw byte-row kernels against per-pixel rules
// computed here, running each call once per instruction-set level through testutil::for_each_isa.
// random_image builds the inputs, and mapped or explicit loops build the expected images.
// same_image then compares the pixels and the outside value (backg). Each test seeds its own
// mt19937, so its images do not depend on the order the tests run in. The shapes mix single
// pixels, widths around vector sizes, and rows of 1000 and 4133 bytes that need a vector body plus
// a tail.
const std::pair<int, int> kShapes[] = {{1, 1},   {7, 67}, {12, 131}, {1, 257},
                                       {3, 129}, {2, 63}, {5, 1000}, {2, 4133}};

// Random pixels from g: bytes; floats a quarter of them of random bits (NaNs, infinities,
// subnormals), the rest in -1000..1000; colours as three bytes.
template <class Img>
Img random_image(int nl, int nc, std::mt19937& g) {
  // A default-constructed uniform_int_distribution<uint32_t> draws from the full 32-bit range.
  std::uniform_int_distribution<uint32_t> bits;
  auto real = [&] {
    const uint32_t u = bits(g);
    float f;
    // One draw in four takes a fresh 32-bit pattern as a float, so NaNs, infinities and subnormals
    // turn up. Otherwise the draw, read as signed, is divided by 2147483.648, so INT32_MAX maps to
    // about 1000.
    if (u % 4 == 0) {
      const uint32_t v = bits(g);
      std::memcpy(&f, &v, sizeof f);
    } else {
      f = static_cast<float>(static_cast<int32_t>(u) / 2147483.648);
    }
    return f;
  };
  // The pixel kind is chosen at compile time. A complex pixel takes two independent reals, and any
  // other image gets a single float.
  auto value = [&]() -> typename Img::Pixel {
    if constexpr (std::is_same_v<Img, IMGGRY>)
      return static_cast<unsigned char>(bits(g));
    else if constexpr (std::is_same_v<Img, IMGCOR>)
      return COR{static_cast<unsigned char>(bits(g)), static_cast<unsigned char>(bits(g)),
                 static_cast<unsigned char>(bits(g))};
    else if constexpr (std::is_same_v<Img, IMGCPX>)
      return Complex(real(), real());
    else
      return real();
  };
  Img a(nl, nc);
  // The pixels are filled as one flat block, with the count nl * nc computed in 64 bits.
  for (int64_t i = 0; i < static_cast<int64_t>(nl) * nc; i++) a.data[i] = value();
  // backg is random too, so every expected image also checks what the operator does to the outside
  // value.
  a.backg = value();
  return a;
}

using testutil::same_image;

// The operators' rows run the operation's own loops at the plain level and a build of their own
// from the SSE2 level up.
TEST(PointwiseKernels, PlainLevelRunsTheOperatorsLoops) {
  EXPECT_TRUE(testutil::tables_from_sse2(vistelmo::pointwise_kernels));
}

// The image of rule applied to a's pixels and outside value.
template <class Img, class Rule>
Img mapped(const Img& a, Rule rule) {
  // Applies rule to every pixel and to backg, so the expected image carries a mapped outside
  // value.
  Img r(a.nl(), a.nc());
  for (int64_t i = 0; i < static_cast<int64_t>(a.nl()) * a.nc(); i++) r.data[i] = rule(a.data[i]);
  r.backg = rule(a.backg);
  return r;
}

using Byte = unsigned char;
// Saturates to 0..255. It takes int64_t so that sums such as INT_MAX + 200 = 2147483847 stay exact
// before being clamped to 255.
Byte clamp_byte(int64_t v) { return static_cast<Byte>(v < 0 ? 0 : v > 255 ? 255 : v); }

// Pairs an operator call with its per-pixel rule on ints; the rule's result is cast to a byte for
// the expected image.
struct GreyPairCase {
  const char* name;
  std::function<IMGGRY(const IMGGRY&, const IMGGRY&)> op;
  std::function<int(int, int)> pixel;
  bool zero_outside;  // difabs keeps the constructor's outside value
};

// On grey images && and || are checked as per-pixel min and max, and difabs as the absolute
// difference.
const GreyPairCase kGreyPairs[] = {
    {"a + b", [](auto& a, auto& b) { return a + b; },
     [](int x, int y) { return clamp_byte(x + y); }, false},
    {"a - b", [](auto& a, auto& b) { return a - b; },
     [](int x, int y) { return clamp_byte(x - y); }, false},
    {"a && b", [](auto& a, auto& b) { return a && b; }, [](int x, int y) { return std::min(x, y); },
     false},
    {"a || b", [](auto& a, auto& b) { return a || b; }, [](int x, int y) { return std::max(x, y); },
     false},
    {"difabs", [](auto& a, auto& b) { return difabs(a, b); },
     [](int x, int y) { return std::abs(x - y); }, true},
};

TEST(PointwiseKernels, GreyPairs) {
  std::mt19937 g(1);
  for (auto [nl, nc] : kShapes) {
    const IMGGRY a = random_image<IMGGRY>(nl, nc, g), b = random_image<IMGGRY>(nl, nc, g);
    for (const GreyPairCase& k : kGreyPairs) {
      IMGGRY want(nl, nc);
      for (int64_t i = 0; i < static_cast<int64_t>(nl) * nc; i++)
        want.data[i] = static_cast<Byte>(k.pixel(a.data[i], b.data[i]));
      // For difabs the expected outside value is 0, not |a.backg - b.backg|.
      want.backg = k.zero_outside ? 0 : static_cast<Byte>(k.pixel(a.backg, b.backg));
      // The same inputs and expected image serve every level, so a mismatch points at that level's
      // kernels.
      testutil::for_each_isa([&] { EXPECT_TRUE(same_image(k.op(a, b), want)) << k.name; });
    }
  }
}

TEST(PointwiseKernels, GreyWithScalar) {
  // Includes the int extremes and values on both sides of ±255, so both saturation ends and their
  // exact edges are reached.
  const int adds[] = {INT_MIN, -300, -255, -254, -17, -1, 0, 1, 17, 254, 255, 256, INT_MAX};
  // Scales cover ±0, NaN, products far past 255, halves that round, and 1 - 1e-16, which in double
  // is just below 1.
  const double scales[] = {0.0,     -0.0, 1.0,   1.3,    -0.5,  0.5,          2.5,
                           1.0 / 3, 99.0, 1e300, -1e300, 255.5, std::nan(""), 1.0 - 1e-16};
  std::mt19937 g(2);
  for (auto [nl, nc] : kShapes) {
    const IMGGRY a = random_image<IMGGRY>(nl, nc, g);
    testutil::for_each_isa([&] {
      for (int k : adds)
        EXPECT_TRUE(
            same_image(k + a, mapped(a, [k](Byte p) { return clamp_byte(int64_t{k} + p); })))
            << "k + a, k = " << k;
      for (double k : scales)
        EXPECT_TRUE(same_image(k * a, mapped(a,
                                             [k](Byte p) {
                                               const double v = k * p;
                                               // !(v > 0) sends negative, zero and NaN products to
                                               // 0. Other products are capped at 255, then rounded
                                               // half away from zero, so k = 2.5 and p = 3 give 7.5
                                               // and then 8.
                                               return static_cast<Byte>(
                                                   !(v > 0) ? 0 : std::round(std::min(v, 255.0)));
                                             })))
            << "k * a, k = " << k;
      // Unary minus and ! on a grey image are both expected to complement each byte, e.g. 10
      // becomes 245.
      const IMGGRY complement = mapped(a, [](Byte p) { return static_cast<Byte>(255 - p); });
      EXPECT_TRUE(same_image(-a, complement));
      EXPECT_TRUE(same_image(!a, complement));
    });
  }
}

TEST(PointwiseKernels, Threshold) {
  // Thresholds at or below 0 make every pixel white, and those at 256 or above make every pixel
  // black.
  const int thresholds[] = {INT_MIN, -1, 0, 1, 2, 127, 128, 200, 255, 256, INT_MAX};
  std::mt19937 g(3);
  for (auto [nl, nc] : kShapes) {
    const IMGGRY a = random_image<IMGGRY>(nl, nc, g);
    // Init-captures copy nl and nc because a lambda cannot capture structured bindings before
    // C++20.
    testutil::for_each_isa([&, nl = nl, nc = nc] {
      for (int t : thresholds) {
        const IMGBIN r = limiariza(a, t);
        ASSERT_EQ(r.nl(), nl);
        ASSERT_EQ(r.nc(), nc);
        for (int l = 0; l < nl; l++)
          for (int c = 0; c < nc; c++)
            ASSERT_EQ(bool(r(l, c)), a.rows[l][c] >= t) << "t " << t << " at " << l << "," << c;
        // The result's spare bits past the last column must come out clear.
        EXPECT_TRUE(pwtest::spare_bits_clear(r)) << "t " << t;
      }
    });
  }
}

TEST(PointwiseKernels, ColourNegative) {
  std::mt19937 g(4);
  for (auto [nl, nc] : kShapes) {
    const IMGCOR a = random_image<IMGCOR>(nl, nc, g);
    const IMGCOR want = mapped(a, [](COR c) {
      return COR{static_cast<Byte>(255 - c.r), static_cast<Byte>(255 - c.g),
                 static_cast<Byte>(255 - c.b)};
    });
    testutil::for_each_isa([&] {
      EXPECT_TRUE(same_image(-a, want));
      EXPECT_TRUE(same_image(!a, want));
    });
  }
}

// Blocks past kStreamBytes take the streaming stores: every rule and tier, destinations at
// every offset from a vector boundary, against the rule applied byte by byte.
TEST(PointwiseKernels, LargeBlocksStoredPastTheCaches) {
  using vistelmo::ByteOp;
  // The block is 77 bytes past the streaming threshold, so it also ends in a partial vector.
  const int64_t n = vistelmo::kStreamBytes + 77;
  std::mt19937 g(7);
  // Both sources and the output have 64 extra bytes, so reads and writes can start up to 63 bytes
  // in.
  std::vector<uint8_t> a(n + 64), b(n + 64), got(n + 64), want(n);
  for (auto& v : a) v = static_cast<uint8_t>(g());
  for (auto& v : b) v = static_cast<uint8_t>(g());
  const std::pair<ByteOp, int (*)(int, int)> rules[] = {
      {ByteOp::add_sat, [](int x, int y) { return std::min(x + y, 255); }},
      {ByteOp::sub_sat, [](int x, int y) { return std::max(x - y, 0); }},
      {ByteOp::min, [](int x, int y) { return std::min(x, y); }},
      {ByteOp::max, [](int x, int y) { return std::max(x, y); }},
      {ByteOp::absdiff, [](int x, int y) { return std::abs(x - y); }},
      {ByteOp::bit_xor, [](int x, int y) { return x ^ y; }}};
  const int offsets[] = {0, 1, 13, 31, 33, 63};
  for (auto [op, rule] : rules)
    for (int off : offsets) {
      SCOPED_TRACE("rule " + std::to_string(static_cast<int>(op)) + ", offset " +
                   std::to_string(off));
      // Each source offset is derived from off on its own, so the three pointers are misaligned
      // differently. For off = 13, a is read from byte 27, b from byte 39, and got is written from
      // byte 13.
      const uint8_t* x = a.data() + (off * 7) % 64;
      const uint8_t* y = b.data() + (off * 3) % 64;
      // The scalar changes with the offset: off = 1 gives 42, and off = 63 gives 2336 mod 256 =
      // 32.
      const uint8_t k = static_cast<uint8_t>(off * 37 + 5);
      for (int64_t i = 0; i < n; i++) want[i] = static_cast<uint8_t>(rule(x[i], y[i]));
      testutil::for_each_isa([&, op = op] {
        // got is zeroed before each level, so bytes left behind by an earlier level cannot pass as
        // this level's output.
        std::fill(got.begin(), got.end(), 0);
        vistelmo::pointwise_rows().zip(op, x, y, got.data() + off, n);
        EXPECT_EQ(std::memcmp(got.data() + off, want.data(), n), 0) << "pair";
      });
      for (int64_t i = 0; i < n; i++) want[i] = static_cast<uint8_t>(rule(x[i], k));
      testutil::for_each_isa([&, op = op] {
        std::fill(got.begin(), got.end(), 0);
        vistelmo::pointwise_rows().with(op, x, k, got.data() + off, n);
        EXPECT_EQ(std::memcmp(got.data() + off, want.data(), n), 0) << "with k " << int(k);
      });
    }
}

// The image operators on blocks past kStreamBytes: grey pairs, a scalar, and the colour negative.
TEST(PointwiseKernels, LargeImages) {
  // Each row is about a third of kStreamBytes, so the three rows together come to at least
  // kStreamBytes + 391 bytes.
  const int nl = 3, nc = static_cast<int>(vistelmo::kStreamBytes / 3) + 131;
  std::mt19937 g(8);
  const IMGGRY a = random_image<IMGGRY>(nl, nc, g), b = random_image<IMGGRY>(nl, nc, g);
  const IMGCOR c = random_image<IMGCOR>(nl, nc / 3 + 5, g);
  const IMGCOR negative = mapped(c, [](COR p) {
    return COR{static_cast<Byte>(255 - p.r), static_cast<Byte>(255 - p.g),
               static_cast<Byte>(255 - p.b)};
  });
  testutil::for_each_isa([&] {
    for (const GreyPairCase& k : kGreyPairs) {
      IMGGRY want(nl, nc);
      for (int64_t i = 0; i < static_cast<int64_t>(nl) * nc; i++)
        want.data[i] = static_cast<Byte>(k.pixel(a.data[i], b.data[i]));
      want.backg = k.zero_outside ? 0 : static_cast<Byte>(k.pixel(a.backg, b.backg));
      EXPECT_TRUE(same_image(k.op(a, b), want)) << k.name;
    }
    for (int k : {-17, 17})
      EXPECT_TRUE(same_image(k + a, mapped(a, [k](Byte p) { return clamp_byte(int64_t{k} + p); })))
          << "k + a, k = " << k;
    EXPECT_TRUE(same_image(-a, mapped(a, [](Byte p) { return static_cast<Byte>(255 - p); })));
    EXPECT_TRUE(same_image(-c, negative));
  });
}

// sqrt and abs keep the outside value; k * a maps it too.
TEST(PointwiseKernels, Floats) {
  // 1e-40 lies below float's normal range, and 3e38 times pixels up to 1000 overflows float to
  // infinity.
  const double scales[] = {1.7, -0.3, 0.0, -0.0, 1e-40, 3e38};
  std::mt19937 g(5);
  for (auto [nl, nc] : kShapes) {
    const IMGFLT a = random_image<IMGFLT>(nl, nc, g);
    // The square root is taken in double and then rounded to float.
    IMGFLT root = mapped(a, [](float p) { return static_cast<float>(std::sqrt(double(p))); });
    IMGFLT magnitude = mapped(a, [](float p) { return std::fabs(p); });
    // sqrt and abs are expected to leave a's outside value untouched.
    root.backg = magnitude.backg = a.backg;
    testutil::for_each_isa([&] {
      EXPECT_TRUE(same_image(sqrt(a), root));
      EXPECT_TRUE(same_image(abs(a), magnitude));
      for (double k : scales)
        EXPECT_TRUE(
            same_image(k * a, mapped(a, [k](float p) { return static_cast<float>(k * p); })))
            << "k = " << k;
    });
  }
}

TEST(PointwiseKernels, Complex) {
  const float scales[] = {1.7f, -0.3f, 0.0f, -0.0f, 3e38f, std::numeric_limits<float>::infinity()};
  std::mt19937 g(6);
  for (auto [nl, nc] : kShapes) {
    const IMGCPX a = random_image<IMGCPX>(nl, nc, g), b = random_image<IMGCPX>(nl, nc, g);
    IMGCPX sum(nl, nc), difference(nl, nc);
    // The loop runs one step past the last pixel, and that step handles backg, so the pixels and
    // the outside value share one formula.
    for (int64_t i = 0; i <= static_cast<int64_t>(nl) * nc; i++) {
      const bool out = i == static_cast<int64_t>(nl) * nc;
      const Complex x = out ? a.backg : a.data[i], y = out ? b.backg : b.data[i];
      const Complex s(x.real() + y.real(), x.imag() + y.imag());
      const Complex d(x.real() - y.real(), x.imag() - y.imag());
      (out ? sum.backg : sum.data[i]) = s;
      (out ? difference.backg : difference.data[i]) = d;
    }
    testutil::for_each_isa([&] {
      EXPECT_TRUE(same_image(a + b, sum));
      EXPECT_TRUE(same_image(a - b, difference));
      for (float k : scales) {
        const IMGCPX want = mapped(a, [k](Complex z) {
          const double re = z.real(), im = z.imag();
          // The reference multiplies by the complex number (k, 0) in double, keeping the zero
          // terms. So k = infinity with z = (1, 0) gives (infinity, 0 * infinity + 0), which is
          // (infinity, NaN).
          return Complex(static_cast<float>(re * k - im * 0.0),
                         static_cast<float>(im * k + re * 0.0));
        });
        EXPECT_TRUE(same_image(k * a, want)) << "k = " << k;
        // The same product on a temporary copy of a must give the same image.
        EXPECT_TRUE(same_image(k * IMGCPX(a), want)) << "k = " << k << ", temporary";
      }
    });
  }
}

}  // namespace
