// Grey morphology by structuring images with heights.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "foundation/constants.h"
#include "processing/algebra/morphology.h"
#include "processing/algebra/morphology_spans_internal.h"
#include "processing/algebra/morphology_structure_internal.h"
#include "processing/algebra/neighbourhood_internal.h"

namespace {

using vistelmo::Tap;

inline int clamp_byte(int v) { return std::min(255, std::max(0, v)); }

// Minimum over the members of clamp(p - s), outside p = 255.
struct GreyErode {
  IMGGRY& r;
  int acc;
  void start() { acc = 255; }
  void in(unsigned char p, const Tap& t) { acc = std::min(acc, clamp_byte(p - t.value)); }
  void out(const Tap& t) { acc = std::min(acc, clamp_byte(255 - t.value)); }
  void finish(int l, int c) { r.rows[l][c] = static_cast<unsigned char>(acc); }
};

// Maximum over the members of clamp(p + s), outside p = 0.
struct GreyDilate {
  IMGGRY& r;
  int acc;
  void start() { acc = 0; }
  void in(unsigned char p, const Tap& t) { acc = std::max(acc, clamp_byte(p + t.value)); }
  void out(const Tap& t) { acc = std::max(acc, clamp_byte(t.value)); }
  void finish(int l, int c) { r.rows[l][c] = static_cast<unsigned char>(acc); }
};

// Horizontal runs of members, and how each slot makes the reduction over every run length L:
// buffer i + 1 (0 being the padded row) from buffer `from` (over M samples) as red over the
// reads at at[0..3], M <= L <= 4 M, through lengths 4 M, 16 M .. where the next length is
// further.
struct RunStep {
  size_t from;
  int64_t length;
  int64_t at[4];
};
struct RunPlan {
  std::vector<vistelmo::Run> runs;
  std::vector<size_t> buffer;  // of each run
  std::vector<RunStep> steps;
};

RunPlan run_plan(const std::vector<Tap>& taps) {
  RunPlan plan;
  plan.runs = vistelmo::member_runs(taps);
  std::vector<int64_t> lengths;
  for (const vistelmo::Run& run : plan.runs) lengths.push_back(run.length);
  std::sort(lengths.begin(), lengths.end());
  lengths.erase(std::unique(lengths.begin(), lengths.end()), lengths.end());
  std::vector<int64_t> made = {1};  // length of each buffer
  auto step = [&](size_t from, int64_t L) {
    const int64_t m = made[from];
    plan.steps.push_back({from, L, {0, std::min(m, L - m), std::min(2 * m, L - m), L - m}});
    made.push_back(L);
  };
  for (int64_t L : lengths) {
    if (L == 1) continue;
    while (4 * made.back() < L) step(made.size() - 1, 4 * made.back());
    step(made.size() - 1, L);
  }
  for (const vistelmo::Run& run : plan.runs)
    plan.buffer.push_back(
        static_cast<size_t>(std::find(made.begin(), made.end(), run.length) - made.begin()));
  return plan;
}

// The span form of grey morphology by an element on one image (members all of one height s:
// clamp(red(p) -/+ s), by the separable rectangle when they fill their bounding box, else by
// runs of members along rows; other elements: one saturating span per member over rows padded
// with the outside value). The element's plan is made once, from its members; each way of
// running it is a member, the choice between them StructureChoice's.
class StructurePass {
 public:
  StructurePass(const vistelmo::SpanKernels& k, const IMGGRY& a, const std::vector<Tap>& taps,
                const vistelmo::TapBox& box, bool dilation, IMGGRY& r);
  vistelmo::StructureChoice choice() const;
  void run(vistelmo::StructureWay way);

 private:
  // A member (or, for a flat element, a run) and its clamped shift, raising or lowering.
  struct Shift {
    Tap t;
    bool raise;
    uint8_t amount;
  };
  // The members of one element row: columns and shifts (raising ones first).
  struct Profile {
    std::vector<int64_t> dj;
    std::vector<uint8_t> amount;
    int64_t adds = 0;
    bool operator==(const Profile& o) const {
      return dj == o.dj && amount == o.amount && adds == o.adds;
    }
  };
  // Distinct rows with the same columns of members: one pass over a line makes all their
  // results, by a table of each row's raise and lowering (64 bytes each) of each column.
  struct Group {
    std::vector<size_t> rows;  // indices into profiles
    std::vector<int64_t> at;   // the columns, in order
    std::vector<uint8_t> table;
  };

