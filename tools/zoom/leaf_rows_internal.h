// The tree pass row by row: leaf words (or output rows) of every input row by the caches, the
// word walk or the plain walk.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "tools/zoom/leaf_keys_internal.h"
#include "tools/zoom/row_ways_internal.h"
#include "tools/zoom/word_walk_internal.h"

namespace kelt {
namespace detail {

// What a pass writes its leaf words into (the pattern matrix, or the fused pass's expansion of
// each row as it comes). An output derives from LeafRows and has
//   uint32_t* row(int l)  where row l's leaf words go (nc of them),
//   void done(int l)      after row l's words are there;
// and may hide LeafRows' defaults:
//   int cell_bits() const: the low bits of a leaf word that the output takes (at most 32);
//   bool from_keys(int l, const uint8_t* box, const SmallKeys& s): makes row l's output
//     straight from its pixels' small keys (box: the first pixel's column codes) and returns true,
//     or returns false for the pass to give the leaf words.
struct LeafRows {
  int cell_bits() const { return 32; }
  bool from_keys(int, const uint8_t*, const SmallKeys&) { return false; }
};

// Shortest span of pixels with all-white or all-black boxes that is filled directly.
constexpr int kMinSpan = 16;

// How a tree pass makes its rows, decided once before it starts (plan_row_pass).
struct RowPassPlan {
  // How input rows enter the column codes: 8 columns at a time by table, 32 by AVX2, 64 by
  // AVX-512.
  enum class Codes { bytes, avx2, avx512 };
  bool cached = false;    // by the cache of leaf words by key, else by one plain walk per pixel
  bool may_fail = false;  // a walk may fail: a row with a progress line due goes pixel by pixel
  Codes codes = Codes::bytes;
  bool pext = false;        // keys by BMI2 pext, else by column tables
  bool hashed = false;      // keys beyond a direct table: a hashed cache, and the word walk
  bool small_keys = false;  // every key's word known before the pass, rows by the vector path
  bool pairs = false;       // two pixels by one key (the pair cache)
  bool blocks = false;      // two rows at a time by 2 x 2 blocks (the quad cache; two_rows)
  int cache_bits = 0;       // hash bits of the single keys' cache, when hashed
  int pair_bits = 0, quad_bits = 0;  // hash bits of the pair and quad caches, when taken
};

// The plan of a pass at level over a page of pixels pixels, whose keys are laid out as k, whose
// tree may test an entry beyond the window (may_fail), moving up or down, into an output that
// takes cell_bits bits of each leaf word.
inline RowPassPlan plan_row_pass(vistelmo::Isa level, const KeyLayout& k, bool may_fail,
                                 bool upward, int cell_bits, int64_t pixels) {
  using vistelmo::Isa;
  RowPassPlan p;
  // At kPlain no kernel runs; live entries beyond an 8 x 8 box make no key.
  p.cached = level > Isa::kPlain && k.usable;
  if (!p.cached) return p;
  p.may_fail = may_fail;
  const bool avx2 = level >= Isa::kAvx2;  // with BMI2
  p.codes = level >= Isa::kAvx512 ? RowPassPlan::Codes::avx512
            : avx2                ? RowPassPlan::Codes::avx2
                                  : RowPassPlan::Codes::bytes;
  p.pext = avx2;
  p.hashed = k.bits > LeafCache::kDirectBits;
  // Keys of at most five bits, when no walk can fail: every key's word is found before the pass
  // and the rows take the vector path.
  p.small_keys = avx2 && k.bits <= 5 && !may_fail;
  // Pairs when the cache is hashed and the pair's key fits: boxes at most 7 columns wide and
  // at most 63 bits for the two.
  p.pairs = avx2 && p.hashed && k.W <= 7 && __builtin_popcountll(k.mask | (k.mask << 8)) <= 63;
  // Blocks moving up with pairs, H up to 7 (the upper row's pixel in bit H), F up to 4 (cells
  // of at most 16 bits) and no walk that can fail.
  p.blocks = upward && p.pairs && k.H <= 7 && cell_bits <= 16 && !may_fail;
  // The pair cache takes half of the single keys' room, and with blocks the quad, pair and
  // single caches take half a megabyte each.
  if (p.hashed) p.cache_bits = fitted_bits(p.blocks ? 15 : p.pairs ? 16 : 17, pixels);
  if (p.pairs) p.pair_bits = fitted_bits(p.blocks ? 15 : 16, pixels);
  if (p.blocks) p.quad_bits = fitted_bits(15, pixels);
  return p;
}

// The column codes of a pass, one per column x in lo .. end - 1 (lo <= 0 and end past nc leave
// room for the boxes at the edges, the widest spread and the last 8-byte and 32-byte loads): for
// row l, bit b of a code is the pixel of row l + drmax - b; columns outside the image hold the
// outside value in every bit. Row words are spread into them 8, 32 or 64 columns at a time.
class ColumnCodes {
 public:
  ColumnCodes(const IMGBIN& in, const KeyLayout& k, RowPassPlan::Codes by, bool upward)
      : in_(in),
        by_(by),
        upward_(upward),
        outside_(outside_of(in)),
        H_(k.H),
        lo_(std::min<int64_t>(0, k.dcmin)),
        end_(std::max<int64_t>({int64_t(in.nc()) + k.dcmin + 64, 32 * int64_t(in.wpr), in.nc()})),
        box_(k.dcmin),
        out_(outside_of(in) ? uint8_t((1u << k.H) - 1) : 0),
        full_(0x0101010101010101ull * ((1u << k.H) - 1)),
        outside_row_(in.wpr > 0 ? in.wpr : 1, outside_of(in) ? ~0u : 0u) {
    codes_.assign(static_cast<size_t>(end_ - lo_), out_);
    col_ = codes_.data() - lo_;
  }

