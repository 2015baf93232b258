// A scalar with every pixel, and two images of one size combined pixel by pixel.
#include <complex>
#include <cstdint>

#include "images/colour_internal.h"
#include "processing/algebra/pointwise.h"
#include "processing/algebra/pointwise_internal.h"

namespace {

using Complex = std::complex<float>;

// p + k saturated to 0..255; formed in 64 bits so that no k overflows.
struct GreyAdd {
  // For example p = 200 with k = 100 gives 300, which saturates to 255, and p = 10 with k = -300
  // gives -290, which becomes 0.
  int k;
  unsigned char operator()(unsigned char p) const {
    const int64_t s = static_cast<int64_t>(p) + k;
    return static_cast<unsigned char>(s < 0 ? 0 : s > 255 ? 255 : s);
  }
};
// k*p clamped to 0..255, then rounded half away from zero (NaN gives 0).
struct GreyScale {
  double k;
  unsigned char operator()(unsigned char p) const { return vistelmo::round_to_byte(k * p); }
};
// k*p and k+p formed in double, stored in the pixel type.
struct RealScale {
  // For float pixels the double result is narrowed back to float once.
  double k;
  template <class T>
  T operator()(T p) const {
    return static_cast<T>(k * p);
  }
};
struct RealShift {
  double k;
  template <class T>
  T operator()(T p) const {
    return static_cast<T>(k + p);
  }
};
// z*(k + 0i), each part formed in double.
struct ComplexScaleReal {
  float k;
  Complex operator()(Complex z) const {
    // The zero products are kept so that an infinite or NaN part spreads as it would in a full
    // complex product.
    const double re = static_cast<double>(z.real()) * k - static_cast<double>(z.imag()) * 0.0;
    const double im = static_cast<double>(z.imag()) * k + static_cast<double>(z.real()) * 0.0;
    return Complex(static_cast<float>(re), static_cast<float>(im));
  }
};
struct ComplexScale {
  Complex k;
  Complex operator()(Complex z) const {
    return Complex(k.real() * z.real() - k.imag() * z.imag(),
                   k.imag() * z.real() + z.imag() * k.real());
  }
};
struct ComplexShift {
  float k;
  // Only the real part moves; the imaginary part is kept.
  Complex operator()(Complex z) const { return Complex(z.real() + k, z.imag()); }
};

// Two-pixel rules: float operands widened to double and the result rounded once; complex
// pixels by the textbook formulas in single precision, without scaling or zero tests.
struct Quot {
  float operator()(float x, float y) const { return static_cast<float>(double(x) / double(y)); }
  double operator()(double x, double y) const { return x / y; }
  Complex operator()(Complex x, Complex y) const {
    // For example (1 + 2i) / (1 + 1i): d = 2, so the real part is 3 / 2 = 1.5 and the imaginary
    // part is 1 / 2 = 0.5.
    const float d = y.real() * y.real() + y.imag() * y.imag();
    return Complex((x.real() * y.real() + x.imag() * y.imag()) / d,
                   (x.imag() * y.real() - x.real() * y.imag()) / d);
  }
};
struct Prod {
  float operator()(float x, float y) const { return static_cast<float>(double(x) * double(y)); }
  double operator()(double x, double y) const { return x * y; }
  Complex operator()(Complex x, Complex y) const {
    return Complex(x.real() * y.real() - x.imag() * y.imag(),
                   x.real() * y.imag() + x.imag() * y.real());
  }
};
struct Diff {
  float operator()(float x, float y) const { return static_cast<float>(double(x) - double(y)); }
  double operator()(double x, double y) const { return x - y; }
  Complex operator()(Complex x, Complex y) const {
    return Complex(x.real() - y.real(), x.imag() - y.imag());
  }
};
struct Sum {
  float operator()(float x, float y) const { return static_cast<float>(double(x) + double(y)); }
  double operator()(double x, double y) const { return x + y; }
  Complex operator()(Complex x, Complex y) const {
    return Complex(x.real() + y.real(), x.imag() + y.imag());
  }
};

// std::complex<float> is laid out as a real float followed by an imaginary float, so n complex
// values are read as 2 n floats.
const float* floats(const Complex* z) { return reinterpret_cast<const float*>(z); }
float* floats(Complex* z) { return reinterpret_cast<float*>(z); }

// Literal concatenation: MISMATCH("IMGFLT", "/") is one string naming the operator.
#define MISMATCH(cls, op) "Erro " cls "::operator" op " - As imagens nao tem o mesmo tamanho"

}  // namespace

