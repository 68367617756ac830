// Name comparisons, substring search, glob match and name hash of the coordinate-system
// library. Object names match ignoring case and insignificant characters; these run on
// every lookup by name, so they work in one pass and allocate nothing.
#include "crs/core/qo_string.h"

#include <ctype.h>

#include <cstdint>
#include <cstring>

namespace {

unsigned unit(char c) { return static_cast<unsigned char>(c); }
unsigned unit(qo_uchar c) { return c; }

// The C library's class and case tables of the current locale, fetched once per call so
// the per-character work is a table lookup.
struct Tables {
  const unsigned short* cls = *__ctype_b_loc();
  const std::int32_t* to_lower = *__ctype_tolower_loc();
  const std::int32_t* to_upper = *__ctype_toupper_loc();

  bool space(unsigned c) const { return (cls[c] & _ISspace) != 0; }
  // Case maps apply to units up to 0xFE; others compare unchanged.
  int lower(unsigned u) const { return u <= 0xFE ? to_lower[u] : static_cast<int>(u); }
  int upper(unsigned u) const { return u <= 0xFE ? to_upper[u] : static_cast<int>(u); }
};

// 8-bit names: white space and ( ) - / \ _ carry no meaning.
struct Significant8 {
  Tables t;
  bool operator()(unsigned c) const {
    switch (c) {
      case '(': case ')': case '-': case '/': case '\\': case '_':
        return false;
      default:
        return !t.space(c);
    }
  }
};

// UTF-16 names: only white space (units up to 0xFE), - and _ carry no meaning.
struct Significant16 {
  Tables t;
  bool operator()(unsigned u) const { return u != '-' && u != '_' && (u > 0xFE || !t.space(u)); }
};

struct Always {
  bool operator()(unsigned) const { return true; }
};

struct Lower {
  Tables t;
  int operator()(unsigned u) const { return t.lower(u); }
};

// Lower or upper case, then '-' taken as '_'.
struct CaseDash {
  Tables t;
  bool up;
  int operator()(unsigned u) const {
    int c = up ? t.upper(u) : t.lower(u);
    return c == '-' ? '_' : c;
  }
};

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
int glob(const Ch* s, const char* p, const Tables& t) {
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
        if (glob(from, p + 1, t) != 0) {
          return 1;
        }
      }
      return 0;
    }
    if (pc == '?') {
      continue;
    }
    if (pc == 0 || t.lower(unit(*s)) != t.lower(pc)) {
      return 0;
    }
  }
  return (p[0] == 0 || (p[0] == '*' && p[1] == 0)) ? 1 : 0;
}

}  // namespace

extern "C" int qo_strncmp_ci(const char* a, const char* b, int n) {
  return n <= 0 ? 0 : compare(a, b, n, Significant8{}, Lower{});
}
extern "C" int qo_strcmp_ci(const char* a, const char* b) {
  // Objects are compared with their own copies far more often than with other names:
  // equal bytes are equal names, without the walk over significant characters.
  if (a != nullptr && b != nullptr && std::strcmp(a, b) == 0) {
    return 0;
  }
  return compare(a, b, -1, Significant8{}, Lower{});
}
extern "C" int qo_strncmp_ci2(const char* a, const char* b) {
  return compare(a, b, count_significant(b, Significant8{}), Significant8{}, Lower{});
}
extern "C" int qo_strncmp_ci1(const char* a, const char* b) {
  return compare(a, b, count_significant(a, Significant8{}), Significant8{}, Lower{});
}

extern "C" int qo_strncmp_ci_u(const qo_uchar* a, const qo_uchar* b, int n) {
  return n <= 0 ? 0 : compare(a, b, n, Significant16{}, Lower{});
}
extern "C" int qo_strcmp_ci_u(const qo_uchar* a, const qo_uchar* b) {
  return compare(a, b, -1, Significant16{}, Lower{});
}
extern "C" int qo_strncmp_ci2_u(const qo_uchar* a, const qo_uchar* b) {
  return compare(a, b, count_significant(b, Significant16{}), Significant16{}, Lower{});
}
extern "C" int qo_strncmp_ci1_u(const qo_uchar* a, const qo_uchar* b) {
  return compare(a, b, count_significant(a, Significant16{}), Significant16{}, Lower{});
}

extern "C" int qo_strncmp_i(const char* a, const char* b, int n) {
  return n <= 0 ? 0 : compare(a, b, n, Always{}, CaseDash{{}, false});
}
extern "C" int qo_strcmp_i(const char* a, const char* b) { return compare(a, b, -1, Always{}, CaseDash{{}, false}); }
extern "C" int qo_strncmp_i2(const char* a, const char* b) {
  return compare(a, b, count_significant(b, Always{}), Always{}, CaseDash{{}, false});
}
extern "C" int qo_strncmp_i1(const char* a, const char* b) {
  return compare(a, b, count_significant(a, Always{}), Always{}, CaseDash{{}, false});
}
extern "C" int qo_strcmp_i_u(const qo_uchar* a, const qo_uchar* b) {
  return compare(a, b, -1, Always{}, CaseDash{{}, true});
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
  const Significant8 sig;
  const Lower lower;
  long wanted = count_significant(sub, sig);
  if (*s == 0 || wanted > count_significant(s, sig)) {
    return nullptr;
  }
  int first = lower(unit(*sub));
  for (const char* p = s; *p != 0; ++p) {
    if (lower(unit(*p)) == first && compare(p, sub, wanted, sig, lower) == 0) {
      return const_cast<char*>(p);
    }
  }
  return nullptr;
}

extern "C" int qo_str_glob_match(const char* s, const char* pattern) { return glob(s, pattern, Tables{}); }

extern "C" int qo_str_glob_match_u(const qo_uchar* s, const char* pattern) { return glob(s, pattern, Tables{}); }

extern "C" int qo_str_hashcode(const char* s) {
  const Significant8 sig;
  const Lower lower;
  std::uint32_t h = 0;
  for (s = or_empty(s); *s != 0; ++s) {
    unsigned c = unit(*s);
    if (sig(c)) {
      h = h * 65599u + static_cast<std::uint32_t>(lower(c));
    }
  }
  return static_cast<int>(h);
}
