// Number formatter and parsers of the coordinate-system library. qo_dtoa writes every
// number of the library's definition strings, so its output is an external format;
// qo_dtoa and the parsers use "." whatever the process locale. morvane's older formatter
// clamps the precision to 16 digits instead of 17 (QUILLET_MORVANE_REVISION).
#include "crs/core/qo_unicode.h"

#include <algorithm>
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

// Formats with "." as decimal point: the formatter runs under the "C" locale for this
// thread, so any locale point (one byte or several) is avoided.
extern "C" char* qo_dtoa(char* buf, int precision, double x) {
  if (buf == nullptr) {
    return nullptr;
  }
  locale_t loc = c_locale();
  if (loc == static_cast<locale_t>(nullptr)) {  // no "C" locale object: swap the point after
    qo_dtoa_ld(buf, precision, x);
    char* p = std::strchr(buf, qo_get_decimal_point_char());
    if (p != nullptr) {
      *p = '.';
    }
    return buf;
  }
  locale_t previous = uselocale(loc);
  format_number(buf, precision, x, '.');
  uselocale(previous);
  return buf;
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
