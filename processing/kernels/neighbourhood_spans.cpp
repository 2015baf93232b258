// The span kernels built three times, for the SSE2, AVX2 and AVX-512 levels, and the table of each
// level. Each build sets its vector width (doubles a vector, and bytes), and how many rows of
// windows and vectors of each the float means take at a time.
#include "processing/kernels/neighbourhood_spans.h"

#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <utility>

#include "processing/kernels/isa.h"

namespace vistelmo {

#define VISTELMO_BODY_LAMBDA
namespace sse2_spans {
constexpr int kLanes = 4, kRows = 2, kBlocks = 2, kBytes = 16;
#include "processing/kernels/neighbourhood_spans_body.h"
}  // namespace sse2_spans
#undef VISTELMO_BODY_LAMBDA

VISTELMO_TARGET_BEGIN(VISTELMO_TARGET_AVX2)
#define VISTELMO_BODY_LAMBDA __attribute__((target(VISTELMO_TARGET_AVX2)))
namespace avx2_spans {
constexpr int kLanes = 4, kRows = 4, kBlocks = 3, kBytes = 32;
#include "processing/kernels/neighbourhood_spans_body.h"
}  // namespace avx2_spans
#undef VISTELMO_BODY_LAMBDA
VISTELMO_TARGET_END

VISTELMO_TARGET_BEGIN(VISTELMO_TARGET_AVX512)
#define VISTELMO_BODY_LAMBDA __attribute__((target(VISTELMO_TARGET_AVX512)))
namespace avx512_spans {
namespace {  // only some kernels are taken from this build (see kKernels below)
namespace wide {
constexpr int kLanes = 8, kRows = 8, kBlocks = 3, kBytes = 64;
#include "processing/kernels/neighbourhood_spans_body.h"
}  // namespace wide
}  // namespace
}  // namespace avx512_spans
#undef VISTELMO_BODY_LAMBDA
VISTELMO_TARGET_END

namespace avx512_spans {

// The AVX-512 levels: the float means, byte taps and rows, float checks and 32-bit sums of the
// 512-bit build; the rest (byte and word kernels, as fast or faster at 256 bits) of the AVX2 one.
constexpr SpanKernels table() {
  const SpanKernels& w = wide::kKernels;
  SpanKernels k = avx2_spans::kKernels;
  k.rows_at_once = w.rows_at_once;
  k.window_means = w.window_means;
  k.min_taps_u8 = w.min_taps_u8;
  k.max_taps_u8 = w.max_taps_u8;
  k.whole_scaled_f32 = w.whole_scaled_f32;
  k.quotients_f32 = w.quotients_f32;
  k.sums32 = w.sums32;
  k.mean_u8 = w.mean_u8;
  k.add_sub_u16_i32 = w.add_sub_u16_i32;
  k.min_rows_u8 = w.min_rows_u8;
  k.max_rows_u8 = w.max_rows_u8;
  k.rows_lines = w.rows_lines;
  return k;
}

constexpr SpanKernels kKernels = table();

}  // namespace avx512_spans

const SpanKernels* span_kernels(Isa level) {
  static constexpr KernelTables<SpanKernels> kTables(&sse2_spans::kKernels, &avx2_spans::kKernels,
                                                     &avx512_spans::kKernels,
                                                     &avx512_spans::kKernels);
  return kTables.at(level);
}

}  // namespace vistelmo