  // The codes of the box of the first pixel (column dcmin); pixel c's start c further.
  const uint8_t* boxes() const { return col_ + box_; }
  // Eight codes that are all white.
  uint64_t full() const { return full_; }

  // Row r enters the codes at bit 0 (moving down) or at bit H - 1 (moving up).
  void shift_in(int64_t r) {
    const uint32_t* row = row_of(r);
    const int nc = in_.nc();
    if (by_ != RowPassPlan::Codes::bytes) {  // 32 or 64 columns at a time
      (by_ == RowPassPlan::Codes::avx512 ? shift_in_avx512 : shift_in_avx2)(row, in_.wpr, col_, H_,
                                                                            upward_);
      for (int x = nc; x < 32 * in_.wpr; x++) col_[x] = out_;
      return;
    }
    const int groups = (nc + 7) / 8;
    for (int g = 0; g < groups; g++) {
      const uint64_t s = spread.v[(row[g >> 2] >> (24 - 8 * (g & 3))) & 0xFFu];
      const uint64_t v = load64(col_ + 8 * g);
      store64(col_ + 8 * g, upward_ ? ((v >> 1) & 0x7F7F7F7F7F7F7F7Full) | (s << (H_ - 1))
                                    : (((v << 1) & 0xFEFEFEFEFEFEFEFEull) | s) & full_);
    }
    for (int x = nc; x < 8 * groups; x++) col_[x] = out_;
  }
  // Row r enters at bit H (H at most 7), above the rows the codes hold (AVX2).
  void add_above(int64_t r) {
    const uint8_t top = static_cast<uint8_t>(1u << H_), top_out = outside_ ? top : 0;
    for (int64_t x = lo_; x < 0; x++) col_[x] |= top_out;
    merge_in_avx2(row_of(r), in_.wpr, col_, H_);
    for (int64_t x = in_.nc(); x < end_; x++)
      col_[x] = static_cast<uint8_t>((col_[x] & ~top) | top_out);
  }
  // Every code moves down a bit (AVX2).
  void halve() { halve_codes(codes_.data(), codes_.size()); }

 private:
  const uint32_t* row_of(int64_t r) const {
    return (r >= 0 && r < in_.nl()) ? in_.rows[r] : outside_row_.data();
  }

