// Planned FFT engine behind the Quorvan routines and the wrappers: plans cached by length,
// Stockham passes of radix 8, 4, 2, 3, 5 and small primes for smooth lengths, Bluestein's
// convolution over a length of factors 2, 3 and 5 for the others.
#pragma once

#include "processing/filters/fft.h"
#include "processing/kernels/fft_passes.h"
#include "processing/kernels/isa.h"

namespace vistelmo {
namespace fft_engine {

using Quorvan::COMPLEX;

// Every transform runs at the level its public entry read once (the passes of that level, or at
// Isa::kPlain the engine's own).

// out[k] = sum over j of in[j] e^{+2 pi i jk/n}, unscaled; in is left as it is. in and out are
// distinct arrays of n elements; n >= 1.
void dft(Isa level, const COMPLEX* in, int n, COMPLEX* out);

// dft of count lines of length n stored interleaved: element e of line c at in[e count + c].
void dft_lines(Isa level, const COMPLEX* in, int n, int count, COMPLEX* out);

// How a line is transformed: forward lines are conjugated on the way in and out; every
// result is divided by the divisor unless it is 1.
struct Line {
  bool forward;
  double divisor;
};
// The transform of Quorvan::Fourier, with the line's conjugations and divisor: for composite n,
// in holds on return the first level's sub-transforms (block q is the transform of the
// subsequence in[q + j r] as conjugated, r the smallest factor of n); for n 1 or prime, in holds
// its entry values, conjugated when forward.
void fourier_levels(Isa level, COMPLEX* in, int n, COMPLEX* out, const Line& line);

// The line of Quorvan::fft, ifft, nfft or infft of length n.
Line fft_line(int n);
Line ifft_line(int n);
Line nfft_line(int n);
Line infft_line(int n);

}  // namespace fft_engine
}  // namespace vistelmo
