// Number formatter and parsers of the coordinate-system library. qo_dtoa writes every
// number of the library's definition strings, so its output is an external format;
// qo_dtoa and the parsers use "." whatever the process locale. morvane's older formatter
// clamps the precision to 16 digits instead of 17 (QUILLET_MORVANE_REVISION).
#include "crs/core/qo_unicode.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace {

#ifdef QUILLET_MORVANE_REVISION
constexpr int kMaxPrecision = 16;
#else
constexpr int kMaxPrecision = 17;
#endif

constexpr std::size_t kMaxFixedLength = 24;  // longer fixed forms of small numbers use %g

// The "C" locale, for conversions that must not depend on the process locale.
locale_t c_locale() {
  static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

void format(char* out, std::size_t size, const char* fmt, int width, int precision, double x) {
  std::snprintf(out, size, fmt, width, precision, x);
}

// Removes trailing zeros behind the decimal point, keeping one digit after it.
void strip_zeros(char* text, char point) {
  if (std::strchr(text, point) == nullptr) {
    return;
  }
  std::size_t n = std::strlen(text);
  while (n > 0 && text[n - 1] == '0') {
    text[--n] = 0;
  }
  if (n > 0 && text[n - 1] == point) {
    text[n] = '0';
    text[n + 1] = 0;
  }
}

// The number of significant digits to write: p, one fewer at 16 digits (17 in quillet)
// when the digits before the last of the scientific mantissa end in 00 or 99, which
// stems from binary representation noise rather than from the value.
int effective_precision(int p, double x, int* exponent) {
  int k = p >= 16 ? 1 : 0;
  char text[64];
  format(text, sizeof text, "%*.*e", p + 8 - k, p - k, x);
  const char* e = std::strchr(text, 'e');
  *exponent = e != nullptr ? std::atoi(e + 1) : 0;
  if (k == 1 && *exponent <= 11 && e != nullptr && e - text >= 3) {
    char a = e[-3];
    char b = e[-2];
    if ((a == '0' && b == '0') || (a == '9' && b == '9')) {
      --p;
    }
  }
  return p;
}

// Fixed notation with d decimals, trailing zeros removed, at least one digit after the point.
void format_fixed(char* out, std::size_t size, int p, int d, double x, char point) {
  format(out, size, "%*.*f", p + 2, d, x);
  if (std::strchr(out, point) == nullptr) {
    std::size_t n = std::strlen(out);
    out[n] = point;
    out[n + 1] = '0';
    out[n + 2] = 0;
  }
  strip_zeros(out, point);
}

}  // namespace

extern "C" char qo_get_decimal_point_char(void) {
  char text[32];
  int n = std::snprintf(text, sizeof text, "%3.1f", 1.0);
  return n == 3 ? text[1] : '.';
}

// Formats x with at most precision significant digits, written with the given decimal
// point (the one the current locale's formatted output uses).
static char* format_number(char* buf, int precision, double x, char point) {
  if (std::isinf(x) || std::isnan(x)) {
    std::strcpy(buf, std::isinf(x) ? "Inf" : "NaN");
    return buf;
  }
  int e = 0;
  int p = effective_precision(std::clamp(precision, 1, kMaxPrecision), x, &e);
  int d = p - 1 - e;
  char text[64];
  if (d < 0 || e < -9) {
    format(text, sizeof text, "%*.*g", p + 8, p, x);
  } else {
    format_fixed(text, sizeof text, p, d, x, point);
    const char* digits = text + std::strspn(text, " -");
    if (e < 0 && std::strlen(digits) > kMaxFixedLength) {
      format(text, sizeof text, "%*.*g", p + 8, p, x);
    }
  }
  qo_str_trim_buf(text);
  qo_strncpy(buf, text, QO_DTOA_BUF_SIZE);
  return buf;
}

