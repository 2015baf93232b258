// convert-grey: reads any image the library knows and writes its grey version twice, as a
// binary PGM and as a JPEG of quality 85.
//
//   convert-grey photo.ppm out/photo   ->  out/photo.pgm, out/photo.jpg
#include <vistelmo.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr,
                 "usage: convert-grey INPUT OUTPUT-STEM (writes OUTPUT-STEM.pgm and .jpg)\n");
    return 2;
  }
  IMGCOR colour;
  le(colour, argv[1]);   // BMP, TGA, PBM/PGM/PPM, JPEG, IMG, text: found by content
  IMGGRY grey = colour;  // (r + g + b + 1) / 3 per pixel
  const std::string stem = argv[2];
  imp(grey, stem + ".pgm");    // the suffix chooses the format
  imp(grey, stem + ".jpg85");  // JPEG, quality 85 (90 without a number)
  std::printf("%s: %d columns x %d rows\n", argv[1], grey.nc(), grey.nl());
  return 0;
}
