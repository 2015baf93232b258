// The choices of the tree pass: which kernels a pass takes at each level, and which way its rows
// go as the cache finds or misses keys.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "processing/kernels/isa.h"
#include "support/isa_levels.h"
#include "tools/zoom/expand_internal.h"
#include "tools/zoom/leaf_keys_internal.h"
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

using kelt::Tier;
using kelt::detail::KernelLevels;
using kelt::detail::RowExpander;
using kelt::detail::RowWays;
using vistelmo::Isa;
using Kernel = RowExpander::Kernel;

struct LevelCase {
  Isa level;
  bool avx2, avx512, vbmi;
  Kernel f3, f4, f5;  // the expansion of F = 3, 4 and 5
};

const LevelCase kLevels[] = {
    {Isa::kPlain, false, false, false, Kernel::any, Kernel::words, Kernel::any},
    {Isa::kSse2, false, false, false, Kernel::any, Kernel::words, Kernel::any},
    {Isa::kAvx2, true, false, false, Kernel::small_avx2, Kernel::words_avx2, Kernel::small_avx2},
    {Isa::kAvx512, true, true, false, Kernel::small_avx2, Kernel::words_avx2, Kernel::small_avx2},
    {Isa::kAvx512Vbmi, true, true, true, Kernel::f3_vbmi, Kernel::words_avx2, Kernel::small_avx2},
};

// The dispatched tier takes the kernels of the level set now, so that every level runs its own.
TEST(KernelLevels, DispatchedFollowsTheLevelSetNow) {
  int levels = 0;
  for (const LevelCase& c : kLevels) {
    if (!vistelmo::isa_available(c.level)) continue;
    vistelmo::ScopedIsa at(c.level);
    SCOPED_TRACE(vistelmo::isa_name(c.level));
    const KernelLevels lv = KernelLevels::of(Tier::dispatched);
    EXPECT_FALSE(lv.plain);
    EXPECT_EQ(lv.avx2, c.avx2);
    EXPECT_EQ(lv.avx512, c.avx512);
    EXPECT_EQ(lv.vbmi, c.vbmi);
    EXPECT_EQ(RowExpander(3, 40, 4, lv).kernel(), c.f3);
    EXPECT_EQ(RowExpander(4, 40, 5, lv).kernel(), c.f4);
    EXPECT_EQ(RowExpander(5, 40, 7, lv).kernel(), c.f5);
    EXPECT_EQ(RowExpander(5, 40, 7, lv).small(), c.avx2);
    levels++;
  }
  EXPECT_EQ(levels, static_cast<int>(testutil::available_isas().size()));
}

// The other tiers take the same kernels at every level.
TEST(KernelLevels, PortableAndPlainIgnoreTheLevel) {
  testutil::for_each_isa([] {
    const KernelLevels portable = KernelLevels::of(Tier::portable);
    EXPECT_FALSE(portable.plain || portable.avx2 || portable.avx512 || portable.vbmi);
    EXPECT_EQ(RowExpander(3, 40, 4, portable).kernel(), Kernel::any);
    EXPECT_EQ(RowExpander(8, 40, 10, portable).kernel(), Kernel::words);
    const KernelLevels plain = KernelLevels::of(Tier::plain);
    EXPECT_TRUE(plain.plain);
    EXPECT_FALSE(plain.avx2 || plain.avx512 || plain.vbmi);
    for (int F : {1, 3, 4, 9}) EXPECT_EQ(RowExpander(F, 40, 12, plain).kernel(), Kernel::pixels);
  });
  const KernelLevels portable = KernelLevels::of(Tier::portable);
  EXPECT_EQ(RowExpander(9, 40, 12, portable).kernel(), Kernel::any);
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
