/* Path strings in 8-bit and UTF-16 form: base name, directory part, extension, joining
 * a name to a directory and separator fixing. Both "/" and "\" are separators. The
 * in-place appends are bounded by the library's path buffer and refuse what would
 * not fit, so a long data-home entry cannot overrun a caller's buffer. */
#include <cstring>

#include "crs/core/qo_path.h"

namespace {

template <typename C>
bool is_sep(C c) {
  return c == C('/') || c == C('\\');
}

template <typename C>
size_t length(const C *s) {
  size_t n = 0;
  while (s[n] != 0) ++n;
  return n;
}

template <typename C>
const C *last_sep(const C *path) {
  const C *found = nullptr;
  for (const C *p = path; *p != 0; ++p) {
    if (is_sep(*p)) found = p;
  }
  return found;
}

template <typename C>
const C *basename_of(const C *path) {
  if (path == nullptr) return nullptr;
  const C *sep = last_sep(path);
  return sep ? sep + 1 : path;
}

/* The directory part of path in dst (bufsize elements); empty when that part alone
 * does not fit, rather than a cut that would name another directory. */
template <typename C>
C *dirname_of(C *dst, const C *path, size_t bufsize) {
  if (dst == nullptr) return nullptr;
  dst[0] = 0;
  if (path == nullptr || path[0] == 0) return dst;
  const C *sep = last_sep(path);
  if (sep == nullptr) {
    dst[0] = C('.');
    dst[1] = 0;
    return dst;
  }
  size_t n = static_cast<size_t>(sep - path);
  if (n >= bufsize) return dst;
  std::memmove(dst, path, n * sizeof(C));
  dst[n] = 0;
  return dst;
}

template <typename C>
const C *ext_of(const C *path) {
  const C *base = basename_of(path);
  if (base == nullptr) return nullptr;
  const C *dot = nullptr;
  for (const C *p = base; *p != 0; ++p) {
    if (*p == C('.')) dot = p;
  }
  return dot ? dot + 1 : nullptr;
}

/* Appends the pieces to path when the result fits in bufsize elements; else -1 and
 * path is left unchanged. */
template <typename C>
int append(C *path, size_t bufsize, const C *a, size_t alen, const C *b, size_t blen) {
  size_t n = length(path);
  if (n + alen + blen >= bufsize) return -1;
  std::memcpy(path + n, a, alen * sizeof(C));
  std::memcpy(path + n + alen, b, blen * sizeof(C));
  path[n + alen + blen] = 0;
  return 0;
}

template <typename C>
int join(C *dir, const C *name, size_t bufsize) {
  if (dir == nullptr) return -1;
  if (name == nullptr) return 0;
  static const C slash[1] = {C('/')};
  size_t n = length(dir);
  bool need_sep = n > 0 && !is_sep(dir[n - 1]);
  return append(dir, bufsize, slash, need_sep ? 1 : 0, name, length(name));
}

template <typename C>
C sep_for(int mode) {
  return mode == 2 ? C('\\') : C('/');
}

template <typename C>
void fix(C *path, int mode) {
  if (path == nullptr) return;
  C sep = sep_for<C>(mode);
  for (C *p = path; *p != 0; ++p) {
    if (is_sep(*p)) *p = sep;
  }
}

}  // namespace

extern "C" {

const char *qo_path_basename(const char *path) { return basename_of(path); }
const qo_uchar *qo_path_basename_u(const qo_uchar *path) { return basename_of(path); }

char *qo_path_dirname(char *dst, const char *path) { return dirname_of(dst, path, QO_PATH_SIZE); }
qo_uchar *qo_path_dirname_u(qo_uchar *dst, const qo_uchar *path) {
  return dirname_of(dst, path, QO_PATH_SIZE_U);
}

const char *qo_path_ext_get(const char *path) { return ext_of(path); }
const qo_uchar *qo_path_ext_get_u(const qo_uchar *path) { return ext_of(path); }

int qo_path_ext_set(char *path, const char *ext) {
  if (path == nullptr) return -1;
  if (ext == nullptr) return 0;
  if (ext[0] == '.') ++ext;
  if (ext[0] == 0) return 0;
  const char *cur = ext_of<char>(path);
  if (cur != nullptr && qo_strcmp_i(cur, ext) == 0) return 0;
  return append<char>(path, QO_PATH_SIZE, ".", 1, ext, std::strlen(ext));
}

int qo_path_ext_set_u(qo_uchar *path, const qo_uchar *ext) {
  if (path == nullptr) return -1;
  if (ext == nullptr) return 0;
  if (ext[0] == u'.') ++ext;
  if (ext[0] == 0) return 0;
  const qo_uchar *cur = ext_of<qo_uchar>(path);
  if (cur != nullptr && qo_strcmp_i_u(cur, ext) == 0) return 0;
  static const qo_uchar dot[1] = {u'.'};
  return append<qo_uchar>(path, QO_PATH_SIZE_U, dot, 1, ext, length(ext));
}

int qo_path_dircat(char *dir, const char *name) { return join(dir, name, QO_PATH_SIZE); }
int qo_path_filecat(char *dir, const char *name) { return join(dir, name, QO_PATH_SIZE); }
int qo_path_dircat_u(qo_uchar *dir, const qo_uchar *name) { return join(dir, name, QO_PATH_SIZE_U); }
int qo_path_filecat_u(qo_uchar *dir, const qo_uchar *name) { return join(dir, name, QO_PATH_SIZE_U); }

void qo_path_fix(char *path, int mode) { fix(path, mode); }
void qo_path_fix_u(qo_uchar *path, int mode) { fix(path, mode); }

char qo_path_sep_char(void) { return '/'; }
char qo_path_sep_char_type(int mode) { return sep_for<char>(mode); }

}  // extern "C"
