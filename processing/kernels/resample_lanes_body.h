// The inner rows' lanes (resample_rows.h's Lanes: positions<kNearest> fills a chunk's groups,
// blend writes its inside and edge groups), built once per level inside the includer's namespace
// (after vector_ops_body.h), which first sets kLanes, the doubles of a vector (4: AVX2, 8:
// AVX-512). A group of eight columns is kGroup / kLanes vectors. Every value takes the scalar
// forms' operations in their order.

typedef double Doubles __attribute__((vector_size(8 * kLanes)));
typedef int64_t Longs __attribute__((vector_size(8 * kLanes)));
typedef uint64_t Ulongs __attribute__((vector_size(8 * kLanes)));
typedef int32_t Ints __attribute__((vector_size(4 * kLanes)));
typedef uint32_t Uints __attribute__((vector_size(4 * kLanes)));
typedef float Floats __attribute__((vector_size(4 * kLanes)));
typedef float FloatPairs __attribute__((vector_size(8 * kLanes)));
typedef uint8_t IntBytes __attribute__((vector_size(4 * kLanes)));
constexpr int kSteps = kGroup / kLanes;

// Positions and values as the scalar rules take them: v clamped to [lo, hi] (NaN to lo); floored;
// rounded with halves away from zero, for |v| <= kFar (v + copysign(kHalfDown, v) truncated);
// and round_index (clamped within +-kFar, rounded so, truncated). Bytes as round_to_bytes
// (vector_ops_body.h) makes them.
[[gnu::always_inline]] inline Doubles clamp(Doubles v, double lo, double hi) {
  return min_f64(max_f64(v, splat<Doubles>(lo)), splat<Doubles>(hi));
}
[[gnu::always_inline]] inline Doubles floored(Doubles v) {
  return round_f64<_MM_FROUND_TO_NEG_INF>(v);
}
[[gnu::always_inline]] inline Doubles round_half_away(Doubles v) {
  const Longs half = ((Longs)v & (Longs)splat<Doubles>(-0.0)) | (Longs)splat<Doubles>(kHalfDown);
  return round_f64<_MM_FROUND_TO_ZERO>(v + (Doubles)half);
}
[[gnu::always_inline]] inline Ints round_indices(Doubles v) {
  return trunc_f64_i32(round_half_away(clamp(v, -kFar, kFar)));
}
// kLanes values stored as the pixel type: round_to_byte, or rounded to float.
[[gnu::always_inline]] inline void store_pixels(unsigned char* out, Doubles v) {
  store_i32_u8(out, round_to_bytes(v));
}
[[gnu::always_inline]] inline void store_pixels(float* out, Doubles v) {
  store_vector(out, f64_to_f32(v));
}

struct Lanes {
  // Offsets (row stride + col) of kLanes positions, truncated to int.
  static void offset(int* to, Doubles row, Doubles col, const InnerBounds& b) {
    store_vector(to, trunc_f64_i32(row * splat<Doubles>(b.stride) + col));
  }

