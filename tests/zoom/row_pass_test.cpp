// The choices of the tree pass: its plan at each level, the expansion's kernels, and which way
// its rows go as the cache finds or misses keys.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "processing/kernels/isa.h"
#include "tools/zoom/expand_internal.h"
#include "tools/zoom/leaf_keys_internal.h"
#include "tools/zoom/leaf_rows_internal.h"
#include "tools/zoom/row_ways_internal.h"

namespace kelt {
namespace detail {
void PrintTo(RowExpander::Kernel k, std::ostream* os) {
  static const char* const names[] = {"pixels",  "words",      "words_avx2",
                                      "f3_vbmi", "small_avx2", "any"};
  *os << names[static_cast<int>(k)];
}
}  // namespace detail
}  // namespace kelt

namespace {

using kelt::detail::KeyLayout;
using kelt::detail::RowExpander;
using kelt::detail::RowPassPlan;
using kelt::detail::RowWays;
using vistelmo::Isa;
using Kernel = RowExpander::Kernel;

// The expansion's kernel by level and factor.
TEST(KernelLevel, ExpansionKernels) {
  struct Case {
    Isa level;
    Kernel f1, f3, f4, f5, f9;
    bool small;  // rows straight from small keys, F = 5
  };
  const Case cases[] = {
      {Isa::kPlain, Kernel::pixels, Kernel::pixels, Kernel::pixels, Kernel::pixels, Kernel::pixels,
       false},
      {Isa::kSse2, Kernel::words, Kernel::any, Kernel::words, Kernel::any, Kernel::any, false},
      {Isa::kAvx2, Kernel::words, Kernel::small_avx2, Kernel::words_avx2, Kernel::small_avx2,
       Kernel::any, true},
      {Isa::kAvx512, Kernel::words, Kernel::small_avx2, Kernel::words_avx2, Kernel::small_avx2,
       Kernel::any, true},
      {Isa::kAvx512Vbmi, Kernel::words, Kernel::f3_vbmi, Kernel::words_avx2, Kernel::small_avx2,
       Kernel::any, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(vistelmo::isa_name(c.level));
    EXPECT_EQ(RowExpander::kernel_of(1, c.level), c.f1);
    EXPECT_EQ(RowExpander::kernel_of(3, c.level), c.f3);
    EXPECT_EQ(RowExpander::kernel_of(4, c.level), c.f4);
    EXPECT_EQ(RowExpander::kernel_of(5, c.level), c.f5);
    EXPECT_EQ(RowExpander::kernel_of(9, c.level), c.f9);
    EXPECT_EQ(RowExpander(5, 40, 7, c.level).small(), c.small);
    EXPECT_FALSE(RowExpander(8, 40, 10, c.level).small());
  }
}

// A key layout of an H x W box whose first bits bits (column by column) are live.
KeyLayout layout(int H, int W, int bits, bool usable = true) {
  KeyLayout k;
  k.usable = usable;
  k.H = H;
  k.W = W;
  for (int j = 0; j < W; j++)
    for (int b = 0; b < H && k.bits < bits; b++, k.bits++) k.mask |= uint64_t(1) << (8 * j + b);
  return k;
}

// The plan in a few words: "walk", or the codes' kernel, the keys' kernel and the ways taken
// with their caches' hash bits.
std::string describe(const RowPassPlan& p) {
  if (!p.cached) return "walk";
  static const char* const codes[] = {"bytes", "avx2", "avx512"};
  std::string s = codes[static_cast<int>(p.codes)];
  s += p.pext ? " pext" : " tables";
  if (p.may_fail) s += " may-fail";
  if (p.small_keys) s += " small";
  if (p.hashed) s += " hashed " + std::to_string(p.cache_bits);
  if (p.pairs) s += " pairs " + std::to_string(p.pair_bits);
  if (p.blocks) s += " blocks " + std::to_string(p.quad_bits);
  return s;
}

TEST(RowPassPlan, FollowsLevelKeysAndOutput) {
  struct Case {
    const char* what;
    Isa level;
    KeyLayout k;
    bool may_fail, upward;
    int cell_bits;
    int64_t pixels;
    const char* want;
  };
  const int64_t page = int64_t(1) << 24;
  const Case cases[] = {
      {"no kernel at kPlain", Isa::kPlain, layout(3, 3, 5), false, true, 16, page, "walk"},
      {"no key beyond an 8 x 8 box", Isa::kAvx512Vbmi, layout(8, 8, 20, false), false, true, 16,
       page, "walk"},
      {"plain x86-64: tables", Isa::kSse2, layout(3, 3, 5), false, true, 16, page, "bytes tables"},
      {"plain x86-64, hashed", Isa::kSse2, layout(7, 7, 40), false, true, 16, page,
       "bytes tables hashed 17"},
      {"small keys", Isa::kAvx2, layout(3, 3, 5), false, true, 16, page, "avx2 pext small"},
      {"no small keys when a walk may fail", Isa::kAvx2, layout(3, 3, 5), true, true, 16, page,
       "avx2 pext may-fail"},
      {"six bits: a direct table", Isa::kAvx512, layout(3, 3, 6), false, true, 16, page,
       "avx512 pext"},
      {"eighteen bits: still direct", Isa::kAvx512, layout(3, 6, 18), false, true, 16, page,
       "avx512 pext"},
      {"blocks", Isa::kAvx512, layout(3, 7, 19), false, true, 16, page,
       "avx512 pext hashed 15 pairs 15 blocks 15"},
      {"blocks on a small page", Isa::kAvx2, layout(7, 7, 40), false, true, 16, 1000,
       "avx2 pext hashed 10 pairs 10 blocks 10"},
      {"no blocks moving down", Isa::kAvx2, layout(7, 7, 40), false, false, 16, page,
       "avx2 pext hashed 16 pairs 16"},
      {"no blocks for F = 5", Isa::kAvx2, layout(7, 7, 40), false, true, 25, page,
       "avx2 pext hashed 16 pairs 16"},
      {"no blocks when a walk may fail", Isa::kAvx2, layout(7, 7, 40), true, true, 16, page,
       "avx2 pext may-fail hashed 16 pairs 16"},
      {"no blocks eight rows tall", Isa::kAvx2, layout(8, 7, 40), false, true, 16, page,
       "avx2 pext hashed 16 pairs 16"},
      {"no pairs eight columns wide", Isa::kAvx2, layout(7, 8, 40), false, true, 16, page,
       "avx2 pext hashed 17"},
      {"no pairs beyond 63 bits for two", Isa::kAvx2, layout(8, 7, 56), false, true, 16, page,
       "avx2 pext hashed 17"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(describe(kelt::detail::plan_row_pass(c.level, c.k, c.may_fail, c.upward, c.cell_bits,
                                                   c.pixels)),
              c.want)
        << c.what;
}

// A pass hands the level it is given to its plan and its expander, so that tests looping over the
// levels run each one's own code: on a page of keys for the hashed cache, fused at F = 3, no two
// levels plan and expand the same way (AVX-512 VBMI takes the AVX-512 plan and its own F = 3
// expansion).
TEST(KernelLevel, EachLevelRunsItsOwnCode) {
  std::set<std::string> ways;
  std::string all;
  for (int i = 0; i < vistelmo::kIsaLevels; i++) {
    const Isa level = static_cast<Isa>(i);
    const std::string way = describe(kelt::detail::plan_row_pass(level, layout(7, 7, 40), false,
                                                                 true, 9, int64_t(1) << 24)) +
                            ", " + ::testing::PrintToString(RowExpander::kernel_of(3, level));
    ways.insert(way);
    all += std::string(vistelmo::isa_name(level)) + ": " + way + "; ";
  }
  EXPECT_EQ(ways.size(), static_cast<size_t>(vistelmo::kIsaLevels)) << all;
}

// The ways of a page of rows of 100 pixels, 'c' a row by the cache, 'b' two rows by blocks, 'w'
// a row by the word walk; misses(l) is the number of keys the cache lacks in row l.
std::string ways_of(bool words, bool blocks, int rows, const std::function<int(int)>& misses) {
  const int nc = 100;
  RowWays ways(words, blocks);
  std::string out;
  for (int l = 0; l < rows;) {
    switch (ways.next(rows - l >= 2)) {
      case RowWays::Way::words:
        out += 'w';
        ways.walked();
        l++;
        break;
      case RowWays::Way::blocks:
        out += 'b';
        ways.cached(2, 2 * nc, misses(l) + misses(l + 1));
        l += 2;
        break;
      case RowWays::Way::cache:
        out += 'c';
        ways.cached(1, nc, misses(l));
        l++;
        break;
    }
  }
  return out;
}

std::string times(int n, char way) { return std::string(static_cast<size_t>(n), way); }

struct WaysCase {
  const char* what;
  bool words, blocks;
  int rows;
  std::function<int(int)> misses;
  std::string want;
};

TEST(RowWays, FollowTheCacheMisses) {
  const auto none = [](int) { return 0; };
  const auto half = [](int) { return 50; };
  const std::vector<WaysCase> cases = {
      {"hits, one row at a time", true, false, 5, none, "ccccc"},
      {"hits by blocks, the last row alone", true, true, 5, none, "bbc"},
      {"no word walk: the cache whatever it misses", false, false, 4, [](int) { return 100; },
       "cccc"},
      {"no word walk: blocks whatever they miss", false, true, 4, [](int) { return 100; }, "bb"},
      // Half the keys new is tolerated while the cache learns (64 rows), not after; each try
      // that misses doubles the walk, up to 64 rows.
      {"half missed throughout", true, false, 65 + 16 + 1 + 32 + 1 + 64 + 1 + 64 + 1, half,
       times(65, 'c') + times(16, 'w') + "c" + times(32, 'w') + "c" + times(64, 'w') + "c" +
           times(64, 'w') + "c"},
      {"most missed at once", true, false, 1 + 16 + 1 + 32 + 1, [](int) { return 60; },
       "c" + times(16, 'w') + "c" + times(32, 'w') + "c"},
      // A try that hits goes back to the cache, and the next walk is short again.
      {"a try that hits", true, false, 40, [](int l) { return l == 0 || l == 20 ? 60 : 0; },
       "c" + times(16, 'w') + "ccc" + "c" + times(16, 'w') + "ccc"},
      // After learning, one key new in 16 pixels keeps the cache, more does not.
      {"one new key in 16 pixels", true, false, 70, [](int l) { return l < 64 ? 0 : 6; },
       times(70, 'c')},
      {"more than one in 16", true, false, 70, [](int l) { return l < 64 ? 0 : 7; },
       times(65, 'c') + times(5, 'w')},
      // Blocks stop while the word walk has the rows, and its try goes one row alone.
      {"blocks after a try that hits", true, true, 23, [](int l) { return l == 0 ? 150 : 0; },
       "b" + times(16, 'w') + "c" + "bb"},
  };
  for (const WaysCase& c : cases)
    EXPECT_EQ(ways_of(c.words, c.blocks, c.rows, c.misses), c.want) << c.what;
}

// A cache has no more entries than the page has pixels (rounded up to a power of two), and at
// least 2^8, up to the size it is given.
TEST(CacheSizing, EntriesFollowThePage) {
  struct Case {
    int most;
    int64_t pixels;
    int bits;
  };
  const Case cases[] = {{15, 0, 8},
                        {15, 1, 8},
                        {15, 256, 8},
                        {15, 257, 9},
                        {15, 64 * 64, 12},
                        {15, 100 * 100, 14},
                        {15, 1024 * 1024, 15},
                        {16, int64_t(1) << 16, 16},
                        {17, int64_t(1) << 40, 17},
                        {8, 5000, 8}};
  for (const Case& c : cases)
    EXPECT_EQ(kelt::detail::fitted_bits(c.most, c.pixels), c.bits) << c.most << " " << c.pixels;
}

// A new quad cache is empty at every size: each entry's key leads to another slot.
TEST(CacheSizing, NewQuadCacheIsEmpty) {
  for (int bits : {1, 2, 8, 15}) {
    kelt::detail::QuadCache q(bits);
    for (size_t s = 0; s < (size_t(1) << bits); s++)
      EXPECT_NE(kelt::detail::QuadCache::slot(q.data()[s].key, q.shift()), s) << bits << " " << s;
  }
}

}  // namespace