extern "C" char* qo_dtoa_ld(char* buf, int precision, double x) {
  return buf == nullptr ? nullptr : format_number(buf, precision, x, qo_get_decimal_point_char());
}

namespace {

// The "." form of format_number on std::to_chars, which writes for each conversion exactly the
// text printf writes for it in the "C" locale (correctly rounded digits, at least two exponent
// digits), without locale or stream machinery. The scientific conversion of step 3 is made
// once; the fixed and general texts of steps 5 and 6 are laid out from its digits, rounded to
// one digit fewer where the precision asks for it. Only when that last digit is a 5, which may
// stand for a value just above or just below the half-way point, is the number converted anew.

// x rounded to count significant digits: sign, digits and the decimal exponent of the rounded
// value (the exponent of the first digit).
struct Digits {
  bool negative = false;
  char d[24];
  int count = 0;
  int exponent = 0;
};

Digits scientific(double x, int decimals) {
  char text[64];
  const std::to_chars_result r =
      std::to_chars(text, text + sizeof text, x, std::chars_format::scientific, decimals);  // "%.*e"
  *r.ptr = 0;
  Digits g;
  const char* p = text;
  if (*p == '-') {
    g.negative = true;
    ++p;
  }
  for (; *p != 'e'; ++p) {
    if (*p != '.') g.d[g.count++] = *p;
  }
  const bool below = p[1] == '-';
  int exponent = 0;
  for (p += 2; *p; ++p) exponent = exponent * 10 + (*p - '0');
  g.exponent = below ? -exponent : exponent;
  return g;
}

// g rounded to one digit fewer, when its last digit decides the rounding: false for a last 5.
bool drop_last_digit(Digits& g) {
  const char last = g.d[--g.count];
  if (last == '5') return false;
  if (last > '5') {
    int i = g.count - 1;
    while (i >= 0 && g.d[i] == '9') g.d[i--] = '0';
    if (i >= 0) {
      ++g.d[i];
    } else {  // 99..9 carried into 100..0: one more power of ten
      g.d[0] = '1';
      ++g.exponent;
    }
  }
  return true;
}

// The "%.*f" text of the value g stands for, with the given number of decimals; g holds every
// digit down to that place (the positions below its last digit are zeros).
int fixed_text(const Digits& g, int decimals, char* out) {
  char* o = out;
  if (g.negative) *o++ = '-';
  auto digit = [&g](int place) {
    const int i = g.exponent - place;
    return i >= 0 && i < g.count ? g.d[i] : '0';
  };
  for (int place = std::max(g.exponent, 0); place >= 0; --place) *o++ = digit(place);
  if (decimals > 0) *o++ = '.';
  for (int place = -1; place >= -decimals; --place) *o++ = digit(place);
  *o = 0;
  return static_cast<int>(o - out);
}

// Removes trailing zeros after a decimal point, and the point when nothing follows it (%g).
int strip_fraction(char* text, int length) {
  if (std::memchr(text, '.', static_cast<size_t>(length)) == nullptr) return length;
  while (text[length - 1] == '0') --length;
  if (text[length - 1] == '.') --length;
  text[length] = 0;
  return length;
}

// The "%.*g" text at precision g.count (g rounded to that many digits).
void general_text(const Digits& g, char* out) {
  const int x = g.exponent;
  if (x < -4 || x >= g.count) {
    char* o = out;
    if (g.negative) *o++ = '-';
    *o++ = g.d[0];
    int last = g.count - 1;
    while (last > 0 && g.d[last] == '0') --last;
    if (last > 0) {
      *o++ = '.';
      for (int i = 1; i <= last; ++i) *o++ = g.d[i];
    }
    *o++ = 'e';
    *o++ = x < 0 ? '-' : '+';
    const int magnitude = x < 0 ? -x : x;  // at most 324: two or three digits
    if (magnitude >= 100) *o++ = static_cast<char>('0' + magnitude / 100);
    *o++ = static_cast<char>('0' + magnitude / 10 % 10);
    *o++ = static_cast<char>('0' + magnitude % 10);
    *o = 0;
    return;
  }
  strip_fraction(out, fixed_text(g, g.count - 1 - x, out));
}

char* format_number_dot(char* buf, int precision, double x) {
  if (std::isinf(x) || std::isnan(x)) {
    std::strcpy(buf, std::isinf(x) ? "Inf" : "NaN");
    return buf;
  }
  int p = std::clamp(precision, 1, kMaxPrecision);
  const int k = p >= 16 ? 1 : 0;
  Digits g = scientific(x, p - k);  // p - k + 1 digits
  const int exponent = g.exponent;
  if (k == 1 && exponent <= 11) {
    const char a = g.d[g.count - 3];
    const char b = g.d[g.count - 2];
    if ((a == '0' && b == '0') || (a == '9' && b == '9')) {
      --p;
    }
  }
  if (g.count > p && !drop_last_digit(g)) g = scientific(x, p - 1);
  const int d = p - 1 - exponent;
  char text[64];
  if (d < 0 || exponent < -9) {
    general_text(g, text);
  } else {
    int length = fixed_text(g, d, text);
    if (d == 0) {
      text[length++] = '.';
      text[length++] = '0';
      text[length] = 0;
    } else {
      while (text[length - 1] == '0') {
        text[--length] = 0;
      }
      if (text[length - 1] == '.') {
        text[length++] = '0';
        text[length] = 0;
      }
    }
    const int sign = text[0] == '-' ? 1 : 0;
    if (exponent < 0 && length - sign > static_cast<int>(kMaxFixedLength)) {
      general_text(g, text);
    }
  }
  qo_strncpy(buf, text, QO_DTOA_BUF_SIZE);
  return buf;
}

}  // namespace

