// Reading by name (le) from a named pipe and from /dev/stdin on a pipe, each fed by a child:
// every reader kind gives what the regular file gives, the picture or the message, with memory
// for the bytes read. Each read runs in a child process under a time limit, so a read that
// waits for a writer that has gone fails instead of hanging.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "formats/filetype.h"
#include "formats/image_io.h"
#include "formats/pipe_feed.h"
#include "formats/type_fixtures.h"
#include "foundation/memory_limit.h"
#include "support/test_support.h"
#include "volumes/volume_io.h"
#include "volumes/volumes.h"

namespace {

using fixtures::After;
using fixtures::feed;
using testutil::Bytes;

// Sizes, centre and every pixel's bytes.
template <class Img>
std::string shown(const Img& im) {
  std::string r = std::to_string(im.nl()) + " " + std::to_string(im.nc()) + " " +
                  std::to_string(im.lc) + " " + std::to_string(im.cc) + " ";
  for (int l = 0; l < im.nl(); l++)
    for (int c = 0; c < im.nc(); c++) {
      const auto p = testutil::pixel(im, l, c);
      r.append(reinterpret_cast<const char*>(&p), sizeof p);
    }
  return r;
}

template <class Vol>
std::string shown_volume(const Vol& v) {
  std::string r = std::to_string(v.ns) + " ";
  for (int s = 0; s < v.ns; s++) r += shown(v.slices[s]);
  return r;
}

// le into a fresh Img (or volume), as text.
template <class Img>
std::string read_2d(const std::string& name) {
  Img im;
  le(im, name);
  return shown(im);
}
template <class Vol>
std::string read_volume(const std::string& name) {
  Vol v;
  le(v, name);
  return shown_volume(v);
}

std::string type_code(const std::string& name) { return std::to_string(TipoImg(name)); }

// Small asymmetric pictures of each kind of pixel.
const IMGCOR& colour() {
  static const IMGCOR im = testutil::noise<IMGCOR>(37, 29, 5, [](auto& g) {
    return COR{uint8_t(g()), uint8_t(g()), uint8_t(g())};
  });
  return im;
}
const IMGGRY& grey() {
  static const IMGGRY im = testutil::noise<IMGGRY>(41, 23, 6, [](auto& g) { return uint8_t(g()); });
  return im;
}
const IMGBIN& binary() {
  static const IMGBIN im = testutil::noise<IMGBIN>(19, 45, 7, [](auto& g) { return g() & 1; });
  return im;
}
template <class Img>
Img real() {
  return testutil::noise<Img>(13, 17, 8, [](auto& g) { return float(g() % 1000) / 7.0f; });
}

// A volume of n slices of the picture im, each slice a little different.
template <class Vol, class Img>
Vol volume_of(int n, const Img& im) {
  Vol v(n, im.nl(), im.nc());
  for (int s = 0; s < n; s++) {
    v.slices[s] = im;
    v.slices[s](s, s) = v.slices[s](s + 1, 0);
  }
  return v;
}

// A colour-mapped TGA of 2 x 3 pixels, map entries red, green and blue.
Bytes palette_tga() {
  Bytes b = fixtures::tga_header(1, 1, 24, 8);
  b[5] = 3;
  b[12] = 3;
  b[14] = 2;
  for (int e : {0x0000FF, 0x00FF00, 0xFF0000})
    for (int k = 0; k < 3; k++) b.push_back(uint8_t(e >> (8 * k)));
  for (int i : {0, 1, 2, 2, 0, 1}) b.push_back(uint8_t(i));
  return b;
}

// A reader kind: the writer makes the regular file under a name with the suffix given, le
// reads it into the class given.
struct Kind {
  const char* name;
  const char* suffix;
  std::function<void(const std::string&)> write;
  std::string (*read)(const std::string&);
};

std::vector<Kind> kinds() {
  return {
      {"1-bit BMP", ".bmp", [](auto n) { imp(binary(), n); }, read_2d<IMGBIN>},
      {"1-bit BMP into a colour image", ".bmp", [](auto n) { imp(binary(), n); }, read_2d<IMGCOR>},
      {"grey TGA", ".tga", [](auto n) { imp(grey(), n); }, read_2d<IMGGRY>},
      {"colour TGA", ".tga", [](auto n) { imp(colour(), n); }, read_2d<IMGCOR>},
      {"colour-mapped TGA", ".tga", [](auto n) { testutil::write_bytes(n, palette_tga()); },
       read_2d<IMGCOR>},
      {"text matrix", ".txt", [](auto n) { imp(real<IMGFLT>(), n); }, read_2d<IMGFLT>},
      {"short IMG", ".img", [](auto n) { imp(real<IMGSHT>(), n); }, read_2d<IMGSHT>},
      {"float IMG", ".img", [](auto n) { imp(real<IMGFLT>(), n); }, read_2d<IMGFLT>},
      {"double IMG", ".img", [](auto n) { imp(real<IMGDBL>(), n); }, read_2d<IMGDBL>},
      {"complex IMG", ".img", [](auto n) { imp(real<IMGCPX>(), n); }, read_2d<IMGCPX>},
      {"grey JPEG", ".jpg", [](auto n) { imp(grey(), n); }, read_2d<IMGGRY>},
      {"colour JPEG", ".jpg", [](auto n) { imp(colour(), n); }, read_2d<IMGCOR>},
      {"text PBM", ".pbm1", [](auto n) { imp(binary(), n); }, read_2d<IMGBIN>},
      {"text PGM", ".pgm1", [](auto n) { imp(grey(), n); }, read_2d<IMGGRY>},
      {"text PPM", ".ppm1", [](auto n) { imp(colour(), n); }, read_2d<IMGCOR>},
      {"binary PBM", ".pbm", [](auto n) { imp(binary(), n); }, read_2d<IMGBIN>},
      {"binary PGM", ".pgm", [](auto n) { imp(grey(), n); }, read_2d<IMGGRY>},
      {"binary PPM", ".ppm", [](auto n) { imp(colour(), n); }, read_2d<IMGCOR>},
      {"float volume IMG", ".img", [](auto n) { imp(volume_of<I3DFLT>(3, real<IMGFLT>()), n); },
       read_volume<I3DFLT>},
      {"short volume IMG", ".img", [](auto n) { imp(volume_of<I3DSHT>(2, real<IMGSHT>()), n); },
       read_volume<I3DSHT>},
      {"complex volume IMG", ".img", [](auto n) { imp(volume_of<I3DCPX>(2, real<IMGCPX>()), n); },
       read_volume<I3DCPX>},
      {"grey AVI", ".avi", [](auto n) { imp(volume_of<I3DGRY>(3, grey()), n); },
       read_volume<I3DGRY>},
      {"grey AVI into a float volume", ".avi", [](auto n) { imp(volume_of<I3DGRY>(2, grey()), n); },
       read_volume<I3DFLT>},
      {"colour AVI", ".avi", [](auto n) { imp(volume_of<I3DCOR>(2, colour()), n); },
       read_volume<I3DCOR>},
  };
}

// How a child process ended: its exit status (128 + the signal when one ended it) and what it
// printed, with the name it read written as NAME.
struct Outcome {
  int status;
  std::string out;
  bool operator==(const Outcome& o) const { return status == o.status && out == o.out; }
};

void PrintTo(const Outcome& o, std::ostream* os) {
  *os << "status " << o.status << ", " << o.out.size()
      << " bytes: " << testing::PrintToString(o.out.substr(0, 120));
}

// Where a reader finds the bytes.
enum class Way { regular_file, named_pipe, standard_input };

class PipeName : public testutil::TempDir {
 protected:
  // Reads bytes with read, given the way asked, in a child process that is stopped after
  // ten seconds and whose address space is capped 128 MB above its size; the child prints
  // erro's message or what read returned. after says what a pipe's writer does after the bytes.
  Outcome in_child(std::string (*read)(const std::string&), const Bytes& bytes, Way way,
                   After after = After::close) {
    const std::string file = path("in"), out = path("out");
    unlink(file.c_str());
    if (way == Way::regular_file) testutil::write_bytes(file, bytes);
    if (way == Way::named_pipe) {
      EXPECT_EQ(mkfifo(file.c_str(), 0600), 0);
    }
    const std::string name = way == Way::standard_input ? "/dev/stdin" : file;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      alarm(10);
      const int to = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(to, 1);
      if (way == Way::named_pipe) feed(file, bytes, after);
      if (way == Way::standard_input) {
        int p[2];
        if (pipe(p) != 0) _exit(2);
        feed(
            bytes,
            [&] {
              close(p[0]);
              return p[1];
            },
            after);
        dup2(p[0], 0);
        close(p[0]);
        close(p[1]);
      }
      testutil::limit_address_space(128);
      const std::string r = read(name);
      std::fwrite(r.data(), 1, r.size(), stdout);
      std::fflush(stdout);
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    Outcome o{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
              testutil::read_text(out)};
    for (size_t at; (at = o.out.find(name)) != std::string::npos;)
      o.out.replace(at, name.size(), "NAME");
    unlink(out.c_str());
    return o;
  }

