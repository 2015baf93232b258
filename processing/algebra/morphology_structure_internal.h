// How grey morphology by a structuring image runs an element: the choice of way, from counts of
// the element alone. Library sources only.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vistelmo {

// The ways of the span form: the separable rectangle; every member (or run of members) a tap on
// each output row; each distinct element row once per image row, then those rows taken down; the
// same with one group of rows made and taken down two lines at a time.
enum class StructureWay { kRectangle, kEachTap, kSharedRows, kTwoLines };

// The counts that decide the way.
struct StructureChoice {
  bool full_box = false;        // the members fill their bounding box, all of one height
  bool flat = false;            // the members are all of one height (they then run as runs)
  size_t taps = 0;              // taps on each output row the direct way
  size_t shared_taps = 0;       // taps of the distinct rows, plus one per element row taken down
  size_t groups = 0;            // groups of distinct rows on the same columns
  size_t first_group_rows = 0;  // distinct rows in the first group
  int64_t rows_lines = 1;       // lines the rows kernel takes at once

  // Shared rows where they save a fifth of the taps; two lines at a time where one group holds
  // several rows and the kernel takes two lines.
  StructureWay way() const {
    if (full_box) return StructureWay::kRectangle;
    if (flat || 5 * shared_taps >= 4 * taps) return StructureWay::kEachTap;
    if (groups == 1 && first_group_rows > 1 && rows_lines > 1) return StructureWay::kTwoLines;
    return StructureWay::kSharedRows;
  }
};

}  // namespace vistelmo
