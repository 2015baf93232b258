// Absolute difference, saturating sum and difference, minimum and maximum of grey images.
#include "processing/algebra/grey_ops.h"
#include "processing/algebra/pointwise_internal.h"

using vistelmo::ByteOp;

// The outside value stays the constructor's 0.
IMGGRY difabs(const IMGGRY& a, const IMGGRY& b) {
  // Each row pair goes through the level's byte kernel as an absolute difference, so 30 and 200
  // give 170 either way round; the message goes with differing sizes.
  return vistelmo::zip_block(
      a, b, "Erro difabs: dimensoes diferentes", 0,
      [rows = vistelmo::pointwise_rows()](const uint8_t* x, const uint8_t* y, uint8_t* d,
                                          int64_t n) { rows.zip(ByteOp::absdiff, x, y, d, n); });
}
// Saturating per-pixel sum: 200 + 100 gives 255 rather than wrapping to 44.
IMGGRY operator+(const IMGGRY& a, const IMGGRY& b) {
  return vistelmo::zip_bytes<ByteOp::add_sat>(
      a, b, "Erro IMGGRY::add - As imagens nao tem o mesmo tamanho");
}
// Saturating per-pixel difference: 50 - 80 gives 0 rather than wrapping to 226.
IMGGRY operator-(const IMGGRY& a, const IMGGRY& b) {
  return vistelmo::zip_bytes<ByteOp::sub_sat>(
      a, b, "Erro IMGGRY::sub - As imagens nao tem o mesmo tamanho");
}
// Per-pixel minimum, not a logical and.
IMGGRY operator&&(const IMGGRY& a, const IMGGRY& b) {
  return vistelmo::zip_bytes<ByteOp::min>(
      a, b, "Erro IMGGRY::operator&& - As imagens nao tem o mesmo tamanho");
}
// Per-pixel maximum, not a logical or.
IMGGRY operator||(const IMGGRY& a, const IMGGRY& b) {
  return vistelmo::zip_bytes<ByteOp::max>(
      a, b, "Erro IMGGRY::operator|| - As imagens nao tem o mesmo tamanho");
}
