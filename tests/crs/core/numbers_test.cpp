// Number formatter and parsers: qo_dtoa's digits at the library's precision of 16, the
// precision clamp that differs in morvane (QUILLET_MORVANE_REVISION), and "." as decimal
// point in both directions under a locale whose point is a comma (de_DE.UTF-8).
#include "crs/core/qo_unicode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

// The result is copied into a string before buf goes out of scope. A string cannot be built from a
// null pointer, so null buffers are tested on qo_dtoa directly.
std::string dtoa(double x, int precision = 16) {
  char buf[QO_DTOA_BUF_SIZE];
  return qo_dtoa(buf, precision, x);
}

struct DtoaCase {
  double value;
  const char* text;
};

// Shared with the test under a comma locale, so the same text is demanded in both. Infinity loses
// its sign: both infinities give "Inf".
const DtoaCase kDtoaCases[] = {
    {6378137.0, "6378137.0"},
    {298.257223563, "298.257223563"},
    {0.017453292519943295, "0.0174532925199433"},
    {0.0, "0.0"},
    {-0.0, "-0.0"},
    {1e15, "1000000000000000.0"},
    {1e16, "1e+16"},
    {1e20, "1e+20"},
    {1.0 / 3.0, "0.3333333333333333"},
    {0.1 + 0.2, "0.3"},
    {99999.99999999999, "100000.0"},
    {123456789012.5, "123456789012.5"},
    {1e-9, "0.000000001"},
    {1e-10, "1e-10"},
    {1.2345678901234567e-9, "1.234567890123457e-09"},
    {2.5e-7, "0.00000025"},
    {-6378137.0, "-6378137.0"},
    {-2.5e-7, "-0.00000025"},
    {-1.7976931348623157e308, "-1.797693134862316e+308"},
    {std::numeric_limits<double>::infinity(), "Inf"},
    {-std::numeric_limits<double>::infinity(), "Inf"},
    {std::numeric_limits<double>::quiet_NaN(), "NaN"},
};

TEST(Dtoa, WritesTheLibraryDigitsAtPrecision16) {
  for (const DtoaCase& c : kDtoaCases) {
    EXPECT_EQ(dtoa(c.value), c.text) << "value " << c.value;
  }
}

// Precision 0 is raised to 1. With 3 digits, 1234.5678 has exponent 3 and would need 3 - 1 - 3 =
// -1 decimals, so it is written in exponent form; with 5 digits one decimal remains, giving
// 1234.6.
TEST(Dtoa, ClampsThePrecision) {
  EXPECT_EQ(dtoa(1234.5678, 0), "1e+03");
  EXPECT_EQ(dtoa(1234.5678, 3), "1.23e+03");
  EXPECT_EQ(dtoa(1234.5678, 5), "1234.6");
#ifdef QUILLET_MORVANE_REVISION
  EXPECT_EQ(dtoa(1.0 / 3.0, 40), "0.3333333333333333");  // morvane stops at 16 digits
#else
  EXPECT_EQ(dtoa(1.0 / 3.0, 40), "0.33333333333333331");
  EXPECT_EQ(dtoa(1.0 / 3.0, 17), "0.33333333333333331");
#endif
}

TEST(Dtoa, NullBufferGivesNull) {
  EXPECT_EQ(qo_dtoa(nullptr, 16, 1.0), nullptr);
  EXPECT_EQ(qo_dtoa_ld(nullptr, 16, 1.0), nullptr);
}

// The formatter as the C library's printf conversions write it, step for step: the reference
// the library's own routine must match digit for digit.
#ifdef QUILLET_MORVANE_REVISION
constexpr int kReferenceMaxPrecision = 16;
#else
constexpr int kReferenceMaxPrecision = 17;
#endif

