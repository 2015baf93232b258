// The vector operations and constants the kernels share. The operations live in
// vector_ops_body.h, which each kernel body also includes inside the namespace of each of its
// builds; the copy here serves code outside the target regions.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <utility>

namespace vistelmo {

#include "processing/kernels/vector_ops_body.h"

}  // namespace vistelmo