  void plan_shifts();
  void plan_rows();
  void plan_groups();
  void plan_results();
  uint8_t* prow(int64_t y) { return ring_.data() + static_cast<size_t>(y % slots_) * per_slot_; }
  uint8_t* result(size_t pi, int64_t y) {
    return results0_ + (pi * static_cast<size_t>(wl_) + static_cast<size_t>(y % wl_)) * stride_;
  }
  void rectangle();
  void lift();
  void load(int64_t y);
  void load_row(int64_t y, bool shared);
  void two_lines();
  void each_row(bool shared);

  const vistelmo::SpanKernels& k_;
  const IMGGRY& a_;
  const std::vector<Tap>& taps_;
  IMGGRY& r_;
  const bool dilation_, full_;
  const uint8_t start_;
  const int nl_, nc_;
  const int64_t rmin_, cmin_, wl_, wc_, len_;
  const vistelmo::TapBox box_;
  const vistelmo::RedKernels<uint8_t> red_;
  const vistelmo::AxisRule columns_;
  // Padded rows l + rmin .. l + rmax in a ring of wl slots. A flat element runs as horizontal
  // runs of members: each slot also holds, for every run length L, the reduction over L samples
  // from each position, made from a shorter one in one pass of two or four overlapping reads
  // (so one pass per distinct length), shared by all the runs of that length.
  RunPlan plan_;
  size_t per_slot_ = 0;
  std::vector<uint8_t> ring_;
  int64_t slots_ = 1;  // 1 when only the current row is read
  // The members (or, for a flat element, the runs) raising the sample first, then those
  // lowering it, each part by its clamped amount (so that equal amounts sit together).
  std::vector<Shift> order_;
  std::vector<uint8_t> amount_;
  std::vector<const uint8_t*> from_;
  int64_t adds_ = 0;
  // Element rows alike (the same members and shifts) give the same row result: the distinct
  // rows, each element row's (-1 where it has no member), and the taps of the shared way.
  std::vector<Profile> profiles_;
  std::vector<int> row_profile_;
  size_t shared_taps_ = 0;
  std::vector<Group> groups_;
  // Row results of the shared ways, in rings of wl rows per profile.
  size_t stride_ = 0;
  std::vector<uint8_t> results_, zeros_;
  uint8_t* results0_ = nullptr;
  std::vector<uint8_t*> row_results_;
};

StructurePass::StructurePass(const vistelmo::SpanKernels& k, const IMGGRY& a,
                             const std::vector<Tap>& taps, const vistelmo::TapBox& box,
                             bool dilation, IMGGRY& r)
    : k_(k),
      a_(a),
      taps_(taps),
      r_(r),
      dilation_(dilation),
      full_(vistelmo::full_box(taps, box)),
      start_(dilation ? 0 : 255),
      nl_(a.nl),
      nc_(a.nc),
      rmin_(box.rmin),
      cmin_(box.cmin),
      wl_(box.rows()),
      wc_(box.cols()),
      len_(a.nc + box.cols() - 1),
      box_(box),
      red_(vistelmo::red_kernels(k, uint8_t{}, dilation)),
      columns_(vistelmo::axis_rule(vistelmo::AxisRule::kPlain, a.nc)) {
  if (full_) return;
  if (box.equal) plan_ = run_plan(taps);
  per_slot_ = static_cast<size_t>(len_) * (1 + plan_.steps.size());
  ring_.resize(static_cast<size_t>(wl_) * per_slot_);
  slots_ = wl_;
  plan_shifts();
  if (box.equal) return;
  plan_rows();
  plan_groups();
}

vistelmo::StructureChoice StructurePass::choice() const {
  vistelmo::StructureChoice c;
  c.full_box = full_;
  c.flat = box_.equal;
  c.taps = order_.size();
  c.shared_taps = shared_taps_;
  c.groups = groups_.size();
  c.first_group_rows = groups_.empty() ? 0 : groups_[0].rows.size();
  c.rows_lines = k_.rows_lines;
  return c;
}

void StructurePass::run(vistelmo::StructureWay way) {
  switch (way) {
    case vistelmo::StructureWay::kRectangle:
      rectangle();
      return;
    case vistelmo::StructureWay::kTwoLines:
      plan_results();
      two_lines();
      return;
    case vistelmo::StructureWay::kSharedRows:
      plan_results();
      each_row(true);
      return;
    case vistelmo::StructureWay::kEachTap:
      each_row(false);
      return;
  }
}

void StructurePass::plan_shifts() {
  auto shift = [&](const Tap& t) {
    const int64_t s = dilation_ ? t.value : -int64_t{t.value};
    return Shift{t, s >= 0, static_cast<uint8_t>(std::min<int64_t>(s >= 0 ? s : -s, 255))};
  };
  if (box_.equal)
    for (const vistelmo::Run& run : plan_.runs)
      order_.push_back(shift({run.di, run.dj, taps_[0].value}));
  else
    for (const Tap& t : taps_) order_.push_back(shift(t));
  std::stable_sort(order_.begin(), order_.end(), [](const Shift& x, const Shift& y) {
    return x.raise != y.raise ? x.raise : x.amount < y.amount;
  });
  for (const Shift& o : order_) {
    amount_.push_back(o.amount);
    adds_ += o.raise;
  }
  from_.resize(order_.size());
}

void StructurePass::plan_rows() {
  row_profile_.assign(static_cast<size_t>(wl_), -1);
  size_t used_rows = 0;
  for (int64_t i = 0; i < wl_; i++) {
    Profile pr;
    for (const Shift& o : order_)
      if (o.t.di == rmin_ + i) {
        pr.dj.push_back(o.t.dj - cmin_);
        pr.amount.push_back(o.amount);
        pr.adds += o.raise;
      }
    if (pr.dj.empty()) continue;
    used_rows++;
    const auto at = std::find(profiles_.begin(), profiles_.end(), pr);
    row_profile_[i] = static_cast<int>(at - profiles_.begin());
    if (at == profiles_.end()) profiles_.push_back(pr);
  }
  shared_taps_ = used_rows;  // the taps down, then across
  for (const Profile& pr : profiles_) shared_taps_ += pr.dj.size();
}

void StructurePass::plan_groups() {
  for (size_t pi = 0; pi < profiles_.size(); pi++) {
    std::vector<int64_t> cols = profiles_[pi].dj;
    std::sort(cols.begin(), cols.end());
    auto g = std::find_if(groups_.begin(), groups_.end(),
                          [&](const Group& x) { return x.at == cols && x.rows.size() < 4; });
    if (g == groups_.end()) g = groups_.insert(groups_.end(), Group{{}, cols, {}});
    g->rows.push_back(pi);
  }
  for (Group& g : groups_) {
    g.table.assign(g.rows.size() * g.at.size() * 128, 0);
    for (size_t p = 0; p < g.rows.size(); p++) {
      const Profile& pr = profiles_[g.rows[p]];
      for (size_t i = 0; i < pr.dj.size(); i++) {
        const auto j = std::lower_bound(g.at.begin(), g.at.end(), pr.dj[i]) - g.at.begin();
        std::fill_n(&g.table[(p * g.at.size() + static_cast<size_t>(j)) * 128] +
                        (static_cast<int64_t>(i) < pr.adds ? 0 : 64),
                    64, pr.amount[i]);
      }
    }
  }
}

// Rows on 64 bytes, 3 mod 8 lines of 64 apart, so that nearby rows do not meet at the same
// place in a 4 KiB page (loads there wait for stores to the other).
void StructurePass::plan_results() {
  const size_t lines64 = (static_cast<size_t>(nc_) + 63) / 64;
  stride_ = 64 * (lines64 + (11 - lines64 % 8) % 8);
  results_.resize(profiles_.size() * static_cast<size_t>(wl_) * stride_ + 64);
  zeros_.assign(static_cast<size_t>(wl_), 0);
  results0_ = results_.data() + (-reinterpret_cast<uintptr_t>(results_.data()) & 63);
  row_results_.resize(4);
}

void StructurePass::rectangle() {
  vistelmo::byte_rectangle_spans(k_, a_.rows, r_.rows, nl_, nc_, rmin_, wl_, cmin_, wc_, start_,
                                 dilation_);
  lift();
}

// clamp(red(p) -/+ s) of an element of one height s, row by row.
void StructurePass::lift() {
  if (taps_[0].value == 0) return;
  auto tap = dilation_ ? k_.dilate_tap_u8 : k_.erode_tap_u8;
  std::vector<uint8_t> acc(nc_);
  for (int l = 0; l < nl_; l++) {
    std::fill(acc.begin(), acc.end(), start_);
    tap(acc.data(), r_.rows[l], nc_, taps_[0].value);
    std::copy(acc.begin(), acc.end(), r_.rows[l]);
  }
}

// Padded row y + rmin into its slot, and the reductions over each run length.
void StructurePass::load(int64_t y) {
  uint8_t* line = prow(y);
  const int64_t iy = y + rmin_;
  if (iy >= 0 && iy < nl_)
    vistelmo::padded_line(a_.rows[iy], columns_, cmin_, len_, start_, line);
  else
    std::fill(line, line + len_, start_);
  for (size_t i = 0; i < plan_.steps.size(); i++) {
    const RunStep& st = plan_.steps[i];
    const uint8_t* src = line + st.from * len_;
    uint8_t* dst = line + (i + 1) * len_;
    const int64_t n = len_ - st.length + 1;
    if (st.at[1] == st.at[3])
      red_.red2(src, src + st.at[3], dst, n);
    else
      red_.red4(src, src + st.at[1], src + st.at[2], src + st.at[3], dst, n);
  }
}

// Row y loaded and, for the shared way, the results of its distinct rows made.
void StructurePass::load_row(int64_t y, bool shared) {
  load(y);
  if (!shared) return;
  auto taps_kernel = dilation_ ? k_.max_taps_u8 : k_.min_taps_u8;
  auto rows_kernel = dilation_ ? k_.max_rows_u8 : k_.min_rows_u8;
  for (const Group& g : groups_) {
    if (g.rows.size() == 1) {  // the taps kernel, which shifts equal amounts once
      const Profile& pr = profiles_[g.rows[0]];
      for (size_t i = 0; i < pr.dj.size(); i++) from_[i] = prow(y) + pr.dj[i];
      taps_kernel(from_.data(), pr.amount.data(), pr.adds, static_cast<int64_t>(pr.dj.size()),
                  result(g.rows[0], y), nc_);
      continue;
    }
    for (size_t p = 0; p < g.rows.size(); p++) row_results_[p] = result(g.rows[p], y);
    const uint8_t* line = prow(y);
    rows_kernel(&line, g.at.data(), static_cast<int64_t>(g.at.size()), g.table.data(),
                static_cast<int64_t>(g.rows.size()), row_results_.data(), nullptr, nc_);
  }
}

// One group of several profiles, where the kernels hold two lines at a time: its rows pass
// takes the results of two rows (the last one alone) straight down into the output rows they
// go to, output row l taking element row i's result from row l + i, in a ring of wl + 1 rows
// (l in y - (wl - 1) .. y + 1) from which as many rows come out done.
void StructurePass::two_lines() {
  const Group& g = groups_[0];
  const int64_t wl = wl_;
  slots_ = 2;
  const int64_t ring_rows = wl + 1;
  std::vector<int> place(static_cast<size_t>(wl), -1);  // element row's place in the group
  for (int64_t i = 0; i < wl; i++)
    if (row_profile_[i] >= 0)
      place[i] = static_cast<int>(
          std::find(g.rows.begin(), g.rows.end(), static_cast<size_t>(row_profile_[i])) -
          g.rows.begin());
  auto elem = [&](int64_t i) { return i >= 0 && i < wl ? place[i] : -1; };
  std::vector<int> pick1(static_cast<size_t>(wl)), pick2(2 * static_cast<size_t>(wl + 1));
  for (int64_t u = 0; u <= wl; u++) {
    if (u < wl) pick1[u] = elem(u);
    pick2[2 * u] = elem(u - 1);
    pick2[2 * u + 1] = elem(u);
  }
  auto rows_kernel = dilation_ ? k_.max_rows_u8 : k_.min_rows_u8;
  std::vector<uint8_t*> from(static_cast<size_t>(wl + 1)), to(static_cast<size_t>(wl + 1));
  std::vector<uint8_t> spare(static_cast<size_t>(nc_));
  const int64_t rows = nl_ + wl - 1;  // source rows; output row l done at row l + wl - 1
  int64_t ys = 0;                     // y in the ring
  for (int64_t y = 0; y < rows;) {
    const int64_t lines = std::min(k_.rows_lines, rows - y), top = y + lines - 1;
    for (int64_t q = 0; q < lines; q++) load(y + q);
    for (int64_t next = top + 1 + rmin_; next < top + 3 + rmin_; next++)
      if (next >= 0 && next < nl_)  // the next pass's source rows come in meanwhile
        for (int64_t c = 0; c < nc_; c += 64) __builtin_prefetch(a_.rows[next] + c);
    // u: output row top - u, in ring slot ys + lines - 1 - u.
    const int64_t picks = wl + lines - 1;
    for (int64_t u = 0; u < picks; u++) {
      int64_t slot = ys + lines - 1 - u;
      slot += slot < 0 ? ring_rows : slot >= ring_rows ? -ring_rows : 0;
      from[u] = results0_ + static_cast<size_t>(slot) * stride_;
      const int64_t l = top - u;
      to[u] = l + wl - 1 > top ? from[u] : l >= 0 ? r_.rows[l] : spare.data();
    }
    const uint8_t* lp[2] = {prow(y), prow(y + 1)};
    const vistelmo::RowsDown down{lines, lines == 2 ? pick2.data() : pick1.data(), picks, lines,
                                  from.data()};
    rows_kernel(lp, g.at.data(), static_cast<int64_t>(g.at.size()), g.table.data(),
                static_cast<int64_t>(g.rows.size()), to.data(), &down, nc_);
    y += lines;
    ys = (ys + lines) % ring_rows;
  }
}

// Each output row: the distinct rows' results taken down (shared), or every tap on the padded
// rows.
void StructurePass::each_row(bool shared) {
  auto taps_kernel = dilation_ ? k_.max_taps_u8 : k_.min_taps_u8;
  for (int64_t y = 0; y + 1 < wl_; y++) load_row(y, shared);
  for (int l = 0; l < nl_; l++) {
    load_row(l + wl_ - 1, shared);
    uint8_t* acc = r_.rows[l];
    if (shared) {
      int64_t count = 0;
      for (int64_t i = 0; i < wl_; i++)
        if (row_profile_[i] >= 0)
          from_[count++] = result(static_cast<size_t>(row_profile_[i]), l + i);
      taps_kernel(from_.data(), zeros_.data(), count, count, acc, nc_);
      continue;
    }
    // A flat element's shifts are all equal, so order keeps the runs' order: run i's tap reads
    // the reduction over its length from its first member.
    for (size_t i = 0; i < order_.size(); i++) {
      const Tap& t = order_[i].t;
      from_[i] =
          prow(l + t.di - rmin_) + (box_.equal ? plan_.buffer[i] * len_ : 0) + (t.dj - cmin_);
    }
    taps_kernel(from_.data(), amount_.data(), adds_, static_cast<int64_t>(from_.size()), acc, nc_);
  }
}

// The span form where the element's box fits the image; false at the plain level (no kernels).
bool structure_fast(const vistelmo::SpanKernels* spans, const IMGGRY& a,
                    const std::vector<Tap>& taps, bool dilation, IMGGRY& r) {
  if (!spans || taps.empty()) return false;
  const vistelmo::TapBox box = vistelmo::tap_box(taps);
  if (!vistelmo::spans_fit(a.nl, box.rmin, box.rows()) ||
      !vistelmo::spans_fit(a.nc, box.cmin, box.cols()))
    return false;
  StructurePass pass(*spans, a, taps, box, dilation, r);
  pass.run(pass.choice().way());
  return true;
}

template <class Visitor>
IMGGRY by_structure(const IMGGRY& a, const IMGSHT& b, int sign) {
  IMGGRY r(a.nl, a.nc);
  if (!vistelmo::has_pixels(a)) return r;
  const auto taps = vistelmo::window_taps(b, sign, [](short v) { return v != minsht; });
  if (structure_fast(vistelmo::span_kernels(vistelmo::current_isa()), a, taps, sign < 0, r))
    return r;
  Visitor v{r, 0};
  vistelmo::traverse_window(a.rows, a.nl, a.nc, taps, v);
  return r;
}

}  // namespace

IMGGRY operator-(const IMGGRY& a, const IMGSHT& b) { return by_structure<GreyErode>(a, b, 1); }

IMGGRY operator+(const IMGGRY& a, const IMGSHT& b) { return by_structure<GreyDilate>(a, b, -1); }