  // Floored (or rounded, kNearest) positions of a chunk's groups; m and b by value, as stores into
  // k could otherwise change them.
  template <bool kNearest>
  static void positions(const RowMap m, const InnerBounds b, int c0, int groups, InnerChunk& k) {
    const Doubles p = splat<Doubles>(m.p), q = splat<Doubles>(m.q), ox = splat<Doubles>(b.ox),
                  oy = splat<Doubles>(b.oy);
    const double* cterm = m.cterm + (c0 - m.first);
    const double* sterm = m.sterm + (c0 - m.first);
    if (kSteps > 1 && ends_inside<kNearest>(m, b, c0, c0 + groups * kGroup - 1)) {
      // Every group inside: no clamps, no tests (with a group one vector, that saves little
      // against the check).
      for (int j = 0; j < groups * kGroup; j += kLanes) {
        const Doubles xs = load_vector<Doubles>(cterm + j) + p;
        const Doubles ys = load_vector<Doubles>(sterm + j) + q;
        Doubles ix, iy;
        if (kNearest) {
          ix = round_half_away(xs);
          iy = round_half_away(ys);
        } else {
          ix = floored(xs);
          iy = floored(ys);
          store_vector(k.dx + j, xs - ix);
          store_vector(k.dy + j, ys - iy);
        }
        offset(k.off[0] + j, oy - iy, ox + ix, b);
      }
      for (int g = 0; g < groups; g++) k.kind[g] = kInside;
      return;
    }
    const Doubles one = splat<Doubles>(1.0);
    for (int g = 0; g < groups; g++) {
      Doubles ix[kSteps], iy[kSteps];
      int in = 0;
      for (int h = 0; h < kSteps; h++) {
        const int j = g * kGroup + kLanes * h;
        const Doubles xs = load_vector<Doubles>(cterm + j) + p;
        const Doubles ys = load_vector<Doubles>(sterm + j) + q;
        const Doubles cx = clamp(xs, -kFar, kFar), cy = clamp(ys, -kFar, kFar);
        if (kNearest) {
          ix[h] = round_half_away(cx);
          iy[h] = round_half_away(cy);
        } else {
          ix[h] = floored(cx);
          iy[h] = floored(cy);
          store_vector(k.dx + j, xs - ix[h]);
          store_vector(k.dy + j, ys - iy[h]);
        }
        in |= (within_f64(ix[h], b.x0, b.x1) & within_f64(iy[h], b.y0, b.y1)) << kLanes * h;
      }
      k.kind[g] = in == 0xFF ? kInside : b.edges ? kEdge : kOther;
      for (int n = 0; n < 4; n++) k.outside[n][g] = 0;
      for (int h = 0; h < kSteps; h++) {
        const int j = g * kGroup + kLanes * h;
        const Doubles row = oy - iy[h], col = ox + ix[h];
        if (k.kind[g] == kInside) {
          offset(k.off[0] + j, row, col, b);
        } else if (k.kind[g] == kEdge) {
          // Rows row, row - 1 and columns col, col + 1 (nearest: row and col alone).
          const Doubles r[2] = {row, row - one};
          const Doubles c[2] = {col, col + one};
          for (int n = 0; n < (kNearest ? 1 : 4); n++) {
            const Doubles rn = r[n & 1], cn = c[n >> 1];
            offset(k.off[n] + j, clamp(rn, 0, b.last_row), clamp(cn, 0, b.last_col), b);
            if (b.plain) {
              const int on = within_f64(rn, 0, b.last_row) & within_f64(cn, 0, b.last_col);
              k.outside[n][g] |= (~on & ((1 << kLanes) - 1)) << kLanes * h;
            }
          }
        }
      }
    }
  }

  // The four weights of kLanes positions at fractions dx, dy (or those of a chunk from j), in
  // SampleQuad's order.
  static void weights(Doubles dx, Doubles dy, Doubles w[4]) {
    const Doubles one = splat<Doubles>(1.0);
    const Doubles ex = one - dx, ey = one - dy;
    w[0] = ex * ey, w[1] = ex * dy, w[2] = dx * ey, w[3] = dx * dy;
  }
  static void weights(const InnerChunk& k, int j, Doubles w[4]) {
    weights(load_vector<Doubles>(k.dx + j), load_vector<Doubles>(k.dy + j), w);
  }
  // w0 s00 + w1 s01 + w2 s10 + w3 s11 in that order.
  static Doubles blend_sum(const Doubles w[4], const Doubles s[4]) {
    Doubles v = w[0] * s[0];
    for (int n = 1; n < 4; n++) v = v + w[n] * s[n];
    return v;
  }
  // The same for bytes: clamped to [0, 255] (NaN to 0), plus kHalfDown, truncated.
  static Ints blend_bytes(const Doubles w[4], const Doubles s[4]) {
    return round_to_bytes(blend_sum(w, s));
  }
  // Samples of edge group g, step h, from lane values v: the outside value where sample n lies off
  // the block.
  static Doubles edge(Doubles v, Doubles back, const InnerChunk& k, int n, int g, int h) {
    return select_bits(k.outside[n][g] >> kLanes * h, v, back);
  }

  static void blend(unsigned char* out, const InnerChunk& k, const uint16_t* top,
                    const uint16_t* bottom, const unsigned char (*samples)[kRowBlock],
                    unsigned char outside, int groups) {
    const Doubles back = splat<Doubles>(static_cast<double>(outside));
    for (int g = 0; g < groups; g++) {
      if (k.kind[g] == kOther) continue;
      for (int h = 0; h < kSteps; h++) {
        const int j = g * kGroup + kLanes * h;
        Doubles w[4], s[4];
        weights(k, j, w);
        if (k.kind[g] == kInside) {
          const Ints t = load_u16_i32<Ints>(top + j), u = load_u16_i32<Ints>(bottom + j);
          s[0] = i32_to_f64(t & 0xFF), s[1] = i32_to_f64(u & 0xFF);
          s[2] = i32_to_f64(t >> 8), s[3] = i32_to_f64(u >> 8);
        } else {
          for (int n = 0; n < 4; n++)
            s[n] = edge(i32_to_f64(load_u8_i32<Ints>(samples[n] + j)), back, k, n, g, h);
        }
        store_pixels(out + j, blend_sum(w, s));
      }
    }
  }

