// The convolution family's row sums at one level (FilterRows): the level's kernels, or at
// Isa::kPlain the loops below, one output sample at a time in the order the kernels keep.
#include <cmath>
#include <cstdint>

#include "processing/filters/filter_rows_internal.h"

namespace vistelmo {

namespace {

// Output j of correlate_row: its taps in (p, q) order from +0.
double tap_sum(const double* const* rows, const double* taps, int kl, int kc, int dir, int j) {
  double s = 0;
  for (int p = 0; p < kl; p++)
    for (int q = 0; q < kc; q++) s += taps[p * kc + q] * rows[p][j + dir * q];
  return s;
}

void store(RowOut out, int j, double v) {
  if (out.kind == RowOut::kFloat)
    static_cast<float*>(out.p)[j] = static_cast<float>(v);
  else if (out.kind == RowOut::kFloatWide)
    static_cast<double*>(out.p)[j] = static_cast<float>(v);
  else
    static_cast<double*>(out.p)[j] = v;
}

}  // namespace

// An exact product fused into its add rounds as the separate add does: the plain sums serve both.
void FilterRows::correlate_row(const double* const* rows, const double* taps, int kl, int kc,
                               int dir, int n, RowOut out, bool exact) const {
  if (conv_) return (exact ? conv_->exact_row : conv_->row)(rows, taps, kl, kc, dir, n, out);
  for (int j = 0; j < n; j++) store(out, j, tap_sum(rows, taps, kl, kc, dir, j));
}

// Leaving out the zero columns gives the same sums: the plain rows add every tap.
void FilterRows::correlate_rows(const double* const* src, const double* taps, int kl, int kc,
                                int dir, int n, const RowOut* out, bool exact, const Ahead* ahead,
                                uint64_t skip) const {
  if (conv_)
    return (exact ? conv_->exact_rows : conv_->rows)(src, taps, kl, kc, dir, n, out, ahead, skip);
  const int r = row_block();
  for (int k = 0; k < r; k++)
    correlate_row(src + (dir < 0 ? r - 1 - k : k), taps, kl, kc, dir, n, out[k]);
}

bool FilterRows::widen_row(const float* s, double* d, int n) const {
  if (conv_) return conv_->widen(s, d, n);
  bool finite = true;
  for (int j = 0; j < n; j++) {
    d[j] = s[j];
    finite = finite && std::isfinite(s[j]);
  }
  return finite;
}

void FilterRows::widen_row(const unsigned char* s, double* d, int n) const {
  if (conv_) return conv_->widen_bytes(s, d, n);
  for (int j = 0; j < n; j++) d[j] = s[j];
}

}  // namespace vistelmo
