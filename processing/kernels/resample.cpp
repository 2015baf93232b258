// The resampling kernels' table of each level from SSE2 up: the one-column loops and the byte
// means 16 a step on SSE2; the row loops, inner rows' lanes and line loops (one body each) four
// columns a step on AVX2 and eight on AVX-512; the byte means 32 a step on AVX2; with VBMI the
// typed byte pair means and the colour pair means (one body) 64 bytes a step.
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

// The row loops, the inner rows' lanes and the line loops four columns a step, and the byte means
// 32 a step; the loops and lanes eight columns a step on AVX-512; the byte means 64 a step with
// VBMI (the colour pairs alone).
VISTELMO_TARGET_BEGIN(VISTELMO_TARGET_AVX2)
namespace avx2_resample {
constexpr int kBytes = 32;
constexpr int kLanes = 4;
#include "processing/kernels/vector_ops_body.h"
// (after the vector operations)
#include "processing/kernels/resample_lanes_body.h"
// (after the lanes)
#include "processing/kernels/resample_lines_body.h"
#include "processing/kernels/resample_means_body.h"
#include "processing/kernels/resample_rows_body.h"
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
// (after the lanes)
#include "processing/kernels/resample_lines_body.h"
#include "processing/kernels/resample_rows_body.h"
}  // namespace avx512_resample
VISTELMO_TARGET_END
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

VISTELMO_TARGET_BEGIN(VISTELMO_TARGET_AVX512VBMI)
namespace avx512vbmi_resample {
constexpr int kBytes = 64;
#include "processing/kernels/vector_ops_body.h"
// (after the vector operations)
#include "processing/kernels/resample_colour_body.h"
}  // namespace avx512vbmi_resample
VISTELMO_TARGET_END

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

// The row loops with Rows and the inner rows with Lanes: avx2_resample's (four columns a step) or
// avx512_resample's (eight).
template <class Rows, class Img>
void wide_bilinear(const Sampler<Img>& s, int from, int to, const RowMap& m,
                   typename Img::Pixel* out) {
  Rows::bilinear_row(s, from, to, m, out, blend_into(out));
}
template <class Rows, class Img>
void wide_nearest(const Sampler<Img>& s, int from, int to, const RowMap& m,
                  typename Img::Pixel* out) {
  Rows::nearest_row(s, from, to, m, out);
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
template <class Rows, class Lanes, class Img>
constexpr RowKernels<Img> kWideRows = {wide_bilinear<Rows, Img>, wide_nearest<Rows, Img>,
                                       block_bilinear<Lanes, Img>, block_nearest<Lanes, Img>};

// The loops of a level from AVX2 up into k: Rows, Lanes and Lines of avx2_resample or
// avx512_resample.
template <class Rows, class Lanes, class Lines>
constexpr void wide_loops(ResampleKernels& k) {
  k.grey = kWideRows<Rows, Lanes, IMGGRY>;
  k.real = kWideRows<Rows, Lanes, IMGFLT>;
  k.complex = kWideRows<Rows, Lanes, IMGCPX>;
  k.colour = kWideRows<Rows, Lanes, IMGCOR>;
  k.byte_lines = {Lines::template blend_row<unsigned char>,
                  Lines::template average_row<unsigned char>};
  k.float_lines = {Lines::template blend_row<float>, Lines::template average_row<float>};
  k.add_row = Lines::add_row;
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
constexpr ResampleKernels table() {
  ResampleKernels k{};
  wide_loops<Rows, Lanes, Lines>(k);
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
  k.row_means = row_means;
  k.row_quads = row_quads;
  return k;
}
constexpr ResampleKernels kKernels = table();
}  // namespace avx2_resample

// The loops eight columns a step (the inner rows 1.1-1.4x the four-lane form on rotation); the
// byte means the AVX2 level's.
namespace avx512_resample {
constexpr ResampleKernels table() {
  ResampleKernels k = avx2_resample::kKernels;
  wide_loops<Rows, Lanes, Lines>(k);
  return k;
}
constexpr ResampleKernels kKernels = table();
}  // namespace avx512_resample

// With VBMI, the byte pair means of 64 a step, typed (resample_means.h gives the figure against
// the shared body at 64 bytes); and the colour pair means, 21 pixels a step.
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