std::string reference_dtoa(double x, int precision) {
  if (std::isinf(x)) return "Inf";
  if (std::isnan(x)) return "NaN";
  int p = std::clamp(precision, 1, kReferenceMaxPrecision);
  const int k = p >= 16 ? 1 : 0;
  char text[96];
  std::snprintf(text, sizeof text, "%*.*e", p + 8 - k, p - k, x);
  const char* e = std::strchr(text, 'e');
  const int exponent = std::atoi(e + 1);
  // e[-1] is the last digit, and the test looks at the two before it. 99999.99999999999 prints as
  // 9.999999999999999e+04, so p drops to 15 and, with 15 - 1 - 4 = 10 decimals, the value rounds
  // to 100000.0. 0.1 + 0.2 shows zeros there and becomes 0.3 in the same way.
  if (k == 1 && exponent <= 11 && ((e[-3] == '0' && e[-2] == '0') || (e[-3] == '9' && e[-2] == '9'))) --p;
  const int d = p - 1 - exponent;
  // d is the number of decimals that leaves p significant digits. 1e16 gives 16 - 1 - 16 = -1 and
  // takes %g; 1e15 gives 0 and stays in fixed form. The two bounds also keep the %f text well
  // inside the 96 characters.
  if (d < 0 || exponent < -9) {
    std::snprintf(text, sizeof text, "%*.*g", p + 8, p, x);
  } else {
    std::snprintf(text, sizeof text, "%*.*f", p + 2, d, x);
    std::string t = text;
    // The point must be there before zeros are stripped: without it, 1000000000000000 would lose
    // its own zeros and shrink to 1.
    if (t.find('.') == std::string::npos) t += ".0";
    while (t.back() == '0') t.pop_back();
    if (t.back() == '.') t += '0';
    // Sign and padding are left out of the length, so x and -x take the same form.
    // 1.2345678901234567e-9 needs 24 decimals, 26 characters with the leading "0.", and falls back
    // to %g; 1e-9 strips down to 11 characters and stays fixed.
    const std::string digits = t.substr(t.find_first_not_of(" -"));
    if (exponent < 0 && digits.size() > 24) {
      std::snprintf(text, sizeof text, "%*.*g", p + 8, p, x);
    } else {
      std::snprintf(text, sizeof text, "%s", t.c_str());
    }
  }
  std::string t = text;
  return t.substr(t.find_first_not_of(' '));
}

// Values where the digits are decided: random bit patterns over every exponent, decimals of
// a few digits as definitions hold them (where the 00 and 99 rule bites), halfway cases and
// neighbours of powers of ten.
double sample_value(uint64_t& state, int i) {
  // An xorshift step; state is updated through the reference, so the next call continues the
  // sequence. Zero would map to itself, so the seed must not be zero.
  state ^= state << 13, state ^= state >> 7, state ^= state << 17;
  const uint64_t r = state;
  switch (i % 4) {
    case 0: {
      double v;
      std::memcpy(&v, &r, sizeof v);
      // Patterns for infinity or NaN are replaced by a finite value: r >> 11 leaves 53 bits, which
      // a double holds exactly.
      return std::isfinite(v) ? v : std::ldexp(static_cast<double>(r >> 11), -30);
    }
    case 1: {
      const double digits = static_cast<double>(r % 10000000000ull);
      return (r >> 63 ? -digits : digits) / std::pow(10.0, static_cast<int>((r >> 40) % 22));
    }
    case 2:
      return (static_cast<double>(r % 2000001) - 1000000.0) * 0.5 * std::pow(10.0, static_cast<int>((r >> 32) % 30) - 15);
    default: {
      const double ten = std::pow(10.0, static_cast<int>((r >> 8) % 40) - 20);
      return std::nextafter(ten, (r & 1) ? 0.0 : 1e300) * ((r & 2) ? -1 : 1);
    }
  }
}

TEST(Dtoa, MatchesThePrintfStepsOnAMillionValues) {
  const double special[] = {0.0, -0.0, 1.0, -1.0, 0.1, 0.5, 1e-9, 1e-10, 9.999999999999999e-10, 1e15, 1e16, 1e17,
                            9999999999999998.0, 99999.99999999999, 123456789012.5, 1e11, 1e12, 999999999999.5,
                            std::numeric_limits<double>::min(), std::numeric_limits<double>::denorm_min(),
                            std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                            std::numeric_limits<double>::epsilon(), 2.2250738585072009e-308,
                            std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN(), 6378137.0, 298.257223563,
                            0.017453292519943295, 1.0 / 3.0, 2.0 / 3.0, 0.30000000000000004};
  char buf[QO_DTOA_BUF_SIZE];
  for (double v : special) {
    for (int precision = -1; precision <= 40; ++precision) {
      ASSERT_EQ(qo_dtoa(buf, precision, v), reference_dtoa(v, precision)) << v << " at precision " << precision;
    }
  }
  // A fixed seed gives the same million values on each run, so a failure can be repeated.
  uint64_t state = 0x9E3779B97F4A7C15ull;
  for (int i = 0; i < 1000000; ++i) {
    const double v = sample_value(state, i);
    // Every caller uses precision 16; a slice checks the others.
    const int precision = i % 64 == 0 ? 1 + (i / 64) % 17 : 16;
    ASSERT_EQ(qo_dtoa(buf, precision, v), reference_dtoa(v, precision)) << std::hexfloat << v << " at precision "
                                                                       << precision;
  }
}

