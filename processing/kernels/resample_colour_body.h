// The zoom's rounded means of colour pairs (ResampleKernels::colour_pair_means), built once per
// level inside the includer's namespace (after vector_ops_body.h), which first sets kBytes, the
// bytes of a vector (32 or 64; byte shuffles across the whole vector must be cheap).

typedef uint8_t Bytes __attribute__((vector_size(kBytes)));

// Channel by channel: out[3 k + c] = (src[6 k + c] + src[6 k + 3 + c] + 1) >> 1,
// k < n. kBytes / 3 pixels a step, each pair's first and second pixels gathered from two vectors
// by one shuffle each; the last step through a buffer.
template <int kSecond, size_t... I>
[[gnu::always_inline]] inline Bytes colour_part(Bytes x, Bytes y, std::index_sequence<I...>) {
  constexpr size_t kOut = kBytes / 3 * 3;
  return __builtin_shufflevector(x, y, (I < kOut ? 6 * (I / 3) + I % 3 + kSecond : 0)...);
}
[[gnu::always_inline]] inline Bytes colour_step(const unsigned char* src) {
  const Bytes x = load_vector<Bytes>(src), y = load_vector<Bytes>(src + kBytes);
  const auto lanes = std::make_index_sequence<kBytes>();
  return mean_up(colour_part<0>(x, y, lanes), colour_part<3>(x, y, lanes));
}
void colour_pair_means(unsigned char* out, const unsigned char* src, int n) {
  constexpr int kPixels = kBytes / 3;
  int64_t k = 0;
  for (; 6 * k + 2 * kBytes <= 6 * int64_t{n}; k += kPixels)
    store_vector(out + 3 * k, colour_step(src + 6 * k));
  if (k == n) return;
  // At most kPixels pixels left: the loads of a step need more than that.
  alignas(kBytes) unsigned char in[2 * kBytes] = {}, done[kBytes];
  std::memcpy(in, src + 6 * k, 6 * (n - k));
  store_vector(done, colour_step(in));
  std::memcpy(out + 3 * k, done, 3 * (n - k));
}
