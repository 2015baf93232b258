// The row kernels of the pointwise operators: a table per instruction-set level. The vector body
// is pointwise_body.h, built per level by pointwise.cpp; the operators' own loops
// (processing/algebra/pointwise_rows.cpp) keep the plain level's code. Library sources only.
//
// Each kernel runs along n consecutive elements (a whole image block: rows have no padding).
// Every element gets the same operations in the same order as the one-element rules below, so
// every level gives the same bits.
#pragma once

#include <cmath>
#include <cstdint>

#include "processing/kernels/isa.h"

namespace vistelmo {

// Byte rules: saturating sum and difference, minimum, maximum, absolute difference, and
// exclusive or (255 - p is p ^ 255).
enum class ByteOp { add_sat, sub_sat, min, max, absdiff, bit_xor };
constexpr int kByteOps = 6;

template <ByteOp op>
inline uint8_t byte_op(uint8_t x, uint8_t y) {
  if constexpr (op == ByteOp::add_sat) {
    const int s = x + y;
    return static_cast<uint8_t>(s > 255 ? 255 : s);
  } else if constexpr (op == ByteOp::sub_sat) {
    const int d = x - y;
    return static_cast<uint8_t>(d < 0 ? 0 : d);
  } else if constexpr (op == ByteOp::min) {
    return x < y ? x : y;
  } else if constexpr (op == ByteOp::max) {
    return x > y ? x : y;
  } else if constexpr (op == ByteOp::absdiff) {
    return static_cast<uint8_t>(x > y ? x - y : y - x);
  } else {
    return static_cast<uint8_t>(x ^ y);
  }
}

// The float rules: float(sqrt(double(p))), float(k * double(p)), and a complex (re, im) times
// k + 0i with each part in double: (re k - im 0, im k + re 0).
inline float sqrt_one(float p) { return static_cast<float>(std::sqrt(static_cast<double>(p))); }
inline float scale_one(double k, float p) { return static_cast<float>(k * p); }
inline void complex_scale_one(float k, const float* z, float* dst) {
  const double re = static_cast<double>(z[0]), im = static_cast<double>(z[1]);
  dst[0] = static_cast<float>(re * k - im * 0.0);
  dst[1] = static_cast<float>(im * k + re * 0.0);
}

// The words of one binary row of n columns (first column in the top bit of the first word):
// bit set where src[c] >= t; the bits past column n - 1 clear. One column at a time.
inline void at_least_bits(const uint8_t* src, uint8_t t, uint32_t* dst, int64_t n) {
  for (int64_t w = 0; w < (n + 31) / 32; w++) dst[w] = 0;
  for (int64_t c = 0; c < n; c++)
    if (src[c] >= t) dst[c >> 5] |= 0x80000000u >> (c & 31);
}

// Blocks of at least this many bytes are stored past the caches (larger than a core's share).
constexpr int64_t kStreamBytes = int64_t(8) << 20;

struct PointwiseKernels {
  using Zip = void (*)(const uint8_t* a, const uint8_t* b, uint8_t* dst, int64_t n);
  using With = void (*)(const uint8_t* a, uint8_t k, uint8_t* dst, int64_t n);
  // [streaming][op]: dst[i] = op(a[i], b[i]) and op(a[i], k); the second row stores past the
  // caches (blocks of kStreamBytes and more).
  Zip zip[2][kByteOps];
  With with[2][kByteOps];
  // dst[i] = table[a[i]], table of 256 entries.
  void (*lookup)(const uint8_t* table, const uint8_t* a, uint8_t* dst, int64_t n);
  // at_least_bits.
  void (*at_least)(const uint8_t* src, uint8_t t, uint32_t* dst, int64_t n);
  // sqrt_one; |a[i]| (sign bit cleared); scale_one; a[i] + b[i] and a[i] - b[i] in float;
  // complex_scale_one over n complex numbers (re, im pairs).
  void (*sqrt_f)(const float* a, float* dst, int64_t n);
  void (*abs_f)(const float* a, float* dst, int64_t n);
  void (*scale_f)(double k, const float* a, float* dst, int64_t n);
  void (*add_f)(const float* a, const float* b, float* dst, int64_t n);
  void (*sub_f)(const float* a, const float* b, float* dst, int64_t n);
  void (*complex_scale)(float k, const float* a, float* dst, int64_t n);
};

// Tables from Isa::kSse2 up; at Isa::kPlain the operation runs its own per-element code.
// SSE2 vectors at kSse2, AVX2 at kAvx2 and kAvx512, AVX-512 at kAvx512Vbmi.
const PointwiseKernels* pointwise_kernels(Isa level);

}  // namespace vistelmo