// Formats with "." as decimal point, whatever the process locale.
extern "C" char* qo_dtoa(char* buf, int precision, double x) {
  if (buf == nullptr) {
    return nullptr;
  }
  return format_number_dot(buf, precision, x);
}

// Parses with "." as decimal point in every locale: the text reads as it reads in the
// "C" locale, including where a locale's own point character follows the number.
extern "C" double qo_strtod(const char* s, const char** end) {
  if (end != nullptr) {
    *end = nullptr;
  }
  if (s == nullptr || *s == 0) {
    return 0.0;
  }
  char* stop = nullptr;
  locale_t loc = c_locale();
  double value = loc != static_cast<locale_t>(nullptr) ? strtod_l(s, &stop, loc) : std::strtod(s, &stop);
  if (end != nullptr) {
    *end = stop;
  }
  return value;
}

extern "C" double qo_atod_chk(const char* s, int* ok) {
  const char* end = nullptr;
  double value = qo_strtod(s, &end);
  if (ok != nullptr) {
    *ok = (end != nullptr && *end == 0) ? 1 : 0;
  }
  return value;
}

extern "C" double qo_atod(const char* s) { return qo_atod_chk(s, nullptr); }

extern "C" double qo_atod_ld(const char* s) {
  return (s == nullptr || *s == 0) ? 0.0 : std::strtod(s, nullptr);
}

extern "C" void qo_enforce_dot_decimal(char* s) {
  char point = qo_get_decimal_point_char();
  if (s == nullptr || point == '.') {
    return;
  }
  for (; *s != 0; ++s) {
    if (*s == point) {
      *s = '.';
    }
  }
}

extern "C" char* qo_itoa(int value, char* buf) {
  if (buf != nullptr) {
    std::sprintf(buf, "%d", value);
  }
  return buf;
}

extern "C" int qo_atoi(const char* s) { return (s == nullptr || *s == 0) ? 0 : std::atoi(s); }

extern "C" void qo_qsort(void* items, size_t count, size_t size, int (*compare)(const void*, const void*)) {
  if (items != nullptr && count > 1) {
    std::qsort(items, count, size, compare);
  }
}
