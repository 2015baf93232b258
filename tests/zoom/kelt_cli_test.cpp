// The Kelt program end to end: messages, exit statuses, progress and the written BMP.
#include <cstdlib>

#include "formats/image_io.h"
#include "support/test_support.h"
#include "zoom_helpers.h"

namespace {

// The usage text the program prints first; a wrong argument count prints it followed by the error
// line.
const std::string kBanner =
    "Kelt: Zoom a binary image by applying WZ-operator constructed by Mavo\n"
    "KELT To-be-zoomed.BMP Filter.CTZ Processed.BMP\n";

// The progress lines of a 250-pixel input.
std::string progress_of_250() {
  // One line for every second pixel, k = 0, 2, …, 248, so 125 lines; k = 2 prints "     0.800%
  // concluded...\r", the percentage padded to ten characters.
  std::string progress;
  char line[64];
  for (int k = 0; k < 250; k += 2) {
    std::snprintf(line, sizeof line, "%10.3f%% concluded...\r", 100.0 * k / 250);
    progress += line;
  }
  // The closing line pads 100.000 to the same ten characters.
  return progress + "   100.000% concluded...\r";
}

// Each test gets its own temporary directory, and the program's stdout and stderr are captured as
// files inside it.
class KeltRun : public testutil::TempDir {
 protected:
  void SetUp() override {
    TempDir::SetUp();
    kelt_ = KELT_PATH;
  }
  // Runs Kelt with the arguments; keeps stdout and stderr.
  int kelt(const std::string& args) {
    // The sanitizer options travel with the command so the child's allocator returns null; the
    // "huge factor" case relies on this to see the out-of-memory message instead of an abort.
    return testutil::run("ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=0 " + kelt_ + " " +
                         args + " >" + path("stdout") + " 2>" + path("stderr"));
  }
  std::string out() { return testutil::read_text(path("stdout")); }
  std::string err() { return testutil::read_text(path("stderr")); }
  // A 10 x 25 input (250 pixels) and a filter on the pixel and its right neighbour.
  void write_inputs(int F) {
    // Every fifth pixel along the (7l + 3c) pattern is false, so the input holds both values.
    IMGBIN in(10, 25, true);
    for (int l = 0; l < 10; l++)
      for (int c = 0; c < 25; c++) in(l, c) = (l * 7 + c * 3) % 5 != 0;
    in.ImpBmp(path("in.bmp"));
    // The filter's window is the pixel and its right neighbour, with zoom factor F.
    kelt::writefilter(path("f.ctz"), F, {{0, 0}, {0, 1}},
                      kelt::full_tree({0, 1}, [](uint32_t b) { return 0x0F0F0F0Fu * b + 0x11u; }));
  }
  std::string kelt_;
};

TEST_F(KeltRun, WrongArgumentCounts) {
  for (const char* args : {"", "a", "a b", "a b c d"}) {
    EXPECT_EQ(kelt(args), 1) << args;
    EXPECT_EQ(out(), kBanner + "Error: Invalid number of arguments. \n") << args;
  }
}

TEST_F(KeltRun, ZoomsAndReports) {
  write_inputs(3);
  std::string outname = path("zoomed.out");  // any extension still gets a BMP
  std::string cmd = path("in.bmp") + " " + path("f.ctz") + " " + outname;
  // Asserted, so a failed run stops before the output is read.
  ASSERT_EQ(kelt(cmd), 0) << out();
  const std::string report = "\nZooming has finished. Zoomed image=" + outname +
                             "\nExecuted command: " + kelt_ + " " + cmd +
                             " \nTotal processing time: ";
  // The time is reported in whole seconds, so a quick run shows 0 or 1.
  EXPECT_THAT(out(), testing::AnyOf(report + "0 s\n\n\n", report + "1 s\n\n\n"));

  // Stderr carries only the progress lines, none of the report.
  EXPECT_EQ(err(), progress_of_250());

  // The same picture as the reference walk and pixel-by-pixel expansion.
  IMGBIN in;
  le(in, path("in.bmp"));
  VETOR<PONTOI2> w;
  kelt::ZoomNodeList nodes;
  int F;
  kelt::readfilter(nodes, F, w, path("f.ctz").c_str());
  // The reference goes through the same ImpBmp, so the two files can be compared byte for byte.
  IMGBIN want_img = zoomtest::zoom_reference(in, w, nodes, F);
  want_img.ImpBmp(path("want.bmp"));
  EXPECT_EQ(testutil::read_bytes(outname), testutil::read_bytes(path("want.bmp")));

  // An independent reader sees the same pixels.
  if (testutil::have_tool("bmptopnm")) {
    ASSERT_EQ(
        testutil::run("bmptopnm " + outname + " 2>/dev/null | pnmtoplainpnm >" + path("z.pbm")), 0);
    std::string text = testutil::read_text(path("z.pbm"));
    std::string bits;
    // At F = 3 the 10 x 25 input becomes 30 rows of 75, and "75 30" is the header just before the
    // bits; whitespace between the digits is skipped.
    for (size_t i = text.find("75 30") + 5; i < text.size(); i++)
      if (text[i] == '0' || text[i] == '1') bits += text[i];
    ASSERT_EQ(bits.size(), 30u * 75u);
    for (int r = 0; r < 30; r++)
      for (int q = 0; q < 75; q++)
        ASSERT_EQ(bits[r * 75 + q] == '0', want_img(r, q)) << r << "," << q;
  }
}

TEST_F(KeltRun, MissingInputStopsBeforeTheFilter) {
  // The filter is missing too, but only the input's error is printed, because the input is read
  // first.
  EXPECT_EQ(kelt(path("none.bmp") + " " + path("none.ctz") + " " + path("o.bmp")), 1);
  EXPECT_EQ(out(), testutil::erro_line("Erro TipoImg - Abertura ", path("none.bmp")));
  EXPECT_FALSE(testutil::file_exists(path("o.bmp")));
}

// The output is written while the pass runs; a failure to create or write it is still
// reported once the pass is over, after every progress line.
TEST_F(KeltRun, OutputFailuresAfterThePass) {
  write_inputs(3);
  const std::string inputs = path("in.bmp") + " " + path("f.ctz") + " ";
  // The directory "none" does not exist, so the output cannot be created.
  EXPECT_EQ(kelt(inputs + path("none/o.bmp")), 1);
  EXPECT_EQ(out(), testutil::erro_line("Erro IMGBIN::ImpBmp - abertura de ", path("none/o.bmp")));
  EXPECT_EQ(err(), progress_of_250());
  // Writes to /dev/full fail, which exercises the write-failure message rather than the
  // open-failure one.
  if (testutil::file_exists("/dev/full")) {
    EXPECT_EQ(kelt(inputs + "/dev/full"), 1);
    EXPECT_EQ(out(), testutil::erro_line("Erro IMGBIN::ImpBmp - Falha na escrita ", "/dev/full"));
    EXPECT_EQ(err(), progress_of_250());
  }
}

// An output that cannot seek (a pipe) receives the same bytes.
TEST_F(KeltRun, WritesToAPipe) {
  write_inputs(4);
  ASSERT_EQ(testutil::run(kelt_ + " " + path("in.bmp") + " " + path("f.ctz") + " " + path("o.bmp") +
                          " >/dev/null 2>&1"),
            0);
  // The second run writes the same image to a pipe; head keeps the length of the file from the
  // first run.
  ASSERT_EQ(testutil::run(kelt_ + " " + path("in.bmp") + " " + path("f.ctz") +
                          " /dev/stdout 2>/dev/null | head -c " +
                          std::to_string(testutil::read_bytes(path("o.bmp")).size()) + " >" +
                          path("p.bmp")),
            0);
  EXPECT_EQ(testutil::read_bytes(path("p.bmp")), testutil::read_bytes(path("o.bmp")));
}

struct Failure {
  const char* name;
  std::vector<unsigned char> filter;  // empty: no filter file
  std::string message;                // the line on stdout
};

TEST_F(KeltRun, FailuresAfterReadingTheInput) {
  write_inputs(2);
  // Packs each word in little-endian order.
  auto words = [](std::vector<uint32_t> v) {
    std::vector<unsigned char> b;
    for (uint32_t x : v)
      for (int i = 0; i < 4; i++) b.push_back(static_cast<unsigned char>(x >> (8 * i)));
    return b;
  };
  const uint32_t L = uint32_t(-1);
  std::vector<Failure> cases = {
      {"missing filter", {}, "Error in opening filter \n"},
      {"short filter", words({2, 5, 0, 0}), "Error in reading filter \n"},
      {"cycle", words({2, 1, 0, 0, 2, 0, 0, 5, L}), "Error: Invalid filter \n"},
      {"window index", words({2, 1, 0, 0, 3, 4, 2, 5, L, 6, L}),
       "Erro VETOR::operator() - Indice invalido \n"},
      {"zero factor", words({0, 0, 1, 5, L}),
       testutil::erro_line("Erro IMGBIN:ImpBmp - Imagem nula ", path("o.bmp"))},
      {"huge factor", words({1 << 30, 0, 1, 5, L}), "Erro IMGBIN::aloca - falta memoria \n"},
  };
  for (const Failure& f : cases) {
    // Clears the previous case's filter, so the "missing filter" case really finds none.
    std::remove(path("f.ctz").c_str());
    if (!f.filter.empty()) testutil::write_bytes(path("f.ctz"), f.filter);
    EXPECT_EQ(kelt(path("in.bmp") + " " + path("f.ctz") + " " + path("o.bmp")), 1) << f.name;
    EXPECT_EQ(out(), f.message) << f.name;
    // None of these failures leaves an output file behind.
    EXPECT_FALSE(testutil::file_exists(path("o.bmp"))) << f.name;
  }
}

}  // namespace
