// The row loops of any sampler (resample.h's RowKernels bilinear and nearest), kLanes columns a
// step, built once per level inside the includer's namespace after resample_lanes_body.h. Each
// column takes the one-column loops' operations in their order; samples come straight from the
// block where the sampler's rows form one and the column's all lie inside, through the sampler
// otherwise; the last columns go one at a time.

struct Rows {
  // Positions of columns c .. c + kLanes - 1.
  template <size_t... I>
  static void at(const RowMap& m, int c, Doubles& xs, Doubles& ys, std::index_sequence<I...>) {
    const Doubles col = splat<Doubles>(static_cast<double>(c)) + Doubles{double(I)...};
    // Dividing by 1 changes nothing; skip it.
    Doubles x = col - splat<Doubles>(m.cc);
    if (m.f != 1.0) x = x / splat<Doubles>(m.f);
    xs = x * splat<Doubles>(m.C) + splat<Doubles>(m.p);
    ys = -x * splat<Doubles>(m.S) + splat<Doubles>(m.q);
  }

  // Offsets in the block of a straight sampler (row origin - iy, column origin + ix) of kLanes
  // positions, and as bits (lane n at bit n) those whose rows l - up .. l and columns
  // c .. c + right all lie inside. Usable when rows_form_block() holds.
  template <class Img>
  static int offsets(const Sampler<Img>& s, const int* ix, const int* iy, int up, int right,
                     int* off) {
    const AxisRule &rows = s.rule().b, &cols = s.rule().a;
    const Ints l = splat<Ints>(static_cast<int>(rows.origin)) - load_vector<Ints>(iy);
    const Ints c = splat<Ints>(static_cast<int>(cols.origin)) + load_vector<Ints>(ix);
    const Ints in = (l > splat<Ints>(up - 1)) & (splat<Ints>(rows.size) > l) &
                    (c > splat<Ints>(-1)) & (splat<Ints>(cols.size - right) > c);
    store_vector(off, (Ints)((Uints)l * static_cast<uint32_t>(s.stride()) + (Uints)c));
    return lane_bits(in);
  }

  // kLanes bilinear blends into out: in double, rounded as the pixel type is stored; colour
  // pixels channel by channel as grey ones; complex ones as resample_lanes_body.h blends them.
  static Doubles load(const unsigned char* p) { return i32_to_f64(load_u8_i32<Ints>(p)); }
  static Doubles load(const float* p) { return f32_to_f64(load_vector<Floats>(p)); }
  template <class Pixel>
  static void blend(Pixel* out, Doubles dx, Doubles dy, const Pixel* s00, const Pixel* s01,
                    const Pixel* s10, const Pixel* s11) {
    Doubles w[4];
    Lanes::weights(dx, dy, w);
    const Doubles s[4] = {load(s00), load(s01), load(s10), load(s11)};
    store_pixels(out, Lanes::blend_sum(w, s));
  }
  template <size_t... I>
  static Doubles channel(const COR* p, unsigned char COR::*ch, std::index_sequence<I...>) {
    return Doubles{static_cast<double>(p[I].*ch)...};
  }
  static void blend(COR* out, Doubles dx, Doubles dy, const COR* s00, const COR* s01,
                    const COR* s10, const COR* s11) {
    const auto lanes = std::make_index_sequence<kLanes>();
    Doubles w[4];
    Lanes::weights(dx, dy, w);
    Ints px = Ints{};
    int shift = 0;
    for (unsigned char COR::*ch : {&COR::r, &COR::g, &COR::b}) {
      const Doubles s[4] = {channel(s00, ch, lanes), channel(s01, ch, lanes),
                            channel(s10, ch, lanes), channel(s11, ch, lanes)};
      px |= Lanes::blend_bytes(w, s) << shift;
      shift += 8;
    }
    Lanes::store_colour(out, px, std::make_index_sequence<16>());
  }
  static void blend(std::complex<float>* out, Doubles dx, Doubles dy,
                    const std::complex<float>* s00, const std::complex<float>* s01,
                    const std::complex<float>* s10, const std::complex<float>* s11) {
    const auto lanes = std::make_index_sequence<kLanes>();
    Doubles w[4];
    Lanes::weights(dx, dy, w);
    Floats re[4], im[4];
    const std::complex<float>* s[4] = {s00, s01, s10, s11};
    for (int n = 0; n < 4; n++) {
      const FloatPairs v = load_vector<FloatPairs>(s[n]);
      re[n] = Lanes::pixel_part<0>(v, lanes), im[n] = Lanes::pixel_part<1>(v, lanes);
    }
    store_vector(out, Lanes::blend_parts(w, re, im));
  }

