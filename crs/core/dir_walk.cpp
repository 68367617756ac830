/* Directory walks: call a routine for each regular file whose name matches a glob
 * pattern (optionally recursing), sorted listings of the matches, and the first match
 * of a pattern. Paths handed to callbacks are UTF-16. */
#include <dirent.h>

#include <cstring>

#include "crs/core/path_internal.h"
#include "crs/core/qo_path.h"
#include "crs/core/qo_unicode.h"

using qo_path_detail::to_utf8;

namespace {

/* Full UTF-16 path of entry name under dir; false when it does not fit the path buffer. */
bool entry_path(const qo_uchar *dir, const char *name, qo_uchar *out) {
  qo_uchar uname[QO_PATH_SIZE_U];
  if (qo_str_utf8_to_uni_len(name) >= QO_PATH_SIZE_U) return false;
  qo_str_utf8_to_uni(uname, name, QO_PATH_SIZE_U);
  if (qo_strncpy_u(out, dir, QO_PATH_SIZE_U) != qo_strlen_u(dir)) return false;
  return qo_path_filecat_u(out, uname) == 0;
}

int walk(const qo_uchar *dir, const char *pattern, void *ctx, int recurse, qo_dir_callback callback) {
  char dir8[QO_PATH_SIZE];
  if (!to_utf8(dir, dir8)) return 0;
  DIR *d = ::opendir(dir8);
  if (d == nullptr) return 0;
  int result = 0;
  while (struct dirent *e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    qo_uchar full[QO_PATH_SIZE_U];
    if (!entry_path(dir, e->d_name, full)) continue;  // beyond the library's path limits
    int type = qo_path_type_u(full);
    if (type == 0) continue;  // vanished or dangling: the other entries still count
    if (type == 1) {
      bool match = pattern == nullptr || pattern[0] == 0 || qo_str_glob_match_u(qo_path_basename_u(full), pattern);
      if (match) result = callback(ctx, full);
    } else if (type == 2 && recurse) {
      result = walk(full, pattern, ctx, recurse, callback);
    }
    if (result != 0) break;
  }
  ::closedir(d);
  return result;
}

int compare_ci(const void *key, const void *elem) {
  return qo_strcmp_ci(static_cast<const char *>(key), static_cast<const char *>(elem));
}

int compare_ci_u(const void *key, const void *elem) {
  return qo_strcmp_ci_u(static_cast<const qo_uchar *>(key), static_cast<const qo_uchar *>(elem));
}

/* Inserts each path in UTF-8 into the vector; a failed insert ends the walk. */
int list_one(void *ctx, const qo_uchar *path) {
  char elem[QO_DIR_LIST_ELEM] = {};
  qo_str_uni_to_utf8(elem, path, QO_DIR_LIST_ELEM);
  return qo_vector_insert(static_cast<qo_vector *>(ctx), elem, elem, compare_ci) == 0 ? 0 : -1;
}

int list_one_u(void *ctx, const qo_uchar *path) {
  qo_uchar elem[QO_DIR_LIST_ELEM_U / sizeof(qo_uchar)] = {};
  qo_strncpy_u(elem, path, QO_DIR_LIST_ELEM_U / sizeof(qo_uchar));
  return qo_vector_insert(static_cast<qo_vector *>(ctx), elem, elem, compare_ci_u) == 0 ? 0 : -1;
}

int find_one(void *ctx, const qo_uchar *path) {
  char *out = static_cast<char *>(ctx);
  if (out != nullptr) qo_str_uni_to_utf8(out, qo_path_basename_u(path), QO_PATH_SIZE);
  return 1;
}

}  // namespace

extern "C" {

int qo_dir_process_u(const qo_uchar *dir, const char *pattern, void *ctx, int recurse,
                     qo_dir_callback callback) {
  if (dir == nullptr || dir[0] == 0 || callback == nullptr) return 0;
  return walk(dir, pattern, ctx, recurse, callback);
}

int qo_dir_process(const char *dir, const char *pattern, void *ctx, int recurse, qo_dir_callback callback) {
  if (dir == nullptr || dir[0] == 0) return 0;
  qo_uchar udir[QO_PATH_SIZE_U];
  if (qo_str_utf8_to_uni_len(dir) >= QO_PATH_SIZE_U) return 0;  // beyond the path limits
  qo_str_utf8_to_uni(udir, dir, QO_PATH_SIZE_U);
  return qo_dir_process_u(udir, pattern, ctx, recurse, callback);
}

qo_vector *qo_dir_list(const char *dir, const char *pattern, int recurse) {
  qo_vector *v = qo_vector_create(QO_DIR_LIST_ELEM, 16, 16);
  if (v != nullptr) qo_dir_process(dir, pattern, v, recurse, list_one);
  return v;
}

qo_vector *qo_dir_list_u(const qo_uchar *dir, const char *pattern, int recurse) {
  qo_vector *v = qo_vector_create(QO_DIR_LIST_ELEM_U, 16, 16);
  if (v != nullptr) qo_dir_process_u(dir, pattern, v, recurse, list_one_u);
  return v;
}

int qo_dir_find_file(const char *dir, const char *pattern, char *out, int recurse) {
  return qo_dir_process(dir, pattern, out, recurse, find_one) == 1 ? 1 : 0;
}

}  // extern "C"
