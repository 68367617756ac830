/* Path strings, file and directory tests, small text files, directory walks and sorted
 * listings, the environment, the installation's data directories and the data home
 * (the ";"-separated directories where grid, PROJ.4 init and other support files are
 * found), plus thin wrappers over the C heap, bounded formatting and console output. */
#ifndef QO_PATH_H
#define QO_PATH_H

#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>

#include "crs/core/qo_string.h"
#include "crs/core/qo_vector.h"

#ifdef __cplusplus
extern "C" {
#endif

#define QO_PATH_SIZE 768       /* bytes of an 8-bit path buffer (767 characters) */
#define QO_PATH_SIZE_U 256     /* units of a UTF-16 path buffer (255 characters) */
#define QO_DATAHOME_SIZE 2048  /* bytes of the data-home list (2047 characters) */
#define QO_DIR_LIST_ELEM 768   /* element size of qo_dir_list (UTF-8 path) */
#define QO_DIR_LIST_ELEM_U 512 /* element size of qo_dir_list_u (UTF-16 path) */

/* Path strings. "/" and "\" are both separators; "/" is the native one. Routines that
 * append in place assume a path buffer of QO_PATH_SIZE bytes (QO_PATH_SIZE_U units)
 * and answer -1, leaving the path unchanged, when the result would not fit. */
const char *qo_path_basename(const char *path);
const qo_uchar *qo_path_basename_u(const qo_uchar *path);
char *qo_path_dirname(char *dst, const char *path);
qo_uchar *qo_path_dirname_u(qo_uchar *dst, const qo_uchar *path);
const char *qo_path_ext_get(const char *path);
const qo_uchar *qo_path_ext_get_u(const qo_uchar *path);
int qo_path_ext_set(char *path, const char *ext);
int qo_path_ext_set_u(qo_uchar *path, const qo_uchar *ext);
int qo_path_dircat(char *dir, const char *name);
int qo_path_filecat(char *dir, const char *name);
int qo_path_dircat_u(qo_uchar *dir, const qo_uchar *name);
int qo_path_filecat_u(qo_uchar *dir, const qo_uchar *name);
void qo_path_fix(char *path, int mode);
void qo_path_fix_u(qo_uchar *path, int mode);
char qo_path_sep_char(void);
char qo_path_sep_char_type(int mode);

/* File system. qo_path_type: 0 cannot be examined, 1 regular file, 2 directory, 3 other. */
int qo_path_type(const char *path);
int qo_path_type_u(const qo_uchar *path);
int qo_path_file_exists(const char *path);
int qo_path_file_exists_u(const qo_uchar *path);
int qo_path_dir_exists(const char *path);
int qo_path_dir_exists_u(const qo_uchar *path);
int qo_path_mkdir(const char *path);
int qo_path_mkdir_u(const qo_uchar *path);
int qo_path_make_dir(const char *path, int parents);
int qo_path_make_dir_u(const qo_uchar *path, int parents);
int qo_path_file_delete(const char *path);
int qo_path_file_delete_u(const qo_uchar *path);
/* Opens with the C library's stream modes; a mode that reads ("r", "rb", "r+") opens only a
 * regular file (links followed), so that no reader waits on a FIFO or reads a device. */
FILE *qo_path_fopen(const char *path, const char *mode);
FILE *qo_path_fopen_u(const qo_uchar *path, const char *mode);
/* Length in bytes of the regular file open on fp; -1 when it cannot be told. Readers compare
 * the counts a header claims with it before they allocate. */
long long qo_path_fsize(FILE *fp);
int qo_path_load_str(const char *path, char *buf, int size);
int qo_path_load_str_u(const qo_uchar *path, char *buf, int size);
int qo_path_save_str(const char *path, const char *text, int make_dirs);
int qo_path_save_str_u(const qo_uchar *path, const char *text, int make_dirs);

/* Directories. The callback receives the UTF-16 full path of each matching regular
 * file; a non-zero result ends the walk and is returned. */
typedef int (*qo_dir_callback)(void *ctx, const qo_uchar *path);
int qo_dir_process(const char *dir, const char *pattern, void *ctx, int recurse, qo_dir_callback callback);
int qo_dir_process_u(const qo_uchar *dir, const char *pattern, void *ctx, int recurse,
                     qo_dir_callback callback);
qo_vector *qo_dir_list(const char *dir, const char *pattern, int recurse);
qo_vector *qo_dir_list_u(const qo_uchar *dir, const char *pattern, int recurse);
int qo_dir_find_file(const char *dir, const char *pattern, char *out, int recurse);

/* Environment, installation data directories and data home. qo_get_pelmar_data_dirs
 * appends to dst, a buffer of QO_DATAHOME_SIZE bytes; entries that would not fit are
 * left out. qo_datahome_find writes into out (QO_PATH_SIZE bytes, or null). */
const char *qo_getenv(const char *name);
void qo_get_pelmar_data_dirs(char *dst);
void qo_datahome_setdir(const char *list);
void qo_datahome_setdir_u(const qo_uchar *list);
const char *qo_datahome_getdir(void);
const qo_uchar *qo_datahome_getdir_u(void);
typedef const char *(*qo_datahome_fn)(void);
void qo_datahome_setfunc(qo_datahome_fn fn);
int qo_datahome_find(char *out, const char *sub1, const char *sub2, const char *name, const char *ext, int mode);
FILE *qo_datahome_open(char *out, const char *sub1, const char *sub2, const char *name, const char *ext,
                       int mode);

/* Platform wrappers. */
void *qo_sysmem_malloc(size_t size);
void *qo_sysmem_calloc(size_t count, size_t size);
void *qo_sysmem_realloc(void *p, size_t size);
void qo_sysmem_free(void *p);
char *qo_sysmem_strdup(const char *s);
int qo_vsnprintf(char *buf, int size, const char *format, va_list args);
int qo_snprintf(char *buf, int size, const char *format, ...) __attribute__((format(printf, 3, 4)));
int qo_odprintf(const char *format, ...) __attribute__((format(printf, 1, 2)));
int qo_atexit(void (*routine)(void));

#ifdef __cplusplus
}
#endif
#endif
