// The turn kernels built for any x86-64 and for AVX2 (which the AVX-512 levels take too), and the
// table of each level.
#include "processing/kernels/turns.h"

#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "processing/kernels/isa.h"

namespace vistelmo {

namespace {

// Pixels of S bytes as the tiles and reversals move them.
struct Bytes3 {
  uint8_t b[3];
};
template <int S>
struct PixelOf;
template <>
struct PixelOf<1> {
  using type = uint8_t;
};
template <>
struct PixelOf<2> {
  using type = uint16_t;
};
template <>
struct PixelOf<3> {
  using type = Bytes3;
};
template <>
struct PixelOf<4> {
  using type = uint32_t;
};
template <>
struct PixelOf<8> {
  using type = uint64_t;
};

}  // namespace

namespace sse2_turns {
#include "processing/kernels/turns_body.h"

constexpr TurnKernels kKernels = {quarter<Sse, 1>, quarter<Sse, 2>, nullptr,
                                  quarter<Sse, 4>, quarter<Sse, 8>, nullptr,
                                  nullptr,         nullptr,         nullptr};
}  // namespace sse2_turns

VISTELMO_TARGET_BEGIN(VISTELMO_TARGET_AVX2)
namespace avx2_turns {
#include "processing/kernels/turns_body.h"

// Two 16-byte lanes: tiles of two squares each way.
using Avx2 = Tiles<2>;

// The half turn of three-byte pixels, four at a time: a 16-byte load holds four pixels whose order
// one byte shuffle reverses; the four bytes past them are written over by the next store. The
// first two pixels (whose load would start before the block) and the last few go one by one.
inline void reverse_block(const Bytes3* a, Bytes3* r, int64_t n) {
  const auto* src = reinterpret_cast<const unsigned char*>(a);
  auto* dst = reinterpret_cast<unsigned char*>(r);
  int64_t i = 0;
  for (; i < std::min<int64_t>(n, 2); i++) r[i] = a[n - 1 - i];
  for (; i + 6 <= n; i += 4) {
    const Lane v = load_vector<Lane>(src + 3 * (n - 4 - i));
    store_vector(dst + 3 * i, __builtin_shufflevector(v, v, 9, 10, 11, 6, 7, 8, 3, 4, 5, 0, 1, 2,
                                                      12, 13, 14, 15));
  }
  for (; i < n; i++) r[i] = a[n - 1 - i];
}

template <int S>
void reverse(const void* a, void* r, int64_t n) {
  using T = typename PixelOf<S>::type;
  reverse_block(static_cast<const T*>(a), static_cast<T*>(r), n);
}

constexpr TurnKernels kKernels = {quarter<Avx2, 1>, quarter<Avx2, 2>, quarter<Avx2, 3>,
                                  quarter<Avx2, 4>, quarter<Avx2, 8>, reverse<1>,
                                  reverse<3>,       reverse<4>,       reverse<8>};
}  // namespace avx2_turns
VISTELMO_TARGET_END

const TurnKernels* turn_kernels(Isa level) {
  static constexpr KernelTables<TurnKernels> kTables(&sse2_turns::kKernels, &avx2_turns::kKernels,
                                                     &avx2_turns::kKernels, &avx2_turns::kKernels);
  return kTables.at(level);
}

}  // namespace vistelmo
