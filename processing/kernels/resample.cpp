// The resampling kernels' table of each level from SSE2 up: the one-column loops and the byte
// means 16 a step on SSE2; the AVX2 row loops, line loops and byte means; the inner rows' lanes
// (one body) four columns a step on AVX2 and eight on AVX-512; the VBMI pair means.
#include "processing/kernels/intrinsics.h"

#include <complex>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "processing/kernels/resample.h"

#include "processing/kernels/isa.h"
#include "processing/kernels/resample_lines.h"
#include "processing/kernels/resample_means.h"
#include "processing/kernels/resample_rows.h"

namespace vistelmo {

namespace sse2_resample {
constexpr int kBytes = 16;
#include "processing/kernels/vector_ops_body.h"
// (after the vector operations)
#include "processing/kernels/resample_means_body.h"
}  // namespace sse2_resample

// The byte means 32 a step and the inner rows' lanes four columns a step; the lanes eight columns
// a step on AVX-512.
VISTELMO_TARGET_BEGIN(VISTELMO_TARGET_AVX2)
namespace avx2_resample {
constexpr int kBytes = 32;
constexpr int kLanes = 4;
#include "processing/kernels/vector_ops_body.h"
// (after the vector operations)
#include "processing/kernels/resample_lanes_body.h"
#include "processing/kernels/resample_means_body.h"
}  // namespace avx2_resample
VISTELMO_TARGET_END

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
VISTELMO_TARGET_BEGIN(VISTELMO_TARGET_AVX512)
namespace avx512_resample {
constexpr int kLanes = 8;
#include "processing/kernels/vector_ops_body.h"
// (after the vector operations)
#include "processing/kernels/resample_lanes_body.h"
}  // namespace avx512_resample
VISTELMO_TARGET_END
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace {

// The tail of every row loop: the columns one at a time, blended as store_blend stores them.
template <class Pixel>
auto blend_into(Pixel* out) {
  return [out](int c, double dx, double dy, const SampleQuad<Pixel>& q) {
    store_blend(out[c], bilinear_weights(dx, dy), q);
  };
}

// The one-column row loops (the SSE2 level's).
template <class Img>
void column_bilinear(const Sampler<Img>& s, int from, int to, const RowMap& m,
                     typename Img::Pixel* out) {
  bilinear_row(s, from, to, m, blend_into(out));
}
template <class Img>
void column_nearest(const Sampler<Img>& s, int from, int to, const RowMap& m,
                    typename Img::Pixel* out) {
  nearest_row(s, from, to, m, [out](int c, typename Img::Pixel v) { out[c] = v; });
}

// The AVX2 row loops (resample_rows.h), and the inner rows with Lanes: avx2_resample::Lanes (four
// columns a step) or avx512_resample::Lanes (eight).
template <class Img>
void typed_bilinear(const Sampler<Img>& s, int from, int to, const RowMap& m,
                    typename Img::Pixel* out) {
  avx2_resample::bilinear_row(s, from, to, m, out, blend_into(out));
}
template <class Img>
void typed_nearest(const Sampler<Img>& s, int from, int to, const RowMap& m,
                   typename Img::Pixel* out) {
  avx2_resample::nearest_row(s, from, to, m, out);
}
template <class Lanes, class Img>
void block_bilinear(const Sampler<Img>& s, int from, int to, const RowMap& m,
                    typename Img::Pixel* out) {
  inner_bilinear_row<Lanes>(s, from, to, m, out, blend_into(out));
}
template <class Lanes, class Img>
void block_nearest(const Sampler<Img>& s, int from, int to, const RowMap& m,
                   typename Img::Pixel* out) {
  inner_nearest_row<Lanes>(s, from, to, m, out);
}
template <class Lanes, class Img>
constexpr RowKernels<Img> kBlockRows = {typed_bilinear<Img>, typed_nearest<Img>,
                                        block_bilinear<Lanes, Img>, block_nearest<Lanes, Img>};

// The tables from the AVX2 level up, with the inner rows' Lanes.
template <class Lanes>
constexpr ResampleKernels avx2_table() {
  ResampleKernels k{};
  k.grey = kBlockRows<Lanes, IMGGRY>;
  k.real = kBlockRows<Lanes, IMGFLT>;
  k.complex = kBlockRows<Lanes, IMGCPX>;
  k.colour = kBlockRows<Lanes, IMGCOR>;
  k.byte_lines = {avx2_resample::blend_row<unsigned char>,
                  avx2_resample::average_row<unsigned char>};
  k.float_lines = {avx2_resample::blend_row<float>, avx2_resample::average_row<float>};
  k.add_row = avx2_resample::add_row;
  // Runs shorter than an AVX2 step take the SSE2 level's: a call per short run cost more than the
  // run.
  k.pair_means = [](unsigned char* out, const unsigned char* src, int n) {
    if (n >= 32) return avx2_resample::pair_means(out, src, n);
    sse2_resample::pair_means(out, src, n);
  };
  k.quad_means = [](unsigned char* out, const unsigned char* src, int n) {
    if (n >= 16) return avx2_resample::quad_means(out, src, n);
    quad_means_from(0, out, src, n);
  };
  k.row_means = avx2_resample::row_means;
  k.row_quads = avx2_resample::row_quads;
  return k;
}

}  // namespace

// Each level's table, filled by name; colour_pair_means has a kernel with VBMI only.
namespace sse2_resample {
template <class Img>
constexpr RowKernels<Img> kRows = {column_bilinear<Img>, column_nearest<Img>, nullptr, nullptr};
constexpr ResampleKernels table() {
  ResampleKernels k{};
  k.grey = kRows<IMGGRY>;
  k.real = kRows<IMGFLT>;
  k.complex = kRows<IMGCPX>;
  k.colour = kRows<IMGCOR>;
  k.byte_lines = {blend_row<unsigned char>, average_row<unsigned char>};
  k.float_lines = {blend_row<float>, average_row<float>};
  k.add_row = add_row;
  k.pair_means = pair_means;
  k.quad_means = [](unsigned char* out, const unsigned char* src, int n) {
    quad_means_from(0, out, src, n);
  };
  k.row_means = row_means;
  k.row_quads = [](unsigned char* out, const unsigned char* const* r, int n) {
    row_quads_from(0, out, r, n);
  };
  return k;
}
constexpr ResampleKernels kKernels = table();
}  // namespace sse2_resample

namespace avx2_resample {
constexpr ResampleKernels kKernels = avx2_table<Lanes>();
}  // namespace avx2_resample

// The inner rows eight columns a step (1.1-1.4x the four-lane form on rotation); the rest of the
// AVX2 level's.
namespace avx512_resample {
constexpr ResampleKernels kKernels = avx2_table<Lanes>();
}  // namespace avx512_resample

// With VBMI, the byte pair means of 64 a step: measured 0.146 ms against the AVX2 level's 0.185 on
// zoomfat IMGGRY x0.5 (3.99 against 3.83 ms on the x0.5,x1 row, within the noise).
namespace avx512vbmi_resample {
constexpr ResampleKernels table() {
  ResampleKernels k = avx512_resample::kKernels;
  k.pair_means = [](unsigned char* out, const unsigned char* src, int n) {
    if (n >= 32) return pair_means(out, src, n);
    sse2_resample::pair_means(out, src, n);
  };
  k.colour_pair_means = colour_pair_means;
  return k;
}
constexpr ResampleKernels kKernels = table();
}  // namespace avx512vbmi_resample

const ResampleKernels* resample_kernels(Isa level) {
  static constexpr KernelTables<ResampleKernels> kTables(
      &sse2_resample::kKernels, &avx2_resample::kKernels, &avx512_resample::kKernels,
      &avx512vbmi_resample::kKernels);
  return kTables.at(level);
}

}  // namespace vistelmo