  // Columns [from, to) by bilinear resampling, in blocks as the one-column loop takes them; tail
  // stores the last columns.
  template <class Img, class Store>
  static void bilinear_row(const Sampler<Img>& s, int from, int to, const RowMap& m,
                           typename Img::Pixel* out, Store tail) {
    using Pixel = typename Img::Pixel;
    alignas(64) int ix[kRowBlock], iy[kRowBlock];
    alignas(64) double dx[kRowBlock], dy[kRowBlock];
    alignas(64) Pixel s00[kRowBlock], s01[kRowBlock], s10[kRowBlock], s11[kRowBlock];
    const int whole = from + (to - from) / kLanes * kLanes;
    const bool linear = rows_form_block(s);
    const Pixel* base = linear ? s.rows()[0] : nullptr;
    const int64_t stride = s.stride();
    const int64_t ahead = linear ? rows_ahead(m, stride) : 0;
    for (int c0 = from; c0 < whole; c0 += kRowBlock) {
      const int w = std::min(whole - c0, kRowBlock);
      for (int k = 0; k < w; k += kLanes) {
        Doubles xs, ys;
        at(m, c0 + k, xs, ys, std::make_index_sequence<kLanes>());
        const Doubles fx = floored(clamp(xs, -kFar, kFar)), fy = floored(clamp(ys, -kFar, kFar));
        store_vector(ix + k, trunc_f64_i32(fx));
        store_vector(iy + k, trunc_f64_i32(fy));
        store_vector(dx + k, xs - fx);
        store_vector(dy + k, ys - fy);
      }
      for (int k = 0; k < w; k += kLanes) {
        alignas(64) int off[kLanes];
        const int inside = linear ? offsets(s, ix + k, iy + k, 1, 1, off) : 0;
        for (int j = 0; j < kLanes; j++)
          if (inside >> j & 1) {
            const Pixel* p = base + off[j];
            prefetch(p, ahead);
            s00[k + j] = p[0], s10[k + j] = p[1], s01[k + j] = p[-stride],
                    s11[k + j] = p[1 - stride];
          } else {
            const SampleQuad<Pixel> q = sample_quad<true>(s, ix[k + j], iy[k + j]);
            s00[k + j] = q.s00, s01[k + j] = q.s01, s10[k + j] = q.s10, s11[k + j] = q.s11;
          }
      }
      for (int k = 0; k < w; k += kLanes)
        blend(out + c0 + k, load_vector<Doubles>(dx + k), load_vector<Doubles>(dy + k), s00 + k,
              s01 + k, s10 + k, s11 + k);
    }
    vistelmo::bilinear_row(s, whole, to, m, tail);
  }

  // Columns [from, to) by the nearest sample, any pixel type.
  template <class Img>
  static void nearest_row(const Sampler<Img>& s, int from, int to, const RowMap& m,
                          typename Img::Pixel* out) {
    using Pixel = typename Img::Pixel;
    alignas(64) int ix[kLanes], iy[kLanes], off[kLanes];
    const int whole = from + (to - from) / kLanes * kLanes;
    const bool linear = rows_form_block(s);
    const Pixel* base = linear ? s.rows()[0] : nullptr;
    const int64_t ahead = linear ? rows_ahead(m, s.stride()) : 0;
    for (int c = from; c < whole; c += kLanes) {
      Doubles xs, ys;
      at(m, c, xs, ys, std::make_index_sequence<kLanes>());
      store_vector(ix, round_indices(xs));
      store_vector(iy, round_indices(ys));
      const int inside = linear ? offsets(s, ix, iy, 0, 0, off) : 0;
      for (int k = 0; k < kLanes; k++)
        if (inside >> k & 1) {
          prefetch(base + off[k], ahead);
          out[c + k] = base[off[k]];
        } else {
          out[c + k] = single_sample<true>(s, ix[k], iy[k]);
        }
    }
    vistelmo::nearest_row(s, whole, to, m, [&](int c, Pixel v) { out[c] = v; });
  }
};
