// The zoom's loops over lines of doubles (the contracts of resample.h's LineKernels and add_row)
// one element at a time, the SSE2 level's; resample_lines_body.h has the wider levels'. Library
// sources only.
#pragma once

#include <cstdint>

#include "processing/kernels/resample_sampler.h"

namespace vistelmo {

namespace sse2_resample {

template <class Pixel>
void blend_row(Pixel* out, int n, const double* l0, const int32_t* i0, Spread w0, const double* l1,
               const int32_t* i1, Spread w1) {
  for (int k = 0; k < n; k++)
    store_pixel(out[k], w0[k] * line_at(l0, i0, k) + w1[k] * line_at(l1, i1, k));
}

inline void add_row(double* sum, int n, const double* line, const int32_t* i) {
  for (int k = 0; k < n; k++) sum[k] += line_at(line, i, k);
}

template <class Pixel>
void average_row(Pixel* out, int n, const double* sum, Spread count, Spread inverse) {
  if (inverse.v != nullptr)
    for (int k = 0; k < n; k++) store_pixel(out[k], sum[k] * inverse[k]);
  else
    for (int k = 0; k < n; k++) store_pixel(out[k], sum[k] / count[k]);
}

}  // namespace sse2_resample

}  // namespace vistelmo
