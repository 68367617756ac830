// Name comparisons, substring search, glob match and name hash of the coordinate-system
// library. Object names match ignoring case and insignificant characters; these run on
// every lookup by name, so they work in one pass and allocate nothing.
#include "crs/core/qo_string.h"

#include <cctype>
#include <cstdint>

namespace {

unsigned unit(char c) { return static_cast<unsigned char>(c); }
unsigned unit(qo_uchar c) { return c; }

// 8-bit names: white space and ( ) - / \ _ carry no meaning.
bool significant8(unsigned c) {
  switch (c) {
    case '(': case ')': case '-': case '/': case '\\': case '_':
      return false;
    default:
      return std::isspace(static_cast<int>(c)) == 0;
  }
}

// UTF-16 names: only white space (units up to 0xFE), - and _ carry no meaning.
bool significant16(unsigned u) {
  if (u == '-' || u == '_') {
    return false;
  }
  return u > 0xFE || std::isspace(static_cast<int>(u)) == 0;
}

bool always(unsigned) { return true; }

// Case maps for units up to 0xFE; others compare unchanged.
int lower(unsigned u) { return u <= 0xFE ? std::tolower(static_cast<int>(u)) : static_cast<int>(u); }
int upper(unsigned u) { return u <= 0xFE ? std::toupper(static_cast<int>(u)) : static_cast<int>(u); }
int lower_dash(unsigned u) {
  int c = lower(u);
  return c == '-' ? '_' : c;
}
int upper_dash(unsigned u) {
  int c = upper(u);
  return c == '-' ? '_' : c;
}

template <class Ch>
const Ch* or_empty(const Ch* s) {
  static const Ch empty[1] = {0};
  return s != nullptr ? s : empty;
}

// Compares the significant characters of a and b through map; stops after n pairs
// (n < 0: no limit). Returns the difference of the first mismatched mapped pair.
template <class Ch, class Sig, class Map>
int compare(const Ch* a, const Ch* b, long n, Sig sig, Map map) {
  if (n == 0) {
    return 0;
  }
  a = or_empty(a);
  b = or_empty(b);
  for (long count = 0;;) {
    while (*a != 0 && !sig(unit(*a))) {
      ++a;
    }
    while (*b != 0 && !sig(unit(*b))) {
      ++b;
    }
    int ca = map(unit(*a));
    int cb = map(unit(*b));
    if (ca != cb || ca == 0 || cb == 0) {
      return ca - cb;
    }
    if (++count == n) {
      return 0;
    }
    ++a;
    ++b;
  }
}

template <class Ch, class Sig>
long count_significant(const Ch* s, Sig sig) {
  long n = 0;
  for (s = or_empty(s); *s != 0; ++s) {
    n += sig(unit(*s)) ? 1 : 0;
  }
  return n;
}

// The glob matcher shared by the 8-bit and UTF-16 subjects.
template <class Ch>
int glob(const Ch* s, const char* p) {
  if (s == nullptr || *s == 0) {
    return 0;
  }
  if (p == nullptr || *p == 0) {
    return 1;
  }
  for (; *s != 0; ++s, ++p) {
    unsigned pc = unit(*p);
    if (pc == '*') {
      if (p[1] == 0) {
        return 1;
      }
      for (const Ch* from = s; *from != 0; ++from) {
        if (glob(from, p + 1) != 0) {
          return 1;
        }
      }
      return 0;
    }
    if (pc == '?') {
      continue;
    }
    if (pc == 0 || lower(unit(*s)) != lower(pc)) {
      return 0;
    }
  }
  return (p[0] == 0 || (p[0] == '*' && p[1] == 0)) ? 1 : 0;
}

}  // namespace

extern "C" int qo_strncmp_ci(const char* a, const char* b, int n) {
  return n <= 0 ? 0 : compare(a, b, n, significant8, lower);
}
extern "C" int qo_strcmp_ci(const char* a, const char* b) { return compare(a, b, -1, significant8, lower); }
extern "C" int qo_strncmp_ci2(const char* a, const char* b) {
  return compare(a, b, count_significant(b, significant8), significant8, lower);
}
extern "C" int qo_strncmp_ci1(const char* a, const char* b) {
  return compare(a, b, count_significant(a, significant8), significant8, lower);
}

extern "C" int qo_strncmp_ci_u(const qo_uchar* a, const qo_uchar* b, int n) {
  return n <= 0 ? 0 : compare(a, b, n, significant16, lower);
}
extern "C" int qo_strcmp_ci_u(const qo_uchar* a, const qo_uchar* b) {
  return compare(a, b, -1, significant16, lower);
}
extern "C" int qo_strncmp_ci2_u(const qo_uchar* a, const qo_uchar* b) {
  return compare(a, b, count_significant(b, significant16), significant16, lower);
}
extern "C" int qo_strncmp_ci1_u(const qo_uchar* a, const qo_uchar* b) {
  return compare(a, b, count_significant(a, significant16), significant16, lower);
}

extern "C" int qo_strncmp_i(const char* a, const char* b, int n) {
  return n <= 0 ? 0 : compare(a, b, n, always, lower_dash);
}
extern "C" int qo_strcmp_i(const char* a, const char* b) { return compare(a, b, -1, always, lower_dash); }
extern "C" int qo_strncmp_i2(const char* a, const char* b) {
  return compare(a, b, count_significant(b, always), always, lower_dash);
}
extern "C" int qo_strncmp_i1(const char* a, const char* b) {
  return compare(a, b, count_significant(a, always), always, lower_dash);
}
extern "C" int qo_strcmp_i_u(const qo_uchar* a, const qo_uchar* b) {
  return compare(a, b, -1, always, upper_dash);
}

// Finds sub in s under the rules of qo_strcmp_ci. Every byte position of s is a
// candidate, so a match after insignificant characters is found too.
extern "C" char* qo_strstr_ci(const char* s, const char* sub) {
  if (s == nullptr) {
    return nullptr;
  }
  sub = or_empty(sub);
  if (*sub == 0) {
    return const_cast<char*>(s);
  }
  long wanted = count_significant(sub, significant8);
  if (*s == 0 || wanted > count_significant(s, significant8)) {
    return nullptr;
  }
  int first = lower(unit(*sub));
  for (const char* p = s; *p != 0; ++p) {
    if (lower(unit(*p)) == first && compare(p, sub, wanted, significant8, lower) == 0) {
      return const_cast<char*>(p);
    }
  }
  return nullptr;
}

extern "C" int qo_str_glob_match(const char* s, const char* pattern) { return glob(s, pattern); }

extern "C" int qo_str_glob_match_u(const qo_uchar* s, const char* pattern) { return glob(s, pattern); }

extern "C" int qo_str_hashcode(const char* s) {
  std::uint32_t h = 0;
  for (s = or_empty(s); *s != 0; ++s) {
    unsigned c = unit(*s);
    if (significant8(c)) {
      h = h * 65599u + static_cast<std::uint32_t>(lower(c));
    }
  }
  return static_cast<int>(h);
}
