// The area kernels' table of each level from SSE2 up: the loops written once and built per level
// (zoom_area_body.h), and the kernels typed by hand for AVX2 and AVX-512 VBMI (zoom_area_simd.h).
#include "processing/kernels/intrinsics.h"

#include <cstdint>
#include <cstring>

#include "images/colour_internal.h"
#include "processing/kernels/isa.h"
#include "processing/kernels/zoom_area.h"
#include "processing/kernels/zoom_area_simd.h"

namespace vistelmo {

namespace sse2_area {
constexpr int kDoubles = 2;
typedef double Doubles __attribute__((vector_size(16)));
inline Doubles widen(const float* p) {
  return Doubles(
      _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)))));
}
inline void store_bytes(unsigned char* p, Doubles x) {
  const __m128i w = _mm_packs_epi32(_mm_cvttpd_epi32(__m128d(x)), _mm_setzero_si128());
  const uint16_t b = static_cast<uint16_t>(_mm_cvtsi128_si32(_mm_packus_epi16(w, w)));
  std::memcpy(p, &b, 2);
}
// The channels split one pixel at a time.
void split_channels(const unsigned char* src, int n, unsigned char* const* planes,
                    const unsigned char*) {
  split_from(0, src, n, planes);
}
#include "processing/kernels/zoom_area_body.h"
}  // namespace sse2_area

VISTELMO_TARGET_BEGIN(VISTELMO_TARGET_AVX2)
namespace avx2_area {
constexpr int kDoubles = 4;
typedef double Doubles __attribute__((vector_size(32)));
inline Doubles widen(const float* p) { return Doubles(_mm256_cvtps_pd(_mm_loadu_ps(p))); }
inline void store_bytes(unsigned char* p, Doubles x) {
  const __m128i w = _mm_packs_epi32(_mm256_cvttpd_epi32(__m256d(x)), _mm_setzero_si128());
  const int32_t b = _mm_cvtsi128_si32(_mm_packus_epi16(w, w));
  std::memcpy(p, &b, 4);
}
#include "processing/kernels/zoom_area_body.h"
}  // namespace avx2_area
VISTELMO_TARGET_END

VISTELMO_TARGET_BEGIN(VISTELMO_TARGET_AVX512VBMI)
namespace avx512vbmi_area {
constexpr int kDoubles = 8;
typedef double Doubles __attribute__((vector_size(64)));
inline Doubles widen(const float* p) { return Doubles(_mm512_cvtps_pd(_mm256_loadu_ps(p))); }
inline void store_bytes(unsigned char* p, Doubles x) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p),
                   _mm256_cvtepi32_epi8(_mm512_cvttpd_epi32(__m512d(x))));
}
#include "processing/kernels/zoom_area_body.h"
}  // namespace avx512vbmi_area
VISTELMO_TARGET_END

// Each level's table, filled by name. A null entry: the level has none, the caller goes without.
namespace sse2_area {
constexpr AreaKernels kKernels = {
    .pair_means = nullptr,
    .quad_means = nullptr,
    .mixed_means = nullptr,
    .quarters = false,
    .window_blend_row = nullptr,
    .units_to_bytes = units_to_bytes,
    .split_channels = split_channels,
    .merge_channels = merge_channels,
};
}  // namespace sse2_area

// Also the AVX-512 level's (without VBMI).
namespace avx2_area {
constexpr AreaKernels kKernels = {
    .pair_means = pair_means,
    .quad_means = nullptr,
    .mixed_means = mixed_means,
    .quarters = true,
    .window_blend_row = nullptr,
    .units_to_bytes = units_to_bytes,
    .split_channels = split_channels,
    .merge_channels = merge_channels,
};
}  // namespace avx2_area

// The channels split by the AVX2 level's kernel.
namespace avx512vbmi_area {
constexpr AreaKernels kKernels = {
    .pair_means = pair_means,
    .quad_means = quad_means,
    .mixed_means = mixed_means,
    .quarters = false,
    .window_blend_row = window_blend_row,
    .units_to_bytes = units_to_bytes,
    .split_channels = avx2_area::split_channels,
    .merge_channels = merge_channels,
};
}  // namespace avx512vbmi_area

const AreaKernels* area_kernels(Isa level) {
  static constexpr KernelTables<AreaKernels> kTables(
      &sse2_area::kKernels, &avx2_area::kKernels, &avx2_area::kKernels, &avx512vbmi_area::kKernels);
  return kTables.at(level);
}

}  // namespace vistelmo
