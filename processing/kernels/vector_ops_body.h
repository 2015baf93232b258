// The vector operations the kernels share, for GCC/Clang vector types. No include guard: a kernel
// body includes this inside the namespace of each of its builds, so that every copy is compiled
// for that build's target (clang requires a function taking or returning a wide vector to have
// its caller's target, always inlined or not); vector_ops.h holds the copy for code outside the
// target regions. Needs <immintrin.h>, <cstddef>, <cstdint> and <utility>.

// 0.5 less half an ulp of 0.5 (0.5 - 2^-54). For |v| <= 2^52, trunc(v + copysign(kHalfDown, v))
// is v rounded with halves away from zero: a tie k - 0.5 gives k - 2^-54 before rounding, which
// rounds to k (the sum is exact or rounds up to the next integer only from a half), and nothing
// below a half rounds across. Round-to-byte: min(v, 255) + kHalfDown truncated.
constexpr double kHalfDown = 0.49999999999999994;

// A V read or written as one move at any alignment (a byte copy into a vector held in memory may
// go in 16-byte pieces, and a wide load of it then waits for both).
template <class V>
struct Unaligned {
  typedef V type __attribute__((aligned(1), may_alias));
};
template <class V>
[[gnu::always_inline]] inline V load_vector(const void* p) {
  return *static_cast<const typename Unaligned<V>::type*>(p);
}
template <class V>
[[gnu::always_inline]] inline void store_vector(void* p, V v) {
  *static_cast<typename Unaligned<V>::type*>(p) = v;
}

// Lanes S .. S + L - 1 of a followed by b (L lanes each). Sixteen bytes of bytes or words go by
// whole-register byte shifts: without SSSE3 their shuffles go lane by lane.
template <int S, class V, size_t... I>
[[gnu::always_inline]] inline V lanes_from(V a, V b, std::index_sequence<I...>) {
  constexpr int kShift = S * sizeof(a[0]);
  if constexpr (sizeof(V) == 16 && sizeof(a[0]) <= 2)
    return (V)_mm_or_si128(_mm_srli_si128((__m128i)a, kShift),
                           _mm_slli_si128((__m128i)b, 16 - kShift));
  else
    return __builtin_shufflevector(a, b, (I + S)...);
}

// Bytes added or subtracted with the result clamped to 0 .. 255 (16, 32 or 64 of them; 64 need
// AVX-512 BW, 32 AVX2).
template <bool Add, class V>
[[gnu::always_inline]] inline V saturated_u8(V x, V y) {
  static_assert(sizeof(x[0]) == 1, "bytes");
  if constexpr (sizeof(V) == 64)
    return (V)(Add ? _mm512_adds_epu8((__m512i)x, (__m512i)y)
                   : _mm512_subs_epu8((__m512i)x, (__m512i)y));
  else if constexpr (sizeof(V) == 32)
    return (V)(Add ? _mm256_adds_epu8((__m256i)x, (__m256i)y)
                   : _mm256_subs_epu8((__m256i)x, (__m256i)y));
  else
    return (V)(Add ? _mm_adds_epu8((__m128i)x, (__m128i)y) : _mm_subs_epu8((__m128i)x, (__m128i)y));
}

// The smaller and the larger of two bytes, by value: the vectoriser takes these where std::min's
// references defeat it.
inline uint8_t lo8(uint8_t x, uint8_t y) { return y < x ? y : x; }
inline uint8_t hi8(uint8_t x, uint8_t y) { return y > x ? y : x; }

// A vector of 16, 32 or 64 bytes stored past the caches (p aligned to its size; 64 need
// AVX-512 F, 32 AVX).
template <class V>
[[gnu::always_inline]] inline void stream_vector(void* p, V v) {
  if constexpr (sizeof(V) == 64)
    _mm512_stream_si512(static_cast<__m512i*>(p), (__m512i)v);
  else if constexpr (sizeof(V) == 32)
    _mm256_stream_si256(static_cast<__m256i*>(p), (__m256i)v);
  else
    _mm_stream_si128(static_cast<__m128i*>(p), (__m128i)v);
}

// Bit i set where byte x[i] >= y[i], unsigned (16, 32 or 64 bytes; 64 need AVX-512 BW, 32 AVX2).
template <class V>
[[gnu::always_inline]] inline uint64_t at_least_mask_u8(V x, V y) {
  static_assert(sizeof(x[0]) == 1, "bytes");
  if constexpr (sizeof(V) == 64) {
    return _mm512_cmpge_epu8_mask((__m512i)x, (__m512i)y);
  } else if constexpr (sizeof(V) == 32) {
    const __m256i a = (__m256i)x;
    return static_cast<uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_max_epu8(a, (__m256i)y), a)));
  } else {
    const __m128i a = (__m128i)x;
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(a, (__m128i)y), a)));
  }
}

