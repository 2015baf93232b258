// Readers given a named pipe: a header that declares a huge picture costs memory for the bytes
// that arrive, not for the picture, and fails as the same bytes in a regular file do; whole
// files read through a pipe as they read from a regular file.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "formats/pipe_feed.h"
#include "formats/pnm.h"
#include "foundation/memory_limit.h"
#include "support/test_support.h"
#include "volumes/analyze.h"
#include "volumes/avi_internal.h"
#include "volumes/volumes.h"

namespace {

using fixtures::After;
using fixtures::feed;
using testutil::Bytes;

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// An 18-byte TGA header of an uncompressed picture, top row first.
Bytes tga_header(int type, int depth, int width, int height) {
  Bytes b(18, 0);
  b[2] = static_cast<unsigned char>(type);
  testutil::put16(b, 12, width);
  testutil::put16(b, 14, height);
  b[16] = static_cast<unsigned char>(depth);
  b[17] = 0x20;
  return b;
}

// The 28-byte header of a 2D IMG file.
Bytes img_header(const char* magic, int size, int nl, int nc) {
  Bytes b = text(magic);
  b.push_back(0x1A);
  for (int v : {size, nl, nc, nl / 2, nc / 2}) testutil::append32(b, v);
  return b;
}

// The header block of a one-frame AVI of nl x nc pixels of `bits` bits and its frame's chunk
// header.
Bytes avi_start(int bits, int nl, int nc) {
  const uint32_t frame = uint32_t(vistelmo::tamcol64(int64_t(nc) * bits / 8) * nl);
  Bytes b = vistelmo::avi_header({bits, 1, nc, nl, frame, 40000, frame * 25, 1, 25});
  return b + text("00db") + testutil::le32(frame);
}

// An Analyze header of nv x ns x nl x nc float voxels.
Bytes alz_float_header(int nv, int ns, int nl, int nc) {
  AlzHdr h{};
  h.sizeof_hdr = 348;
  h.regular = 'r';
  h.dim[0] = 4;
  h.dim[1] = static_cast<int16_t>(nc);
  h.dim[2] = static_cast<int16_t>(nl);
  h.dim[3] = static_cast<int16_t>(ns);
  h.dim[4] = static_cast<int16_t>(nv);
  h.datatype = 16;
  h.bitpix = 32;
  const auto* p = reinterpret_cast<const unsigned char*>(&h);
  return Bytes(p, p + sizeof h);
}

// The 62 bytes before the pixels of a 1-bit BMP of nl x nc, bottom row first.
Bytes bmp_header(int nl, int nc) {
  Bytes b(62, 0);
  b[0] = 'B';
  b[1] = 'M';
  testutil::put32(b, 10, 62);
  testutil::put32(b, 14, 40);
  testutil::put32(b, 18, uint32_t(nc));
  testutil::put32(b, 22, uint32_t(nl));
  testutil::put16(b, 26, 1);
  testutil::put16(b, 28, 1);
  testutil::put32(b, 58, 0xFFFFFF);
  return b;
}

// A volume IMG file of `count` slices whose first record holds nl x nc floats; then the second
// record's header and as many bytes as the later records' headers would take.
Bytes volume_of_one_slice(int count, int nl, int nc) {
  Bytes b = text("I3DFLT*");
  b.push_back(0x1A);
  testutil::append32(b, count);
  b = b + img_header("IMGFLT*", 4, nl, nc) + Bytes(size_t(4) * nl * nc, 0);
  return b + img_header("IMGFLT*", 4, nl, nc) + Bytes(size_t(28) * (count - 2), 0);
}

// A reader over one file: `bytes` under the name given (for Analyze, the .img of a pair whose
// .hdr is `companion`).
struct PipeCase {
  const char* name;
  Bytes bytes;
  std::function<void(const std::string&)> read;
  const char* message;
  Bytes companion = {};
};

std::vector<PipeCase> huge_headers() {
  const Bytes some(16, 7);
  return {
      {"binary PGM", text("P5 20000 20000 255\n") + some,
       [](auto n) {
         IMGGRY g;
         lepgmb(g, n);
       },
       "Erro lepgmb - Fim inesperado"},
      {"binary PPM", text("P6 15000 15000 255\n") + some,
       [](auto n) {
         IMGCOR c;
         leppmb(c, n);
       },
       "Erro leppmb - Fim inesperado"},
      {"text PGM", text("P2 20000 20000 255\n1 2 3"),
       [](auto n) {
         IMGGRY g;
         lepgmt(g, n);
       },
       "LeNum(BYTE)"},
      {"text PPM", text("P3 9000 9000 255\n1 2 3"),
       [](auto n) {
         IMGCOR c;
         leppmt(c, n);
       },
       "LeNum(BYTE)"},
      {"plain PBM", text("P1 60000 60000\n1 0 1"),
       [](auto n) {
         IMGBIN b;
         lepbmt(b, n);
       },
       "LeNum(bool)"},
      {"binary PBM", text("P4 60000 60000\n") + some,
       [](auto n) {
         IMGBIN b;
         lepbmb(b, n);
       },
       "Erro lepbmb - Fim inesperado"},
      {"1-bit BMP", bmp_header(60000, 60000) + some,
       [](auto n) {
         IMGBIN b;
         b.LeBmp(n);
       },
       "Erro IMGBIN::LeBmp - Fim inesperado"},
      {"grey TGA", tga_header(3, 8, 40000, 40000) + some,
       [](auto n) {
         IMGGRY g;
         g.LeTga(n);
       },
       "Erro IMGGRY::LeTga - Fim inesperado"},
      {"colour TGA", tga_header(2, 24, 40000, 40000) + some,
       [](auto n) {
         IMGCOR c;
         c.LeTga(n);
       },
       "Erro IMGCOR::LeTga - Fim inesperado"},
      {"float IMG", img_header("IMGFLT*", 4, 20000, 20000) + some,
       [](auto n) {
         IMGFLT f;
         f.LeImg(n);
       },
       "Erro IMGFLT::LeImg - Fim inesperado"},
      {"double IMG", img_header("IMGDBL*", 8, 15000, 15000) + some,
       [](auto n) {
         IMGDBL d;
         d.LeImg(n);
       },
       "Erro IMGDBL::LeImg - Fim inesperado"},
      {"short IMG", img_header("IMGSHT*", 2, 30000, 30000) + some,
       [](auto n) {
         IMGSHT s;
         s.LeImg(n);
       },
       "Erro IMGSHT::LeImg - Fim inesperado"},
      {"complex IMG", img_header("IMGCPX*", 8, 15000, 15000) + some,
       [](auto n) {
         IMGCPX x;
         x.LeImg(n);
       },
       "Erro IMGCPX::LeImg - Fim inesperado"},
      {"float text", text("20000 20000\n\n1 2"),
       [](auto n) {
         IMGFLT f;
         f.LeTxt(n);
       },
       "LeNum(FLT)"},
      {"colour text", text("9000 9000\n\n1 2 3"),
       [](auto n) {
         IMGCOR c;
         c.LeTxt(n);
       },
       "LeNum(BYTE)"},
      {"float volume IMG",
       text("I3DFLT*\x1A") + testutil::le32(1) + img_header("IMGFLT*", 4, 20000, 20000) + some,
       [](auto n) {
         I3DFLT v;
         v.LeImg(n);
       },
       "Erro I3DFLT::LeImg - Fim inesperado 3"},
      // One slice of 300 x 300 floats present of 2000 declared (720 MB).
      {"float volume IMG, one slice of many", volume_of_one_slice(2000, 300, 300),
       [](auto n) {
         I3DFLT v;
         v.LeImg(n);
       },
       "Erro I3DFLT::LeImg - Fim inesperado 3"},
      {"colour AVI", avi_start(24, 20000, 20000) + some,
       [](auto n) {
         I3DCOR v;
         LeAvi(v, n);
       },
       "Erro: Fim de arquivo inesperado"},
      {"grey AVI", avi_start(8, 30000, 30000) + some,
       [](auto n) {
         I3DGRY v;
         LeAvi(v, n);
       },
       "Erro: Fim de arquivo inesperado"},
      {"Analyze", some,
       [](auto n) {
         ALZFLT a;
         a.LeAlz(n.substr(0, n.size() - 4));
       },
       "Erro ALZFLT::LeAlz - Fim inesperado", alz_float_header(1, 1, 32767, 32767)},
  };
}

class PipeRead : public testutil::TempDir {
 protected:
  // The file of case c: a regular file, or a named pipe; its companion beside it.
  std::string make(const PipeCase& c, bool pipe) {
    const std::string name = path(pipe ? "p.img" : "r.img");
    if (!c.companion.empty())
      testutil::write_bytes(name.substr(0, name.size() - 4) + ".hdr", c.companion);
    if (pipe) {
      unlink(name.c_str());
      EXPECT_EQ(mkfifo(name.c_str(), 0600), 0);
    } else {
      testutil::write_bytes(name, c.bytes);
    }
    return name;
  }
};

// Under a cap of 128 MB more than the process holds, far below any of the pictures declared.
void read_capped(const PipeCase& c, const std::string& name, bool pipe) {
  if (pipe) feed(name, c.bytes);
  testutil::limit_address_space(128);
  c.read(name);
}

TEST_F(PipeRead, HugeHeadersFailAsInARegularFileWithMemoryForTheBytesRead) {
  for (const PipeCase& c : huge_headers()) {
    for (bool pipe : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (pipe ? " through a pipe" : " as a file"));
      const std::string name = make(c, pipe);
      EXPECT_ERRO(read_capped(c, name, pipe), c.message, "");
    }
  }
}

