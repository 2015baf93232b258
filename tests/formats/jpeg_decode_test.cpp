// JPEG reading against libjpeg's own decoding, over files the test makes through libjpeg: every
// kind of well-formed file, damaged data that must fail, and shortened files that still read.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
// After jpeglib.h: the message codes.
#include <jerror.h>

#include "formats/image_io.h"
#include "formats/jpeg.h"
#include "foundation/memory_limit.h"
#include "support/test_support.h"

namespace {

using testutil::Bytes;

// How a file is made: sampling of the luminance (the chroma is 1 x 1), coding, restart markers.
struct Kind {
  const char* name;
  bool grey;
  int h, v;
  bool progressive;
  bool arithmetic;
  int restart_rows;
};

// A smooth picture with noise on it, different in each channel.
IMGCOR picture(int nl, int nc, unsigned seed) {
  testutil::Rng rng(seed);
  IMGCOR p(nl, nc);
  for (int l = 0; l < nl; l++)
    for (int c = 0; c < nc; c++)
      p(l, c) = COR{static_cast<unsigned char>(20 + (2 * c + l) % 200 + rng.below(30)),
                    static_cast<unsigned char>(60 + (l * 3) % 150 + rng.below(20)),
                    static_cast<unsigned char>(230 - (c + 2 * l) % 180 - rng.below(25))};
  return p;
}

// Interleaved samples of nl rows of nc pixels, of `components` samples each in colour space
// `space`, encoded by libjpeg as kind says (kind.grey is not looked at).
Bytes encode_samples(const unsigned char* samples, int nl, int nc, int components,
                     J_COLOR_SPACE space, const Kind& k, int quality = 85) {
  jpeg_compress_struct c;
  jpeg_error_mgr e;
  c.err = jpeg_std_error(&e);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = static_cast<JDIMENSION>(nc);
  c.image_height = static_cast<JDIMENSION>(nl);
  c.input_components = components;
  c.in_color_space = space;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  if (space == JCS_RGB) {
    c.comp_info[0].h_samp_factor = k.h;
    c.comp_info[0].v_samp_factor = k.v;
  }
  c.arith_code = k.arithmetic ? TRUE : FALSE;
  c.restart_in_rows = k.restart_rows;
  if (k.progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW r = const_cast<unsigned char*>(samples) +
                 static_cast<size_t>(c.next_scanline) * nc * components;
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  Bytes b(out, out + size);
  std::free(out);
  return b;
}

// The picture encoded by libjpeg as kind says (grey files from the green channel).
Bytes encode(const IMGCOR& p, const Kind& k, int quality = 85) {
  const int components = k.grey ? 1 : 3;
  std::vector<unsigned char> samples;
  samples.reserve(static_cast<size_t>(p.nl()) * p.nc() * components);
  for (int l = 0; l < p.nl(); l++)
    for (int c = 0; c < p.nc(); c++) {
      const COR& v = p(l, c);
      if (k.grey) {
        samples.push_back(v.g);
      } else {
        samples.insert(samples.end(), {v.r, v.g, v.b});
      }
    }
  return encode_samples(samples.data(), p.nl(), p.nc(), components,
                        k.grey ? JCS_GRAYSCALE : JCS_RGB, k, quality);
}

// libjpeg's decoding: the warnings it gave (codes, in order) and, unless it failed, the picture
// as RGB rows.
struct Reference {
  bool failed = false;
  std::vector<int> warnings;
  int nl = 0, nc = 0;
  std::vector<unsigned char> rgb;

  bool warned(int code) const {
    for (int w : warnings)
      if (w == code) return true;
    return false;
  }
  const unsigned char* at(int l, int c) const {
    return &rgb[3 * (static_cast<size_t>(l) * nc + c)];
  }
  // The same pixels as libjpeg's; a grey image holds the rounded mean of the three channels.
  ::testing::AssertionResult read_as(const IMGCOR& im) const {
    if (im.nl() != nl || im.nc() != nc) return ::testing::AssertionFailure() << "size";
    for (int l = 0; l < nl; l++)
      if (std::memcmp(im.rows[l], at(l, 0), 3 * static_cast<size_t>(nc)) != 0)
        return ::testing::AssertionFailure() << "row " << l;
    return ::testing::AssertionSuccess();
  }
  ::testing::AssertionResult read_as(const IMGGRY& im) const {
    if (im.nl() != nl || im.nc() != nc) return ::testing::AssertionFailure() << "size";
    for (int l = 0; l < nl; l++)
      for (int c = 0; c < nc; c++) {
        const unsigned char* p = at(l, c);
        if (im(l, c) != (p[0] + p[1] + p[2] + 1) / 3)
          return ::testing::AssertionFailure() << "pixel (" << l << ", " << c << ")";
      }
    return ::testing::AssertionSuccess();
  }
};

struct RecordingErrors {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  std::vector<int>* warnings;
};

void record_warning(j_common_ptr c, int level) {
  if (level < 0) reinterpret_cast<RecordingErrors*>(c->err)->warnings->push_back(c->err->msg_code);
}
[[noreturn]] void jump_out(j_common_ptr c) {
  std::longjmp(reinterpret_cast<RecordingErrors*>(c->err)->jump, 1);
}

// Fills r from b; false on a library error. No object with a destructor lives in this frame.
[[gnu::noinline]] bool decode_into(const Bytes& b, Reference& r) {
  jpeg_decompress_struct d;
  RecordingErrors e;
  d.err = jpeg_std_error(&e.pub);
  e.pub.error_exit = jump_out;
  e.pub.emit_message = record_warning;
  e.warnings = &r.warnings;
  if (setjmp(e.jump)) {
    jpeg_destroy_decompress(&d);
    return false;
  }
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, b.data(), b.size());
  jpeg_read_header(&d, TRUE);
  d.out_color_space = JCS_RGB;
  jpeg_start_decompress(&d);
  r.nl = static_cast<int>(d.output_height);
  r.nc = static_cast<int>(d.output_width);
  r.rgb.resize(static_cast<size_t>(r.nl) * r.nc * 3);
  while (d.output_scanline < d.output_height) {
    JSAMPROW row = r.rgb.data() + static_cast<size_t>(d.output_scanline) * r.nc * 3;
    jpeg_read_scanlines(&d, &row, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  return true;
}

Reference decode_reference(const Bytes& b) {
  Reference r;
  r.failed = !decode_into(b, r);
  return r;
}

// Offset of marker (0xFF, code) from `from` on; b.size() when there is none.
size_t find_marker(const Bytes& b, unsigned char code, size_t from = 0) {
  for (size_t k = from; k + 1 < b.size(); k++)
    if (b[k] == 0xFF && b[k + 1] == code) return k;
  return b.size();
}

// The first `bytes` bytes, closed with an end-of-image marker.
Bytes cut_and_closed(const Bytes& b, size_t bytes) {
  Bytes r(b.begin(), b.begin() + bytes);
  r.push_back(0xFF);
  r.push_back(0xD9);
  return r;
}

// The height in the frame header (baseline, progressive or arithmetic) set to nl, and the width
// to nc when nc is given.
void declare_size(Bytes& b, int nl, int nc = 0) {
  size_t sof = b.size();
  for (unsigned char code : {0xC0, 0xC1, 0xC2, 0xC9, 0xCA})
    sof = std::min(sof, find_marker(b, code));
  ASSERT_LT(sof, b.size());
  b[sof + 5] = static_cast<unsigned char>(nl >> 8);
  b[sof + 6] = static_cast<unsigned char>(nl & 0xFF);
  if (nc > 0) {
    b[sof + 7] = static_cast<unsigned char>(nc >> 8);
    b[sof + 8] = static_cast<unsigned char>(nc & 0xFF);
  }
}

// Reads a file into a fresh image of either kind, under a memory cap.
template <class Img>
void read_capped(const std::string& name, rlim_t headroom_mb) {
  testutil::limit_address_space(headroom_mb);
  Img im;
  LeJpg(im, name);
}

// The same through le, which finds the type by the content.
template <class Img>
void read_by_name_capped(const std::string& name, rlim_t headroom_mb) {
  testutil::limit_address_space(headroom_mb);
  Img im;
  le(im, name);
}

class JpegDecode : public testutil::TempDir {
 protected:
  // libjpeg's first warning on b is the end of the file, and every reader refuses b as data that
  // ended: LeJpg and le, into colour and grey, under a cap of 64 MB.
  void expect_refused_as_cut(const Bytes& b, const std::string& name) {
    const Reference ref = decode_reference(b);
    ASSERT_FALSE(ref.failed);
    ASSERT_FALSE(ref.warnings.empty());
    EXPECT_EQ(ref.warnings[0], JWRN_JPEG_EOF);
    testutil::write_bytes(path(name), b);
    for (auto read : {read_capped<IMGCOR>, read_capped<IMGGRY>, read_by_name_capped<IMGCOR>,
                      read_by_name_capped<IMGGRY>})
      EXPECT_ERRO(read(path(name), 64), "Erro LeJpg - Fim inesperado", "");
  }

  // Our reading of b, as colour and as grey, equals libjpeg's.
  void expect_read_as_libjpeg(const Bytes& b, const std::string& name) {
    const Reference ref = decode_reference(b);
    ASSERT_FALSE(ref.failed);
    testutil::write_bytes(path(name), b);
    IMGCOR c;
    IMGGRY g;
    LeJpg(c, path(name));
    LeJpg(g, path(name));
    EXPECT_TRUE(ref.read_as(c));
    EXPECT_TRUE(ref.read_as(g));
  }
};

const Kind kKinds[] = {
    {"baseline 4:2:0", false, 2, 2, false, false, 0},
    {"baseline 4:2:2", false, 2, 1, false, false, 0},
    {"baseline 4:4:4", false, 1, 1, false, false, 0},
    {"progressive 4:2:0", false, 2, 2, true, false, 0},
    {"arithmetic 4:2:0", false, 2, 2, false, true, 0},
    {"arithmetic 4:4:4", false, 1, 1, false, true, 0},
    {"arithmetic progressive", false, 2, 1, true, true, 0},
    {"restart markers", false, 2, 2, false, false, 1},
    {"arithmetic restart markers", false, 2, 2, false, true, 2},
    {"grey", true, 1, 1, false, false, 0},
    {"grey progressive arithmetic", true, 1, 1, true, true, 0},
};

TEST_F(JpegDecode, WellFormedFilesOfEveryKindReadAsLibjpegDecodesThem) {
  // Odd sizes: partial blocks and MCUs at the right and bottom; 1 x 1; a wide strip.
  const int sizes[][2] = {{37, 53}, {1, 1}, {9, 300}};
  for (const Kind& k : kKinds)
    for (const auto& s : sizes) {
      SCOPED_TRACE(std::string(k.name) + " " + std::to_string(s[0]) + "x" + std::to_string(s[1]));
      const Bytes b = encode(picture(s[0], s[1], 7), k);
      EXPECT_TRUE(decode_reference(b).warnings.empty());
      expect_read_as_libjpeg(b, "k.jpg");
    }
}

TEST_F(JpegDecode, ProgressiveFileStoppingAfterACompleteScanReadsFromTheScansPresent) {
  for (const Kind& k : kKinds) {
    if (!k.progressive) continue;
    SCOPED_TRACE(k.name);
    const Bytes whole = encode(picture(40, 56, 3), k);
    // Up to the start of the third scan: the first two are whole.
    const size_t first = find_marker(whole, 0xDA);
    const size_t second = find_marker(whole, 0xDA, first + 2);
    const size_t third = find_marker(whole, 0xDA, second + 2);
    ASSERT_LT(third, whole.size());
    const Bytes b(whole.begin(), whole.begin() + third);
    const Reference ref = decode_reference(b);
    EXPECT_TRUE(ref.warned(JWRN_JPEG_EOF));
    expect_read_as_libjpeg(b, "p.jpg");
  }
}

TEST_F(JpegDecode, ArithmeticDataCutAndClosedFailsWhereLibjpegFindsABadCode) {
  // Cuts of the data of 96 rows of 300, closed with an end marker, with 2000 rows declared.
  // After the marker libjpeg decodes zeros: where it finds a bad code the read fails, also with
  // 65500 rows declared (59 MB if every row were held) under a cap of 40 MB; elsewhere the rows
  // decoded from zeros are what the file describes.
  Bytes whole = encode(picture(96, 300, 11), {"arithmetic", false, 2, 2, false, true, 0}, 75);
  const size_t start = find_marker(whole, 0xDA) + 16;
  int failing = 0, reading = 0;
  for (int k = 0; k < 30; k++) {
    const size_t at = start + (whole.size() - 2 - start) * k / 30;
    SCOPED_TRACE(at);
    Bytes b = cut_and_closed(whole, at);
    declare_size(b, 2000);
    const Reference ref = decode_reference(b);
    ASSERT_FALSE(ref.failed);
    if (ref.warned(JWRN_ARITH_BAD_CODE)) {
      failing++;
      for (int nl : {2000, 65500}) {
        declare_size(b, nl);
        EXPECT_TRUE(decode_reference(b).warned(JWRN_ARITH_BAD_CODE));
        testutil::write_bytes(path("cut.jpg"), b);
        EXPECT_ERRO(read_capped<IMGCOR>(path("cut.jpg"), 40), "Erro LeJpg - Fim inesperado", "");
        EXPECT_ERRO(read_capped<IMGGRY>(path("cut.jpg"), 40), "Erro LeJpg - Fim inesperado", "");
      }
    } else if (ref.warnings.empty()) {
      reading++;
      expect_read_as_libjpeg(b, "cut.jpg");
    } else {
      ADD_FAILURE() << "warning " << ref.warnings[0];
    }
  }
  EXPECT_GT(failing, 0);
  EXPECT_GT(reading, 0);
}

// Where the entropy-coded data of each scan lies: from the end of its SOS segment to the next
// marker other than a restart marker.
std::vector<std::pair<size_t, size_t>> scan_data(const Bytes& b) {
  std::vector<std::pair<size_t, size_t>> scans;
  for (size_t sos = find_marker(b, 0xDA); sos + 3 < b.size(); sos = find_marker(b, 0xDA, sos + 2)) {
    size_t end = sos + 2 + (b[sos + 2] << 8 | b[sos + 3]);
    const size_t start = end;
    while (end + 1 < b.size() &&
           !(b[end] == 0xFF && b[end + 1] != 0 && (b[end + 1] < 0xD0 || b[end + 1] > 0xD7)))
      end++;
    scans.emplace_back(start, end);
  }
  return scans;
}

TEST_F(JpegDecode, ArithmeticDataEndingWithinAScanIsRefused) {
  // Pictures of one or two rows of blocks, cut a third and two thirds into each scan's data and
  // where it ends (the marker after it missing), with no end marker: libjpeg warns of a premature
  // end and decodes zeros for the rest, whichever row it is in. A whole scan that lacks only the
  // marker after it reads as one cut short of its last bytes, so both are refused.
  for (const Kind& k : kKinds) {
    if (!k.arithmetic) continue;
    SCOPED_TRACE(k.name);
    const Bytes whole = encode(picture(16, 200, 9), k);
    const auto scans = scan_data(whole);
    ASSERT_FALSE(scans.empty());
    EXPECT_EQ(scans.back().second, whole.size() - 2);
    for (const auto& [start, end] : scans)
      for (size_t at : {start + (end - start) / 3, start + 2 * (end - start) / 3, end}) {
        SCOPED_TRACE(at);
        ASSERT_NO_FATAL_FAILURE(
            expect_refused_as_cut(Bytes(whole.begin(), whole.begin() + at), "cut.jpg"));
      }
  }
}

TEST_F(JpegDecode, MarkerLikeBytesWithinArithmeticDataAreRefused) {
  // 0xFF 0xE1 written a third and two thirds into each scan's data: libjpeg ends the scan there
  // and decodes zeros for the rest of it, then reads the bytes that follow as an APP1 segment
  // running past the end of the file, and warns of a premature end: after the last row of a
  // sequential file, while it reads a progressive file's scans. Every reader refuses each; the
  // files untouched read as libjpeg decodes them.
  const Kind kinds[] = {
      {"grey arithmetic", true, 1, 1, false, true, 0},
      {"arithmetic 4:2:0", false, 2, 2, false, true, 0},
      {"grey progressive arithmetic", true, 1, 1, true, true, 0},
      {"arithmetic progressive", false, 2, 1, true, true, 0},
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    const Bytes whole = encode(picture(64, 96, 9), k);
    expect_read_as_libjpeg(whole, "whole.jpg");
    for (const auto& [start, end] : scan_data(whole))
      for (size_t at : {start + (end - start) / 3, start + 2 * (end - start) / 3}) {
        SCOPED_TRACE(at);
        Bytes b = whole;
        b[at] = 0xFF;
        b[at + 1] = 0xE1;
        ASSERT_NO_FATAL_FAILURE(expect_refused_as_cut(b, "m.jpg"));
      }
  }
}

TEST_F(JpegDecode, EndOfFileMetWhileSeekingTheEndMarkerRefusesArithmeticDataOnly) {
  // Files of one scan whose end marker is replaced by a restart marker (libjpeg passes over it)
  // or by an empty comment: after the last row libjpeg meets the end of the file while it seeks
  // the end marker. Arithmetic data is refused, as a marker-like pair within it followed by the
  // end of the file would be; Huffman data reads as libjpeg decodes it.
  const Kind kinds[] = {
      {"grey arithmetic", true, 1, 1, false, true, 0},
      {"arithmetic 4:2:0", false, 2, 2, false, true, 0},
      {"grey", true, 1, 1, false, false, 0},
      {"baseline 4:2:0", false, 2, 2, false, false, 0},
  };
  const Bytes ends[] = {{0xFF, 0xD3}, {0xFF, 0xFE, 0x00, 0x02}};
  for (const Kind& k : kinds)
    for (const Bytes& end : ends) {
      SCOPED_TRACE(std::string(k.name) + " " + std::to_string(end.size()));
      Bytes b = encode(picture(40, 56, 4), k);
      ASSERT_EQ(find_marker(b, 0xD9), b.size() - 2);
      b.resize(b.size() - 2);
      b.insert(b.end(), end.begin(), end.end());
      if (k.arithmetic) {
        ASSERT_NO_FATAL_FAILURE(expect_refused_as_cut(b, "e.jpg"));
      } else {
        const Reference ref = decode_reference(b);
        ASSERT_FALSE(ref.warnings.empty());
        EXPECT_EQ(ref.warnings[0], JWRN_JPEG_EOF);
        expect_read_as_libjpeg(b, "e.jpg");
      }
    }
}

TEST_F(JpegDecode, ComponentCountsOtherThanOneOrThreeAreRefusedFromTheHeader) {
  // Two components (of no colour space) and four (CMYK), progressive and arithmetic-coded: the
  // data of 8 x 8 pixels, under its own size and under a frame header declaring 30000 x 30000,
  // for which libjpeg on starting would build and fill a buffer of every block's coefficients
  // (3.6 GB for two components). Both readers refuse each from the header, under a cap of 64 MB.
  struct Case {
    const char* name;
    int components;
    J_COLOR_SPACE space;
  };
  const Case cases[] = {{"two components", 2, JCS_UNKNOWN}, {"cmyk", 4, JCS_CMYK}};
  const Kind progressive_arithmetic = {"progressive arithmetic", false, 1, 1, true, true, 0};
  for (const Case& c : cases) {
    std::vector<unsigned char> samples(64 * static_cast<size_t>(c.components));
    for (size_t s = 0; s < samples.size(); s++)
      samples[s] = static_cast<unsigned char>(40 + 7 * s % 150);
    const Bytes own =
        encode_samples(samples.data(), 8, 8, c.components, c.space, progressive_arithmetic);
    for (int side : {8, 30000}) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(side));
      Bytes b = own;
      declare_size(b, side, side);
      EXPECT_LT(b.size(), 1000u);
      testutil::write_bytes(path("c.jpg"), b);
      EXPECT_ERRO(read_capped<IMGCOR>(path("c.jpg"), 64), "JPG deve ter 1 ou 3 planos de cores",
                  "");
      EXPECT_ERRO(read_capped<IMGGRY>(path("c.jpg"), 64), "JPG deve ter 1 ou 3 planos de cores",
                  "");
    }
  }
}

// Bytes of b with the entropy data from `at` on replaced by count stuffed 0xFF bytes: a run of
// one bits longer than any Huffman code.
Bytes ones_at(const Bytes& b, size_t at, int count) {
  Bytes r = b;
  for (int k = 0; k < count; k++) {
    r[at + 2 * k] = 0xFF;
    r[at + 2 * k + 1] = 0x00;
  }
  return r;
}

// An arithmetic file with a run of 64 equal bytes (0x00 or 0xFE) written over its data, such that
// libjpeg meets a bad code in the run: the first such from the start of the data, or none.
Bytes garbled_with_bad_code(const Bytes& b) {
  const size_t start = find_marker(b, 0xDA) + 100;
  for (size_t at = start; at + 64 < b.size(); at += 97)
    for (unsigned char v : {0x00, 0xFE}) {
      Bytes r = b;
      std::fill_n(r.begin() + at, 64, v);
      const Reference ref = decode_reference(r);
      if (!ref.warnings.empty() && ref.warnings[0] == JWRN_ARITH_BAD_CODE) return r;
    }
  return {};
}

TEST_F(JpegDecode, CorruptDataIsALibraryErrorWithLibjpegsMessage) {
  const IMGCOR p = picture(64, 96, 5);
  const Bytes baseline = encode(p, kKinds[0]);
  const Bytes restarts = encode(p, kKinds[7]);
  const size_t sos = find_marker(baseline, 0xDA);
  // The second restart marker numbered as the fourth: libjpeg takes the segment as empty.
  Bytes renumbered = restarts;
  const size_t rst1 = find_marker(renumbered, 0xD1);
  ASSERT_LT(rst1, renumbered.size());
  renumbered[rst1 + 1] = 0xD3;
  const Bytes arith_garbled = garbled_with_bad_code(encode(picture(256, 256, 5), kKinds[4]));
  ASSERT_FALSE(arith_garbled.empty());
  struct Case {
    const char* name;
    Bytes bytes;
    int code;
    const char* message;
  };
  const Case cases[] = {
      {"huffman", ones_at(baseline, sos + 300, 8), JWRN_HUFF_BAD_CODE, "bad Huffman code"},
      {"restart", renumbered, JWRN_MUST_RESYNC, "instead of RST"},
      {"arithmetic", arith_garbled, JWRN_ARITH_BAD_CODE, "bad arithmetic code"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Reference ref = decode_reference(c.bytes);
    ASSERT_FALSE(ref.warnings.empty());
    EXPECT_EQ(ref.warnings[0], c.code);
    const std::string file = path(std::string(c.name) + ".jpg");
    testutil::write_bytes(file, c.bytes);
    const auto both = ::testing::AllOf(::testing::HasSubstr(c.message),
                                       ::testing::HasSubstr("Erro: Leitura JPG"));
    EXPECT_EXIT(
        {
          testutil::stdout_to_stderr();
          IMGCOR im;
          LeJpg(im, file);
        },
        ::testing::ExitedWithCode(1), both);
    EXPECT_EXIT(
        {
          testutil::stdout_to_stderr();
          IMGGRY im;
          LeJpg(im, file);
        },
        ::testing::ExitedWithCode(1), both);
  }
}

}  // namespace