IMGGRY operator+(int k, const IMGGRY& a) {
  // Past +-255 every sum saturates alike; below 0 the sum is a saturating difference.
  const int s = k < -255 ? -255 : k > 255 ? 255 : k;
  // For example k = -300 clamps to -255, giving a saturating subtraction of 255 that turns every
  // pixel to 0; k = 40 is a saturating addition of 40.
  const vistelmo::ByteOp op = s < 0 ? vistelmo::ByteOp::sub_sat : vistelmo::ByteOp::add_sat;
  const auto m = static_cast<uint8_t>(s < 0 ? -s : s);
  return vistelmo::map_block(
      a, GreyAdd{k}(a.backg),
      [op, m, rows = vistelmo::pointwise_rows()](const uint8_t* x, uint8_t* d, int64_t n) {
        rows.with(op, x, m, d, n);
      });
}
// A byte has 256 values: the products are tabled once.
IMGGRY operator*(double k, const IMGGRY& a) {
  const GreyScale f{k};
  uint8_t table[256];
  // For k = 0.5, entry 3 is 1.5, which rounds to 2; table is captured by reference and lives until
  // map_block returns.
  for (int p = 0; p < 256; p++) table[p] = f(static_cast<unsigned char>(p));
  return vistelmo::map_block(
      a, f(a.backg),
      [&table, rows = vistelmo::pointwise_rows()](const uint8_t* x, uint8_t* d, int64_t n) {
        rows.lookup(table, x, d, n);
      });
}
IMGFLT operator*(double k, const IMGFLT& a) {
  // The block goes through the level's float scaling, and the outside value through RealScale,
  // which uses the same k.
  return vistelmo::map_block(a, RealScale{k}(a.backg),
                             [k, rows = vistelmo::pointwise_rows()](
                                 const float* x, float* d, int64_t n) { rows.scale(k, x, d, n); });
}
// Pixel by pixel through map_pixels, the outside value included.
IMGFLT operator+(double k, const IMGFLT& a) { return vistelmo::map_pixels(a, RealShift{k}); }
IMGDBL operator*(double k, const IMGDBL& a) { return vistelmo::map_pixels(a, RealScale{k}); }
IMGDBL operator+(double k, const IMGDBL& a) { return vistelmo::map_pixels(a, RealShift{k}); }

// a is taken by value and scaled in place; source and destination are the same buffer, and the
// count is in complex elements.
IMGCPX operator*(float k, IMGCPX a) {
  a.backg = ComplexScaleReal{k}(a.backg);
  if (vistelmo::has_pixels(a)) {
    vistelmo::pointwise_rows().complex_scale(k, floats(a.data), floats(a.data),
                                             vistelmo::block_count(a));
  }
  return a;
}
IMGCPX operator*(std::complex<float> k, IMGCPX a) {
  // update_pixels changes the outside value and then each row.
  vistelmo::update_pixels(a, ComplexScale{k});
  return a;
}
IMGCPX operator+(float k, IMGCPX a) {
  vistelmo::update_pixels(a, ComplexShift{k});
  return a;
}

IMGFLT operator/(const IMGFLT& a, const IMGFLT& b) {
  // With one rule given, zip_pixels also combines the two outside values by that rule: here the
  // result's outside value is a.backg / b.backg.
  return vistelmo::zip_pixels(a, b, MISMATCH("IMGFLT", "/"), Quot{});
}
IMGFLT operator*(const IMGFLT& a, const IMGFLT& b) {
  return vistelmo::zip_pixels(a, b, MISMATCH("IMGFLT", "*"), Prod{});
}
IMGFLT operator-(const IMGFLT& a, const IMGFLT& b) {
  return vistelmo::zip_pixels(a, b, MISMATCH("IMGFLT", "-"), Diff{});
}
IMGFLT operator+(const IMGFLT& a, const IMGFLT& b) {
  return vistelmo::zip_pixels(a, b, MISMATCH("IMGFLT", "+"), Sum{});
}
IMGDBL operator/(const IMGDBL& a, const IMGDBL& b) {
  return vistelmo::zip_pixels(a, b, MISMATCH("IMGDBL", "/"), Quot{});
}
IMGDBL operator*(const IMGDBL& a, const IMGDBL& b) {
  return vistelmo::zip_pixels(a, b, MISMATCH("IMGDBL", "*"), Prod{});
}
IMGDBL operator-(const IMGDBL& a, const IMGDBL& b) {
  return vistelmo::zip_pixels(a, b, MISMATCH("IMGDBL", "-"), Diff{});
}
IMGDBL operator+(const IMGDBL& a, const IMGDBL& b) {
  return vistelmo::zip_pixels(a, b, MISMATCH("IMGDBL", "+"), Sum{});
}
IMGCPX operator/(const IMGCPX& a, const IMGCPX& b) {
  // Complex division and product go pixel by pixel through the formulas of Quot and Prod.
  return vistelmo::zip_pixels(a, b, MISMATCH("IMGCPX", "/"), Quot{});
}
IMGCPX operator*(const IMGCPX& a, const IMGCPX& b) {
  return vistelmo::zip_pixels(a, b, MISMATCH("IMGCPX", "*"), Prod{});
}
// Part by part in float: the blocks as floats, twice as many.
IMGCPX operator-(const IMGCPX& a, const IMGCPX& b) {
  return vistelmo::zip_block(a, b, MISMATCH("IMGCPX", "-"), Diff{}(a.backg, b.backg),
                             [rows = vistelmo::pointwise_rows()](const Complex* x, const Complex* y,
                                                                 Complex* d, int64_t n) {
                               // n complex pixels are 2 n floats, and subtracting part by part is
                               // complex subtraction; the outside value is Diff of the two outside
                               // values.
                               rows.sub(floats(x), floats(y), floats(d), 2 * n);
                             });
}
IMGCPX operator+(const IMGCPX& a, const IMGCPX& b) {
  return vistelmo::zip_block(a, b, MISMATCH("IMGCPX", "+"), Sum{}(a.backg, b.backg),
                             [rows = vistelmo::pointwise_rows()](const Complex* x, const Complex* y,
                                                                 Complex* d, int64_t n) {
                               // As with subtraction, 2 n float sums give the complex sum.
                               rows.add(floats(x), floats(y), floats(d), 2 * n);
                             });
}