  // Floats: the first and the second floats of kLanes words, then the blend rounded to float.
  template <size_t... I>
  static void halves(const uint64_t* words, Doubles& first, Doubles& second,
                     std::index_sequence<I...>) {
    const FloatPairs v = load_vector<FloatPairs>(words);
    first = f32_to_f64(__builtin_shufflevector(v, v, (2 * I)...));
    second = f32_to_f64(__builtin_shufflevector(v, v, (2 * I + 1)...));
  }
  static void blend(float* out, const InnerChunk& k, const uint64_t* top, const uint64_t* bottom,
                    const float (*samples)[kRowBlock], float outside, int groups) {
    const Doubles back = splat<Doubles>(static_cast<double>(outside));
    for (int g = 0; g < groups; g++) {
      if (k.kind[g] == kOther) continue;
      for (int h = 0; h < kSteps; h++) {
        const int j = g * kGroup + kLanes * h;
        Doubles w[4], s[4];
        weights(k, j, w);
        if (k.kind[g] == kInside) {
          halves(top + j, s[0], s[2], std::make_index_sequence<kLanes>());
          halves(bottom + j, s[1], s[3], std::make_index_sequence<kLanes>());
        } else {
          for (int n = 0; n < 4; n++)
            s[n] = edge(f32_to_f64(load_vector<Floats>(samples[n] + j)), back, k, n, g, h);
        }
        store_pixels(out + j, blend_sum(w, s));
      }
    }
  }

  // Complex pixels: each part in single precision, the weights rounded to float, each product
  // and sum rounded. Part p of every fourth float of a and b (the words of kLanes samples).
  template <int kPart, size_t... I>
  static Floats part(FloatPairs a, FloatPairs b, std::index_sequence<I...>) {
    return __builtin_shufflevector(a, b, (4 * I + kPart)...);
  }
  // The real (kPart 0) or imaginary (1) parts of kLanes pixels.
  template <int kPart, size_t... I>
  static Floats pixel_part(FloatPairs v, std::index_sequence<I...>) {
    return __builtin_shufflevector(v, v, (2 * I + kPart)...);
  }
  // Real and imaginary parts side by side again.
  template <size_t... I>
  static FloatPairs interleave(Floats re, Floats im, std::index_sequence<I...>) {
    return __builtin_shufflevector(re, im, (I / 2 + (I % 2 ? kLanes : 0))...);
  }
  // The blend of the parts, side by side again.
  static FloatPairs blend_parts(const Doubles w[4], const Floats re[4], const Floats im[4]) {
    const Floats w0 = f64_to_f32(w[0]);
    Floats vr = w0 * re[0], vi = w0 * im[0];
    for (int n = 1; n < 4; n++) {
      const Floats wn = f64_to_f32(w[n]);
      vr = vr + wn * re[n];
      vi = vi + wn * im[n];
    }
    return interleave(vr, vi, std::make_index_sequence<2 * kLanes>());
  }
  static void blend(std::complex<float>* out, const InnerChunk& k,
                    const PairWord<std::complex<float>>::Word* top,
                    const PairWord<std::complex<float>>::Word* bottom,
                    const std::complex<float> (*samples)[kRowBlock], std::complex<float> outside,
                    int groups) {
    const Floats back_re = splat<Floats>(outside.real()), back_im = splat<Floats>(outside.imag());
    const auto lanes = std::make_index_sequence<kLanes>();
    for (int g = 0; g < groups; g++) {
      if (k.kind[g] == kOther) continue;
      for (int h = 0; h < kSteps; h++) {
        const int j = g * kGroup + kLanes * h;
        Doubles w[4];
        weights(k, j, w);
        Floats re[4], im[4];  // of s00, s01, s10, s11
        if (k.kind[g] == kInside) {
          for (int r = 0; r < 2; r++) {
            const float* words = reinterpret_cast<const float*>((r == 0 ? top : bottom) + j);
            const FloatPairs a = load_vector<FloatPairs>(words);
            const FloatPairs b = load_vector<FloatPairs>(words + 2 * kLanes);
            re[r] = part<0>(a, b, lanes), im[r] = part<1>(a, b, lanes);
            re[2 + r] = part<2>(a, b, lanes), im[2 + r] = part<3>(a, b, lanes);
          }
        } else {
          for (int n = 0; n < 4; n++) {
            const FloatPairs v = load_vector<FloatPairs>(samples[n] + j);
            const int off = k.outside[n][g] >> kLanes * h;
            re[n] = select_bits(off, pixel_part<0>(v, lanes), back_re);
            im[n] = select_bits(off, pixel_part<1>(v, lanes), back_im);
          }
        }
        store_vector(out + j, blend_parts(w, re, im));
      }
    }
  }