  // The bytes write gives under a name with the suffix given; the file is removed.
  Bytes written_by(const std::function<void(const std::string&)>& write, const char* suffix) {
    const std::string given = path("w") + suffix;
    write(given);
    const std::string written = given.substr(0, given.rfind('.') + 4);  // the writer's name
    const Bytes bytes = testutil::read_bytes(written);
    unlink(written.c_str());
    return bytes;
  }

  // The outcome of the regular file, and that through a named pipe and standard input equal it.
  Outcome expect_same_ways(std::string (*read)(const std::string&), const Bytes& bytes) {
    const Outcome want = in_child(read, bytes, Way::regular_file);
    EXPECT_EQ(in_child(read, bytes, Way::named_pipe), want) << "through a named pipe";
    EXPECT_EQ(in_child(read, bytes, Way::standard_input), want) << "on standard input";
    return want;
  }
};

TEST_F(PipeName, EveryReaderGivesTheRegularFilesPictureOrMessage) {
  for (const Kind& k : kinds()) {
    SCOPED_TRACE(k.name);
    const Bytes whole = written_by(k.write, k.suffix);
    ASSERT_FALSE(whole.empty());
    EXPECT_EQ(expect_same_ways(k.read, whole).status, 0);
    // Cut in its pixels: the reader's own message.
    const Bytes cut(whole.begin(), whole.begin() + whole.size() * 2 / 3);
    EXPECT_EQ(expect_same_ways(k.read, cut).status, 1);
  }
}

// A whole file whose writer then keeps the pipe open, or writes zeros without end: the reader
// takes what it needs and gives the regular file's picture at once, with memory for the bytes
// read. libjpeg reads its file in blocks of 4096 bytes, so a JPEG shorter than that waits for
// the writer to close, as djpeg does.
TEST_F(PipeName, ReadersTakeWhatTheyNeedFromAPipeThatGoesOn) {
  for (const Kind& k : kinds()) {
    SCOPED_TRACE(k.name);
    const Bytes whole = written_by(k.write, k.suffix);
    const Outcome want = in_child(k.read, whole, Way::regular_file);
    EXPECT_EQ(want.status, 0);
    const bool jpeg = std::string(k.suffix) == ".jpg";
    for (After after : {After::hold, After::zeros})
      for (Way way : {Way::named_pipe, Way::standard_input}) {
        if (jpeg && after == After::hold) continue;
        SCOPED_TRACE(after == After::hold ? "held open" : "zeros without end");
        EXPECT_EQ(in_child(k.read, whole, way, after), want)
            << (way == Way::named_pipe ? "through a named pipe" : "on standard input");
      }
  }
}

// A header that declares a huge picture, followed by a few bytes: the reader's short-file
// message, with memory for the bytes that came.
TEST_F(PipeName, HugeHeadersFailAsInARegularFile) {
  Bytes bmp = fixtures::bmp_header(1, 0, 0);
  testutil::put32(bmp, 18, 60000);
  testutil::put32(bmp, 22, 60000);
  Bytes img = fixtures::text("IMGFLT*\x1A");
  for (int v : {4, 20000, 20000, 0, 0}) testutil::append32(img, v);
  const struct {
    Bytes bytes;
    std::string (*read)(const std::string&);
    const char* message;
  } cases[] = {
      {fixtures::text("P5 20000 20000 255\n0123456789"), read_2d<IMGGRY>,
       "Erro lepgmb - Fim inesperado"},
      {fixtures::text("20000 20000\n\n1 2"), read_2d<IMGFLT>, "LeNum(FLT)"},
      {fixtures::with_tail(bmp, "0123456789"), read_2d<IMGBIN>,
       "Erro IMGBIN::LeBmp - Fim inesperado"},
      {fixtures::with_tail(img, "0123456789"), read_2d<IMGFLT>,
       "Erro IMGFLT::LeImg - Fim inesperado"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const Outcome o = expect_same_ways(c.read, c.bytes);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, testutil::erro_line(c.message, ""));
  }
}

// Files shorter than the longest header the type test looks at, each read while its writer
// keeps the pipe open: the type test and the reader look only at the bytes they need.
TEST_F(PipeName, SmallFilesReadWhileTheirWriterWaits) {
  IMGGRY g(1, 2);
  g(0, 0) = 7;
  g(0, 1) = 200;
  IMGBIN b(1, 2);
  b(0, 1) = 1;
  const struct {
    const char* suffix;
    std::function<void(const std::string&)> write;
    std::string (*read)(const std::string&);
  } cases[] = {
      {".tga", [&](auto n) { imp(g, n); }, read_2d<IMGGRY>},
      {".bmp", [&](auto n) { imp(b, n); }, read_2d<IMGBIN>},
      {".pgm", [&](auto n) { imp(g, n); }, read_2d<IMGGRY>},
      {".pgm1", [&](auto n) { imp(g, n); }, read_2d<IMGGRY>},
      {".txt", [&](auto n) { imp(g, n); }, read_2d<IMGGRY>},
      {".img", [&](auto n) { imp(IMGFLT(g), n); }, read_2d<IMGFLT>},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.suffix);
    const Bytes whole = written_by(c.write, c.suffix);
    ASSERT_LT(whole.size(), 192u);
    for (auto read : {type_code, c.read}) {
      const Outcome want = in_child(read, whole, Way::regular_file);
      EXPECT_EQ(want.status, 0);
      EXPECT_EQ(in_child(read, whole, Way::named_pipe, After::hold), want);
      EXPECT_EQ(in_child(read, whole, Way::standard_input, After::hold), want);
    }
  }
}

// The type test alone opens the name a second time for a text matrix.
TEST_F(PipeName, TypeTestAloneReadsAPipeOnce) {
  const struct {
    const char* text;
    int tipo;
  } cases[] = {{"2 3\n1 2 3\n4 5 6\n", TIPO_TXT}, {"P5 2 1 255\nab", TIPO_PGMB}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Outcome o = expect_same_ways(type_code, fixtures::text(c.text));
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, std::to_string(c.tipo));
  }
}

// Refusals name the name the caller gave.
TEST_F(PipeName, RefusalsNameTheCallersName) {
  const Bytes volume = fixtures::with_tail(fixtures::text("I3DFLT*\x1A"), std::string(40, '\0'));
  const Outcome o = expect_same_ways(read_2d<IMGGRY>, volume);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, testutil::erro_line("Tipo de imagem invalido ", "NAME"));
}

}  // namespace
