// Same-size convolution with a kernel image, and the fixed difference kernels.
#include "processing/filters/convolution.h"

#include <vector>

#include "foundation/erro.h"
#include "processing/filters/convolve_internal.h"

namespace {

// Rows i0 .. i0+n-1 of the convolution of a (outside value backg) with k into out[0 .. n-1].
template <class Img>
void convolve_band(const vistelmo::FilterRows& rows, const Img& a, typename Img::Pixel backg,
                   const Img& k, char modo, int i0, int n, typename Img::Pixel* const* out) {
  using Pixel = typename Img::Pixel;
  // An empty or null kernel gives kl = kc = 0, so taps stays empty and correlate_real stores zeros
  // in every output row without reading a.
  const int kl = k.nl() > 0 && k.nc() > 0 && k.data ? k.nl() : 0, kc = kl > 0 ? k.nc() : 0;
  // The taps are copied into doubles, row-major, the form the row kernels add.
  const std::vector<double> taps(k.data, k.data + size_t(kl) * kc);
  // With row0 = k.lc + i0, col0 = k.cc and dir = -1, out[i] (source row i0 + i) sums k(p, q) *
  // a(i0 + i + k.lc - p, j + k.cc - q), the kernel mirrored. With centre (1, 1), output (0, 0) of
  // a 3 x 3 kernel reads rows 1, 0 and -1; row -1 comes from modo.
  vistelmo::RowStore<Pixel> store{out};
  vistelmo::PlaneRef<Pixel> src = vistelmo::plane_of(a);
  // This outside value replaces the view's own, so convolve_outside can read a with another value
  // without copying it.
  src.backg = backg;
  // Float pixels times float taps: every product is exact in double.
  vistelmo::correlate_real(rows, src, vistelmo::Widen{}, modo, n, a.nc(), taps.data(), kl, kc,
                           k.lc + i0, k.cc, -1, store, std::is_same_v<Pixel, float>, true);
}

template <class Img>
Img convolve_same(const Img& a, typename Img::Pixel backg, const Img& k, char modo) {
  // The result has a's size; fresh_image maps its pages up front because the band writes every
  // pixel.
  Img r = vistelmo::fresh_image<Img>(a.nl(), a.nc());
  // The whole image is one band starting at row 0, computed at the default filter_rows() level.
  convolve_band(vistelmo::filter_rows(), a, backg, k, modo, 0, a.nl(), r.rows);
  return r;
}

IMGFLT kernel(int nl, int nc, const float* values) {
  IMGFLT k;
  k.resize(nl, nc);
  k.fill(values);
  return k;
}

// Picks the 'x' or the 'y' table; any other letter fails with the function's message.
IMGFLT directed(char direcao, const char* msg, int nl, int nc, const float* x, const float* y) {
  // Only the letters 'x' and 'y' select a table.
  if (direcao == 'x') return kernel(nl, nc, x);
  if (direcao == 'y') return kernel(nl, nc, y);
  erro(msg, "");
}

}  // namespace

// Outside samples take a's own backg.
IMGFLT convolucao(const IMGFLT& a, const IMGFLT& k, char modo) {
  return convolve_same(a, a.backg, k, modo);
}
IMGDBL convolucao(const IMGDBL& a, const IMGDBL& k, char modo) {
  return convolve_same(a, a.backg, k, modo);
}
IMGFLT vistelmo::convolve_outside(const IMGFLT& a, float backg, const IMGFLT& k, char modo) {
  return convolve_same(a, backg, k, modo);
}
IMGDBL vistelmo::convolve_outside(const IMGDBL& a, double backg, const IMGDBL& k, char modo) {
  return convolve_same(a, backg, k, modo);
}
// Lets a caller split convolucao into bands: out[k] receives row i0 + k, read with a's backg.
void vistelmo::convolve_rows(const FilterRows& rows, const IMGFLT& a, const IMGFLT& k, char modo,
                             int i0, int n, float* const* out) {
  convolve_band(rows, a, a.backg, k, modo, i0, n, out);
}

IMGFLT laplace4() {
  // The centre weighs 4 against its four edge neighbours; the taps sum to 0, so a flat region
  // gives 0.
  static const float v[] = {0, -1, 0, -1, 4, -1, 0, -1, 0};
  return kernel(3, 3, v);
}

// Like laplace4 but over all eight neighbours, again summing to 0.
IMGFLT laplace8() {
  static const float v[] = {-1, -1, -1, -1, 8, -1, -1, -1, -1};
  return kernel(3, 3, v);
}

IMGFLT derivparc(char direcao) {
  // With the middle tap as centre, the mirroring gives a(i, j+1) - a(i, j-1) for 'x' and a(i-1, j)
  // - a(i+1, j) for 'y'.
  static const float v[] = {1, 0, -1}, w[] = {-1, 0, 1};
  if (direcao == 'x') return kernel(1, 3, v);
  if (direcao == 'y') return kernel(3, 1, w);
  erro("Erro derivparc: direcao invalido", "");
}

IMGFLT sobel(char direcao) {
  // Column differences weighted 1, 2, 1 down the rows for 'x'; the transposed weighting for 'y'.
  static const float x[] = {1, 0, -1, 2, 0, -2, 1, 0, -1};
  static const float y[] = {-1, -2, -1, 0, 0, 0, 1, 2, 1};
  return directed(direcao, "Erro sobel: direcao invalido", 3, 3, x, y);
}

IMGFLT prewitt(char direcao) {
  // Like sobel, with equal weights 1, 1, 1.
  static const float x[] = {1, 0, -1, 1, 0, -1, 1, 0, -1};
  static const float y[] = {-1, -1, -1, 0, 0, 0, 1, 1, 1};
  return directed(direcao, "Erro prewitt: direcao invalido", 3, 3, x, y);
}

IMGFLT sobeld(char direcao) {
  // Diagonal variants: 'x' is zero on the main diagonal and 'y' on the anti-diagonal.
  static const float x[] = {0, -1, -2, 1, 0, -1, 2, 1, 0};
  static const float y[] = {-2, -1, 0, -1, 0, 1, 0, 1, 2};
  return directed(direcao, "Erro sobeld: direcao invalido", 3, 3, x, y);
}

IMGFLT prewittd(char direcao) {
  static const float x[] = {0, -1, -1, 1, 0, -1, 1, 1, 0};
  static const float y[] = {-1, -1, 0, -1, 0, 1, 0, 1, 1};
  return directed(direcao, "Erro prewittd: direcao invalido", 3, 3, x, y);
}

IMGFLT roberts(char direcao) {
  // 2 x 2 differences, each along one of the two diagonals.
  static const float x[] = {0, -1, 1, 0}, y[] = {-1, 0, 0, 1};
  return directed(direcao, "Erro roberts: direcao invalido", 2, 2, x, y);
}