// Correctly rounded square roots of 2, 4 or 8 doubles (8 need AVX-512 F).
template <class V>
[[gnu::always_inline]] inline V sqrt_f64(V x) {
  static_assert(sizeof(x[0]) == 8, "doubles");
  if constexpr (sizeof(V) == 64)
    return (V)_mm512_sqrt_pd((__m512d)x);
  else if constexpr (sizeof(V) == 32)
    return (V)_mm256_sqrt_pd((__m256d)x);
  else
    return (V)_mm_sqrt_pd((__m128d)x);
}

// table[x[i]] for each byte of x (32 or 64 bytes), table of 256 bytes. 32: sixteen 16-entry
// shuffles by the low nibble, each kept where the high nibble is its own (AVX2); 64: two
// 128-entry permutes, chosen by the top bit of the index (AVX-512 VBMI).
template <class V>
[[gnu::always_inline]] inline V lookup_u8(const uint8_t* table, V x) {
  static_assert(sizeof(x[0]) == 1 && sizeof(V) >= 32, "32 or 64 bytes");
  if constexpr (sizeof(V) == 64) {
    const __m512i i = (__m512i)x;
    const __m512i low =
        _mm512_permutex2var_epi8(load_vector<__m512i>(table), i, load_vector<__m512i>(table + 64));
    const __m512i high = _mm512_permutex2var_epi8(load_vector<__m512i>(table + 128), i,
                                                  load_vector<__m512i>(table + 192));
    return (V)_mm512_mask_blend_epi8(_mm512_movepi8_mask(i), low, high);
  } else {
    const V low = x & 0x0F, high = x >> 4;
    V r{};
    for (int h = 0; h < 16; h++) {
      const __m256i part = _mm256_broadcastsi128_si256(load_vector<__m128i>(table + 16 * h));
      r |= (V)_mm256_shuffle_epi8(part, (__m256i)low) & (V)(high == static_cast<uint8_t>(h));
    }
    return r;
  }
}

// Vectors of Bytes bytes of T.
template <class T, size_t Bytes>
struct VectorOf {
  typedef T type __attribute__((vector_size(Bytes)));
};

// The floats of the low (Half 0) or high half of x widened to doubles, and two vectors of doubles
// narrowed into one of floats (16, 32 or 64 bytes; 64 need AVX-512 DQ): one conversion each, where
// g++ 12 splits __builtin_convertvector of them into 128-bit pieces.
template <int Half, class F>
[[gnu::always_inline]] inline typename VectorOf<double, sizeof(F)>::type widen_f32(F x) {
  static_assert(sizeof(x[0]) == 4, "floats");
  using D = typename VectorOf<double, sizeof(F)>::type;
  if constexpr (sizeof(F) == 64)
    return (D)_mm512_cvtps_pd(Half ? _mm512_extractf32x8_ps((__m512)x, 1)
                                   : _mm512_castps512_ps256((__m512)x));
  else if constexpr (sizeof(F) == 32)
    return (D)_mm256_cvtps_pd(Half ? _mm256_extractf128_ps((__m256)x, 1)
                                   : _mm256_castps256_ps128((__m256)x));
  else
    return (D)_mm_cvtps_pd(Half ? _mm_movehl_ps((__m128)x, (__m128)x) : (__m128)x);
}
template <class D>
[[gnu::always_inline]] inline typename VectorOf<float, sizeof(D)>::type narrow_f64(D lo, D hi) {
  static_assert(sizeof(lo[0]) == 8, "doubles");
  using F = typename VectorOf<float, sizeof(D)>::type;
  if constexpr (sizeof(D) == 64)
    return (F)_mm512_insertf32x8(_mm512_castps256_ps512(_mm512_cvtpd_ps((__m512d)lo)),
                                 _mm512_cvtpd_ps((__m512d)hi), 1);
  else if constexpr (sizeof(D) == 32)
    return (F)_mm256_insertf128_ps(_mm256_castps128_ps256(_mm256_cvtpd_ps((__m256d)lo)),
                                   _mm256_cvtpd_ps((__m256d)hi), 1);
  else
    return (F)_mm_movelh_ps(_mm_cvtpd_ps((__m128d)lo), _mm_cvtpd_ps((__m128d)hi));
}

// Every lane x (where V{} + x would make a -0.0 lane +0.0).
template <class V, class T, size_t... I>
[[gnu::always_inline]] inline V splat(T x, std::index_sequence<I...>) {
  return V{(static_cast<void>(I), x)...};
}
template <class V, class T>
[[gnu::always_inline]] inline V splat(T x) {
  static_assert(sizeof(V{}[0]) == sizeof(T), "lane type");
  return splat<V>(x, std::make_index_sequence<sizeof(V) / sizeof(T)>());
}

