// Instruction sets of the dispatched kernels: the one place that asks the processor which it
// has, caps the level (environment variable VISTELMO_ISA) and lets a test run a lower one.
// Library sources, Kelt and tests only.
#pragma once

#include <iosfwd>

namespace vistelmo {

// Levels, each holding every level before it. kPlain runs no kernel: every operation takes its
// own per-element code (the reference the kernels are tested against). kSse2 is any x86-64;
// kAvx2 adds AVX2, FMA, BMI1/2 and POPCNT; kAvx512 adds AVX-512 F, CD, BW, DQ and VL;
// kAvx512Vbmi adds AVX-512 VBMI. kEnd only counts them.
enum class Isa : int { kPlain, kSse2, kAvx2, kAvx512, kAvx512Vbmi, kEnd };
constexpr int kIsaLevels = static_cast<int>(Isa::kEnd);

// Target features of each level's builds, for VISTELMO_TARGET_BEGIN. g++ 12 forms fused
// multiply-add/subtract pairs (vfmaddsub) from a product and a sum even with contraction off,
// wherever FMA is enabled, which would change results. The AVX2 level leaves FMA out (a kernel
// that wants fused products asks for VISTELMO_TARGET_AVX2_FMA and writes them); the AVX-512
// levels cannot, since AVX-512 F implies FMA: kernels with complex products take the AVX2 build
// there or keep their products apart with a barrier. (The processor query in isa.cpp still
// requires FMA for kAvx2.)
#define VISTELMO_TARGET_AVX2 "avx2,bmi,bmi2,popcnt"
#define VISTELMO_TARGET_AVX2_FMA "avx2,bmi,bmi2,popcnt,fma"
#define VISTELMO_TARGET_AVX512 "avx2,bmi,bmi2,popcnt,avx512f,avx512cd,avx512bw,avx512dq,avx512vl"
#define VISTELMO_TARGET_AVX512VBMI \
  "avx2,bmi,bmi2,popcnt,avx512f,avx512cd,avx512bw,avx512dq,avx512vl,avx512vbmi"

// Every function defined between VISTELMO_TARGET_BEGIN(features) and VISTELMO_TARGET_END is
// compiled for those features (g++ and clang++).
#define VISTELMO_STRINGIFY_(x) #x
#define VISTELMO_STRINGIFY(x) VISTELMO_STRINGIFY_(x)
#if defined(__clang__)
#define VISTELMO_TARGET_BEGIN(features) \
  _Pragma(VISTELMO_STRINGIFY(           \
      clang attribute push(__attribute__((target(features))), apply_to = function)))
#define VISTELMO_TARGET_END _Pragma("clang attribute pop")
#else
#define VISTELMO_TARGET_BEGIN(features) \
  _Pragma("GCC push_options") _Pragma(VISTELMO_STRINGIFY(GCC target(features)))
#define VISTELMO_TARGET_END _Pragma("GCC pop_options")
#endif

// The best level the processor and the system support (asked once).
Isa cpu_isa();
// The highest level kernels may use: the processor's, lowered by VISTELMO_ISA ("plain", "sse2",
// "avx2", "avx512", "avx512vbmi"; read once, any other value is ignored).
Isa isa_limit();
bool isa_available(Isa level);
// The level kernels run at now: isa_limit() unless a ScopedIsa lowers it. Safe to call from any
// thread.
Isa current_isa();
const char* isa_name(Isa level);
// Prints the level's name (test parameters, failure messages).
std::ostream& operator<<(std::ostream& os, Isa level);

// A family's kernel tables, one for each level above kPlain, lowest first: which build serves
// each level is data in the family, not a switch. A family fills it once, by name:
//   static constexpr KernelTables<SpanKernels> kTables(&sse2_spans::kKernels,
//       &avx2_spans::kKernels, &avx512_spans::kKernels, &avx512_spans::kKernels);
// and a table with one level too many or too few does not build. An operation reads
// current_isa() once per call and asks every family it uses at that level.
template <class Table>
class KernelTables {
 public:
  template <class... Tables>
  constexpr explicit KernelTables(const Tables*... tables) : by_level_{tables...} {
    static_assert(sizeof...(Tables) == kIsaLevels - 1, "one table for each level above kPlain");
  }
  // The table of `level`; none at Isa::kPlain, where the operation runs its own plain code.
  constexpr const Table* at(Isa level) const {
    return level == Isa::kPlain ? nullptr : by_level_[static_cast<int>(level) - 1];
  }

 private:
  const Table* by_level_[kIsaLevels - 1];
};

// Runs the kernels at `level` (at most isa_limit()) while it lives, then restores the level before
// it. Every thread sees the change: for tests, not for concurrent callers.
class ScopedIsa {
 public:
  explicit ScopedIsa(Isa level);
  ~ScopedIsa();
  ScopedIsa(const ScopedIsa&) = delete;
  ScopedIsa& operator=(const ScopedIsa&) = delete;

 private:
  Isa previous_;
};

}  // namespace vistelmo
