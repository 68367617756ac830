// Conversions between 8-bit, UTF-8 and UTF-16 text and the backslash-escape routines.
// UTF-16 text is one unit per character; a UTF-8 sequence beyond U+FFFF becomes a
// surrogate pair, written only when both units fit. Destinations are always terminated.
#include "crs/core/qo_unicode.h"

#include <climits>
#include <cstdio>
#include <cstring>

namespace {

constexpr qo_uchar kReplacement = u'?';

// Collects the units decoded from UTF-8; with a null destination it only counts.
struct UnitSink {
  qo_uchar* dst;
  int limit;  // units that may be written
  int count = 0;
  bool full = false;

  void put(unsigned long value) {
    if (value > 0x10FFFF) {
      value = kReplacement;
    }
    int need = value > 0xFFFF ? 2 : 1;
    if (count + need > limit) {
      full = true;
      return;
    }
    if (need == 2) {
      value -= 0x10000;
      emit(static_cast<qo_uchar>(0xD800 + (value >> 10)));
      emit(static_cast<qo_uchar>(0xDC00 + (value & 0x3FF)));
    } else {
      emit(static_cast<qo_uchar>(value));
    }
  }
  void emit(qo_uchar u) {
    if (dst != nullptr) {
      dst[count] = u;
    }
    ++count;
  }
};

// Decodes UTF-8; malformed input becomes '?' as each case below says.
void decode_utf8(const char* src, UnitSink& sink) {
  unsigned long value = 0;
  int wanted = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(src); *p != 0 && !sink.full; ++p) {
    unsigned b = *p;
    if (b >= 0xF8 || (wanted > 0 && (b < 0x80 || b >= 0xC0))) {
      sink.put(kReplacement);  // invalid byte, or a sequence cut short (byte consumed)
      wanted = 0;
    } else if (b < 0x80) {
      sink.put(b);
    } else if (b < 0xC0) {
      if (wanted > 0) {
        value = (value << 6) | (b & 0x3F);
        if (--wanted == 0) {
          sink.put(value);
        }
      }  // a stray continuation byte is ignored
    } else {
      wanted = b >= 0xF0 ? 3 : (b >= 0xE0 ? 2 : 1);
      value = b & (b >= 0xF0 ? 0x07 : (b >= 0xE0 ? 0x0F : 0x1F));
    }
  }
}

int utf8_length(unsigned u) { return u <= 0x7F ? 1 : (u <= 0x7FF ? 2 : 3); }

// The 8-bit byte a UTF-16 unit narrows to, or -1 when it is dropped.
int narrow_unit(unsigned u) {
  if (u <= 0xFF) {
    return static_cast<int>(u);
  }
  switch (u) {
    case 0x02B9: case 0x2018: case 0x2019: case 0x201B: case 0x2032: case 0x2035:
      return '\'';
    case 0x02BA: case 0x02BB: case 0x02BC: case 0x02BD: case 0x02DD:
    case 0x201C: case 0x201D: case 0x201F: case 0x2033: case 0x2036:
      return '"';
    case 0x02DA:
      return '^';
    case 0x2010: case 0x2011: case 0x2013:
      return '_';
    case 0x2212:
      return '-';
    default:
      return -1;
  }
}

}  // namespace

extern "C" int qo_str_asc_to_uni(qo_uchar* dst, const char* src, int n) {
  if (dst == nullptr || n < 1) {
    return 0;
  }
  int i = 0;
  for (; src != nullptr && src[i] != 0 && i < n - 1; ++i) {
    dst[i] = static_cast<unsigned char>(src[i]);
  }
  dst[i] = 0;
  return i;
}

extern "C" int qo_str_uni_to_asc(char* dst, const qo_uchar* src, int n) {
  if (dst == nullptr || n < 1) {
    return 0;
  }
  int out = 0;
  for (int i = 0; src != nullptr && src[i] != 0 && i < n - 1; ++i) {
    int b = narrow_unit(src[i]);
    if (b >= 0) {
      dst[out++] = static_cast<char>(b);
    }
  }
  dst[out] = 0;
  return out;
}

extern "C" int qo_str_utf8_to_uni(qo_uchar* dst, const char* src, int n) {
  if (dst == nullptr || n < 1) {
    return 0;
  }
  UnitSink sink{dst, n - 1};
  if (src != nullptr) {
    decode_utf8(src, sink);
  }
  dst[sink.count] = 0;
  return sink.count;
}

extern "C" int qo_str_utf8_to_uni_len(const char* src) {
  if (src == nullptr) {
    return 0;
  }
  UnitSink sink{nullptr, INT_MAX};
  decode_utf8(src, sink);
  return sink.count;
}

// Encodes UTF-16 as UTF-8 into n bytes. A character whose bytes do not all fit in front
// of the terminator is left out whole, so the result never ends in a cut sequence.
extern "C" int qo_str_uni_to_utf8(char* dst, const qo_uchar* src, int n) {
  if (dst == nullptr || n < 1) {
    return 0;
  }
  int pos = 0;
  for (; src != nullptr && *src != 0; ++src) {
    unsigned u = *src;
    int len = utf8_length(u);
    if (pos + len > n - 1) {
      break;
    }
    if (len == 1) {
      dst[pos++] = static_cast<char>(u);
    } else if (len == 2) {
      dst[pos++] = static_cast<char>(0xC0 | (u >> 6));
      dst[pos++] = static_cast<char>(0x80 | (u & 0x3F));
    } else {
      dst[pos++] = static_cast<char>(0xE0 | (u >> 12));
      dst[pos++] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      dst[pos++] = static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  dst[pos] = 0;
  return pos;
}

extern "C" int qo_str_uni_to_utf8_len(const qo_uchar* src) {
  int n = 0;
  for (; src != nullptr && *src != 0; ++src) {
    n += utf8_length(*src);
  }
  return n;
}

extern "C" int qo_str_uni_is_ascii(const char* s) {
  for (; s != nullptr && *s != 0; ++s) {
    if ((static_cast<unsigned char>(*s) & 0x80) != 0) {
      return 0;
    }
  }
  return 1;
}

extern "C" int qo_str_uni_is_ascii_u(const qo_uchar* s) {
  for (; s != nullptr && *s != 0; ++s) {
    if (*s > 0x7F) {
      return 0;
    }
  }
  return 1;
}
