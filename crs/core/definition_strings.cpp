// Helpers for definition strings: the WKT pretty-printer, the classifiers that tell a
// name, code, macro, WKT, XML or PROJ.4 text apart, the display form built from an
// object's name and display name, and the auxiliary-sphere kind names.
#include "crs/core/qo_string.h"
#include "crs/core/qo_unicode.h"

#include <cctype>
#include <cstring>

namespace {

bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool is_word(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// Bounded writer: keeps at most cap characters and remembers when more were wanted.
struct BoundedOut {
  char* dst;
  std::size_t cap;
  std::size_t pos = 0;
  bool overflow = false;

  void put(char c) {
    if (pos < cap) {
      dst[pos++] = c;
    } else {
      overflow = true;
    }
  }
  void put(const char* s, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      put(s[i]);
    }
  }
};

// Writes s expanded over several lines; returns false when it did not fit.
bool expand_segments(const char* s, const char* prefix, char indent, BoundedOut& out) {
  std::size_t prefix_len = std::strlen(prefix);
  out.put(prefix, prefix_len);
  int depth = 0;
  for (const char* p = s; *p != 0;) {
    const char* end = std::strchr(p, ',');
    end = end != nullptr ? end + 1 : p + std::strlen(p);
    std::size_t n = static_cast<std::size_t>(end - p);
    if (std::memchr(p, '[', n) == nullptr) {
      out.put(' ');
    } else if (depth != 0) {
      out.put('\n');
      out.put(prefix, prefix_len);
      for (int i = 0; i < depth; ++i) {
        out.put(indent);
      }
    }
    for (; p < end; ++p) {
      depth += *p == '[' ? 1 : (*p == ']' ? -1 : 0);
      out.put(*p);
    }
  }
  out.dst[out.pos] = 0;
  return !out.overflow;
}

}  // namespace

const qo_auxs_code_name qo_auxs_code_name_tbl[] = {
    {0, "Use_Semi_Major_Radius"},
    {1, "Use_Semi_Minor_Radius"},
    {2, "Use_Authalic_Radius_Only"},
    {3, "Use_Authalic_Sphere"},
    {0, nullptr},
};

// Expands the WKT text s into dst, a buffer of size bytes. Each element nested in
// another starts a line of its own, after prefix and one indent per depth (a tab with
// option 0x200, else a space). When the expansion does not fit, dst receives s as it
// stands (empty when even that does not fit) and the result is null.
extern "C" char* qo_str_expand_wkt(const char* s, const char* prefix, int options, int size, char* dst) {
  if (dst == nullptr || size < 1) {
    return nullptr;
  }
  s = s != nullptr ? s : "";
  prefix = prefix != nullptr ? prefix : "";
  std::size_t len = std::strlen(s);
  char work[QO_EXPAND_WKT_WORK];
  if (s == dst) {
    if (len >= sizeof work) {
      return nullptr;  // left as it stands: unexpanded but whole
    }
    std::memcpy(work, s, len + 1);
    s = work;
  }
  if (len == 0) {
    dst[0] = 0;
    return dst;
  }
  BoundedOut out{dst, static_cast<std::size_t>(size) - 1};
  if (expand_segments(s, prefix, (options & 0x200) != 0 ? '\t' : ' ', out)) {
    return dst;
  }
  qo_strncpy(dst, len < static_cast<std::size_t>(size) ? s : "", size);
  return nullptr;
}

extern "C" int qo_str_isnumeric(const char* s, int allow_space) {
  for (; s != nullptr && *s != 0; ++s) {
    bool ok = std::isdigit(static_cast<unsigned char>(*s)) != 0 || *s == '+' || *s == '-' ||
              (allow_space != 0 && is_space(*s));
    if (!ok) {
      return 0;
    }
  }
  return 1;
}

