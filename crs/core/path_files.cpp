/* File-system routines over paths: type tests, directory creation (with parents),
 * file removal and opening, and small one-line text files. UTF-16 forms convert the
 * path to UTF-8 and call the 8-bit routine. Every file the library reads (definition
 * databases, grids, init and properties files) is opened here, and only a regular file is
 * opened for reading: a FIFO, a device or a link to one would block the reader or never end. */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "crs/core/path_internal.h"
#include "crs/core/qo_path.h"

using qo_path_detail::to_utf8;

namespace {

bool is_sep(char c) { return c == '/' || c == '\\'; }

/* Creates path and each missing directory above it, starting from an existing root:
 * "/" for an absolute path, "X:/" for a drive root, else the current directory. */
int make_dir_with_parents(const char *path) {
  char built[QO_PATH_SIZE + 2];
  size_t n = 0;
  const char *rest = path;
  if (is_sep(path[0])) {
    built[n++] = '/';
    rest = path + 1;
  } else if (path[0] != 0 && path[1] == ':' && is_sep(path[2])) {
    built[n++] = path[0];
    built[n++] = ':';
    built[n++] = '/';
    rest = path + 3;
  } else {
    built[n++] = '.';
    built[n++] = '/';
  }
  built[n] = 0;
  if (!qo_path_dir_exists(built)) return -1;
  if (n + std::strlen(rest) >= sizeof built) return -1;
  for (const char *p = rest;; ++p) {
    bool end = *p == 0;
    if (end || is_sep(*p)) {
      built[n] = 0;
      if (!qo_path_dir_exists(built) && qo_path_mkdir(built) != 0) return -1;
      if (end) break;
      built[n++] = '/';
    } else {
      built[n++] = *p;
    }
  }
  return 0;
}

/* Opens a regular file for reading (mode "r", "rb", "r+" ...); anything else is refused
 * without waiting on it: the name is examined first, then opened without blocking, and the
 * open file examined again, so that a file swapped for a FIFO in between is refused too. */
FILE *open_regular(const char *path, const char *mode) {
  struct stat st;
  if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  const int access = std::strchr(mode, '+') != nullptr ? O_RDWR : O_RDONLY;
  const int fd = ::open(path, access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags != -1) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  FILE *f = ::fdopen(fd, mode);
  if (f == nullptr) ::close(fd);
  return f;
}

}  // namespace

extern "C" {

int qo_path_type(const char *path) {
  struct stat st;
  if (path == nullptr || ::stat(path, &st) != 0) return 0;
  if (S_ISDIR(st.st_mode)) return 2;
  if (S_ISREG(st.st_mode)) return 1;
  return 3;
}

int qo_path_type_u(const qo_uchar *path) {
  char p[QO_PATH_SIZE];
  return to_utf8(path, p) ? qo_path_type(p) : 0;
}

int qo_path_file_exists(const char *path) { return qo_path_type(path) == 1; }
int qo_path_file_exists_u(const qo_uchar *path) { return qo_path_type_u(path) == 1; }
int qo_path_dir_exists(const char *path) { return qo_path_type(path) == 2; }
int qo_path_dir_exists_u(const qo_uchar *path) { return qo_path_type_u(path) == 2; }

int qo_path_mkdir(const char *path) {
  if (path == nullptr) return -1;
  return ::mkdir(path, 0777) == 0 ? 0 : -1;
}

int qo_path_mkdir_u(const qo_uchar *path) {
  char p[QO_PATH_SIZE];
  return to_utf8(path, p) ? qo_path_mkdir(p) : -1;
}

int qo_path_make_dir(const char *path, int parents) {
  if (path == nullptr || path[0] == 0) return -1;
  if (qo_path_dir_exists(path)) return 0;
  if (!parents) return qo_path_mkdir(path);
  return make_dir_with_parents(path);
}

int qo_path_make_dir_u(const qo_uchar *path, int parents) {
  char p[QO_PATH_SIZE];
  return to_utf8(path, p) ? qo_path_make_dir(p, parents) : -1;
}

int qo_path_file_delete(const char *path) {
  if (path == nullptr) return -1;
  return ::unlink(path) == 0 ? 0 : -1;
}

int qo_path_file_delete_u(const qo_uchar *path) {
  char p[QO_PATH_SIZE];
  return to_utf8(path, p) ? qo_path_file_delete(p) : -1;
}

FILE *qo_path_fopen(const char *path, const char *mode) {
  if (path == nullptr || mode == nullptr) return nullptr;
  if (mode[0] == 'r') return open_regular(path, mode);
  return std::fopen(path, mode);
}

long long qo_path_fsize(FILE *fp) {
  struct stat st;
  if (fp == nullptr || ::fstat(::fileno(fp), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<long long>(st.st_size);
}

FILE *qo_path_fopen_u(const qo_uchar *path, const char *mode) {
  char p[QO_PATH_SIZE];
  return to_utf8(path, p) ? qo_path_fopen(p, mode) : nullptr;
}

int qo_path_load_str(const char *path, char *buf, int size) {
  if (buf != nullptr && size > 0) buf[0] = 0;
  if (path == nullptr || path[0] == 0 || buf == nullptr || size <= 0) return -1;
  FILE *f = qo_path_fopen(path, "r");
  if (f == nullptr) return -1;
  size_t got = std::fread(buf, 1, static_cast<size_t>(size - 1), f);
  std::fclose(f);
  size_t out = 0;
  for (size_t i = 0; i < got; ++i) {  // lines run together, tabs become spaces
    if (buf[i] == '\n') continue;
    buf[out++] = buf[i] == '\t' ? ' ' : buf[i];
  }
  buf[out] = 0;
  qo_str_trim_buf(buf);
  return 0;
}

int qo_path_load_str_u(const qo_uchar *path, char *buf, int size) {
  char p[QO_PATH_SIZE];
  if (!to_utf8(path, p)) {
    if (buf != nullptr && size > 0) buf[0] = 0;
    return -1;
  }
  return qo_path_load_str(p, buf, size);
}

int qo_path_save_str(const char *path, const char *text, int make_dirs) {
  if (path == nullptr || path[0] == 0 || text == nullptr) return -1;
  if (make_dirs) {
    if (std::strlen(path) >= QO_PATH_SIZE) return -1;  // beyond the library's path limits
    char dir[QO_PATH_SIZE];
    qo_path_dirname(dir, path);
    if (dir[0] != 0 && qo_path_make_dir(dir, 1) != 0) return -1;  // "" is the root
  }
  FILE *f = std::fopen(path, "w");
  if (f == nullptr) return -1;
  bool written = std::fprintf(f, "%s\n", text) >= 0;
  bool closed = std::fclose(f) == 0;
  return written && closed ? 0 : -1;
}

int qo_path_save_str_u(const qo_uchar *path, const char *text, int make_dirs) {
  char p[QO_PATH_SIZE];
  return to_utf8(path, p) ? qo_path_save_str(p, text, make_dirs) : -1;
}

}  // extern "C"