// (x + y + 1) >> 1 in each byte or word lane, as the processor's rounded mean (16, 32 or 64
// bytes; 64 need AVX-512 BW, 32 AVX2).
template <class V>
[[gnu::always_inline]] inline V mean_up(V x, V y) {
  constexpr bool kByteLanes = sizeof(x[0]) == 1;
  if constexpr (sizeof(V) == 64)
    return (V)(kByteLanes ? _mm512_avg_epu8((__m512i)x, (__m512i)y)
                          : _mm512_avg_epu16((__m512i)x, (__m512i)y));
  else if constexpr (sizeof(V) == 32)
    return (V)(kByteLanes ? _mm256_avg_epu8((__m256i)x, (__m256i)y)
                          : _mm256_avg_epu16((__m256i)x, (__m256i)y));
  else
    return (V)(kByteLanes ? _mm_avg_epu8((__m128i)x, (__m128i)y)
                          : _mm_avg_epu16((__m128i)x, (__m128i)y));
}

// Operations on 4 or 8 doubles (8 need AVX-512 F) that the generic vectors do not spell, each one
// instruction: rounding by kMode (_MM_FROUND_TO_NEG_INF, _MM_FROUND_TO_ZERO, ...), and the
// processor's min and max (where x is NaN, y).
template <int kMode, class V>
[[gnu::always_inline]] inline V round_f64(V v) {
  static_assert(sizeof(v[0]) == 8 && sizeof(V) >= 32, "4 or 8 doubles");
  if constexpr (sizeof(V) == 64)
    return (V)_mm512_roundscale_pd((__m512d)v, kMode | _MM_FROUND_NO_EXC);
  else
    return (V)_mm256_round_pd((__m256d)v, kMode | _MM_FROUND_NO_EXC);
}
template <class V>
[[gnu::always_inline]] inline V min_f64(V x, V y) {
  static_assert(sizeof(x[0]) == 8 && sizeof(V) >= 32, "4 or 8 doubles");
  if constexpr (sizeof(V) == 64)
    return (V)_mm512_min_pd((__m512d)x, (__m512d)y);
  else
    return (V)_mm256_min_pd((__m256d)x, (__m256d)y);
}
template <class V>
[[gnu::always_inline]] inline V max_f64(V x, V y) {
  static_assert(sizeof(x[0]) == 8 && sizeof(V) >= 32, "4 or 8 doubles");
  if constexpr (sizeof(V) == 64)
    return (V)_mm512_max_pd((__m512d)x, (__m512d)y);
  else
    return (V)_mm256_max_pd((__m256d)x, (__m256d)y);
}

// Conversions of 4 or 8 lanes, one instruction each (the generic conversions go in halves or
// lane by lane): ints or floats to doubles, doubles truncated to ints or rounded to floats (8
// need AVX-512 F).
template <class I>
[[gnu::always_inline]] inline typename VectorOf<double, 2 * sizeof(I)>::type i32_to_f64(I v) {
  using D = typename VectorOf<double, 2 * sizeof(I)>::type;
  static_assert(sizeof(v[0]) == 4 && sizeof(I) >= 16, "4 or 8 ints");
  if constexpr (sizeof(I) == 32)
    return (D)_mm512_cvtepi32_pd((__m256i)v);
  else
    return (D)_mm256_cvtepi32_pd((__m128i)v);
}
template <class F>
[[gnu::always_inline]] inline typename VectorOf<double, 2 * sizeof(F)>::type f32_to_f64(F v) {
  using D = typename VectorOf<double, 2 * sizeof(F)>::type;
  static_assert(sizeof(v[0]) == 4 && sizeof(F) >= 16, "4 or 8 floats");
  if constexpr (sizeof(F) == 32)
    return (D)_mm512_cvtps_pd((__m256)v);
  else
    return (D)_mm256_cvtps_pd((__m128)v);
}
template <class D>
[[gnu::always_inline]] inline typename VectorOf<float, sizeof(D) / 2>::type f64_to_f32(D v) {
  using F = typename VectorOf<float, sizeof(D) / 2>::type;
  static_assert(sizeof(v[0]) == 8 && sizeof(D) >= 32, "4 or 8 doubles");
  if constexpr (sizeof(D) == 64)
    return (F)_mm512_cvtpd_ps((__m512d)v);
  else
    return (F)_mm256_cvtpd_ps((__m256d)v);
}
template <class D>
[[gnu::always_inline]] inline typename VectorOf<int32_t, sizeof(D) / 2>::type trunc_f64_i32(D v) {
  using I = typename VectorOf<int32_t, sizeof(D) / 2>::type;
  static_assert(sizeof(v[0]) == 8 && sizeof(D) >= 32, "4 or 8 doubles");
  if constexpr (sizeof(D) == 64)
    return (I)_mm512_cvttpd_epi32((__m512d)v);
  else
    return (I)_mm256_cvttpd_epi32((__m256d)v);
}

