/* The environment, the installation's coordinate-system data directories and the data
 * home: a process-wide ";"-separated list of directories (from QODATAHOME unless set)
 * searched for grid files, PROJ.4 init files and other support files. Names looked up
 * there come from definition strings, so they must stay inside the data-home
 * directories: absolute names and ".." components are refused. */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "crs/core/qo_path.h"
#include "crs/core/qo_run_once.h"
#include "crs/core/qo_unicode.h"

namespace {

/* The data-home cache; never freed. The first reader fills it from QODATAHOME under the
 * mutex while other threads wait; `start` counts as done only once the lists are set. */
struct DataHome {
  std::mutex mutex;
  qo::RunOnce start;
  char list[QO_DATAHOME_SIZE] = {};
  qo_uchar list_u[QO_DATAHOME_SIZE] = {};
};
DataHome g_home;

bool is_sep(char c) { return c == '/' || c == '\\'; }

void drop_trailing_sep(char *s) {
  size_t n = std::strlen(s);
  if (n > 0 && is_sep(s[n - 1])) s[n - 1] = 0;
}

void drop_trailing_sep_u(qo_uchar *s) {
  int n = qo_strlen_u(s);
  if (n > 0 && (s[n - 1] == u'/' || s[n - 1] == u'\\')) s[n - 1] = 0;
}

/* Appends ";" (when dst is not empty) and the pieces to the data-directory list;
 * an entry that would not fit is left out. */
void append_entry(char *dst, const char *value, size_t value_len, const char *suffix) {
  size_t n = std::strlen(dst);
  size_t sep = n > 0 ? 1 : 0;
  size_t slen = std::strlen(suffix);
  if (n + sep + value_len + slen >= QO_DATAHOME_SIZE) return;
  if (sep) dst[n++] = ';';
  std::memcpy(dst + n, value, value_len);
  std::memcpy(dst + n + value_len, suffix, slen + 1);
}

/* Reads one properties file; true when a line named the installation's data. */
bool read_properties(const char *file, char *dst) {
  FILE *f = qo_path_fopen(file, "r");
  if (f == nullptr) return false;
  bool named = false;
  char line[1024];
  while (std::fgets(line, sizeof line, f) != nullptr) {
    qo_str_strip(line);
    if (std::strstr(line, "CoordinateSystemsData") == nullptr) continue;
    named = true;
    const char *eq = std::strchr(line, '=');
    if (eq != nullptr) append_entry(dst, eq + 1, std::strlen(eq + 1), "/qodata");
  }
  std::fclose(f);
  return named;
}

/* A name that stays below the directory it is joined to: relative, without ".."
 * components (either separator). */
bool stays_inside(const char *name) {
  if (name == nullptr) return true;
  if (is_sep(name[0])) return false;
  const char *comp = name;
  for (const char *p = name;; ++p) {
    if (*p == 0 || is_sep(*p)) {
      if (p - comp == 2 && comp[0] == '.' && comp[1] == '.') return false;
      if (*p == 0) break;
      comp = p + 1;
    }
  }
  return true;
}

bool present(const char *s) { return s != nullptr && s[0] != 0; }

/* Looks for leaf in dir (a path buffer): mode 0 by its exact name, mode 1 by the first
 * case-insensitive glob match. On success dir holds the file's path. */
bool find_in_dir(char *dir, const char *leaf, int mode) {
  if (!qo_path_dir_exists(dir)) return false;
  if (mode == 0) {
    return qo_path_filecat(dir, leaf) == 0 && qo_path_file_exists(dir);
  }
  if (mode == 1) {
    char found[QO_PATH_SIZE];
    if (!qo_dir_find_file(dir, leaf, found, 0)) return false;
    return qo_path_filecat(dir, found) == 0 && qo_path_file_exists(dir);
  }
  return false;
}

/* Directory of one data-home entry for the lookup: entry/sub1/sub2/<name's directory>. */
bool entry_dir(char *out, const char *entry, const char *sub1, const char *sub2, const char *name_dir) {
  if (qo_strncpy(out, entry, QO_PATH_SIZE) != static_cast<int>(std::strlen(entry))) return false;
  if (present(sub1) && qo_path_dircat(out, sub1) != 0) return false;
  if (present(sub2) && qo_path_dircat(out, sub2) != 0) return false;
  if (present(name_dir) && qo_path_dircat(out, name_dir) != 0) return false;
  return true;
}

}  // namespace

