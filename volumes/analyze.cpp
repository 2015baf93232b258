// Analyze 7.5 file pairs of the 4D images.
#include "volumes/analyze.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "foundation/file_internal.h"
#include "foundation/read_file_internal.h"
#include "images/image_files_internal.h"

// The header goes to and from its file as one block of sizeof(AlzHdr) bytes, so any padding the
// compiler put between fields would shift them; these checks stop the build instead.
static_assert(offsetof(AlzHdr, regular) == 38 && offsetof(AlzHdr, dim) == 40 &&
                  offsetof(AlzHdr, datatype) == 70 && offsetof(AlzHdr, pixdim) == 76 &&
                  offsetof(AlzHdr, funused1) == 112 && offsetof(AlzHdr, glmax) == 140 &&
                  offsetof(AlzHdr, orient) == 252 && offsetof(AlzHdr, origem) == 253 &&
                  offsetof(AlzHdr, views) == 316 && offsetof(AlzHdr, smin) == 344,
              "AlzHdr fields must sit at their published offsets");

namespace vistelmo {
namespace {

// Class name, voxel codes and row order of each Analyze class.
template <class Alz>
struct AlzKind;
template <>
struct AlzKind<ALZFLT> {
  static constexpr const char* name = "ALZFLT";
  // read_alz accepts a header only when both codes equal these; default_header writes the same
  // pair.
  static constexpr int16_t datatype = 16, bitpix = 32;
  static constexpr const char* wrong_type = "ALZFLT so float";
  static constexpr bool bottom_up = false;
};
template <>
struct AlzKind<ALZSHT> {
  static constexpr const char* name = "ALZSHT";
  static constexpr int16_t datatype = 4, bitpix = 16;
  static constexpr const char* wrong_type = "ALZSHT so signed 16 bits";
  static constexpr bool bottom_up = false;
};
template <>
struct AlzKind<ALZGRY> {
  static constexpr const char* name = "ALZGRY";
  static constexpr int16_t datatype = 2, bitpix = 8;
  static constexpr const char* wrong_type = "ALZGRY so unsigned 8 bits";
  // Rows of each slice of this kind are also reached through a.img(v), so its slice count is read
  // per volume.
  static constexpr bool bottom_up = true;  // rows from the last to the first
};

// Counts are stored as their low 16 bits.
int16_t low16(int v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }

// Counts go in reverse order of index: dim[1] columns, dim[2] rows, dim[3] slices, dim[4] volumes.
// Note the parameter order puts nc before nl. A count above 32767 wraps, e.g. 70000 is stored as
// 4464; write_alz refuses such images before writing.
void set_counts(AlzHdr& h, int nv, int ns, int nc, int nl) {
  h.dim[0] = 4;
  h.dim[1] = low16(nc);
  h.dim[2] = low16(nl);
  h.dim[3] = low16(ns);
  h.dim[4] = low16(nv);
}

// Every field not set below stays zero. sizeof_hdr 348 and regular 'r' are exactly what read_alz
// checks first.
template <class Alz>
void default_header(Alz& a, int nv, int ns, int nc, int nl, float dz, float dx, float dy) {
  AlzHdr& h = a.hdr;
  std::memset(&h, 0, sizeof h);
  h.sizeof_hdr = 348;
  h.regular = 'r';
  set_counts(h, nv, ns, nc, nl);
  h.datatype = AlzKind<Alz>::datatype;
  h.bitpix = AlzKind<Alz>::bitpix;
  h.pixdim[0] = 2.0f;
  // pixdim follows dim's order: dx for columns, dy for rows, dz for slices.
  h.pixdim[1] = dx;
  h.pixdim[2] = dy;
  h.pixdim[3] = dz;
  h.funused1 = 1.0f;
  h.glmax = 255;
}

struct Dims {
  int nv, ns, nl, nc;
};
// Maps dim[4]..dim[1] onto the volume, slice, row and column counts, the reverse of the header's
// order.
Dims dims(const AlzHdr& h) { return {h.dim[4], h.dim[3], h.dim[2], h.dim[1]}; }

// Voxels of a 4D size; 0 when a count is 0 or below.
int64_t voxel_count(int nv, int ns, int nl, int nc) {
  // Rows and columns are multiplied separately from volumes and slices, so each pair is capped
  // before the final product.
  return capped_product(capped_product(nv, ns), capped_product(nl, nc));
}

// Bytes of one row of a slice whose sizes match the header's.
template <class Alz>
constexpr size_t voxel_bytes() {
  // This is the size of one voxel (the slice's Pixel type), not of a row; callers multiply it by a
  // voxel count.
  return sizeof(typename std::remove_reference_t<decltype(Alz::img)>::Pixel);
}

// The header holds the counts in 16-bit signed fields.
bool counts_fit(int nv, int ns, int nl, int nc) {
  // Only the upper bound is tested; write_alz calls this only when the image holds voxels.
  return nv <= INT16_MAX && ns <= INT16_MAX && nl <= INT16_MAX && nc <= INT16_MAX;
}

template <class Alz>
void write_alz(const Alz& a, const std::string& base) {
  using Kind = AlzKind<Alz>;
  const std::string who = message_prefix(Kind::name, "ImpAlz");
  // An image with voxels that the header cannot describe: refused before any file is made.
  const auto& m = a.img;
  // An empty image passes even with large counts, since no voxel has to be described; e.g. 40000
  // columns with 0 slices is written.
  if (voxel_count(m.nv, m.ns, m.nl, m.nc) > 0 && !counts_fit(m.nv, m.ns, m.nl, m.nc))
    erro(who + "Imagem muito grande para Analyze ", base + ".hdr");
  const std::string open_msg = who + "Abertura de ", buf_msg = who + "Faltou memoria setvbuf";
  const std::string fail_msg = who + "Falha na escrita ";
  {
    // The inner scope closes the header file before the agreement checks and before the image file
    // is opened.
    StdioFile f(base + ".hdr", "wb", open_msg, buf_msg);
    f.write(&a.hdr, sizeof a.hdr, 1);
    f.finish(fail_msg);
  }

  // The header must describe the image: every slice it names exists and has its size. A
  // header and an image that both hold no voxels agree (a read header without voxels leaves
  // the image empty).
  const Dims d = dims(a.hdr);
  // A header with, say, 3 volumes and 0 slices and an image with no voxels skip the loop entirely.
  const bool both_empty = voxel_count(d.nv, d.ns, d.nl, d.nc) == 0 &&
                          voxel_count(a.img.nv, a.img.ns, a.img.nl, a.img.nc) == 0;
  for (int v = 0; v < (both_empty ? 0 : d.nv); v++) {
    const int ns = Kind::bottom_up ? a.img(v).ns() : a.img.ns();
    if (ns != d.ns) erro("HDR nao concorda com IMG", "");
    for (int s = 0; s < d.ns; s++) {
      const auto& im = a.img(v, s);
      if (im.nl != d.nl || im.nc != d.nc) erro("HDR nao concorda com IMG", "");
    }
  }

  StdioFile f(base + ".img", "wb", open_msg, buf_msg);
  // With no rows or no columns nothing is written, but the file is still created empty.
  if (d.nl > 0 && d.nc > 0) {
    for (int v = 0; v < d.nv; v++) {
      for (int s = 0; s < d.ns; s++) {
        const auto& im = a.img(v, s);
        if (Kind::bottom_up) {
          // Rows go out one at a time through the row pointers, last first; the other kinds write
          // a slice's nl*nc voxels from data in one call.
          for (int r = d.nl - 1; r >= 0; r--) f.write(im.rows[r], voxel_bytes<Alz>(), d.nc);
        } else {
          f.write(im.data, voxel_bytes<Alz>(), size_t(d.nl) * d.nc);
        }
      }
    }
  }
  f.finish(fail_msg);
}

template <class Alz>
void read_alz(Alz& a, const std::string& base) {
  using Kind = AlzKind<Alz>;
  const std::string who = message_prefix(Kind::name, "LeAlz");
  const std::string open_msg = who + "Abertura de ", buf_msg = who + "Faltou memoria setvbuf";
  {
    StdioFile f(base + ".hdr", "rb", open_msg, buf_msg);
    // A short file leaves the rest of the header as it was; the checks decide.
    f.read(&a.hdr, 1, sizeof a.hdr);
  }
  const AlzHdr& h = a.hdr;
  const std::string format = std::string("Erro formato ") + Kind::name + " 1";
  // The size field and the 'r' marker identify a header; then the voxel codes must match this
  // class exactly.
  if (h.sizeof_hdr != 348 || h.regular != 'r') erro(format, "");
  if (h.datatype != Kind::datatype || h.bitpix != Kind::bitpix) erro(Kind::wrong_type, "");
  if (h.dim[0] != 4) erro("Tem que ser 4D (isto nao impede que nvolumes possa ser 1)", "");
  const Dims d = dims(h);
  // dim[0] must be 4 and no count may be negative, so voxel_count below sees only counts of 0 or
  // more.
  if (d.nv < 0 || d.ns < 0 || d.nl < 0 || d.nc < 0) erro(format, "");

  // The image file must hold every voxel before the image is sized for them.
  ReadFile f(base + ".img", "rb", open_msg, buf_msg);
  const std::string short_file = who + "Fim inesperado";
  const int64_t voxels = voxel_count(d.nv, d.ns, d.nl, d.nc);
  // Checking before resize keeps a header that claims many voxels from sizing the image; e.g. 2
  // volumes of 10 slices of 64x64 floats need 81920 voxels, 327680 bytes.
  if (!f.holds_block(voxels, voxel_bytes<Alz>())) erro(short_file, "");
  // Without voxels the image stays empty: no slice objects for counts the file does not hold.
  if (voxels == 0) {
    // The image is emptied rather than left with earlier contents, matching the both-empty case
    // write_alz accepts.
    a.img.resize(0, 0, 0, 0);
    return;
  }
  a.img.resize(d.nv, d.ns, d.nl, d.nc);
  // Voxels in one slice, read in a single call when rows are stored top to bottom.
  const int64_t slice = capped_product(d.nl, d.nc);
  // Every read must deliver all count voxels; a short one stops with the same message as the size
  // check.
  auto read = [&](void* p, int64_t count) {
    if (!f.read(p, voxel_bytes<Alz>(), count)) erro(short_file, "");
  };
  for (int v = 0; v < d.nv; v++) {
    for (int s = 0; s < d.ns; s++) {
      auto& im = a.img(v, s);
      if (Kind::bottom_up) {
        // Mirrors write_alz: the first row in the file fills the last row of the slice.
        for (int r = d.nl - 1; r >= 0; r--) read(im.rows[r], d.nc);
      } else {
        read(im.data, slice);
      }
    }
  }
}

// Five int16 at byte offsets 0, 2, ... of the unaligned originator field.
int16_t origem(const AlzHdr& h, int i) {
  // The field starts at offset 253, an odd address, so it is copied byte by byte rather than read
  // through an int16 pointer.
  int16_t v;
  std::memcpy(&v, h.origem + 2 * i, 2);
  return v;
}

// Prints exactly n characters, NULs included, without stopping at a terminator, then a newline.
void put_chars(const char* p, int n) {
  for (int i = 0; i < n; i++) std::putchar(p[i]);
  std::putchar('\n');
}

}  // namespace
}  // namespace vistelmo

