// Number formatter and parsers: qo_dtoa's digits at the library's precision of 16, the
// precision clamp that differs in morvane (QUILLET_MORVANE_REVISION), and "." as decimal
// point in both directions under a locale whose point is a comma (de_DE.UTF-8).
#include "crs/core/qo_unicode.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

std::string dtoa(double x, int precision = 16) {
  char buf[QO_DTOA_BUF_SIZE];
  return qo_dtoa(buf, precision, x);
}

struct DtoaCase {
  double value;
  const char* text;
};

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
  void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST_F(CommaLocale, FormatterWritesADot) {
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
  EXPECT_EQ(qo_double_is_neg_infinity(qo_double_infinity(-5)), 1);
  EXPECT_EQ(qo_double_is_pos_infinity(qo_double_infinity(0)), 1);
  EXPECT_EQ(qo_double_is_infinity(qo_double_infinity(-1)), 1);
  EXPECT_EQ(qo_double_is_infinity(1e308), 0);
}

}  // namespace
