// Text matrix files of the 2D images and their stream inserters.
//
// Layout: "nl nc", an empty line, one line per row (each element followed by its separator),
// an empty line, "lc cc". The reader takes tokens in order, so spacing and line ends are free.
#include <complex>
#include <ostream>
#include <sstream>

#include "foundation/constants.h"
#include "foundation/file_internal.h"
#include "foundation/read_file_internal.h"
#include "foundation/tokens.h"
#include "images/image_core_internal.h"
#include "images/image_files_internal.h"
#include "images/text_io.h"

namespace vistelmo {
namespace {

// The width set here applies only to the next insertion, so each call pads just this one value;
// for example, width 3 and value 7 give "  7".
template <class T>
void put_width(std::ostream& os, int width, const T& v) {
  os.width(width);
  os << v;
}

// Reads one token through LeNum into a local of type T and returns it; each element getter below
// is built from this.
template <class T>
T read_value(FILE* f) {
  T v;
  LeNum(f, v);
  return v;
}

// How one element of each class is written and read; `file` selects the ImpTxt form over the
// inserter form. An element takes `tokens` tokens; `missing` is the token reader's message when
// one is absent.
template <class Img>
struct TextElement;

// With default stream flags a bit prints as 1 or 0. The inserter form puts no separator between
// bits, so a row 1,0,1 prints "101", while the file form follows each bit with a blank.
template <>
struct TextElement<IMGBIN> {
  static constexpr int tokens = 1;
  static constexpr const char* missing = "LeNum(bool)";
  static const char* separator(bool file) { return file ? " " : ""; }
  static void put(std::ostream& os, bool v, bool) { os << v; }
  static bool get(FILE* f) { return read_value<bool>(f); }
};
// The byte is cast to int so it prints as a number rather than as a character, padded to width 3.
template <>
struct TextElement<IMGGRY> {
  static constexpr int tokens = 1;
  static constexpr const char* missing = "LeNum(BYTE)";
  static const char* separator(bool) { return " "; }
  static void put(std::ostream& os, unsigned char v, bool) { put_width(os, 3, int(v)); }
  static unsigned char get(FILE* f) { return read_value<unsigned char>(f); }
};
// A colour pixel is three tokens, each channel padded to 3 and joined by one blank, with four
// blanks after each pixel: (1,20,255) writes "  1  20 255    ". get reads r, g, b in that order.
template <>
struct TextElement<IMGCOR> {
  static constexpr int tokens = 3;
  static constexpr const char* missing = "LeNum(BYTE)";
  static const char* separator(bool) { return "    "; }
  static void put(std::ostream& os, COR v, bool) {
    put_width(os, 3, int(v.r));
    os << ' ';
    put_width(os, 3, int(v.g));
    os << ' ';
    put_width(os, 3, int(v.b));
  }
  static COR get(FILE* f) {
    COR v;
    v.r = read_value<unsigned char>(f);
    v.g = read_value<unsigned char>(f);
    v.b = read_value<unsigned char>(f);
    return v;
  }
};
template <>
struct TextElement<IMGSHT> {
  static constexpr int tokens = 1;
  static constexpr const char* missing = "LeNum(SHT)";
  static const char* separator(bool) { return " "; }
  static void put(std::ostream& os, short v, bool) { put_width(os, 3, int(v)); }
  static short get(FILE* f) { return read_value<short>(f); }
};
// The float is widened to double before padding; the reader takes it back as a float token.
template <>
struct TextElement<IMGFLT> {
  static constexpr int tokens = 1;
  static constexpr const char* missing = "LeNum(FLT)";
  static const char* separator(bool) { return " "; }
  static void put(std::ostream& os, float v, bool) { put_width(os, 3, double(v)); }
  static float get(FILE* f) { return read_value<float>(f); }
};
// Only this class pads differently by form: width 8 in text files, width 3 in the stream inserter.
template <>
struct TextElement<IMGDBL> {
  static constexpr int tokens = 1;
  static constexpr const char* missing = "LeNum(double)";
  static const char* separator(bool) { return " "; }
  static void put(std::ostream& os, double v, bool file) { put_width(os, file ? 8 : 3, v); }
  static double get(FILE* f) { return read_value<double>(f); }
};
// put writes through the std::complex inserter; get takes two separate numeric tokens, the real
// part first.
template <>
struct TextElement<IMGCPX> {
  static constexpr int tokens = 2;
  static constexpr const char* missing = "LeNum(FLT)";
  static const char* separator(bool) { return " "; }
  static void put(std::ostream& os, std::complex<float> v, bool) { os << v; }
  static std::complex<float> get(FILE* f) {
    float re = read_value<float>(f);
    float im = read_value<float>(f);
    return {re, im};
  }
};

// Writes row l of an image that holds pixels.
template <class Img>
void put_row(std::ostream& os, const Img& im, int l, bool file) {
  using E = TextElement<Img>;
  // The separator is chosen once per row; every element, the last included, is followed by it.
  const char* sep = E::separator(file);
  const auto* row = im.rows[l];
  for (int c = 0; c < im.nc(); c++) {
    E::put(os, row[c], file);
    os << sep;
  }
}
// IMGBIN rows pack 32 columns into each uint32_t, most significant bit first: column c sits in
// word c>>5 at bit 31-(c&31). For c = 33 that is word 1, shift 30, the second-highest bit.
void put_row(std::ostream& os, const IMGBIN& im, int l, bool file) {
  using E = TextElement<IMGBIN>;
  const char* sep = E::separator(file);
  const uint32_t* row = im.rows[l];
  for (int c = 0; c < im.nc(); c++) {
    E::put(os, (row[c >> 5] >> (31 - (c & 31))) & 1u, file);
    os << sep;
  }
}

// Reads row l of a freshly allocated image.
template <class Img>
void get_row(FILE* f, Img& im, int l) {
  auto* row = im.rows[l];
  for (int c = 0; c < im.nc(); c++) row[c] = TextElement<Img>::get(f);
}
// Only ORs in the ones, so a 0 element leaves its bit as the row already held it; read_txt calls
// this right after aloca.
void get_row(FILE* f, IMGBIN& im, int l) {
  uint32_t* row = im.rows[l];
  for (int c = 0; c < im.nc(); c++)
    if (TextElement<IMGBIN>::get(f)) row[c >> 5] |= 0x80000000u >> (c & 31);
}

// The whole layout; end_line() ends each line.
template <class Img, class EndLine>
void put_layout(std::ostream& os, const Img& im, bool file, EndLine end_line) {
  // The size line is followed by two line ends, which give the empty line of the layout.
  os << im.nl() << ' ' << im.nc();
  end_line();
  end_line();
  // has_pixels is tested once; without pixels each row still ends a line, so the file always has
  // nl row lines.
  const bool pixels = has_pixels(im);
  for (int l = 0; l < im.nl(); l++) {
    if (pixels) put_row(os, im, l, file);
    end_line();
  }
  // Empty line, then the centre lc and cc on the last line.
  end_line();
  os << im.lc << ' ' << im.cc;
  end_line();
}

// Writes whatever storage_or_outside picks, image or tmp; tmp lives on the stack for the whole
// write.
template <class Img>
void write_txt(const Img& image, const std::string& name) {
  Img tmp;
  const Img& im = storage_or_outside(image, tmp);
  const std::string who = message_prefix(ImageTraits<Img>::name, "ImpTxt");
  StdioFile f(name, "w", who + "Abertura ", "");
  std::ostringstream line;
  // Each finished line goes to the file as one write; str("") then empties the buffer so it never
  // holds more than one line.
  auto end_line = [&] {
    line << '\n';
    const std::string s = line.str();
    f.write(s.data(), 1, s.size());
    line.str("");
  };
  put_layout(line, im, true, end_line);
  f.finish(who + "Falha na escrita ");
}

template <class Img>
void read_txt(Img& im, const std::string& name) {
  const std::string who = message_prefix(ImageTraits<Img>::name, "LeTxt");
  ReadFile f(name, "r", who + "Abertura ", "");
  int nl, nc;
  LeNum(f, nl);
  LeNum(f, nc);
  // Negative sizes and counts above INT32_MAX are refused before anything in im is touched.
  const int64_t count = capped_product(nl, nc);
  if (nl < 0 || nc < 0 || count > INT32_MAX) erro(who + "Formato incorreta", "");
  // Elements the file cannot hold would fail in the token reader; fail before allocating.
  using E = TextElement<Img>;
  // Each element needs E::tokens tokens: a 2x3 IMGCOR needs 18. This runs before desaloca, so a
  // short file is reported while im still holds its old pixels.
  if (!f.holds_tokens(capped_product(count, E::tokens))) erro(E::missing, "");
  im.desaloca();
  im.aloca(nl, nc);
  if (has_pixels(im))
    for (int l = 0; l < nl; l++) get_row(f, im, l);
  // The centre is optional: LeNumIgnEOF gives minint when no value is read. A file ending after
  // the pixels keeps the centre that aloca set, and a file with lc but no cc sets only lc.
  int v;
  LeNumIgnEOF(f, v);
  if (v != minint) {
    im.lc = v;
    LeNumIgnEOF(f, v);
    if (v != minint) im.cc = v;
  }
  f.close();
}

// The stream form ends each line with std::endl, which also flushes os.
template <class Img>
std::ostream& insert(std::ostream& os, const Img& image) {
  Img tmp;
  const Img& im = storage_or_outside(image, tmp);
  put_layout(os, im, false, [&] { os << std::endl; });
  return os;
}

}  // namespace
}  // namespace vistelmo

