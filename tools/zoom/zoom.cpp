// The zoom tool's tree pass, apart (into a pattern matrix) and fused with the expansion.
#include "tools/zoom/zoom.h"

#include <memory>
#include <vector>

#include "foundation/erro.h"
#include "foundation/memory_internal.h"
#include "tools/zoom/expand_internal.h"
#include "tools/zoom/leaf_rows_internal.h"

namespace kelt {

using namespace detail;

bool windowbit(const IMGBIN& in, const VETOR<PONTOI2>& window, int row, int col, int k) {
  const PONTOI2& p = window(k);
  return pixel(in, int64_t(row) + p.lin, int64_t(col) + p.col);
}

uint32_t walktree(const IMGBIN& in, const VETOR<PONTOI2>& window, const ZoomNodeList& nodes,
                  int row, int col) {
  const ZoomNode* node = nodes.node;
  int i = 0;
  while (node[i].b != kLeaf)
    i = windowbit(in, window, row, col, static_cast<int>(node[i].a)) ? node[i].b : i + 1;
  return node[i].a;
}

namespace {

// One plain walk per pixel, for a pattern matrix of another size than the input.
void walk_each_pixel(const IMGBIN& in, const VETOR<PONTOI2>& window, const ZoomNodeList& nodes,
                     MATRIZ<uint32_t>& pattern, FILE* progress_file) {
  const int nl = in.nl(), nc = in.nc();
  Progress progress(progress_file, int64_t(nl) * nc);
  int64_t counter = 0;
  for (int l = 0; l < nl; l++)
    for (int c = 0; c < nc; c++) {
      progress.at(counter++);
      pattern(l, c) = walktree(in, window, nodes, l, c);
    }
  progress.done();
}

// Leaf rows straight into a pattern matrix of the input's size.
struct PatternRows : LeafRows {
  explicit PatternRows(MATRIZ<uint32_t>& p) : pattern(p) {}
  MATRIZ<uint32_t>& pattern;
  uint32_t* row(int l) { return pattern.data + static_cast<size_t>(l) * pattern.nc(); }
  void done(int) {}
};

// Leaf rows expanded into the sink's output rows as each is done: two rows' words at a time
// (two for the 2 x 2 blocks).
class ExpandedRows : public LeafRows {
 public:
  ExpandedRows(ZoomSink& sink, int F, int nc, int wpr, vistelmo::Isa level)
      : sink_(sink), ex_(F, nc, wpr, level), F_(F), nc_(nc), wpr_(wpr), band_(2 * size_t(nc)) {}
  uint32_t* row(int l) { return band_.data() + static_cast<size_t>(l & 1) * nc_; }
  void done(int l) {
    ex_.row(row(l), sink_.rows(l), sink_.file_order());
    sink_.filled(l);
  }
  // The low bits of a leaf word that the output takes.
  int cell_bits() const { return F_ * F_ < 32 ? F_ * F_ : 32; }
  // Rows straight from the keys when the expander allows; false to take the leaf words.
  bool from_keys(int l, const uint8_t* box, const SmallKeys& s) {
    if (!ex_.small()) return false;
    if (cells_ == nullptr) cells_.reset(new KeyCells(s, F_));
    uint32_t* const* orow = sink_.rows(l);
    rows_from_keys_avx2(box, nc_, F_, s, *cells_, orow, wpr_);
    if (!sink_.file_order())
      for (int br = 0; br < F_; br++) swap_words(orow[br], static_cast<size_t>(wpr_));
    sink_.filled(l);
    return true;
  }

 private:
  ZoomSink& sink_;
  RowExpander ex_;
  int F_, nc_, wpr_;
  std::vector<uint32_t> band_;
  std::unique_ptr<KeyCells> cells_;
};

}  // namespace

void applyfilter(const IMGBIN& in, const VETOR<PONTOI2>& window, const ZoomNodeList& nodes,
                 MATRIZ<uint32_t>& pattern, FILE* progress_file, vistelmo::Isa level) {
  if (in.nl() <= 0 || in.nc() <= 0 || in.rows == nullptr) {
    Progress(progress_file, 0).done();
    return;
  }
  if (pattern.nl() != in.nl() || pattern.nc() != in.nc()) {
    walk_each_pixel(in, window, nodes, pattern, progress_file);
    return;
  }
  vistelmo::prefault(pattern.data, sizeof(uint32_t) * static_cast<size_t>(pattern.n()));
  Progress progress(progress_file, int64_t(in.nl()) * in.nc());
  PatternRows out(pattern);
  leaf_rows(in, window, nodes, progress, level, false, out);
  progress.done();
}

bool zoomed_size(int nl, int nc, int F, int& onl, int& onc) {
  onl = onc = 0;
  if (F <= 0 || nl <= 0 || nc <= 0) return false;
  const int64_t r = int64_t(F) * nl, c = int64_t(F) * nc;
  if (r > INT32_MAX || c > INT32_MAX || r * c > INT32_MAX) return false;
  onl = static_cast<int>(r);
  onc = static_cast<int>(c);
  return true;
}

void zoomed_size(const MATRIZ<uint32_t>& pattern, int F, int& nl, int& nc) {
  nl = nc = 0;
  if (F <= 0 || pattern.nl() <= 0 || pattern.nc() <= 0) return;
  int64_t r = int64_t(F) * pattern.nl(), c = int64_t(F) * pattern.nc();
  if (r > INT32_MAX || c > INT32_MAX) erro("Erro IMGBIN::aloca - falta memoria", "");
  nl = static_cast<int>(r);
  nc = static_cast<int>(c);
}

bool walk_may_fail(const VETOR<PONTOI2>& window, const ZoomNodeList& nodes) {
  for (int i = 0; i < nodes.count; i++)
    if (nodes.node[i].b != kLeaf && nodes.node[i].a >= static_cast<uint32_t>(window.n()))
      return true;
  return false;
}

void zoom(const IMGBIN& in, const VETOR<PONTOI2>& window, const ZoomNodeList& nodes, int F,
          FILE* progress_file, ZoomSink& sink, vistelmo::Isa level) {
  const int nl = in.nl(), nc = in.nc();
  if (nl <= 0 || nc <= 0 || in.rows == nullptr || F <= 0) {
    Progress(progress_file, 0).done();
    return;
  }
  Progress progress(progress_file, int64_t(nl) * nc);
  const int wpr = static_cast<int>((int64_t(nc) * F + 31) / 32);
  ExpandedRows out(sink, F, nc, wpr, level);
  leaf_rows(in, window, nodes, progress, level, true, out);
  progress.done();
}

}  // namespace kelt
