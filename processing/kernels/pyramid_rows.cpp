// The pyramid's row kernels built for any x86-64, for AVX2 and for AVX-512, and the table of each
// level.
#include "processing/kernels/pyramid_rows.h"

#include <immintrin.h>

#include <cstdint>
#include <utility>

#include "processing/kernels/isa.h"

namespace vistelmo {

namespace sse2_pyramid {
constexpr int kLanes = 8;
#include "processing/kernels/pyramid_rows_body.h"
}  // namespace sse2_pyramid

VISTELMO_TARGET_BEGIN(VISTELMO_TARGET_AVX2)
namespace avx2_pyramid {
constexpr int kLanes = 16;
#include "processing/kernels/pyramid_rows_body.h"
}  // namespace avx2_pyramid
VISTELMO_TARGET_END

VISTELMO_TARGET_BEGIN(VISTELMO_TARGET_AVX512)
namespace avx512_pyramid {
constexpr int kLanes = 32;
#include "processing/kernels/pyramid_rows_body.h"
}  // namespace avx512_pyramid
VISTELMO_TARGET_END

const PyramidKernels* pyramid_kernels(Isa level) {
  static constexpr KernelTables<PyramidKernels> kTables(
      &sse2_pyramid::kKernels, &avx2_pyramid::kKernels, &avx512_pyramid::kKernels,
      &avx512_pyramid::kKernels);
  return kTables.at(level);
}

}  // namespace vistelmo
