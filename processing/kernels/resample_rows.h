// The frame of the row loops of rotation and zoom: the inner rows (groups of eight columns read
// straight from a block) whose lanes resample_lanes_body.h gives, and the fetches ahead that
// resample_rows_body.h's loops share. Library sources and tests only.
#pragma once

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <vector>

#include "processing/kernels/isa.h"
#include "processing/kernels/resample_sampler.h"
#include "processing/kernels/vector_ops.h"

namespace vistelmo {

// Offset in the block, in pixels, of the samples four destination rows further on: fetched
// early, the diagonal walks through the source wait less for memory.
inline int64_t rows_ahead(const RowMap& m, int64_t stride) {
  const double dl = m.C / m.f, dc = -m.S / m.f;
  if (!(std::fabs(dl) < 64 && std::fabs(dc) < 64)) return 0;
  return 4 * (static_cast<int64_t>(std::lround(dl)) * stride + std::lround(dc));
}
template <class Pixel>
[[gnu::always_inline]] inline void prefetch(const Pixel* p, int64_t ahead) {
  const uintptr_t at =
      reinterpret_cast<uintptr_t>(p) + static_cast<uintptr_t>(ahead * sizeof(Pixel));
  _mm_prefetch(reinterpret_cast<const char*>(at), _MM_HINT_T0);
}

// Inner rows: a map with its column terms (RowMap::cterm, sterm) over a sampler whose rows form
// one block. Columns go in groups of eight. A group whose samples all lie inside the block reads
// them straight from it (offset (oy - iy) stride + ox + ix) with no border rule; under the
// outside value or nearest edge rules, another group reads each sample at its row and column
// clamped to the block, and takes the outside value where the rule gives it; under other rules
// it takes the one-column loops. Positions, floors, roundings and blends are the scalar forms'
// operations in their order.

// The block as the inner rows see it: floored or rounded positions (ix, iy) whose rows
// l - up .. l and columns c .. c + right lie inside have ix in [x0, x1] and iy in [y0, y1]
// (kept within +-kFar); row oy - iy, column ox + ix; the last row and column; whether a group
// off the inside reads clamped samples (edges) and whether those off the block give the outside
// value (plain).
struct InnerBounds {
  double x0, x1, y0, y1;
  double ox, oy, stride, last_row, last_col;
  bool edges, plain;
};
template <class Img>
InnerBounds inner_bounds(const Sampler<Img>& s, int up, int right, bool edges) {
  const AxisRule &rows = s.rule().b, &cols = s.rule().a;
  auto near = [](double v) { return std::min(std::max(v, 1 - kFar), kFar - 1); };
  const double ox = static_cast<double>(cols.origin), oy = static_cast<double>(rows.origin);
  const double nr = rows.size, nc = cols.size;
  const bool plain = rows.kind == AxisRule::kPlain, clamp = rows.kind == AxisRule::kClamp;
  return {near(-ox),
          near(nc - 1 - right - ox),
          near(oy - (nr - 1)),
          near(oy - up),
          ox,
          oy,
          double(s.stride()),
          nr - 1,
          nc - 1,
          edges && (plain || clamp),
          plain};
}

// One row chunk: fractions, offsets, and what each group of eight is: inside, edge (offsets of
// the four samples s00, s01, s10, s11 or the one nearest, and masks of those off the block to
// take the outside value) or other.
constexpr int kGroup = 8;
enum GroupKind : unsigned char { kInside, kEdge, kOther };
struct InnerChunk {
  alignas(64) double dx[kRowBlock];
  alignas(64) double dy[kRowBlock];
  alignas(64) int off[4][kRowBlock];
  unsigned char outside[4][kRowBlock / kGroup];
  GroupKind kind[kRowBlock / kGroup];
};

// The two horizontal neighbours of a sample as one word (and what the word reads past them).
template <class Pixel>
struct PairWord;
template <>
struct PairWord<unsigned char> {
  using Word = uint16_t;
  using Sample = unsigned char;
  static constexpr int kRight = 1;
  static constexpr bool kEdges = true;
};
template <>
struct PairWord<float> {
  using Word = uint64_t;
  using Sample = float;
  static constexpr int kRight = 1;
  static constexpr bool kEdges = true;
};
template <>
struct PairWord<std::complex<float>> {
  struct Word {
    float part[4];  // real, imaginary, real, imaginary
  };
  using Sample = std::complex<float>;
  static constexpr int kRight = 1;
  static constexpr bool kEdges = true;
};
template <>
struct PairWord<COR> {
  using Word = uint64_t;    // two pixels and two bytes of the third
  using Sample = uint32_t;  // r, g, b in the low three bytes
  static constexpr int kRight = 2;
  static constexpr bool kEdges = true;
};

// A sample of an edge group as the blends read it.
template <class Pixel>
Pixel edge_sample(Pixel p) {
  return p;
}
inline uint32_t edge_sample(COR p) { return p.r | p.g << 8 | uint32_t{p.b} << 16; }

// How far ahead (in pixels) the inner rows fetch the samples they will need four destination
// rows on, or 0: only sources too large for the nearer caches gain from it.
template <class Img>
int64_t fetch_ahead(const Sampler<Img>& s, const RowMap& m) {
  constexpr int64_t kLarge = int64_t{8} << 20;
  const int64_t bytes = int64_t{s.rule().b.size} * s.stride() * sizeof(typename Img::Pixel);
  return bytes > kLarge ? rows_ahead(m, s.stride()) : 0;
}

// Whether the floored (rounded) positions of columns c0 and c1 both lie inside. Positions are
// monotone along a row (x C + p, then the floor or the rounding), so the columns that lie inside
// are one run: then so do all columns between.
template <bool kNearest>
bool ends_inside(const RowMap& m, const InnerBounds& b, int c0, int c1) {
  for (int c : {c0, c1}) {
    const double xs = m.cterm[c - m.first] + m.p, ys = m.sterm[c - m.first] + m.q;
    const double ix = kNearest ? round_index(xs) : floor_index(xs);
    const double iy = kNearest ? round_index(ys) : floor_index(ys);
    if (!(ix >= b.x0 && ix <= b.x1 && iy >= b.y0 && iy <= b.y1)) return false;
  }
  return true;
}

// The samples of a chunk's inside groups as pair words, top (row l) and bottom (row l - 1), and
// those of its edge groups one by one. Kept scalar: words gathered into vector registers here
// wait on store forwarding (the empty asm statements keep the vectorizers off each word).
template <class Pixel, class Word, class Sample>
__attribute__((noinline)) void fetch_chunk(const InnerChunk& k, int groups, const Pixel* base,
                                           int64_t stride, int64_t ahead, Word* top, Word* bottom,
                                           Sample (*samples)[kRowBlock]) {
  for (int g = 0; g < groups; g++) {
    const int j0 = g * kGroup;
    if (k.kind[g] == kInside) {
      for (int j = j0; j < j0 + kGroup; j++) {
        const Pixel* p = base + k.off[0][j];
        if (ahead != 0) prefetch(p, ahead);
        std::memcpy(&top[j], p, sizeof(Word));
        std::memcpy(&bottom[j], p - stride, sizeof(Word));
        __asm__("" : "+m"(top[j]), "+m"(bottom[j]));
      }
    } else if (k.kind[g] == kEdge) {
      // All off the block: the blend takes the outside value alone, whatever the samples.
      if ((k.outside[0][g] & k.outside[1][g] & k.outside[2][g] & k.outside[3][g]) == 0xFF) {
        for (int n = 0; n < 4; n++) std::fill_n(samples[n] + j0, kGroup, Sample{});
        continue;
      }
      for (int j = j0; j < j0 + kGroup; j++)
        for (int n = 0; n < 4; n++) {
          samples[n][j] = edge_sample(base[k.off[n][j]]);
          __asm__("" : "+m"(samples[n][j]));
        }
    }
  }
}

// Lanes: positions<kNearest> fills a chunk's groups; blend writes its inside and edge groups.
template <class Lanes, class Img, class Store>
void inner_bilinear_row(const Sampler<Img>& s, int from, int to, const RowMap& m,
                        typename Img::Pixel* out, Store tail) {
  using Pixel = typename Img::Pixel;
  using Word = typename PairWord<Pixel>::Word;
  const InnerBounds b = inner_bounds(s, 1, PairWord<Pixel>::kRight, PairWord<Pixel>::kEdges);
  const Pixel* base = s.rows()[0];
  const int64_t ahead = fetch_ahead(s, m);
  InnerChunk k;
  alignas(64) Word top[kRowBlock], bottom[kRowBlock];
  alignas(64) typename PairWord<Pixel>::Sample samples[4][kRowBlock];
  const int whole = from + (to - from) / kGroup * kGroup;
  for (int c0 = from; c0 < whole; c0 += kRowBlock) {
    const int groups = std::min(whole - c0, kRowBlock) / kGroup;
    Lanes::template positions<false>(m, b, c0, groups, k);
    fetch_chunk(k, groups, base, s.stride(), ahead, top, bottom, samples);
    for (int g = 0; g < groups; g++)
      if (k.kind[g] == kOther)
        vistelmo::bilinear_row(s, c0 + g * kGroup, c0 + (g + 1) * kGroup, m, tail);
    Lanes::blend(out + c0, k, top, bottom, samples, s.backg(), groups);
  }
  vistelmo::bilinear_row(s, whole, to, m, tail);
}

template <class Lanes, class Img>
void inner_nearest_row(const Sampler<Img>& s, int from, int to, const RowMap& m,
                       typename Img::Pixel* out) {
  using Pixel = typename Img::Pixel;
  auto put = [&](int c, Pixel v) { out[c] = v; };
  const InnerBounds b = inner_bounds(s, 0, 0, true);
  const Pixel* base = s.rows()[0];
  const Pixel outside = s.backg();
  const int64_t ahead = fetch_ahead(s, m);
  InnerChunk k;
  const int whole = from + (to - from) / kGroup * kGroup;
  for (int c0 = from; c0 < whole; c0 += kRowBlock) {
    const int groups = std::min(whole - c0, kRowBlock) / kGroup;
    Lanes::template positions<true>(m, b, c0, groups, k);
    for (int g = 0; g < groups; g++) {
      const int j0 = g * kGroup;
      if (k.kind[g] == kOther) {
        vistelmo::nearest_row(s, c0 + j0, c0 + j0 + kGroup, m, put);
      } else if (k.kind[g] == kEdge) {
        for (int j = j0; j < j0 + kGroup; j++) {
          const Pixel v = base[k.off[0][j]];
          out[c0 + j] = k.outside[0][g] >> (j - j0) & 1 ? outside : v;
        }
      } else if (ahead != 0) {
        for (int j = j0; j < j0 + kGroup; j++) {
          prefetch(base + k.off[0][j], ahead);
          out[c0 + j] = base[k.off[0][j]];
        }
      } else {
        for (int j = j0; j < j0 + kGroup; j++) out[c0 + j] = base[k.off[0][j]];
      }
    }
  }
  vistelmo::nearest_row(s, whole, to, m, put);
}

}  // namespace vistelmo
