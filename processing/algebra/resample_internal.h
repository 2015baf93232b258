// Resampling's steps over the sampler (processing/kernels/resample_sampler.h) shared by rotation
// and zoom: tiles, column terms, source lines, colour bytes as grey, runs of pairs. Library
// sources only.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "images/border_internal.h"
#include "images/image_core_internal.h"
#include "processing/kernels/isa.h"
#include "processing/kernels/resample.h"
#include "processing/kernels/resample_sampler.h"
#include "processing/kernels/zoom_area.h"

namespace vistelmo {

// The kernel tables of one call, from the level its public operation read once and hands down:
// both null at Isa::kPlain, where the operations run their own per-sample loops.
struct ResampleLevel {
  const ResampleKernels* kernels;
  const AreaKernels* area;
  explicit ResampleLevel(Isa level) : kernels(resample_kernels(level)), area(area_kernels(level)) {}
  bool fast() const { return kernels != nullptr; }
};
inline ResampleLevel current_resample_level() { return ResampleLevel(current_isa()); }

// Calls fn(dx, dy, quad) with the bilinear neighbourhood of (xs, ys) in offsets, y upward.
template <bool kFast, class Img, class Fn>
auto bilinear(const Sampler<Img>& s, double xs, double ys, Fn&& fn) {
  const int ix = floor_index(xs), iy = floor_index(ys);
  return fn(xs - ix, ys - iy, sample_quad<kFast>(s, ix, iy));
}

// Calls fn(l, from, to) over the destination in tiles, so that the source rows a tile reads
// stay in cache.
template <class Fn>
void resample_tiles(int nl, int nc, Fn fn) {
  constexpr int kRows = 32, kCols = 256;
  for (int l0 = 0; l0 < nl; l0 += kRows)
    for (int c0 = 0; c0 < nc; c0 += kCols)
      for (int l = l0; l < nl && l < l0 + kRows; l++) fn(l, c0, nc - c0 < kCols ? nc : c0 + kCols);
}

// x = (c - cc) / f, x C and (-x) S for the destination columns of a tile, worked out once for
// all its rows.
class ColumnTerms {
 public:
  ColumnTerms(double cc, double f, double C, double S) : cc_(cc), f_(f), C_(C), S_(S) {}
  // The map of a row over columns [from, to) with row terms p and q.
  RowMap map(int from, int to, double p, double q) {
    if (from != from_ || to != to_) {
      cterm_.resize(to - from);
      sterm_.resize(to - from);
      for (int c = from; c < to; c++) {
        const double x = (static_cast<double>(c) - cc_) / f_;
        cterm_[c - from] = x * C_;
        sterm_[c - from] = -x * S_;
      }
      from_ = from;
      to_ = to;
    }
    return {cc_, f_, C_, S_, p, q, cterm_.data(), sterm_.data(), from};
  }

 private:
  double cc_, f_, C_, S_;
  int from_ = 0, to_ = -1;
  std::vector<double> cterm_, sterm_;
};

// SourceLines of a source along the axis that offset a walks, as doubles, each behind one slot
// holding the outside value and followed by a slot holding 0: line(b)[0] is the outside value,
// line(b)[slot(a)] the sample at (a, b) and line(b)[zero()] is 0. The last two lines are kept.
// With lines along rows, fetch (when given) makes pixel row o instead of the image.
template <class Img>
class SourceLines {
 public:
  using Fetch = std::function<const typename Img::Pixel*(int64_t)>;
  SourceLines(const Img& im, const BorderRule& br, const Fetch* fetch = nullptr)
      : im_(im), br_(br), n_(br.a.size), fetch_(br.swapped ? fetch : nullptr) {
    for (auto& b : buf_) b.resize(n_ + 2);
  }
  int32_t slot(int64_t a) const { return static_cast<int32_t>(border_index(br_, br_.a, a) + 1); }
  int32_t zero() const { return static_cast<int32_t>(n_ + 1); }
  // The line of offset b; keep is a line the caller still holds.
  const double* line(int64_t b, const double* keep = nullptr) {
    const int64_t o = border_index(br_, br_.b, b);
    for (int k = 0; k < 2; k++)
      if (valid_[k] && key_[k] == o) return buf_[k].data();
    const int k = buf_[0].data() == keep ? 1 : 0;
    fill(buf_[k].data(), o);
    key_[k] = o;
    valid_[k] = true;
    return buf_[k].data();
  }

