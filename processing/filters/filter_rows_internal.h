// The row kernels of one filter call at one level: the convolution family's sums of taps times
// padded rows and the separable family's passes, or at Isa::kPlain the filters' own loops, one
// output sample at a time (convolution_plain.cpp, separable.cpp). A filter reads the level once,
// at its public entry, and hands this to everything it calls. Library sources only.
#pragma once

#include <cstdint>

#include "processing/kernels/convolution_rows.h"
#include "processing/kernels/isa.h"
#include "processing/kernels/separable_rows.h"

namespace vistelmo {

class FilterRows {
 public:
  explicit FilterRows(Isa level)
      : conv_(convolution_kernels(level)), sep_(separable_kernels(level)) {}

  // out[j] = sum over p (outer) and q (inner) of taps[p * kc + q] * rows[p][j + dir * q], for
  // j = 0 .. n-1, each sum started from 0 and formed in that order. exact: every product is
  // exact in double (both factors floats), which a kernel may fuse into its add.
  void correlate_row(const double* const* rows, const double* taps, int kl, int kc, int dir, int n,
                     RowOut out, bool exact = false) const;
  // The output rows that correlate_rows forms in one call (1 at Isa::kPlain).
  int row_block() const { return conv_ ? conv_->block : 1; }
  // correlate_row for the R = row_block() outputs out[0 .. R-1] at once: output k reads
  // src[f + p] as its row p, f = k when dir > 0 and R-1-k when dir < 0 (src holds kl + R - 1
  // rows). The tap columns q < 64 set in skip may be left out: only for columns whose taps are
  // all zero, over rows whose samples are all finite (the sums are the same).
  void correlate_rows(const double* const* src, const double* taps, int kl, int kc, int dir, int n,
                      const RowOut* out, bool exact = false, const Ahead* ahead = nullptr,
                      uint64_t skip = 0) const;
  // d[j] = s[j] widened; for floats, whether every sample is finite.
  bool widen_row(const float* s, double* d, int n) const;
  void widen_row(const unsigned char* s, double* d, int n) const;

  // The separable passes (SeparableKernels, processing/kernels/separable_rows.h).
  void colour_row_pass(const EdgedBytes& s, int shift, const double* taps, int n, double* scratch,
                       double* out) const;
  void colour_column_pass(const double* const* q, const double* taps, int n, int rows, int w,
                          unsigned char* const* out, const RowsAhead& ahead = {}) const;
  void float_row_pass(const double* s, const double* taps, int n, int w, double* out) const;
  void column_pass(const double* const* q, const double* taps, int n, int rows, int w,
                   float* const* out, const RowsAhead& ahead = {}) const;
  void column_pass(const double* const* q, const double* taps, int n, int rows, int w,
                   double* const* out, const RowsAhead& ahead = {}) const;

 private:
  const ConvolutionKernels* conv_;
  const SeparableKernels* sep_;
};

// The row kernels at the current level.
inline FilterRows filter_rows() { return FilterRows(current_isa()); }

}  // namespace vistelmo