  const IMGBIN& in_;
  const RowPassPlan::Codes by_;
  const bool upward_, outside_;
  const int H_;
  const int64_t lo_, end_, box_;
  const uint8_t out_;    // the code of a column outside the image
  const uint64_t full_;  // eight white codes
  const std::vector<uint32_t> outside_row_;
  std::vector<uint8_t> codes_;
  uint8_t* col_;  // the code of column x at col_[x]
};

// The tree pass by the cache of leaf words by key: rows from the top or, upward, from the
// bottom, the ways and kernels its plan says. Keys beyond a direct table also have the word walk,
// and the rows take one way or the other as RowWays says (both give the same words). Keys are
// loaded from the column codes 8 columns at a time, and uniform spans sought 32 at a time.
template <class Out>
class CachedRowPass {
  static_assert(std::is_base_of<LeafRows, Out>::value, "an output derives from LeafRows");

 public:
  CachedRowPass(const IMGBIN& in, const VETOR<PONTOI2>& window, const ZoomNodeList& nodes,
                const KeyLayout& k, const RowPassPlan& plan, Progress& progress, bool upward,
                Out& out)
      : in_(in),
        window_(window),
        nodes_(nodes),
        k_(k),
        plan_(plan),
        progress_(progress),
        out_(out),
        upward_(upward),
        outside_(outside_of(in)),
        nl_(in.nl()),
        nc_(in.nc()),
        codes_(in, k, plan.codes, upward),
        cache_(k.bits, plan.cache_bits),
        keys_(static_cast<size_t>(in.nc())),
        ways_(plan.hashed, plan.blocks) {
    if (plan.small_keys) fill_small_keys();
    if (plan.pairs) pairs_.reset(new PairCache(plan.pair_bits));
    if (plan.blocks) quads_.reset(new QuadCache(plan.quad_bits));
  }

  void run() {
    if (upward_) {
      for (int64_t r = nl_ - 1 + k_.drmax; r >= nl_ - 1 + k_.drmin; r--) codes_.shift_in(r);
      for (int l = nl_ - 1; l >= 0; l--) {
        if (l < nl_ - 1) codes_.shift_in(l + k_.drmin);
        l -= make_rows(l, l >= 1) - 1;
      }
    } else {
      for (int64_t r = k_.drmin; r <= k_.drmax; r++) codes_.shift_in(r);
      for (int l = 0; l < nl_; l++) {
        if (l > 0) codes_.shift_in(l + k_.drmax);
        make_rows(l, false);
      }
    }
  }

 private:
  // Row l, or rows l and l - 1 by blocks (when pair), the way RowWays says; returns the number
  // made.
  int make_rows(int l, bool pair) {
    switch (ways_.next(pair)) {
      case RowWays::Way::words:
        walked_row(l);
        return 1;
      case RowWays::Way::blocks:
        two_rows(l);
        return 2;
      case RowWays::Way::cache:
        break;
    }
    cache_row(l);
    return 1;
  }

  // The walk of a key the cache lacks, and the cache's leaf word of a key; walker() and getter()
  // give them to the caches and kernels.
  uint32_t walk(uint64_t key) {
    new_keys_++;
    return walk_key(nodes_.node, k_.pos.data(), static_cast<uint32_t>(window_.n()), key, outside_);
  }
  auto walker() {
    return [this](uint64_t key) { return walk(key); };
  }
  uint32_t get(uint64_t key) { return cache_.get(key, walker()); }
  auto getter() {
    return [this](uint64_t key) { return get(key); };
  }

  void fill_small_keys() {
    small_.bits = k_.bits;
    int i = 0;
    for (int p = 0; p < 64; p++)
      if ((k_.mask >> p) & 1) {
        small_.col[i] = p / 8;
        small_.bit[i] = static_cast<uint8_t>(1u << (p % 8));
        i++;
      }
    for (uint64_t key = 0; key < (uint64_t(1) << k_.bits); key++) small_.leaf[key] = get(key);
  }

  void keys_of(const uint8_t* b, int count) {
    if (plan_.pext)
      keys_by_pext(b, count, k_.mask, keys_.data());
    else
      keys_by_table_of(k_.W)(b, count, k_.lut, keys_.data());
  }

