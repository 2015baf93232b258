// Helpers shared by the image classes' own file formats. Library only.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "foundation/read_file_internal.h"
#include "images/images.h"

namespace vistelmo {

// "Erro CLS::METHOD - ", the start of every message of one reader or writer.
inline std::string message_prefix(const char* cls, const char* method) {
  return std::string("Erro ") + cls + "::" + method + " - ";
}

// Bytes of the 1-bit BMP file of an nl x nc image: the headers and palette, then nl rows of
// whole 32-bit words. Its file size field holds 32 bits.
constexpr int kBmpDataOffset = 62;
inline int64_t bmp_file_size(int nl, int nc) {
  return kBmpDataOffset + 4 * capped_product(nl, (int64_t(nc) + 31) / 32);
}
inline bool bmp_fits(int nl, int nc) { return bmp_file_size(nl, nc) <= int64_t(UINT32_MAX); }

// The image itself, or, for one that keeps its sizes but holds no storage (after desaloca()),
// tmp sized like it with every pixel its outside value, so writers always have rows to write.
template <class Img>
const Img& storage_or_outside(const Img& im, Img& tmp) {
  if (im.data != nullptr || im.nl < 1 || im.nc < 1) return im;
  tmp.resize(im.nl, im.nc);
  if constexpr (std::is_same_v<Img, IMGBIN>)
    tmp.fill(static_cast<bool>(im.backg & 1u));
  else
    tmp.fill(im.backg);
  tmp.backg = im.backg;
  tmp.lc = im.lc;
  tmp.cc = im.cc;
  return tmp;
}

}  // namespace vistelmo
