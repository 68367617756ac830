/* NTv2 grid shift files: the binary (".gsb") and text (".gsa") forms read into an ntv2_grid
 * of sub-grid records, linked into their parent/child tree, optionally cut to an extent, with
 * node values in memory or read from the open file on demand; the writer; and the shift
 * interpolation used by the "NTv2" transformation method. Bounds are held in degrees with
 * longitudes positive east; node values stay in file units and file sign (longitude shifts
 * positive west). */
#ifndef NTV2_GRID_H
#define NTV2_GRID_H

#include <stdio.h>

#include "crs/core/qo_mutex.h"

#ifdef __cplusplus
extern "C" {
#endif

#define NTV2_HEADER_SIZE 176 /* 11 records of 16 bytes */

typedef struct ntv2_rec ntv2_rec;
struct ntv2_rec {
  char name[12];
  char parent_name[12];
  ntv2_rec *parent;
  ntv2_rec *child;
  ntv2_rec *next;
  int active;
  int num_children;
  int index;
  int gs_count;
  int nrows, ncols;
  double lat_min, lat_max, lat_inc;
  double lon_min, lon_max, lon_inc;
  long data_offset;
  int skip_south, skip_north, skip_west, skip_east;
  float *shifts;     /* gs_count pairs (longitude, latitude) or null */
  float *accuracies; /* gs_count pairs (longitude, latitude) or null */
};

typedef struct ntv2_grid {
  char path[1024];
  int file_type; /* 1 binary, 2 text */
  int num_subfiles;
  int num_parents;
  int keep_headers;
  int padded;
  int swapped;
  unsigned fix_flags;
  double to_degrees;
  double to_seconds;
  char gs_type[16];
  double lat_min, lat_max;
  double lon_min, lon_max;
  ntv2_rec *recs;
  ntv2_rec *first_parent;
  FILE *fp;
  qo_mutex *mutex;
  unsigned char *ov_header;
  unsigned char *sf_headers;
} ntv2_grid;

/* Error codes. */
enum {
  NTV2_ERR_OK = 0,
  NTV2_ERR_NO_MEMORY = 1,
  NTV2_ERR_IOERR = 2,
  NTV2_ERR_NULL_HDR = 3,
  NTV2_ERR_FILE_NEEDS_FIXING = 101,
  NTV2_ERR_LAT_MIN_GE_MAX = 201,
  NTV2_ERR_LON_MIN_GE_MAX = 202,
  NTV2_ERR_INVALID_LAT_MIN = 203,
  NTV2_ERR_INVALID_LAT_MAX = 204,
  NTV2_ERR_INVALID_LAT_INC = 205,
  NTV2_ERR_INVALID_LON_INC = 206,
  NTV2_ERR_INVALID_LON_MIN = 207,
  NTV2_ERR_INVALID_LON_MAX = 208,
  NTV2_ERR_INVALID_NUM_OREC = 301,
  NTV2_ERR_INVALID_NUM_SREC = 302,
  NTV2_ERR_INVALID_NUM_FILE = 303,
  NTV2_ERR_INVALID_GS_TYPE = 304,
  NTV2_ERR_INVALID_GS_COUNT = 305,
  NTV2_ERR_INVALID_DELTA = 306,
  NTV2_ERR_INVALID_PARENT_NAME = 307,
  NTV2_ERR_PARENT_NOT_FOUND = 308,
  NTV2_ERR_NO_TOP_LEVEL_PARENT = 309,
  NTV2_ERR_PARENT_LOOP = 310,
  NTV2_ERR_PARENT_OVERLAP = 311,
  NTV2_ERR_SUBFILE_OVERLAP = 312,
  NTV2_ERR_INVALID_EXTENT = 313,
  NTV2_ERR_HDRS_NOT_READ = 314,
  NTV2_ERR_UNKNOWN_FILETYPE = 315,
  NTV2_ERR_FILE_NOT_BINARY = 316,
  NTV2_ERR_FILE_NOT_ASCII = 317,
  NTV2_ERR_NULL_PATH = 318,
  NTV2_ERR_ORIG_DATA_NOT_KEPT = 319,
  NTV2_ERR_DATA_NOT_READ = 320,
  NTV2_ERR_CANNOT_OPEN_FILE = 321,
  NTV2_ERR_UNEXPECTED_EOF = 322,
  NTV2_ERR_INVALID_LINE = 323
};

/* Fix flags. */
#define NTV2_FIX_UNPRINTABLE 0x01
#define NTV2_FIX_LOWERCASE 0x02
#define NTV2_FIX_NON_ALPHAMERIC 0x04
#define NTV2_FIX_BLANK_PARENT_NAME 0x08
#define NTV2_FIX_BLANK_SUBFILE_NAME 0x10
#define NTV2_FIX_END_REC_NOT_FOUND 0x20
#define NTV2_FIX_END_REC_NAME_NOT_ALPHA 0x40
#define NTV2_FIX_END_REC_PAD_NOT_ZERO 0x80

ntv2_grid *ntv2_load_file(const char *path, int keep_headers, int load_values, const double *extent, int *err);
int ntv2_write_file(ntv2_grid *grid, const char *path, int byte_order);
void ntv2_delete(ntv2_grid *grid);
int ntv2_filetype(const char *path);
const char *ntv2_errmsg(int code, char *buf);
/* Listing of the sub-grids; flags 0x4: one summary line for the file. */
/* Checks and repairs a loaded grid, reporting to fp when not null: 0 clean, 101 repairs only,
 * else the code of the last failed check. */
int ntv2_validate(ntv2_grid *grid, FILE *fp);
void ntv2_list(const ntv2_grid *grid, FILE *fp, int flags, int header);
/* Dump; flags 0x1 header images, 0x2 overview and records, 0x4 summary, 0x10 node values,
 * 0x20 accuracies for node values; which < 0 every sub-grid, else that one. */
void ntv2_dump(const ntv2_grid *grid, FILE *fp, int flags, int which);

/* Interpolation (the transformation method). */
ntv2_rec *ntv2_find_rec(const ntv2_grid *grid, int *kind, double x, double y);
void ntv2_calculate_shifts(const ntv2_grid *grid, const ntv2_rec *rec, int kind, double *dx, double *dy,
                           double x, double y);
double ntv2_get_shift(const ntv2_grid *grid, const ntv2_rec *rec, int row, int col, int component);
int ntv2_forward(const ntv2_grid *grid, int n, double *xy, double factor);
int ntv2_inverse(const ntv2_grid *grid, int n, double *xy, double factor);
int ntv2_transform(const ntv2_grid *grid, int n, double *xy, int direction, double factor);

/* Shared by the reader, writer and method. */
int ntv2_eq(double a, double b);
int ntv2_dtoi(double d);
char *ntv2_dtoa(double d, char *buf); /* buf of at least 64 bytes */

#ifdef __cplusplus
}
#endif

#endif