  // Leaf words of count pixels whose boxes start at b, b + 1, ...
  void leaves(const uint8_t* b, int count, uint32_t* dst) {
    if (pairs_ != nullptr) {
      auto get = getter();
      leaves_by_pairs(b, count, k_.mask, *pairs_, get, dst);
    } else if (!cache_.direct()) {
      keys_of(b, count);
      cache_.get_all(keys_.data(), count, dst, walker());
    } else {
      const LeafMiss miss{
          [](void* self, uint64_t key) { return static_cast<CachedRowPass*>(self)->get(key); },
          this};
      if (plan_.pext)
        leaves_by_pext(b, count, k_.mask, cache_.table(), dst, miss);
      else
        leaves_by_table_of(k_.W)(b, count, k_.lut, cache_.table(), dst, miss);
    }
  }

  // Progress lines of count pixels from counter on, when due.
  void lines(bool due, int64_t count) {
    if (due)
      for (int64_t c = 0; c < count; c++) progress_.at(counter_ + c);
  }

  // Row l by the cache. A row with a progress line due goes pixel by pixel only when a walk may
  // fail (its lines stop at the failing pixel); otherwise the lines follow the row.
  void cache_row(int l) {
    const uint8_t* box = codes_.boxes();
    uint32_t* prow = out_.row(l);
    new_keys_ = 0;
    const bool due = progress_.due_within(counter_, nc_);
    if (due && plan_.may_fail) {
      stepped_row(box, prow);
    } else if (plan_.small_keys) {
      if (out_.from_keys(l, box, small_)) {
        lines(due, nc_);
        counter_ += nc_;
        return;
      }
      leaves_small_avx2(box, nc_, small_, prow);
      lines(due, nc_);
    } else {
      spans_row(box, prow);
      lines(due, nc_);
    }
    counter_ += nc_;
    ways_.cached(1, nc_, new_keys_);
    out_.done(l);
  }

  // A row pixel by pixel, each pixel's progress line before its walk.
  void stepped_row(const uint8_t* box, uint32_t* prow) {
    keys_of(box, nc_);
    for (int c = 0; c < nc_; c++) {
      progress_.at(counter_ + c);
      prow[c] = cache_.get(keys_[c], walker());
    }
  }

  // 1 when the 32 codes of group g from box are all full (white), 0 when all zero (black), -1
  // when mixed.
  int uniform(const uint8_t* box, int g) const {
    const uint8_t* q = box + 32 * g;
    const uint64_t x0 = load64(q), x1 = load64(q + 8), x2 = load64(q + 16), x3 = load64(q + 24);
    return (x0 & x1 & x2 & x3) == codes_.full() ? 1 : (x0 | x1 | x2 | x3) == 0 ? 0 : -1;
  }
  // The leaf word of pixels whose boxes are all white (1) or all black (0), found when first
  // needed.
  uint32_t uniform_leaf(int white) {
    if (!have_uniform_[white]) {
      // A key of 64 bits is never direct, so the white key is only formed below 64.
      const uint64_t white_key = k_.bits < 64 ? (uint64_t(1) << k_.bits) - 1 : ~uint64_t(0);
      uniform_leaf_[white] = get(white ? white_key : 0);
      have_uniform_[white] = true;
    }
    return uniform_leaf_[white];
  }
  // A row by keys, where runs of uniform groups of codes give spans of pixels with one key.
  void spans_row(const uint8_t* box, uint32_t* prow) {
    const int groups32 = (nc_ + k_.W + 30) / 32;
    int c = 0;
    for (int g = 0; g < groups32;) {
      const int white = uniform(box, g);
      if (white < 0) {
        g++;
        continue;
      }
      int g1 = g + 1;
      while (g1 < groups32 && uniform(box, g1) == white) g1++;
      const int s = 32 * g, e = std::min(32 * g1 - k_.W + 1, nc_);
      if (e - s >= kMinSpan) {
        const uint32_t leaf = uniform_leaf(white);
        leaves(box + c, s - c, prow + c);
        std::fill(prow + s, prow + e, leaf);
        c = e;
      }
      g = g1;
    }
    leaves(box + c, nc_ - c, prow + c);
  }

