// Kelt's tree pass and block expansion on document-like pages, apart and fused, at the level set
// now against the SSE2 level and the plain one (the per-pixel walk and expansion; all must give
// the same bits). Also writes the inputs for bench/run-kelt-bench.
#include <chrono>
#include <cstdio>
#include <string>
#include <tuple>

#include "bench/kelt_common.h"
#include "processing/kernels/isa.h"
#include "tools/zoom/zoom.h"

namespace {

using vistelmo::Isa;

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Writes the image as a binary PBM: each row takes (nc + 7) / 8 bytes, so 1025 columns give 129
// bytes. Byte i of a row is taken from 32-bit word i / 4, highest byte first (i = 5 reads word 1
// shifted right by 16), and is inverted because a PBM 1 bit is black.
void write_pbm(const IMGBIN& im, const std::string& name) {
  FILE* f = std::fopen(name.c_str(), "wb");
  // The P4 header gives the width first, so the column count nc precedes the row count nl.
  std::fprintf(f, "P4\n%d %d\n", im.nc(), im.nl());
  const int bytes = (im.nc() + 7) / 8;
  std::vector<unsigned char> row(bytes);
  for (int l = 0; l < im.nl(); l++) {
    for (int i = 0; i < bytes; i++)
      row[i] = static_cast<unsigned char>(~(im.rows[l][i / 4] >> (24 - 8 * (i % 4))));
    std::fwrite(row.data(), 1, bytes, f);
  }
  std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = argc > 1 ? argv[1] : ".";
  // F is written into the filter file and is also passed to zoomed_size, expand and zoom, so every
  // stage below uses the same factor.
  const int F = 4;
  std::vector<PONTOI2> offsets;
  std::vector<kelt::ZoomNode> tree;
  keltbench::big_filter(F, offsets, tree);
  // The filter is written to disk and read back, so the timed rows use it as it comes out of the
  // file, and bench/run-kelt-bench finds the same file.
  kelt::writefilter(dir + "/filter4.ctz", F, offsets, tree);
  VETOR<PONTOI2> window;
  kelt::ZoomNodeList nodes;
  int Fr;
  kelt::readfilter(nodes, Fr, window, (dir + "/filter4.ctz").c_str());
  std::printf("filter: F = %d, %d window offsets, %d nodes\n", F, window.n(), nodes.count);

  // Deep trained-like filters and noisy pages for the whole-process rows.
  for (auto [name, Fd, depth, seed] :
       {std::tuple<const char*, int, int, uint32_t>{"deep13", 4, 13, 13},
        {"deep16", 4, 16, 16},
        {"deep16f3", 3, 16, 316}}) {
    std::vector<PONTOI2> w;
    std::vector<kelt::ZoomNode> t;
    // Each deep filter gets its own seed, so the three files differ even where F and depth match.
    keltbench::deep_filter(Fd, depth, seed, w, t);
    kelt::writefilter(dir + "/" + name + ".ctz", Fd, w, t);
    std::printf("filter %s: F = %d, 7 x 7 window, depth %d, %zu nodes\n", name, Fd, depth,
                t.size());
  }
  // Both noise sizes are saved as inputs, but only the 1024 page is timed here.
  for (int size : {1024, 4096}) {
    IMGBIN noise(size, size);
    uint64_t s = 0x9E3779B97F4A7C15ull;
    // Each step mixes the 64-bit state with shifts and XORs and stores its top 32 bits as one
    // image word, so every run writes the same noise.
    for (int i = 0; i < noise.nw; i++) {
      s ^= s << 13;
      s ^= s >> 7;
      s ^= s << 17;
      noise.data[i] = static_cast<uint32_t>(s >> 32);
    }
    noise.ImpBmp(dir + "/noise" + std::to_string(size) + ".bmp");
    if (size != 1024) continue;
    // Every window new: the tree pass's cost per pixel is the tree's.
    VETOR<PONTOI2> dw;
    kelt::ZoomNodeList dn;
    int dF;
    kelt::readfilter(dn, dF, dw, (dir + "/deep16.ctz").c_str());
    MATRIZ<uint32_t> fast(size, size), sse2(size, size), plain(size, size);
    auto t0 = std::chrono::steady_clock::now();
    // Without an Isa argument the call runs at the current level, the one named in the later
    // report lines.
    kelt::applyfilter(noise, dw, dn, fast, nullptr);
    const double t_fast = seconds_since(t0);
    t0 = std::chrono::steady_clock::now();
    kelt::applyfilter(noise, dw, dn, sse2, nullptr, Isa::kSse2);
    const double t_sse2 = seconds_since(t0);
    t0 = std::chrono::steady_clock::now();
    kelt::applyfilter(noise, dw, dn, plain, nullptr, Isa::kPlain);
    const double t_plain = seconds_since(t0);
    const double px = double(size) * size;
    bool same = true;
    // The loop stops at the first mismatch, and a pixel passes only when both the current and SSE2
    // results equal the plain walk's.
    for (int i = 0; i < plain.n && same; i++)
      same = fast.data[i] == plain.data[i] && sse2.data[i] == plain.data[i];
    std::printf(
        "noisy %d x %d, deep16: tree pass %.2f ns/pixel (SSE2 %.2f, plain walk %.2f), "
        "%s\n",
        size, size, 1e9 * t_fast / px, 1e9 * t_sse2 / px, 1e9 * t_plain / px,
        same ? "equals the plain walk" : "DIFFERS FROM THE PLAIN WALK");
    // A mismatch on noise ends the program with status 1 before any document page is built.
    if (!same) return 1;
  }

  int failures = 0;
  for (int size : {1024, 4096}) {
    // The generated page is saved as BMP and PBM so that whole-process runs read the same pixels
    // as these in-process timings.
    IMGBIN in = keltbench::document(size, size);
    in.ImpBmp(dir + "/in" + std::to_string(size) + ".bmp");
    write_pbm(in, dir + "/in" + std::to_string(size) + ".pbm");
    const double px = double(size) * size;

    MATRIZ<uint32_t> fast(size, size), plain(size, size);
    auto t0 = std::chrono::steady_clock::now();
    kelt::applyfilter(in, window, nodes, fast, nullptr);
    double t_tree = seconds_since(t0);
    t0 = std::chrono::steady_clock::now();
    kelt::applyfilter(in, window, nodes, plain, nullptr, Isa::kPlain);
    double t_tree_plain = seconds_since(t0);
    MATRIZ<uint32_t> sse2(size, size);
    t0 = std::chrono::steady_clock::now();
    kelt::applyfilter(in, window, nodes, sse2, nullptr, Isa::kSse2);
    double t_tree_sse2 = seconds_since(t0);

    int onl, onc;
    // The output size comes from the tree-pass matrix and F, and all five expanded or fused images
    // are allocated at that size so they can be compared word by word.
    kelt::zoomed_size(fast, F, onl, onc);
    IMGBIN out(onl, onc), out_plain(onl, onc), out_sse2(onl, onc);
    t0 = std::chrono::steady_clock::now();
    kelt::expand(fast, F, out);
    double t_expand = seconds_since(t0);
    t0 = std::chrono::steady_clock::now();
    kelt::expand(plain, F, out_plain, Isa::kPlain);
    double t_expand_plain = seconds_since(t0);
    t0 = std::chrono::steady_clock::now();
    kelt::expand(sse2, F, out_sse2, Isa::kSse2);
    double t_expand_sse2 = seconds_since(t0);

    IMGBIN fused(onl, onc), fused_sse2(onl, onc);
    kelt::ImageSink sink(fused, F), sink_sse2(fused_sse2, F);
    t0 = std::chrono::steady_clock::now();
    // The fused call takes the input image and writes straight into the sink, without filling a
    // separate matrix, so its time can be set against tree pass plus expansion.
    kelt::zoom(in, window, nodes, F, nullptr, sink);
    double t_fused = seconds_since(t0);
    t0 = std::chrono::steady_clock::now();
    kelt::zoom(in, window, nodes, F, nullptr, sink_sse2, Isa::kSse2);
    double t_fused_sse2 = seconds_since(t0);

    bool same = true;
    for (int i = 0; i < fast.n && same; i++)
      same = fast.data[i] == plain.data[i] && sse2.data[i] == plain.data[i];
    for (int i = 0; i < out.nw && same; i++)
      same = out.data[i] == out_plain.data[i] && out_sse2.data[i] == out_plain.data[i] &&
             fused.data[i] == out_plain.data[i] && fused_sse2.data[i] == out_plain.data[i];
    // A mismatch is only counted here, so the 4096 page still runs; the exit status at the end
    // reports whether any size failed.
    failures += !same;
    std::printf("%d x %d input, F = %d, at %s:\n", size, size, F,
                vistelmo::isa_name(vistelmo::current_isa()));
    // Every rate, expansion included, divides by the input pixel count px. The x figure is plain
    // time over current time, so 12 ns against 3 ns prints x4.0.
    std::printf("  tree pass   %7.2f ns/pixel (SSE2 %7.2f, plain walk %7.2f, x%.1f)\n",
                1e9 * t_tree / px, 1e9 * t_tree_sse2 / px, 1e9 * t_tree_plain / px,
                t_tree_plain / t_tree);
    std::printf("  expansion   %7.2f ns/pixel (SSE2 %7.2f, pixel by pixel %7.2f, x%.1f)\n",
                1e9 * t_expand / px, 1e9 * t_expand_sse2 / px, 1e9 * t_expand_plain / px,
                t_expand_plain / t_expand);
    std::printf("  fused pass  %7.2f ns/pixel (SSE2 %7.2f; tree pass + expansion %7.2f)\n",
                1e9 * t_fused / px, 1e9 * t_fused_sse2 / px, 1e9 * (t_tree + t_expand) / px);
    std::printf("  output      %s the plain walk's bits (SSE2 and fused passes too)\n",
                same ? "equals" : "DIFFERS FROM");
  }
  return failures == 0 ? 0 : 1;
}
