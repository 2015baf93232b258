// Small fixtures for the zoom tool's tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "processing/kernels/isa.h"
#include "support/isa_levels.h"
#include "tools/zoom/zoom.h"
#include "tools/zoom/zoom_filter.h"

namespace zoomtest {

// Rows of '.' (white) and '#' (black).
inline IMGBIN picture(const std::vector<std::string>& rows) {
  IMGBIN im(static_cast<int>(rows.size()), static_cast<int>(rows[0].size()));
  for (int l = 0; l < im.nl(); l++)
    for (int c = 0; c < im.nc(); c++) im(l, c) = rows[l][c] == '.';
  return im;
}

inline std::vector<std::string> rows_of(const IMGBIN& im) {
  std::vector<std::string> out(im.nl(), std::string(im.nc(), '#'));
  for (int l = 0; l < im.nl(); l++)
    for (int c = 0; c < im.nc(); c++)
      if (im(l, c)) out[l][c] = '.';
  return out;
}

inline void set_nodes(kelt::ZoomNodeList& list, const std::vector<kelt::ZoomNode>& nodes) {
  std::free(list.node);
  list.node = static_cast<kelt::ZoomNode*>(kelt::aloca(nodes.size() * sizeof(kelt::ZoomNode)));
  if (!nodes.empty()) std::memcpy(list.node, nodes.data(), nodes.size() * sizeof(kelt::ZoomNode));
  list.count = list.capacity = static_cast<int>(nodes.size());
}

inline void set_window(VETOR<PONTOI2>& w, const std::vector<PONTOI2>& offsets) {
  w.resize(static_cast<int>(offsets.size()));
  for (size_t k = 0; k < offsets.size(); k++) w.data[k] = offsets[k];
}

// A tree over one window entry: white goes to leaf w, black to leaf b.
inline std::vector<kelt::ZoomNode> one_test(uint32_t entry, uint32_t w, uint32_t b) {
  return {{entry, 2}, {b, kelt::kLeaf}, {w, kelt::kLeaf}};
}

inline IMGBIN zoom(const IMGBIN& in, const std::vector<PONTOI2>& offsets,
                   const std::vector<kelt::ZoomNode>& nodes, int F) {
  VETOR<PONTOI2> w;
  set_window(w, offsets);
  kelt::ZoomNodeList list;
  set_nodes(list, nodes);
  MATRIZ<uint32_t> pattern(in.nl(), in.nc());
  kelt::applyfilter(in, w, list, pattern, nullptr);
  int nl, nc;
  kelt::zoomed_size(pattern, F, nl, nc);
  IMGBIN out(nl, nc);
  kelt::expand(pattern, F, out);
  return out;
}

inline std::vector<uint32_t> words(const MATRIZ<uint32_t>& m) {
  return std::vector<uint32_t>(m.data, m.data + m.n);
}
inline std::vector<uint32_t> words(const IMGBIN& im) {
  return std::vector<uint32_t>(im.data, im.data + im.nw);
}

// make() gives the words of one path at the level set now; at every level the machine has, set
// in turn, it must give want exactly (each runs its own code: see
// KernelLevel.EachLevelRunsItsOwnCode).
template <class Make>
void expect_levels_give(const std::vector<uint32_t>& want, Make make, const std::string& what) {
  for (vistelmo::Isa level : testutil::available_isas()) {
    const vistelmo::ScopedIsa at(level);
    const std::vector<uint32_t> got = make();
    const std::string where = what + " (" + vistelmo::isa_name(level) + ")";
    ASSERT_EQ(got.size(), want.size()) << where;
    for (size_t i = 0; i < got.size(); i++) ASSERT_EQ(got[i], want[i]) << where << " at " << i;
  }
}

// The leaf word of every pixel by its own walk, and each word's block pixel by pixel: the
// reference of every level.
inline MATRIZ<uint32_t> walk_reference(const IMGBIN& in, const VETOR<PONTOI2>& w,
                                       const kelt::ZoomNodeList& nodes) {
  MATRIZ<uint32_t> p(in.nl(), in.nc());
  for (int l = 0; l < in.nl(); l++)
    for (int c = 0; c < in.nc(); c++) p(l, c) = kelt::walktree(in, w, nodes, l, c);
  return p;
}

inline IMGBIN expand_reference(const MATRIZ<uint32_t>& p, int F) {
  IMGBIN out(p.nl() * F, p.nc() * F);
  for (int r = 0; r < out.nl(); r++)
    for (int q = 0; q < out.nc(); q++) {
      const int k = (r % F) * F + q % F;
      out(r, q) = k < 32 && ((p(r / F, q / F) >> k) & 1u) != 0;
    }
  return out;
}

inline IMGBIN zoom_reference(const IMGBIN& in, const VETOR<PONTOI2>& w,
                             const kelt::ZoomNodeList& nodes, int F) {
  return expand_reference(walk_reference(in, w, nodes), F);
}

// The tree pass and the fused pass at every level against the reference.
inline void expect_paths_agree(const IMGBIN& in, const VETOR<PONTOI2>& w,
                               const kelt::ZoomNodeList& nodes, int F, const std::string& what) {
  expect_levels_give(
      words(walk_reference(in, w, nodes)),
      [&] {
        MATRIZ<uint32_t> p(in.nl(), in.nc());
        kelt::applyfilter(in, w, nodes, p, nullptr);
        return words(p);
      },
      what + " tree pass");
  expect_levels_give(
      words(zoom_reference(in, w, nodes, F)),
      [&] {
        IMGBIN out(in.nl() * F, in.nc() * F);
        std::fill(out.data, out.data + out.nw, 0xA5C3A5C3u);  // every word must be written
        kelt::ImageSink sink(out, F);
        kelt::zoom(in, w, nodes, F, nullptr, sink);
        return words(out);
      },
      what + " fused F=" + std::to_string(F));
}

}  // namespace zoomtest