using vistelmo::default_header;

// Both methods forward to the templates above, which pick the kind's codes and row order from
// AlzKind.
#define VISTELMO_DEFINE_ALZ_FILES(ALZ)                                                  \
  void ALZ::ImpAlz(const std::string& base) const { vistelmo::write_alz(*this, base); } \
  void ALZ::LeAlz(const std::string& base) { vistelmo::read_alz(*this, base); }

// The sized constructors and resize of ALZFLT and ALZSHT.
#define VISTELMO_DEFINE_ALZ_SIZED(ALZ)                                             \
  ALZ::ALZ(int nv, int ns, int nc, int nl, float dz, float dx, float dy) {         \
    resize(nv, ns, nc, nl, dz, dx, dy);                                            \
  }                                                                                \
  ALZ::ALZ(int nv, int ns, int nc, int nl, const AlzHdr& h) : hdr(h) {             \
    img.resize(nv, ns, nl, nc);                                                    \
    vistelmo::set_counts(hdr, nv, ns, nc, nl);                                     \
  }                                                                                \
  void ALZ::resize(int nv, int ns, int nc, int nl, float dz, float dx, float dy) { \
    img.resize(nv, ns, nl, nc);                                                    \
    default_header(*this, nv, ns, nc, nl, dz, dx, dy);                             \
  }                                                                                \
  VISTELMO_DEFINE_ALZ_FILES(ALZ)