extern "C" {

const char *qo_getenv(const char *name) {
  if (name == nullptr || name[0] == 0) return nullptr;
  return std::getenv(name);
}

void qo_get_pelmar_data_dirs(char *dst) {
  if (dst == nullptr) return;
  bool named = false;
  const char *home = qo_getenv("UNIXHOME");
  if (home != nullptr) {
    qo_vector *files = qo_dir_list(home, ".TOLV.properties*", 0);
    for (int i = 0; i < qo_vector_length(files); ++i) {
      if (read_properties(static_cast<const char *>(qo_vector_get_ptr(files, i)), dst)) named = true;
    }
    qo_vector_destroy(files);
  }
  if (!named) {
    const char *install = qo_getenv("INSTALLDIR");
    if (install == nullptr) install = qo_getenv("installDir");
    if (install != nullptr) {
      append_entry(dst, install, strnlen(install, 255), "/../coordinatesystemsdata/qodata");
    }
  }
  qo_path_fix(dst, 0);
}

namespace {

void datahome_fill(const char *list) {
  g_home.list[0] = 0;
  g_home.list_u[0] = 0;
  if (list == nullptr || list[0] == 0 || std::strlen(list) >= QO_DATAHOME_SIZE) return;
  std::strcpy(g_home.list, list);
  qo_str_utf8_to_uni(g_home.list_u, list, QO_DATAHOME_SIZE);
  drop_trailing_sep(g_home.list);
  drop_trailing_sep_u(g_home.list_u);
}

void datahome_fill_u(const qo_uchar *list) {
  g_home.list[0] = 0;
  g_home.list_u[0] = 0;
  if (list == nullptr || list[0] == 0 || qo_strlen_u(list) >= QO_PATH_SIZE_U) return;
  if (qo_str_uni_to_utf8_len(list) >= QO_DATAHOME_SIZE) return;
  qo_strcpy_u(g_home.list_u, list);
  qo_str_uni_to_utf8(g_home.list, list, QO_DATAHOME_SIZE);
  drop_trailing_sep(g_home.list);
  drop_trailing_sep_u(g_home.list_u);
}

/* The default data home, set once by the first reader. */
void datahome_start() {
  g_home.start.run<std::lock_guard<std::mutex>>([] { datahome_fill(qo_getenv("QODATAHOME")); }, g_home.mutex);
}

}  // namespace

void qo_datahome_setdir(const char *list) {
  std::lock_guard<std::mutex> lock(g_home.mutex);
  datahome_fill(list);
  g_home.start.set_done();
}

void qo_datahome_setdir_u(const qo_uchar *list) {
  std::lock_guard<std::mutex> lock(g_home.mutex);
  datahome_fill_u(list);
  g_home.start.set_done();
}

const char *qo_datahome_getdir(void) {
  datahome_start();
  return g_home.list;
}

const qo_uchar *qo_datahome_getdir_u(void) {
  datahome_start();
  return g_home.list_u;
}

void qo_datahome_setfunc(qo_datahome_fn fn) { qo_datahome_setdir(fn != nullptr ? fn() : nullptr); }

int qo_datahome_find(char *out, const char *sub1, const char *sub2, const char *name, const char *ext, int mode) {
  char local[QO_PATH_SIZE];
  if (out == nullptr) out = local;
  out[0] = 0;
  const char *home = qo_datahome_getdir();
  if (!present(name) || home[0] == 0) return 0;
  if (qo_strncmp_i2(name, "dataset_") == 0) name += 8;

  char fname[QO_PATH_SIZE];
  qo_strncpy(fname, name, QO_NAME_LEN + 1);
  if (qo_path_ext_set(fname, ext) != 0) return 0;
  if (!stays_inside(fname) || !stays_inside(sub1) || !stays_inside(sub2)) return 0;

  /* A name with a directory part: that part joins the search directory. */
  char name_dir[QO_PATH_SIZE] = {};
  const char *leaf = fname;
  const char *cut = std::strrchr(fname, '/');
  if (cut == nullptr) cut = std::strrchr(fname, '\\');
  if (cut != nullptr) {
    std::memcpy(name_dir, fname, static_cast<size_t>(cut - fname));
    leaf = cut + 1;
  }
  if (leaf[0] == 0) return 0;  // names no file

  qo_token_list entries;
  if (qo_str_tokenize(&entries, home, ";", 0) < 0) return 0;
  for (int i = 0; i < entries.count; ++i) {
    const char *entry = entries.tokens[i];
    if (entry[0] == 0) continue;  // an empty entry names no directory
    if (!entry_dir(out, entry, sub1, sub2, name_dir)) continue;
    if (find_in_dir(out, leaf, mode)) return 1;
  }
  return 0;
}

FILE *qo_datahome_open(char *out, const char *sub1, const char *sub2, const char *name, const char *ext,
                       int mode) {
  char local[QO_PATH_SIZE];
  if (out == nullptr) out = local;
  if (!qo_datahome_find(out, sub1, sub2, name, ext, mode)) return nullptr;
  return qo_path_fopen(out, "rb");
}

}  // extern "C"