// round_to_byte of 4 or 8 doubles (8 need AVX-512 F) as ints: clamped to [0, 255] (NaN to 0),
// plus kHalfDown, truncated.
template <class D>
[[gnu::always_inline]] inline typename VectorOf<int32_t, sizeof(D) / 2>::type round_to_bytes(D v) {
  const D clamped = min_f64(max_f64(v, splat<D>(0.0)), splat<D>(255.0));
  return trunc_f64_i32(clamped + splat<D>(kHalfDown));
}

// 4 or 8 bytes or words from p widened to ints I (8 need AVX2), and ints within [0, 255] stored
// as 4 or 8 bytes (4 need SSE4.1; 8 AVX-512 BW and VL).
template <class I>
[[gnu::always_inline]] inline I load_u8_i32(const void* p) {
  static_assert(sizeof(I{}[0]) == 4 && sizeof(I) >= 16, "4 or 8 ints");
  if constexpr (sizeof(I) == 32)
    return (I)_mm256_cvtepu8_epi32(_mm_loadl_epi64(static_cast<const __m128i*>(p)));
  else
    return (I)_mm_cvtepu8_epi32(_mm_cvtsi32_si128(load_vector<int32_t>(p)));
}
template <class I>
[[gnu::always_inline]] inline I load_u16_i32(const void* p) {
  static_assert(sizeof(I{}[0]) == 4 && sizeof(I) >= 16, "4 or 8 ints");
  if constexpr (sizeof(I) == 32)
    return (I)_mm256_cvtepu16_epi32(load_vector<__m128i>(p));
  else
    return (I)_mm_cvtepu16_epi32(_mm_loadl_epi64(static_cast<const __m128i*>(p)));
}
template <class I>
[[gnu::always_inline]] inline void store_i32_u8(void* out, I v) {
  static_assert(sizeof(v[0]) == 4 && sizeof(I) >= 16, "4 or 8 ints");
  if constexpr (sizeof(I) == 32) {
    _mm_storel_epi64(static_cast<__m128i*>(out), _mm256_cvtepi32_epi8((__m256i)v));
  } else {
    const __m128i b = _mm_packus_epi16(_mm_packus_epi32((__m128i)v, (__m128i)v), (__m128i)v);
    store_vector(out, _mm_cvtsi128_si32(b));
  }
}

// The top bit of each lane of 4 or 8 ints or doubles (a comparison's result) as bits, lane n at
// bit n (8 doubles need AVX-512 DQ).
template <class M>
[[gnu::always_inline]] inline int lane_bits(M m) {
  static_assert(sizeof(m[0]) >= 4 && sizeof(M) / sizeof(m[0]) <= 8, "4 or 8 wide lanes");
  if constexpr (sizeof(M) == 64)
    return _mm512_movepi64_mask((__m512i)m);
  else if constexpr (sizeof(M) == 32)
    return sizeof(m[0]) == 8 ? _mm256_movemask_pd((__m256d)m) : _mm256_movemask_ps((__m256)m);
  else
    return sizeof(m[0]) == 8 ? _mm_movemask_pd((__m128d)m) : _mm_movemask_ps((__m128)m);
}

// Lanes of 4 or 8 doubles within [lo, hi] (NaN not), as bits (lane n at bit n).
template <class V>
[[gnu::always_inline]] inline int within_f64(V v, double lo, double hi) {
  static_assert(sizeof(v[0]) == 8 && sizeof(V) >= 32, "4 or 8 doubles");
  if constexpr (sizeof(V) == 64)
    return _mm512_mask_cmp_pd_mask(_mm512_cmp_pd_mask((__m512d)v, _mm512_set1_pd(lo), _CMP_GE_OQ),
                                   (__m512d)v, _mm512_set1_pd(hi), _CMP_LE_OQ);
  else
    return lane_bits((v >= splat<V>(lo)) & (v <= splat<V>(hi)));
}

// Lane n of a where bit n of bits is clear, of b where it is set (8 doubles: AVX-512 F).
template <class V>
[[gnu::always_inline]] inline V select_bits(int bits, V a, V b) {
  if constexpr (sizeof(V) == 64 && sizeof(a[0]) == 8) {
    return (V)_mm512_mask_blend_pd(static_cast<__mmask8>(bits), (__m512d)a, (__m512d)b);
  } else {
    constexpr int kN = sizeof(V) / sizeof(a[0]);
    using Mask = decltype(a == b);
    Mask lane{};
    for (int n = 0; n < kN; n++) lane[n] = 1 << n;
    const Mask mask = ((Mask{} + bits) & lane) == lane;
    return (V)(((Mask)a & ~mask) | ((Mask)b & mask));
  }
}