// ALZGRY gets only the file methods; the sized constructors and resize are defined for the other
// two kinds.
VISTELMO_DEFINE_ALZ_SIZED(ALZFLT)
VISTELMO_DEFINE_ALZ_SIZED(ALZSHT)
VISTELMO_DEFINE_ALZ_FILES(ALZGRY)

void CopyAlzHdr(AlzHdr& a, const AlzHdr& b) { std::memcpy(&a, &b, sizeof a); }

// Reads the raw bytes with no checks; a short file leaves the rest of h as it was.
void LeAlzHdr(AlzHdr& h, const std::string& name) {
  vistelmo::StdioFile f(name, "rb", "Erro LeAlzHdr - Abertura de ",
                        "Erro LeAlzHdr - Faltou memoria setvbuf");
  f.read(&h, 1, sizeof h);
}

// Shows only the first five dim and pixdim entries, which a 4D header uses.
void ShowAlzHdr(const AlzHdr& h) {
  std::printf("sizeof_hdr: %d\n", h.sizeof_hdr);
  std::printf("extents   : %d\n", h.extents);
  std::printf("regular:    %c\n", h.regular);
  for (int i = 0; i <= 4; i++) std::printf("dim[%d]:     %d\n", i, h.dim[i]);
  std::printf("datatype    %d\n", h.datatype);
  std::printf("bitpix      %d\n", h.bitpix);
  for (int i = 0; i <= 4; i++) std::printf("pixdim[%d]:  %f\n", i, h.pixdim[i]);
  std::printf("vox_offset: %f\n", h.vox_offset);
  std::printf("funused1:   %f\n", h.funused1);
  std::printf("cal_max:    %f\n", h.cal_max);
  std::printf("cal_min:    %f\n", h.cal_min);
  std::printf("glmax:      %d\n", h.glmax);
  std::printf("glmin:      %d\n", h.glmin);
  // orient is a char; the cast prints it as a signed number rather than a character.
  std::printf("orient:     %d\n", static_cast<signed char>(h.orient));
  for (int i = 0; i < 5; i++) std::printf("origem[%d]:  %d\n", i, vistelmo::origem(h, i));
}

