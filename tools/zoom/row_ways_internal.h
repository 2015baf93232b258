// Which way the tree pass makes its next rows, from how many keys its cache lately missed.
#pragma once

#include <algorithm>
#include <cstdint>

namespace kelt {
namespace detail {

// Rows take the cache while it finds nearly every key (at most one new key in kLearnt pixels),
// or, among the first kLearning cache rows, at least half of them (it is learning the page). A
// cache row that misses more hands the next try_rows rows to the word walk, after which a row
// tries the cache again; each try that misses doubles try_rows, up to kLastTry. While the cache
// holds, a pass with blocks makes two rows at a time by 2 x 2 blocks; the word walk's rows and
// the cache's tries after them go one at a time. The choice follows the keys only, so a page
// always takes the same ways.
class RowWays {
 public:
  enum class Way { cache, blocks, words };
  static constexpr int kFirstTry = 16, kLastTry = 64, kLearnt = 16, kLearning = 64;

  // words: the word walk may take rows (a hashed cache); blocks: two rows may go as blocks.
  RowWays(bool words, bool blocks) : words_(words), blocks_(blocks) {}

  // The way of the next rows; pair: two rows are left to go as blocks.
  Way next(bool pair) const {
    if (walking_ && walk_rows_ < try_rows_) return Way::words;
    if (blocks_ && pair && !walking_) return Way::blocks;
    return Way::cache;
  }
  // One row made by the word walk.
  void walked() { walk_rows_++; }
  // rows rows made by the cache, pixels pixels in all, of which new_keys keys it lacked.
  void cached(int rows, int64_t pixels, int64_t new_keys) {
    if (!words_) return;
    cache_rows_ += rows;
    const bool keep =
        kLearnt * new_keys <= pixels || (cache_rows_ <= kLearning && 2 * new_keys <= pixels);
    if (keep) {
      walking_ = false;
      try_rows_ = kFirstTry;
    } else {
      if (walking_) try_rows_ = std::min(2 * try_rows_, kLastTry);
      walking_ = true;
    }
    walk_rows_ = 0;
  }

 private:
  bool words_, blocks_;
  bool walking_ = false;  // the cache's last try missed
  int walk_rows_ = 0, try_rows_ = kFirstTry, cache_rows_ = 0;
};

}  // namespace detail
}  // namespace kelt
