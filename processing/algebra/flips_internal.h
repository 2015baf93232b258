// The half-turn kernel, shared with the pointwise reflection. The turns run per pixel at
// Isa::kPlain, the kernels of processing/kernels/turns.h above.
#pragma once

#include <cstdint>

namespace vistelmo {

// r[n-1-k] = a[k] for k in [0, n): a row-major block turned by 180 degrees.
void reverse_pixels(const uint8_t* a, uint8_t* r, int64_t n);
void reverse_pixels(const float* a, float* r, int64_t n);

}  // namespace vistelmo