  // Byte n of kLanes words, as doubles: converted on AVX-512; on AVX2 (which has no such
  // conversion) the byte under the bits of 2^52, less 2^52.
  template <class W>
  static Doubles byte_of(W words, int n) {
    const W b = (words >> (8 * n)) & 0xFF;
    if constexpr (sizeof(W) == 64) {
      return (Doubles)_mm512_cvtepi64_pd((__m512i)b);
    } else {
      const W magic = W{} + 0x4330000000000000;
      return (Doubles)(b | magic) - (Doubles)magic;
    }
  }
  // kLanes colour pixels from the low three bytes of each int: each four ints' sixteen bytes
  // packed into twelve within their lane, stored as eight and four.
  template <size_t... I>
  static void store_colour(COR* out, Ints px, std::index_sequence<I...>) {
    typedef uint8_t Lane __attribute__((vector_size(16)));
    unsigned char* o = reinterpret_cast<unsigned char*>(out);
    for (int q = 0; q < kLanes / 4; q++) {
      const IntBytes bytes = (IntBytes)px;
      const Lane lane = q == 0 ? __builtin_shufflevector(bytes, bytes, I...)
                               : __builtin_shufflevector(bytes, bytes, (I + 16 * (kLanes / 8))...);
      const __m128i packed = (__m128i)__builtin_shufflevector(lane, lane, 0, 1, 2, 4, 5, 6, 8, 9,
                                                              10, 12, 13, 14, 0, 0, 0, 0);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(o + 12 * q), packed);
      store_vector(o + 12 * q + 8, _mm_extract_epi32(packed, 2));
    }
  }
  // Colour: the inside groups from their pair words; edge groups in colour_edge.
  static void blend(COR* out, const InnerChunk& k, const uint64_t* top, const uint64_t* bottom,
                    const uint32_t (*samples)[kRowBlock], const COR& outside, int groups) {
    for (int g = 0; g < groups; g++) {
      if (k.kind[g] == kEdge) colour_edge(out, k, samples, outside, g);
      if (k.kind[g] != kInside) continue;
      for (int h = 0; h < kSteps; h++) {
        const int j = g * kGroup + kLanes * h;
        Doubles w[4];
        weights(k, j, w);
        const Ulongs t = load_vector<Ulongs>(top + j), u = load_vector<Ulongs>(bottom + j);
        Ints px = Ints{};
        for (int ch = 0; ch < 3; ch++) {
          const Doubles s[4] = {byte_of(t, ch), byte_of(u, ch), byte_of(t, 3 + ch),
                                byte_of(u, 3 + ch)};
          px |= blend_bytes(w, s) << 8 * ch;
        }
        store_colour(out + j, px, std::make_index_sequence<16>());
      }
    }
  }
  // Edge group g of colour pixels: samples r, g, b in one word, the outside colour by masks.
  [[gnu::noinline]] static void colour_edge(COR* out, const InnerChunk& k,
                                            const uint32_t (*samples)[kRowBlock],
                                            const COR& outside, int g) {
    const Doubles back[3] = {splat<Doubles>(static_cast<double>(outside.r)),
                             splat<Doubles>(static_cast<double>(outside.g)),
                             splat<Doubles>(static_cast<double>(outside.b))};
    for (int h = 0; h < kSteps; h++) {
      const int j = g * kGroup + kLanes * h;
      Doubles w[4];
      weights(k, j, w);
      Ints v[4];
      for (int n = 0; n < 4; n++) v[n] = load_vector<Ints>(samples[n] + j);
      Ints px = Ints{};
      for (int ch = 0; ch < 3; ch++) {
        Doubles s[4];
        for (int n = 0; n < 4; n++)
          s[n] = edge(i32_to_f64((v[n] >> 8 * ch) & 0xFF), back[ch], k, n, g, h);
        px |= blend_bytes(w, s) << 8 * ch;
      }
      store_colour(out + j, px, std::make_index_sequence<16>());
    }
  }
};