void ShowCompleteAlzHdr(const AlzHdr& h) {
  std::printf("sizeof_hdr:    %d\n", h.sizeof_hdr);
  std::printf("data_type:     ");
  vistelmo::put_chars(h.data_type, sizeof h.data_type);
  std::printf("db_name:       ");
  vistelmo::put_chars(h.db_name, sizeof h.db_name);
  std::printf("extents:       %d\n", h.extents);
  std::printf("session_error: %d\n", h.session_error);
  std::printf("regular:       %c\n", h.regular);
  std::printf("hkey_un0:      %c\n", h.hkey_un0);
  std::printf("----------\n");
  // All eight dim and pixdim entries are shown here, unused ones included.
  for (int i = 0; i < 8; i++) std::printf("dim[%d]:        %d\n", i, h.dim[i]);
  std::printf("datatype       %d\n", h.datatype);
  std::printf("bitpix         %d\n", h.bitpix);
  std::printf("dim_un0        %d\n", h.dim_un0);
  for (int i = 0; i < 8; i++) std::printf("pixdim[%d]:     %f\n", i, h.pixdim[i]);
  std::printf("vox_offset:    %f\n", h.vox_offset);
  std::printf("cal_max:       %f\n", h.cal_max);
  std::printf("cal_min:       %f\n", h.cal_min);
  std::printf("compressed:    %f\n", h.compressed);
  std::printf("glmax:         %d\n", h.glmax);
  std::printf("glmin:         %d\n", h.glmin);
  std::printf("--------------\n");
  std::printf("orient:     %d\n", static_cast<signed char>(h.orient));
  for (int i = 0; i < 5; i++) std::printf("origem[%d]:  %d\n", i, vistelmo::origem(h, i));
}
