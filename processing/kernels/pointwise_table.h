// The pointwise table of the level's build of pointwise_body.h, in the namespace that includes
// this. No include guard: included once per level.

template <bool Far, size_t... I>
constexpr std::array<PointwiseKernels::Zip, kByteOps> zip_row(std::index_sequence<I...>) {
  return {{zip<static_cast<ByteOp>(I), Far>...}};
}
template <bool Far, size_t... I>
constexpr std::array<PointwiseKernels::With, kByteOps> with_row(std::index_sequence<I...>) {
  return {{with<static_cast<ByteOp>(I), Far>...}};
}

constexpr PointwiseKernels make_kernels() {
  constexpr auto ops = std::make_index_sequence<kByteOps>();
  PointwiseKernels k = {};
  for (int far = 0; far < 2; far++) {
    const auto zips = far ? zip_row<true>(ops) : zip_row<false>(ops);
    const auto withs = far ? with_row<true>(ops) : with_row<false>(ops);
    for (int op = 0; op < kByteOps; op++) {
      k.zip[far][op] = zips[op];
      k.with[far][op] = withs[op];
    }
  }
  k.lookup = lookup;
  k.at_least = at_least;
  k.sqrt_f = sqrt_f;
  k.abs_f = abs_f;
  k.scale_f = scale_f;
  k.add_f = add_f;
  k.sub_f = sub_f;
  k.complex_scale = complex_scale;
  return k;
}

constexpr PointwiseKernels kKernels = make_kernels();
