// The median kernels built for the SSE2, AVX2 and AVX-512 levels, and the table of each level.
#include "processing/kernels/median_kernels.h"

#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

#include "processing/kernels/batcher.h"
#include "processing/kernels/isa.h"

namespace vistelmo {

#define VISTELMO_BODY_LAMBDA
namespace sse2_medians {
constexpr int kBytes = 16;
#include "processing/kernels/median_kernels_body.h"
}  // namespace sse2_medians
#undef VISTELMO_BODY_LAMBDA

VISTELMO_TARGET_BEGIN(VISTELMO_TARGET_AVX2)
#define VISTELMO_BODY_LAMBDA __attribute__((target(VISTELMO_TARGET_AVX2)))
namespace avx2_medians {
constexpr int kBytes = 32;
#include "processing/kernels/median_kernels_body.h"
}  // namespace avx2_medians
#undef VISTELMO_BODY_LAMBDA
VISTELMO_TARGET_END

VISTELMO_TARGET_BEGIN(VISTELMO_TARGET_AVX512)
#define VISTELMO_BODY_LAMBDA __attribute__((target(VISTELMO_TARGET_AVX512)))
namespace avx512_medians {
namespace {  // only some kernels are taken from this build (see kKernels below)
namespace wide {
constexpr int kBytes = 64;
#include "processing/kernels/median_kernels_body.h"
}  // namespace wide
}  // namespace
}  // namespace avx512_medians
#undef VISTELMO_BODY_LAMBDA
VISTELMO_TARGET_END

namespace avx512_medians {

// The AVX-512 levels: the networks, the double medians and the grey 5 x 5 windows of the 512-bit
// build; the grey 3 x 3 windows (as fast at 256 bits) of the AVX2 one.
constexpr MedianKernels table() {
  MedianKernels k = wide::kKernels;
  k.median3_u8 = avx2_medians::kKernels.median3_u8;
  k.median3_c3_u8 = avx2_medians::kKernels.median3_c3_u8;
  return k;
}

constexpr MedianKernels kKernels = table();

}  // namespace avx512_medians

const MedianKernels* median_kernels(Isa level) {
  static constexpr KernelTables<MedianKernels> kTables(
      &sse2_medians::kKernels, &avx2_medians::kKernels, &avx512_medians::kKernels,
      &avx512_medians::kKernels);
  return kTables.at(level);
}

}  // namespace vistelmo