// Reads name into a fresh image and returns it.
template <class Img, class Read>
Img read_as(const std::string& name, Read read) {
  Img im;
  read(im, name);
  return im;
}

TEST_F(PipeRead, WholeFilesReadThroughAPipeAsFromARegularFile) {
  const IMGCOR colour = testutil::noise<IMGCOR>(37, 29, 5, [](auto& g) {
    return COR{uint8_t(g()), uint8_t(g()), uint8_t(g())};
  });
  const IMGGRY grey = testutil::noise<IMGGRY>(41, 23, 6, [](auto& g) { return uint8_t(g()); });
  const IMGFLT real = testutil::noise<IMGFLT>(13, 17, 7, [](auto& g) { return float(g()) / 7.0f; });
  // Each writer makes the regular file; the same bytes then go through a pipe.
  struct Whole {
    const char* name;
    std::function<void(const std::string&)> write;
    std::function<std::string(const std::string&)> read;  // the image read, as text
  };
  // Sizes, centre and every pixel's bytes.
  auto shown = [](const auto& im) {
    std::string r = std::to_string(im.nl()) + " " + std::to_string(im.nc()) + " " +
                    std::to_string(im.lc) + " " + std::to_string(im.cc) + " ";
    for (int l = 0; l < im.nl(); l++)
      r.append(reinterpret_cast<const char*>(im.rows[l]), sizeof(im.rows[l][0]) * im.nc());
    return r;
  };
  const Whole cases[] = {
      {"binary PGM", [&](auto n) { imppgmb(grey, n); },
       [&](auto n) { return shown(read_as<IMGGRY>(n, [](auto& i, auto m) { lepgmb(i, m); })); }},
      {"binary PPM", [&](auto n) { impppmb(colour, n); },
       [&](auto n) { return shown(read_as<IMGCOR>(n, [](auto& i, auto m) { leppmb(i, m); })); }},
      {"text PGM", [&](auto n) { imppgmt(grey, n); },
       [&](auto n) { return shown(read_as<IMGGRY>(n, [](auto& i, auto m) { lepgmt(i, m); })); }},
      {"grey TGA", [&](auto n) { grey.ImpTga(n); },
       [&](auto n) { return shown(read_as<IMGGRY>(n, [](auto& i, auto m) { i.LeTga(m); })); }},
      {"colour TGA", [&](auto n) { IMGCOR(colour).ImpTga(n); },
       [&](auto n) { return shown(read_as<IMGCOR>(n, [](auto& i, auto m) { i.LeTga(m); })); }},
      {"float IMG", [&](auto n) { real.ImpImg(n); },
       [&](auto n) { return shown(read_as<IMGFLT>(n, [](auto& i, auto m) { i.LeImg(m); })); }},
      {"float text", [&](auto n) { real.ImpTxt(n); },
       [&](auto n) { return shown(read_as<IMGFLT>(n, [](auto& i, auto m) { i.LeTxt(m); })); }},
      {"colour AVI",
       [&](auto n) {
         I3DCOR v(3, 37, 29);
         for (int s = 0; s < 3; s++) v.slices[s] = colour;
         ImpAvi(v, n);
       },
       [&](auto n) {
         I3DCOR v;
         LeAvi(v, n);
         return shown(v.slices[2]) + std::to_string(v.ns);
       }},
      {"grey AVI",
       [&](auto n) {
         I3DGRY v(2, 41, 23);
         for (int s = 0; s < 2; s++) v.slices[s] = grey;
         ImpAvi(v, n);
       },
       [&](auto n) {
         I3DGRY v;
         LeAvi(v, n);
         return shown(v.slices[1]) + std::to_string(v.ns);
       }},
  };
  // Also with the writer keeping the pipe open after the file: the reader takes what it needs
  // and returns (one that waited would be ended by the alarm).
  for (const Whole& c : cases) {
    for (After after : {After::close, After::hold}) {
      SCOPED_TRACE(std::string(c.name) + (after == After::hold ? ", pipe held open" : ""));
      const std::string file = path("w.f"), pipe = path("w.p");
      c.write(file);
      const std::string want = c.read(file);
      unlink(pipe.c_str());
      ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
      const pid_t writer = feed(pipe, testutil::read_bytes(file), after);
      alarm(10);
      EXPECT_EQ(c.read(pipe), want);
      alarm(0);
      waitpid(writer, nullptr, 0);
    }
  }
  // Analyze: the header a regular file, the voxels through a pipe.
  ALZFLT a(2, 3, 5, 4, 1, 1, 1);
  for (int v = 0; v < 2; v++)
    for (int s = 0; s < 3; s++)
      a.img(v, s) =
          testutil::noise<IMGFLT>(4, 5, 10 * v + s, [](auto& g) { return float(g()) / 3.0f; });
  a.ImpAlz(path("a"));
  ALZFLT want, got;
  want.LeAlz(path("a"));
  testutil::write_bytes(path("b.hdr"), testutil::read_bytes(path("a.hdr")));
  ASSERT_EQ(mkfifo(path("b.img").c_str(), 0600), 0);
  const pid_t writer = feed(path("b.img"), testutil::read_bytes(path("a.img")));
  got.LeAlz(path("b"));
  waitpid(writer, nullptr, 0);
  for (int v = 0; v < 2; v++)
    for (int s = 0; s < 3; s++) EXPECT_TRUE(testutil::same_pixels(got.img(v, s), want.img(v, s)));
}

}  // namespace
