// The pointwise kernels: one vector body (pointwise_body.h) built for any x86-64 (SSE2), for
// AVX2 and for AVX-512 (with VBMI), and the table of each level.
#include "processing/kernels/intrinsics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>

#include "processing/kernels/isa.h"
#include "processing/kernels/pointwise.h"

namespace vistelmo {

#define VISTELMO_BODY_LAMBDA
namespace sse2_pointwise {
constexpr int kBytes = 16;
#include "processing/kernels/pointwise_body.h"
}  // namespace sse2_pointwise
#undef VISTELMO_BODY_LAMBDA

VISTELMO_TARGET_BEGIN(VISTELMO_TARGET_AVX2)
#define VISTELMO_BODY_LAMBDA __attribute__((target(VISTELMO_TARGET_AVX2)))
namespace avx2_pointwise {
constexpr int kBytes = 32;
#include "processing/kernels/pointwise_body.h"
}  // namespace avx2_pointwise
#undef VISTELMO_BODY_LAMBDA
VISTELMO_TARGET_END

// The byte lookup and the threshold words permute bytes across the register (VBMI).
VISTELMO_TARGET_BEGIN(VISTELMO_TARGET_AVX512VBMI)
#define VISTELMO_BODY_LAMBDA __attribute__((target(VISTELMO_TARGET_AVX512VBMI)))
namespace avx512_pointwise {
constexpr int kBytes = 64;
#include "processing/kernels/pointwise_body.h"
}  // namespace avx512_pointwise
#undef VISTELMO_BODY_LAMBDA
VISTELMO_TARGET_END

// AVX-512 without VBMI keeps the AVX2 build.
const PointwiseKernels* pointwise_kernels(Isa level) {
  static constexpr KernelTables<PointwiseKernels> kTables(
      &sse2_pointwise::kKernels, &avx2_pointwise::kKernels, &avx2_pointwise::kKernels,
      &avx512_pointwise::kKernels);
  return kTables.at(level);
}

}  // namespace vistelmo