 private:
  void fill(double* v, int64_t o) const {
    v[0] = im_.backg;
    v[n_ + 1] = 0;
    if (o < 0)
      std::fill(v + 1, v + n_ + 1, static_cast<double>(im_.backg));
    else if (br_.swapped) {
      const auto* row = fetch_ != nullptr ? (*fetch_)(o) : im_.rows[o];
      std::copy(row, row + n_, v + 1);
    } else
      for (int64_t i = 0; i < n_; i++) v[i + 1] = im_.rows[i][o];
  }

  const Img& im_;
  BorderRule br_;
  int64_t n_;
  const Fetch* fetch_;
  std::vector<double> buf_[2];
  int64_t key_[2] = {0, 0};
  bool valid_[2] = {false, false};
};

// The bytes of a colour image as a grey image three times as wide sharing its pixels: column
// 3 c + ch is channel ch of column c; centre 3 cc on the columns, outside value 0. fits() is false
// when the bytes are too many for one image.
class WideGrey {
 public:
  explicit WideGrey(const IMGCOR& c) : rows_(has_pixels(c) ? c.nl() : 0) {
    for (size_t l = 0; l < rows_.size(); l++)
      rows_[l] = reinterpret_cast<unsigned char*>(c.rows[l]);
    fits_ = 3 * int64_t{c.nc} * c.nl <= INT32_MAX;
    if (!fits_) return;
    g_.nl = c.nl;
    g_.nc = 3 * c.nc;
    g_.n = wrapped_product(g_.nl, g_.nc);
    g_.lc = c.lc;
    g_.cc = 3 * c.cc;
    g_.data = rows_.empty() ? nullptr : reinterpret_cast<unsigned char*>(c.data);
    g_.rows = rows_.data();
  }
  ~WideGrey() {
    g_.data = nullptr;
    g_.rows = nullptr;
  }
  WideGrey(const WideGrey&) = delete;
  WideGrey& operator=(const WideGrey&) = delete;
  bool fits() const { return fits_; }
  IMGGRY& image() { return g_; }

 private:
  std::vector<unsigned char*> rows_;
  bool fits_;
  IMGGRY g_;
};

// Runs of destination indices k0 .. k1 - 1 whose groups (members first[k] .. first[k + 1] of
// members) are size adjacent source indices (pairs by default), each group starting where the one
// before ended: k takes j0 + size (k - k0) and the size - 1 indices after it.
struct PairRun {
  int k0, k1, j0;
};
inline std::vector<PairRun> pair_runs(const std::vector<int>& first,
                                      const std::vector<int>& members, int to, int size = 2) {
  auto whole = [&](int k) {
    if (first[k + 1] - first[k] != size) return false;
    for (int i = 1; i < size; i++)
      if (members[first[k] + i] != members[first[k]] + i) return false;
    return true;
  };
  std::vector<PairRun> runs;
  for (int k = 0; k < to;) {
    if (!whole(k)) {
      k++;
      continue;
    }
    const int k0 = k;
    while (k + 1 < to && whole(k + 1) && members[first[k + 1]] == members[first[k]] + size) k++;
    runs.push_back({k0, ++k, members[first[k0]]});
  }
  return runs;
}

// 1 / c when c is a power of two (or 0, whose quotients are not used), false otherwise.
inline bool exact_inverse(double c, double& inverse) {
  int e;
  if (c != 0 && std::frexp(c, &e) != 0.5) return false;
  inverse = 1 / c;
  return true;
}

// A table of consecutive slots as the null table over its first slot's line position.
inline const int32_t* table_or_run(const std::vector<int32_t>& at, int32_t& first) {
  first = at.empty() ? 0 : at[0];
  for (size_t k = 0; k < at.size(); k++)
    if (at[k] != first + static_cast<int32_t>(k)) {
      first = 0;
      return at.data();
    }
  return nullptr;
}

}  // namespace vistelmo
