// The passes of the planned FFT (processing/filters/fft_engine.cpp): Stockham passes of radix 2,
// 3, 4, 5, 8 and any other, built once per instruction-set level (fft_passes_body.h, built by
// fft_passes.cpp). The engine keeps the plain level's passes and the choice. Library sources
// only.
#pragma once

#include <vector>

#include "processing/kernels/isa.h"

namespace vistelmo {
namespace fft_engine {

// A complex number of the passes: the real part first, the layout of Quorvan::COMPLEX, whose
// arrays the engine hands the passes (fft_engine.cpp checks the layout).
struct PassComplex {
  double re;
  double im;
};

// The complex operations of the passes and of the engine, on either type.
template <class C>
[[gnu::always_inline]] inline C add(C a, C b) {
  return {a.re + b.re, a.im + b.im};
}
template <class C>
[[gnu::always_inline]] inline C sub(C a, C b) {
  return {a.re - b.re, a.im - b.im};
}
template <class C>
[[gnu::always_inline]] inline C mul(C a, C w) {
  return {a.re * w.re - a.im * w.im, a.re * w.im + a.im * w.re};
}
// The end of a line's transform: conjugated when forward, then divided unless the divisor is 1.
template <class C>
inline C finish(C v, bool forward, double divisor) {
  if (forward) v.im = -v.im;
  if (divisor != 1.0) v = {v.re / divisor, v.im / divisor};
  return v;
}

struct Pass {
  int radix;
  int ido;                         // length of the runs that share a twiddle row
  int l1;                          // butterflies done by the passes before
  std::vector<PassComplex> tw;     // tw[(j-1) ido + i] = root(j l1 i), exactly 1 for i = 0
  std::vector<PassComplex> roots;  // e^{2 pi i u/radix}
};

// The passes of a Stockham plan of length n, in order.
struct Passes {
  int n = 0;
  std::vector<Pass> passes;
};

// The kernels of one level. Every build does the same operations on each complex in the same
// order, so they give the same bits.
struct FftKernels {
  // Runs the passes from in to out (distinct; in is not written), scratch holding n elements.
  void (*stockham)(const Passes& p, const PassComplex* in, PassComplex* out, PassComplex* scratch);
  // The same over count interleaved lines (element e of line b at e count + b, count even;
  // scratch n count elements): radices 2 to 5 and 8 only.
  void (*stockham_lines)(const Passes& p, const PassComplex* in, PassComplex* out,
                         PassComplex* scratch, int count);
  // The sub-transforms of a first level of r blocks: block q of in becomes the transform (of
  // p's length m) of the subsequence in[q + j r], read conjugated when conj is set; out holds
  // r m elements of work space. p's first pass has radix 2, 3, 4, 5 or 8.
  void (*blocks)(const Passes& p, PassComplex* in, int r, bool conj, PassComplex* out,
                 PassComplex* scratch);
  // A radix-2 decimation-in-time level over the two halves of in, each a transform of length m:
  // out[k0] = a + b tw[k0], out[k0 + m] = a - b tw[k0], finished (see finish) as asked.
  void (*join2)(const PassComplex* in, int m, const PassComplex* tw, PassComplex* out, bool forward,
                double divisor);
};

// Tables from Isa::kSse2 up; at Isa::kPlain the operation runs its own per-element code.
// The SSE2 build at kSse2, the AVX2 build from kAvx2 up.
const FftKernels* fft_kernels(Isa level);

}  // namespace fft_engine
}  // namespace vistelmo
