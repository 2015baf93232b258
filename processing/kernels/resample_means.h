// The zoom's means of pairs and fours typed by hand: float pairs (SSE2, any level), byte quads for
// AVX2, and byte pairs for AVX-512 VBMI; resample_means_body.h holds the byte means written once.
// Library sources only.
#pragma once

#include <immintrin.h>

#include <algorithm>
#include <cstdint>

#include "processing/kernels/isa.h"
#include "processing/kernels/resample_sampler.h"

namespace vistelmo {

// Float pair means as the area pass sums them: ((0 + src[2k]) + src[2k + 1]) / 2 in float.
inline void pair_means(float* out, const float* src, int n) {
  const __m128 zero = _mm_setzero_ps(), two = _mm_set1_ps(2.0f);
  int k = 0;
  for (; k + 4 <= n; k += 4) {
    const __m128 lo = _mm_loadu_ps(src + 2 * k), hi = _mm_loadu_ps(src + 2 * k + 4);
    const __m128 even = _mm_shuffle_ps(lo, hi, 0x88), odd = _mm_shuffle_ps(lo, hi, 0xDD);
    _mm_storeu_ps(out + k, _mm_div_ps(_mm_add_ps(_mm_add_ps(zero, even), odd), two));
  }
  for (; k < n; k++) out[k] = (0.0f + src[2 * k] + src[2 * k + 1]) / 2.0f;
}

namespace avx2_resample {

// Byte quads typed for AVX2, sixteen outputs a step: byte pairs summed into words, word pairs into
// dwords. The generic form (resample_means_body.h) narrows by byte shuffles, three times the
// instructions, and measured 1.36x the time on the zoomfat IMGGRY x0.25 row.
__attribute__((target(VISTELMO_TARGET_AVX2))) inline void quad_means(unsigned char* out,
                                                                     const unsigned char* src,
                                                                     int n) {
  const __m256i ones8 = _mm256_set1_epi8(1), ones16 = _mm256_set1_epi16(1),
                two = _mm256_set1_epi32(2);
  int k = 0;
  for (; k + 16 <= n; k += 16) {
    __m256i q[2];
    for (int h = 0; h < 2; h++) {
      const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 4 * k + 32 * h));
      const __m256i sums = _mm256_madd_epi16(_mm256_maddubs_epi16(x, ones8), ones16);
      q[h] = _mm256_srli_epi32(_mm256_add_epi32(sums, two), 2);  // outputs 8h .. 8h + 7
    }
    // Words 0 .. 3, 8 .. 11 | 4 .. 7, 12 .. 15, put in order, then bytes.
    const __m256i w = _mm256_permute4x64_epi64(_mm256_packs_epi32(q[0], q[1]), 0xD8);
    const __m256i b = _mm256_permute4x64_epi64(_mm256_packus_epi16(w, w), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm256_castsi256_si128(b));
  }
  quad_means_from(k, out, src, n);
}

}  // namespace avx2_resample

namespace avx512vbmi_resample {

// Byte b of even (odd) is 2 b (2 b + 1): the first (second) bytes of 64 pairs in two vectors.
struct PairIndex {
  alignas(64) unsigned char even[64] = {};
  alignas(64) unsigned char odd[64] = {};
  constexpr PairIndex() {
    for (int b = 0; b < 64; b++) {
      even[b] = static_cast<unsigned char>(2 * b);
      odd[b] = static_cast<unsigned char>(2 * b + 1);
    }
  }
};
inline constexpr PairIndex kPairIndex{};

// 64 a step: the pairs' bytes gathered apart, then averaged; the last step under masks. The
// shared body built at 64 bytes (resample_means_body.h, words split and averaged, then narrowed)
// measured 0.195-0.211 ms against this one's 0.171-0.193 on zoomfat IMGGRY x0.5 of 2048 x 2048,
// alternating runs (the x0.5,x1 row within the noise).
__attribute__((target(VISTELMO_TARGET_AVX512VBMI))) inline void pair_means(unsigned char* out,
                                                                           const unsigned char* src,
                                                                           int n) {
  const __m512i even = _mm512_load_si512(kPairIndex.even), odd = _mm512_load_si512(kPairIndex.odd);
  const __mmask64 all = ~__mmask64{0};
  for (int k = 0; k < n; k += 64) {
    const int left = n - k;
    const __mmask64 lo = left >= 32 ? all : (__mmask64{1} << 2 * left) - 1;
    const __mmask64 hi = left >= 64 ? all : left <= 32 ? 0 : (__mmask64{1} << (2 * left - 64)) - 1;
    const __mmask64 done = left >= 64 ? all : (__mmask64{1} << left) - 1;
    const __m512i x = _mm512_maskz_loadu_epi8(lo, src + 2 * k);
    const __m512i y = _mm512_maskz_loadu_epi8(hi, src + 2 * k + 64);
    _mm512_mask_storeu_epi8(
        out + k, done,
        _mm512_avg_epu8(_mm512_permutex2var_epi8(x, even, y), _mm512_permutex2var_epi8(x, odd, y)));
  }
}

}  // namespace avx512vbmi_resample

}  // namespace vistelmo
