// Bounded copies, case conversion, character classes and trimming of the
// coordinate-system library's 8-bit and UTF-16 strings. Classes and case use the C
// library's tables of the current locale, applied to the byte value.
#include "crs/core/qo_string.h"

#include <cctype>
#include <cstring>

namespace {

// The cast keeps bytes from 0x80 up in the range isspace accepts: where char is signed, 0xA0 would
// otherwise arrive as -96, which is undefined behaviour.
bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Here n is the size of dst in characters, terminator included: "abcdef" with n = 4 stores "abc"
// and returns 3. A null source gives an empty string, while n below 1 leaves dst untouched.
template <class Ch>
int copy_bounded(Ch* dst, const Ch* src, int n) {
  if (dst == nullptr || n < 1) {
    return 0;
  }
  int i = 0;
  if (src != nullptr) {
    for (; i < n - 1 && src[i] != 0; ++i) {
      dst[i] = src[i];
    }
  }
  dst[i] = 0;
  return i;
}

// No size is passed, so dst needs the source length plus one. Each byte is read before the same
// position is written, so dst may be src itself.
template <class Map>
int copy_mapped(char* dst, const char* src, Map map) {
  if (dst == nullptr) {
    return 0;
  }
  int i = 0;
  if (src != nullptr) {
    for (; src[i] != 0; ++i) {
      dst[i] = static_cast<char>(map(static_cast<unsigned char>(src[i])));
    }
  }
  dst[i] = 0;
  return i;
}

}  // namespace

// Units are counted, not characters, so a surrogate pair counts as 2.
extern "C" int qo_strlen_u(const qo_uchar* s) {
  int n = 0;
  if (s != nullptr) {
    while (s[n] != 0) {
      ++n;
    }
  }
  return n;
}

extern "C" int qo_strcpy(char* dst, const char* src) {
  // The source must not be null, dst must hold n + 1 bytes and the two may not overlap, as memcpy
  // requires.
  std::size_t n = std::strlen(src);
  std::memcpy(dst, src, n + 1);
  return static_cast<int>(n);
}

extern "C" int qo_strcpy_u(qo_uchar* dst, const qo_uchar* src) {
  int n = qo_strlen_u(src);
  // memcpy counts bytes, so the units plus terminator are scaled by the unit size.
  std::memcpy(dst, src, (static_cast<std::size_t>(n) + 1) * sizeof(qo_uchar));
  return n;
}

extern "C" int qo_strncpy(char* dst, const char* src, int n) { return copy_bounded(dst, src, n); }

extern "C" int qo_strncpy_u(qo_uchar* dst, const qo_uchar* src, int n) { return copy_bounded(dst, src, n); }

extern "C" int qo_strlower(char* dst, const char* src) {
  return copy_mapped(dst, src, [](int c) { return std::tolower(c); });
}

extern "C" int qo_strupper(char* dst, const char* src) {
  return copy_mapped(dst, src, [](int c) { return std::toupper(c); });
}

// The mask brings a sign-extended char back to its byte value, so -23 is looked up as 233; it also
// folds larger values, so 0x141 is treated as 0x41, 'A'.
extern "C" int qo_tolower(int ch) { return std::tolower(ch & 0xFF); }
extern "C" int qo_toupper(int ch) { return std::toupper(ch & 0xFF); }
extern "C" int qo_isalnum(int ch) { return std::isalnum(ch & 0xFF); }
extern "C" int qo_isalpha(int ch) { return std::isalpha(ch & 0xFF); }
extern "C" int qo_isdigit(int ch) { return std::isdigit(ch & 0xFF); }
extern "C" int qo_islower(int ch) { return std::islower(ch & 0xFF); }
extern "C" int qo_isspace(int ch) { return std::isspace(ch & 0xFF); }
extern "C" int qo_isupper(int ch) { return std::isupper(ch & 0xFF); }
extern "C" int qo_isxdigit(int ch) { return std::isxdigit(ch & 0xFF); }

extern "C" char* qo_str_strip(char* s) {
  if (s == nullptr) {
    return nullptr;
  }
  std::size_t n = std::strlen(s);
  // Testing n first stops the scan at the start of a string that is all white space, which becomes
  // empty.
  while (n > 0 && is_space(s[n - 1])) {
    --n;
  }
  s[n] = 0;
  return s;
}

extern "C" char* qo_str_trim(char* s) {
  if (s == nullptr) {
    return nullptr;
  }
  qo_str_strip(s);
  // Only the pointer moves, so "  ab " returns s + 2; keep s itself for freeing or reusing the
  // buffer. The loop ends at the terminator, which isn't white space.
  while (is_space(*s)) {
    ++s;
  }
  return s;
}

extern "C" char* qo_str_trim_buf(char* s) {
  if (s == nullptr) {
    return nullptr;
  }
  char* start = qo_str_trim(s);
  if (start != s) {
    // Source and destination overlap, hence memmove; the extra byte carries the terminator along.
    std::memmove(s, start, std::strlen(start) + 1);
  }
  return s;
}
