// The row kernels of the spatial correlations and convolutions: sums of taps times padded rows,
// built once per instruction-set level (convolution_rows_body.h, built by convolution_rows.cpp).
// The filters keep the plain level's loops and the choice
// (processing/filters/filter_rows_internal.h, where each kernel's contract is written). Library
// sources only.
#pragma once

#include <cstdint>

#include "processing/kernels/isa.h"

namespace vistelmo {

// Where a row kernel puts its n sums: doubles, floats (the sums rounded), or doubles holding the
// sums rounded to float (a float row as the next pass reads it).
struct RowOut {
  enum Kind { kDouble, kFloat, kFloatWide };
  void* p;
  Kind kind;
  RowOut(double* d) : p(d), kind(kDouble) {}
  RowOut(float* f) : p(f), kind(kFloat) {}
  static RowOut float_wide(double* d) { return RowOut(d, kFloatWide); }

 private:
  RowOut(void* q, Kind k) : p(q), kind(k) {}
};

// Source rows that the next correlate_rows call widens: the kernel asks the cache for them a
// block of columns at a time as it goes. rows[k] (null: none) holds bytes bytes per column.
struct Ahead {
  static constexpr int kMax = 8;
  const void* rows[kMax];
  int count = 0, bytes = 0;
};

// The kernels of one level (FilterRows says what each forms). Every build forms the same sums in
// the same order.
struct ConvolutionKernels {
  using Row = void (*)(const double* const* rows, const double* taps, int kl, int kc, int dir,
                       int n, RowOut out);
  using Rows = void (*)(const double* const* src, const double* taps, int kl, int kc, int dir,
                        int n, const RowOut* out, const Ahead* ahead, uint64_t skip);
  // correlate_row; exact_row for products exact in double (see correlate_row).
  Row row, exact_row;
  // The output rows of one rows call (row_block()).
  int block;
  // correlate_rows, and its exact form.
  Rows rows, exact_rows;
  // widen_row.
  bool (*widen)(const float* s, double* d, int n);
  void (*widen_bytes)(const unsigned char* s, double* d, int n);
};

// Tables from Isa::kSse2 up; at Isa::kPlain the operation runs its own per-element code.
// The SSE2 build at kSse2, the AVX2 build at kAvx2, the AVX-512 build from kAvx512 up (its
// one-row kernel along rows taken from the AVX2 build).
const ConvolutionKernels* convolution_kernels(Isa level);

}  // namespace vistelmo
