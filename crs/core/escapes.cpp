// Backslash escapes of 8-bit strings. Writing turns each backslash into an octal,
// hexadecimal or \u escape of its own code; reading resolves "\u" with 1-4 hex digits,
// "\x" with 1-2, 1-3 octal digits, or any single character after a backslash.
#include "crs/core/qo_unicode.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads one escape that starts after a backslash at p (p[0] != 0). Stores the byte it
// yields in *out and returns the number of characters it took after the backslash.
// Codes 0 and above 0xFF yield '?'.
int read_escape(const char* p, char* out) {
  unsigned long value = 0;
  int taken = 1;
  char kind = static_cast<char>(std::tolower(static_cast<unsigned char>(p[0])));
  if ((kind == 'u' || kind == 'x') && hex_value(p[1]) >= 0) {
    int max_digits = kind == 'u' ? 4 : 2;
    for (; taken <= max_digits && hex_value(p[taken]) >= 0; ++taken) {
      value = value * 16 + static_cast<unsigned long>(hex_value(p[taken]));
    }
  } else if (p[0] >= '0' && p[0] <= '7') {
    value = static_cast<unsigned long>(p[0] - '0');
    for (; taken < 3 && p[taken] >= '0' && p[taken] <= '7'; ++taken) {
      value = value * 8 + static_cast<unsigned long>(p[taken] - '0');
    }
  } else {
    *out = p[0];
    return 1;
  }
  *out = (value == 0 || value > 0xFF) ? '?' : static_cast<char>(value);
  return taken;
}

}  // namespace

extern "C" int qo_str_chr_to_esc(char* dst, const char* src, int size, int mode) {
  if (dst == nullptr || size < 1) {
    return 0;
  }
  int pos = 0;
  for (; src != nullptr && *src != 0; ++src) {
    char esc[8] = {*src, 0};
    if (*src == '\\' && mode >= 1 && mode <= 3) {
      const char* format = mode == 1 ? "\\%03o" : (mode == 2 ? "\\x%02x" : "\\u%04x");
      std::snprintf(esc, sizeof esc, format, 92u);
    }
    int len = static_cast<int>(std::strlen(esc));
    if (pos + len > size - 1) {
      break;
    }
    std::memcpy(dst + pos, esc, static_cast<std::size_t>(len));
    pos += len;
  }
  dst[pos] = 0;
  return pos;
}

extern "C" int qo_str_chr_to_esc_len(const char* src, int mode) {
  int wide = mode == 3 ? 6 : ((mode == 1 || mode == 2) ? 4 : 1);
  int n = 0;
  for (; src != nullptr && *src != 0; ++src) {
    n += (static_cast<unsigned char>(*src) & 0x80) != 0 ? wide : 1;
  }
  return n;
}

extern "C" int qo_str_esc_to_chr_len(const char* src) {
  int n = 0;
  for (const char* p = src; p != nullptr && *p != 0; ++n) {
    if (*p != '\\') {
      ++p;
    } else if (p[1] == 0) {
      return n + 1;
    } else {
      char ignored;
      p += 1 + read_escape(p + 1, &ignored);
    }
  }
  return n;
}

extern "C" int qo_str_esc_to_chr(char* dst, const char* src, int size) {
  if (dst == nullptr || size < 1) {
    return 0;
  }
  int pos = 0;
  for (const char* p = src; p != nullptr && *p != 0 && pos < size - 1;) {
    if (*p != '\\') {
      dst[pos++] = *p++;
    } else if (p[1] == 0) {
      break;
    } else {
      p += 1 + read_escape(p + 1, &dst[pos++]);
    }
  }
  dst[pos] = 0;
  return pos;
}
