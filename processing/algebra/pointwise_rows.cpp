// The row operations of the pointwise operators: the level's kernels, or at Isa::kPlain the loops
// below, one element at a time by the rules of processing/kernels/pointwise.h.
#include <cmath>
#include <cstdint>
#include <utility>

#include "processing/algebra/pointwise_internal.h"

namespace vistelmo {
namespace {

// One loop per operation, with byte_op fixed at compile time so that the loop body has no switch.
template <ByteOp op>
void zip_loop(const uint8_t* a, const uint8_t* b, uint8_t* dst, int64_t n) {
  for (int64_t i = 0; i < n; i++) dst[i] = byte_op<op>(a[i], b[i]);
}
template <ByteOp op>
void with_loop(const uint8_t* a, uint8_t k, uint8_t* dst, int64_t n) {
  for (int64_t i = 0; i < n; i++) dst[i] = byte_op<op>(a[i], k);
}

// Builds a table of every zip_loop instance, ordered by ByteOp value, and picks op's entry; op
// must be one of the kByteOps values.
template <size_t... I>
constexpr PointwiseKernels::Zip zip_loop_of(ByteOp op, std::index_sequence<I...>) {
  constexpr PointwiseKernels::Zip loops[] = {zip_loop<static_cast<ByteOp>(I)>...};
  return loops[static_cast<int>(op)];
}
template <size_t... I>
constexpr PointwiseKernels::With with_loop_of(ByteOp op, std::index_sequence<I...>) {
  constexpr PointwiseKernels::With loops[] = {with_loop<static_cast<ByteOp>(I)>...};
  return loops[static_cast<int>(op)];
}
// Indices 0 to kByteOps - 1, one for each byte operation.
constexpr auto kOps = std::make_index_sequence<kByteOps>();

}  // namespace

void PointwiseRows::zip(ByteOp op, const uint8_t* a, const uint8_t* b, uint8_t* dst,
                        int64_t n) const {
  // A null k_ means Isa::kPlain. Otherwise the first index picks the kernel set for rows of at
  // least kStreamBytes (1) or shorter rows (0).
  if (k_) return k_->zip[n >= kStreamBytes][static_cast<int>(op)](a, b, dst, n);
  zip_loop_of(op, kOps)(a, b, dst, n);
}
void PointwiseRows::with(ByteOp op, const uint8_t* a, uint8_t k, uint8_t* dst, int64_t n) const {
  if (k_) return k_->with[n >= kStreamBytes][static_cast<int>(op)](a, k, dst, n);
  with_loop_of(op, kOps)(a, k, dst, n);
}
void PointwiseRows::lookup(const uint8_t* table, const uint8_t* a, uint8_t* dst, int64_t n) const {
  if (k_) return k_->lookup(table, a, dst, n);
  // One table entry per byte; every byte value indexes one of the table's 256 entries.
  for (int64_t i = 0; i < n; i++) dst[i] = table[a[i]];
}
void PointwiseRows::at_least(const uint8_t* src, uint8_t t, uint32_t* dst, int64_t n) const {
  if (k_) return k_->at_least(src, t, dst, n);
  // The same helper that defines the rule in processing/kernels/pointwise.h.
  at_least_bits(src, t, dst, n);
}
void PointwiseRows::sqrt(const float* a, float* dst, int64_t n) const {
  if (k_) return k_->sqrt_f(a, dst, n);
  for (int64_t i = 0; i < n; i++) dst[i] = sqrt_one(a[i]);
}
void PointwiseRows::abs(const float* a, float* dst, int64_t n) const {
  if (k_) return k_->abs_f(a, dst, n);
  for (int64_t i = 0; i < n; i++) dst[i] = std::fabs(a[i]);
}
void PointwiseRows::scale(double k, const float* a, float* dst, int64_t n) const {
  if (k_) return k_->scale_f(k, a, dst, n);
  for (int64_t i = 0; i < n; i++) dst[i] = scale_one(k, a[i]);
}
void PointwiseRows::add(const float* a, const float* b, float* dst, int64_t n) const {
  if (k_) return k_->add_f(a, b, dst, n);
  for (int64_t i = 0; i < n; i++) dst[i] = a[i] + b[i];
}
void PointwiseRows::sub(const float* a, const float* b, float* dst, int64_t n) const {
  if (k_) return k_->sub_f(a, b, dst, n);
  for (int64_t i = 0; i < n; i++) dst[i] = a[i] - b[i];
}
void PointwiseRows::complex_scale(float k, const float* a, float* dst, int64_t n) const {
  if (k_) return k_->complex_scale(k, a, dst, n);
  // Each complex element is a pair of floats, so element i starts at float 2 i.
  for (int64_t i = 0; i < n; i++) complex_scale_one(k, a + 2 * i, dst + 2 * i);
}

}  // namespace vistelmo