  // Row l by the word walk: progress lines up to its end or to the first pixel whose walk
  // fails, and then the failure.
  void walked_row(int l) {
    uint32_t* prow = out_.row(l);
    // Compiled when first needed: a page the cache serves whole never walks by words.
    if (words_ == nullptr) words_.reset(new WordWalk(in_, window_, nodes_, k_));
    words_->hold_rows(l);
    const int nwords = (nc_ + 63) / 64;
    int failed = -1;
    for (int w = 0; w < nwords && failed < 0; w++) {
      const uint64_t all = 64 * (w + 1) <= nc_ ? ~uint64_t(0) : (uint64_t(1) << (nc_ % 64)) - 1;
      const uint64_t f = words_->word(w, all, l % k_.H, prow + 64 * w);
      if (f != 0) failed = 64 * w + __builtin_ctzll(f);
    }
    if (failed >= 0 || progress_.due_within(counter_, nc_)) {
      const int last = failed >= 0 ? failed : nc_ - 1;
      for (int c = 0; c <= last; c++) progress_.at(counter_ + c);
      if (failed >= 0) erro(kErrIndex, "");
    }
    ways_.walked();
    counter_ += nc_;
    out_.done(l);
  }

  // Rows l and l - 1 by 2 x 2 blocks: row l - 1's pixels are put in bit H of the codes of row l
  // (H at most 7), the two rows made from the quad cache, and the codes then moved down a bit
  // (those of row l - 1). The pair cache serves the blocks the quad cache lacks.
  void two_rows(int l) {
    codes_.add_above(l - 1 + k_.drmin);
    new_keys_ = 0;
    const bool due = progress_.due_within(counter_, 2 * int64_t(nc_));
    uint32_t* low = out_.row(l);
    uint32_t* up = out_.row(l - 1);
    auto get = getter();
    leaves_by_quads(codes_.boxes(), nc_, k_.mask, out_.cell_bits(), *quads_, *pairs_, get, low, up);
    lines(due, 2 * int64_t(nc_));
    counter_ += 2 * int64_t(nc_);
    ways_.cached(2, 2 * int64_t(nc_), new_keys_);
    out_.done(l);
    out_.done(l - 1);
    codes_.halve();
  }

  const IMGBIN& in_;
  const VETOR<PONTOI2>& window_;
  const ZoomNodeList& nodes_;
  const KeyLayout& k_;
  const RowPassPlan plan_;
  Progress& progress_;
  Out& out_;
  const bool upward_, outside_;
  const int nl_, nc_;
  ColumnCodes codes_;
  LeafCache cache_;
  std::vector<uint64_t> keys_;
  RowWays ways_;
  SmallKeys small_;
  std::unique_ptr<PairCache> pairs_;
  std::unique_ptr<QuadCache> quads_;
  std::unique_ptr<WordWalk> words_;  // for a hashed cache, made by the first walked row
  int64_t new_keys_ = 0;             // walks for keys the cache lacked
  int64_t counter_ = 0;              // pixels done
  uint32_t uniform_leaf_[2] = {};
  bool have_uniform_[2] = {false, false};
};

// The same by one plain walk per pixel.
template <class Out>
void leaves_plain(const IMGBIN& in, const VETOR<PONTOI2>& window, const ZoomNodeList& nodes,
                  Progress& progress, bool upward, Out& out) {
  const int nl = in.nl(), nc = in.nc();
  int64_t counter = 0;
  for (int i = 0; i < nl; i++) {
    const int l = upward ? nl - 1 - i : i;
    uint32_t* prow = out.row(l);
    for (int c = 0; c < nc; c++) {
      progress.at(counter++);
      prow[c] = walktree(in, window, nodes, l, c);
    }
    out.done(l);
  }
}

// Leaf rows of the whole input at level, the way plan_row_pass says.
template <class Out>
void leaf_rows(const IMGBIN& in, const VETOR<PONTOI2>& window, const ZoomNodeList& nodes,
               Progress& progress, vistelmo::Isa level, bool upward, Out& out) {
  const KeyLayout k = key_layout(in, window, nodes);
  const RowPassPlan plan = plan_row_pass(level, k, walk_may_fail(window, nodes), upward,
                                         out.cell_bits(), int64_t(in.nl()) * in.nc());
  if (plan.cached)
    CachedRowPass<Out>(in, window, nodes, k, plan, progress, upward, out).run();
  else
    leaves_plain(in, window, nodes, progress, upward, out);
}

}  // namespace detail
}  // namespace kelt
