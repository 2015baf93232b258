// Which kernels a pass of the zoom tool takes at each level.
#include <gtest/gtest.h>

#include <ostream>

#include "processing/kernels/isa.h"
#include "support/isa_levels.h"
#include "tools/zoom/expand_internal.h"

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

}  // namespace