TEST(Atod, ChecksThatTheWholeTextIsANumber) {
  struct Case {
    const char* text;
    double value;
    int ok;
  };
  const Case cases[] = {
      {"12.5", 12.5, 1}, {" 12.5", 12.5, 1}, {"12.5 ", 12.5, 0}, {"12.5a", 12.5, 0},
      {"-1e-3", -0.001, 1}, {"", 0.0, 0}, {nullptr, 0.0, 0}, {"abc", 0.0, 0},
  };
  for (const Case& c : cases) {
    // Starting from -1 shows that the parser writes ok in each case, also for null text. A
    // rejected text can still yield its leading number, as 12.5a does.
    int ok = -1;
    EXPECT_DOUBLE_EQ(qo_atod_chk(c.text, &ok), c.value) << (c.text ? c.text : "(null)");
    EXPECT_EQ(ok, c.ok) << (c.text ? c.text : "(null)");
  }
  EXPECT_DOUBLE_EQ(qo_atod("6378137.0 m"), 6378137.0);
  EXPECT_EQ(qo_atoi("42x"), 42);
  EXPECT_EQ(qo_atoi(nullptr), 0);
  char buf[16];
  EXPECT_STREQ(qo_itoa(-17, buf), "-17");
}

TEST(Strtod, ReportsWhereParsingStopped) {
  const char* text = "1.5,2.5";
  const char* end = nullptr;
  EXPECT_DOUBLE_EQ(qo_strtod(text, &end), 1.5);
  EXPECT_EQ(end, text + 3);
  // For empty text the end pointer becomes null, unlike C's strtod, which would point it at the
  // start of the text. end still held text + 3 before, so the null was written by this call.
  EXPECT_DOUBLE_EQ(qo_strtod("", &end), 0.0);
  EXPECT_EQ(end, nullptr);
}

// Runs a test body under de_DE.UTF-8, whose decimal point is a comma.
class CommaLocale : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
        << "locale de_DE.UTF-8 missing: tools/deps.sh generates it";
  }
  // The locale is process-wide, so later tests would inherit the comma if it were not put back.
  void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST_F(CommaLocale, FormatterWritesADot) {
  // If the locale had no effect on the number format, the dots expected below would prove nothing.
  ASSERT_EQ(qo_get_decimal_point_char(), ',');
  for (const DtoaCase& c : kDtoaCases) {
    EXPECT_EQ(dtoa(c.value), c.text) << "value " << c.value;
  }
  char buf[QO_DTOA_BUF_SIZE];
  EXPECT_STREQ(qo_dtoa_ld(buf, 16, 0.5), "0,5");
}

TEST_F(CommaLocale, ParsersReadADot) {
  int ok = -1;
  EXPECT_DOUBLE_EQ(qo_atod_chk("12.5", &ok), 12.5);
  EXPECT_EQ(ok, 1);
  // The comma is not a decimal point for this parser, so 12 is followed by text that makes the
  // whole invalid.
  qo_atod_chk("12,5", &ok);
  EXPECT_EQ(ok, 0);
  // A number list reads as in any other locale: the comma after the number ends it.
  const char* text = "1.5,2.5";
  const char* end = nullptr;
  EXPECT_DOUBLE_EQ(qo_strtod(text, &end), 1.5);
  EXPECT_EQ(end, text + 3);
  EXPECT_DOUBLE_EQ(qo_atod_ld("1,5"), 1.5);
  char dotted[] = "1,5 2,5";
  qo_enforce_dot_decimal(dotted);
  EXPECT_STREQ(dotted, "1.5 2.5");
}

TEST(ByteOrder, SwapsInPlace) {
  EXPECT_EQ(qo_is_little_endian(), 1);  // x86-64
  EXPECT_EQ(qo_is_big_endian(), 0);
  unsigned char eight[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  // The count is in elements, not bytes: 2 doubles cover the 16 bytes. Below, a count of 1 leaves
  // the second int as it was.
  qo_swap8_dbl(eight, 2);
  const unsigned char swapped8[16] = {8, 7, 6, 5, 4, 3, 2, 1, 16, 15, 14, 13, 12, 11, 10, 9};
  EXPECT_EQ(std::memcmp(eight, swapped8, 16), 0);
  unsigned char four[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  qo_swap4_int(four, 1);
  const unsigned char swapped4[8] = {4, 3, 2, 1, 5, 6, 7, 8};
  EXPECT_EQ(std::memcmp(four, swapped4, 8), 0);
}

TEST(SpecialValues, AreRecognisedByTheirBits) {
  EXPECT_EQ(qo_double_is_nan(qo_double_nan()), 1);
  EXPECT_EQ(qo_double_is_nan(-qo_double_nan()), 1);
  EXPECT_EQ(qo_double_is_nan(qo_double_infinity(1)), 0);
  // Only the sign of the argument counts: -5 gives negative infinity, and 0 counts as positive.
  EXPECT_EQ(qo_double_is_neg_infinity(qo_double_infinity(-5)), 1);
  EXPECT_EQ(qo_double_is_pos_infinity(qo_double_infinity(0)), 1);
  EXPECT_EQ(qo_double_is_infinity(qo_double_infinity(-1)), 1);
  EXPECT_EQ(qo_double_is_infinity(1e308), 0);
}

}  // namespace
