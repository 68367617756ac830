// Byte-order tests and swaps for the grid-file readers, and the special floating-point
// values: a quiet NaN and signed infinities, tested by their bit patterns.
#include "crs/core/qo_unicode.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

// Reverses 4- or 8-byte values in place, reports the machine's byte order, and makes and
// recognises NaN and infinities. The swaps are unconditional, so a caller must first decide
// whether the data's order differs from the machine's. A null pointer or a count below one changes
// nothing. The value tests compare bits obtained through bits_of and so do not depend on
// floating-point comparison.
template <std::size_t Width>
void swap_each(void* p, int count) {
  auto* bytes = static_cast<unsigned char*>(p);
  for (int i = 0; p != nullptr && i < count; ++i, bytes += Width) {
    std::reverse(bytes, bytes + Width);
  }
}

std::uint64_t bits_of(double x) {
  std::uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

}  // namespace

extern "C" int qo_is_big_endian(void) {
  const int one = 1;
  unsigned char first;
  std::memcpy(&first, &one, 1);
  return first == 0 ? 1 : 0;
}

extern "C" int qo_is_little_endian(void) { return qo_is_big_endian() ? 0 : 1; }

extern "C" void qo_swap4_int(void* p, int count) { swap_each<4>(p, count); }
extern "C" void qo_swap4_flt(void* p, int count) { swap_each<4>(p, count); }
extern "C" void qo_swap8_dbl(void* p, int count) { swap_each<8>(p, count); }

extern "C" double qo_double_nan(void) {
  const std::uint64_t bits = 0x7FF8000000000000ULL;
  double x;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

extern "C" int qo_double_is_nan(double x) {
  // The mask drops the sign, so NaNs of both signs count. 0x7FF8000000000000 exceeds the infinity
  // pattern and gives 1; infinity itself equals it and gives 0.
  return (bits_of(x) & 0x7FFFFFFFFFFFFFFFULL) > 0x7FF0000000000000ULL ? 1 : 0;
}

extern "C" double qo_double_infinity(int sign) {
  const double inf = std::numeric_limits<double>::infinity();
  return sign < 0 ? -inf : inf;
}

extern "C" int qo_double_is_infinity(double x) {
  return (bits_of(x) & 0x7FFFFFFFFFFFFFFFULL) == 0x7FF0000000000000ULL ? 1 : 0;
}

extern "C" int qo_double_is_pos_infinity(double x) { return bits_of(x) == 0x7FF0000000000000ULL ? 1 : 0; }

extern "C" int qo_double_is_neg_infinity(double x) { return bits_of(x) == 0xFFF0000000000000ULL ? 1 : 0; }