// Prints a colour as "(r,g,b)" with numeric channels, such as "(1,20,255)".
std::ostream& operator<<(std::ostream& os, COR c) {
  return os << '(' << int(c.r) << ',' << int(c.g) << ',' << int(c.b) << ')';
}

// Gives each image class its ImpTxt, LeTxt and stream inserter, all routed into the templates
// above with that class's TextElement.
#define VISTELMO_DEFINE_TEXT_FILES(IMG)                                                 \
  void IMG::ImpTxt(const std::string& name) const { vistelmo::write_txt(*this, name); } \
  void IMG::LeTxt(const std::string& name) { vistelmo::read_txt(*this, name); }         \
  std::ostream& operator<<(std::ostream& os, const IMG& img) { return vistelmo::insert(os, img); }

VISTELMO_DEFINE_TEXT_FILES(IMGBIN)
VISTELMO_DEFINE_TEXT_FILES(IMGGRY)
VISTELMO_DEFINE_TEXT_FILES(IMGCOR)
VISTELMO_DEFINE_TEXT_FILES(IMGSHT)
VISTELMO_DEFINE_TEXT_FILES(IMGFLT)
VISTELMO_DEFINE_TEXT_FILES(IMGDBL)
VISTELMO_DEFINE_TEXT_FILES(IMGCPX)
