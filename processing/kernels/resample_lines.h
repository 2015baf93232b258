// The zoom's loops over lines of doubles (the contracts of resample.h's LineKernels and add_row):
// one element at a time on the SSE2 level, four at a time typed for AVX2 (the AVX-512 levels run
// those too). Library sources only.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "processing/kernels/isa.h"
#include "processing/kernels/resample_rows.h"
#include "processing/kernels/resample_sampler.h"

namespace vistelmo {

namespace avx2_resample {

__attribute__((target(VISTELMO_TARGET_AVX2))) inline __m256d line4(const double* line,
                                                                   const int32_t* i, int k) {
  // Four loads beat a gather here.
  if (i == nullptr) return _mm256_loadu_pd(line + k);
  return _mm256_set_pd(line[i[k + 3]], line[i[k + 2]], line[i[k + 1]], line[i[k]]);
}
__attribute__((target(VISTELMO_TARGET_AVX2))) inline __m256d spread4(const Spread& s, int k) {
  return s.step == 0 ? _mm256_set1_pd(s.v[0]) : _mm256_loadu_pd(s.v + k);
}

template <class Pixel>
__attribute__((target(VISTELMO_TARGET_AVX2))) void blend_row(Pixel* out, int n, const double* l0,
                                                             const int32_t* i0, Spread w0,
                                                             const double* l1, const int32_t* i1,
                                                             Spread w1) {
  int k = 0;
  for (; k + 4 <= n; k += 4) {
    const __m256d a = _mm256_mul_pd(spread4(w0, k), line4(l0, i0, k));
    const __m256d b = _mm256_mul_pd(spread4(w1, k), line4(l1, i1, k));
    store(out + k, _mm256_add_pd(a, b));
  }
  for (; k < n; k++)
    store_pixel(out[k],
                w0[k] * vistelmo::line_at(l0, i0, k) + w1[k] * vistelmo::line_at(l1, i1, k));
}

__attribute__((target(VISTELMO_TARGET_AVX2))) inline void add_row(double* sum, int n,
                                                                  const double* line,
                                                                  const int32_t* i) {
  int k = 0;
  for (; k + 4 <= n; k += 4)
    _mm256_storeu_pd(sum + k, _mm256_add_pd(_mm256_loadu_pd(sum + k), line4(line, i, k)));
  for (; k < n; k++) sum[k] += vistelmo::line_at(line, i, k);
}

template <class Pixel>
__attribute__((target(VISTELMO_TARGET_AVX2))) void average_row(Pixel* out, int n, const double* sum,
                                                               Spread count, Spread inverse) {
  int k = 0;
  if (inverse.v != nullptr) {
    for (; k + 4 <= n; k += 4)
      store(out + k, _mm256_mul_pd(_mm256_loadu_pd(sum + k), spread4(inverse, k)));
    for (; k < n; k++) store_pixel(out[k], sum[k] * inverse[k]);
    return;
  }
  for (; k + 4 <= n; k += 4)
    store(out + k, _mm256_div_pd(_mm256_loadu_pd(sum + k), spread4(count, k)));
  for (; k < n; k++) store_pixel(out[k], sum[k] / count[k]);
}

}  // namespace avx2_resample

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