// A word of letters, digits and '_', optional white space, then '[' or '('.
static bool looks_like_wkt(const char* s) {
  while (is_word(*s)) {
    ++s;
  }
  while (is_space(*s)) {
    ++s;
  }
  return *s == '[' || *s == '(';
}

extern "C" int qo_string_type(const char* s) {
  if (s == nullptr) {
    return 0;
  }
  while (is_space(*s)) {
    ++s;
  }
  if (*s == 0) {
    return 0;
  }
  if (qo_str_isnumeric(s, 0) != 0) {
    return 2;
  }
  if (std::tolower(static_cast<unsigned char>(s[0])) == 'q' && std::tolower(static_cast<unsigned char>(s[1])) == 'o' &&
      (s[2] == '_' || s[2] == '-')) {
    return 3;
  }
  if (*s == '<') {
    return 5;
  }
  if (*s == '+') {
    return 6;
  }
  return looks_like_wkt(s) ? 4 : 1;
}

extern "C" int qo_formatters_string_type(const char* s) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
  while (*p == 0xEF || *p == 0xBB || *p == 0xBF || *p == 0xFE || *p == 0xFF) {
    ++p;
  }
  s = reinterpret_cast<const char*>(p);
  if (*s == '<') {
    return 5;
  }
  if (*s == '+') {
    return 6;
  }
  return is_word(*s) && looks_like_wkt(s) ? 4 : 0;
}

// Appends src (at most QO_NAME_LEN units) at dst[pos]; returns the new position.
static int append_units(qo_uchar* dst, int pos, const qo_uchar* src) {
  for (int i = 0; i < QO_NAME_LEN && src[i] != 0; ++i) {
    dst[pos++] = src[i];
  }
  dst[pos] = 0;
  return pos;
}

static int append_name(qo_uchar* dst, int pos, const char* name) {
  return pos + qo_str_asc_to_uni(dst + pos, name, QO_NAME_LEN + 1);
}

static int append_char(qo_uchar* dst, int pos, char c) {
  dst[pos++] = static_cast<qo_uchar>(c);
  dst[pos] = 0;
  return pos;
}

// The display form of an object in dst (QO_NAMES_BUF_SIZE units): by mode, the display
// name (0), the name (1), or both with the second in parentheses (2, 3).
extern "C" qo_uchar* qo_str_names_to_buf(qo_uchar* dst, const char* name, const qo_uchar* uname, int mode) {
  if (dst == nullptr) {
    return nullptr;
  }
  bool has_name = name != nullptr && *name != 0;
  bool has_uname = uname != nullptr && *uname != 0;
  if (!has_name || !has_uname) {
    dst[0] = 0;
    if (has_uname) {
      append_units(dst, 0, uname);
    } else if (has_name) {
      append_name(dst, 0, name);
    }
    return dst;
  }
  int pos = 0;
  switch (mode) {
    case 0: append_units(dst, 0, uname); break;
    case 1: append_name(dst, 0, name); break;
    case 2:
      pos = append_char(dst, append_char(dst, append_units(dst, 0, uname), ' '), '(');
      append_char(dst, append_name(dst, pos, name), ')');
      break;
    case 3:
      pos = append_char(dst, append_char(dst, append_name(dst, 0, name), ' '), '(');
      append_char(dst, append_units(dst, pos, uname), ')');
      break;
    default: break;
  }
  return dst;
}

extern "C" const char* qo_auxiliary_sphere_code_to_name(int code) {
  for (const qo_auxs_code_name* row = qo_auxs_code_name_tbl; row->name != nullptr; ++row) {
    if (row->code == code) {
      return row->name;
    }
  }
  return "";
}

extern "C" int qo_auxiliary_sphere_name_to_code(const char* s) {
  if (s == nullptr || *s == 0) {
    return -1;
  }
  for (const qo_auxs_code_name* row = qo_auxs_code_name_tbl; row->name != nullptr; ++row) {
    if (qo_strcmp_i(row->name, s) == 0) {
      return row->code;
    }
  }
  return -1;
}
