/* GEOCON grid files: a regular latitude/longitude lattice whose nodes hold a latitude, a
 * longitude and a height shift, in binary (".gcb", either byte order) and text (".gca")
 * form. The handle holds the grid (or the part an extent kept) in memory, or reads nodes from
 * the open binary file on demand under its mutex. The conversion routines interpolate the
 * three shifts (bilinear, bicubic, smooth or the default biquadratic) and convert points
 * forward, or backward by fixed-point iteration. */
#ifndef GEOCON_GRID_H
#define GEOCON_GRID_H

#include <stdint.h>
#include <stdio.h>

#include "crs/core/qo_mutex.h"

#ifdef __cplusplus
extern "C" {
#endif

#define GEOCON_MAGIC 0x47434F4E
#define GEOCON_HEADER_SIZE 632

/* The 632-byte file header, numbers in host order once loaded. */
typedef struct geocon_hdr {
  int32_t magic;
  int32_t version;
  int32_t hdr_len;
  int32_t reserved;
  char info[80];
  char source[80];
  char date[24];
  int32_t lat_dir; /* 1: rows run north to south in the file */
  int32_t lon_dir; /* 1: nodes run east to west within a row */
  int32_t nrows;
  int32_t ncols;
  double lat_south;
  double lat_north;
  double lon_west;
  double lon_east;
  double lat_delta;
  double lon_delta;
  double horz_scale;
  double vert_scale;
  char from_gcs[80];
  char from_vcs[80];
  double from_semi_major;
  double from_flattening;
  char to_gcs[80];
  char to_vcs[80];
  double to_semi_major;
  double to_flattening;
} geocon_hdr;

/* One node: shifts in node units (divide by horz_scale or vert_scale). */
typedef struct geocon_point {
  float lat_shift;
  float lon_shift;
  float hgt_shift;
} geocon_point;

typedef struct geocon_grid {
  geocon_hdr header;
  char path[1024];
  int32_t file_type; /* 1 binary, 2 text */
  int32_t swapped;
  int64_t data_offset;
  int32_t line_count;
  int32_t nrows, ncols;
  double lat_south, lat_north, lon_west, lon_east;
  int32_t lat_dir, lon_dir;
  double lat_delta, lon_delta, horz_scale, vert_scale;
  double margin_south, margin_north, margin_west, margin_east;
  FILE *fp;
  qo_mutex *mutex;
  geocon_point *nodes; /* nrows x ncols, row 0 south, column 0 west */
} geocon_grid;

geocon_grid *geocon_create(void);
void geocon_delete(geocon_grid *grid);
int geocon_filetype(const char *path);
/* extent: null or {south, west, north, east} in degrees. */
geocon_grid *geocon_load(const char *path, const double *extent, int load, int *error);
int geocon_write(const geocon_grid *grid, const char *path, int byte_order, int *error);
const char *geocon_errmsg(int code, char *buffer);
void geocon_dump_hdr(const geocon_grid *grid, FILE *fp);
void geocon_dump_data(const geocon_grid *grid, FILE *fp);
void geocon_list_hdr(const geocon_grid *grid, FILE *fp, int heading);

/* Conversions; points are (longitude, latitude) pairs, ang_factor turns their unit into
 * degrees, hgt_factor turns the heights' unit into the grid's height unit. */
int geocon_forward(const geocon_grid *grid, int scheme, int n, double *xy, double *h, double ang_factor,
                   double hgt_factor);
int geocon_inverse(const geocon_grid *grid, int scheme, int n, double *xy, double *h, double ang_factor,
                   double hgt_factor);
int geocon_transform(const geocon_grid *grid, int scheme, int n, double *xy, double *h, int direction,
                     double ang_factor, double hgt_factor);

/* Internal, shared by the reader, the method and the conversions. geocon_load that also
 * writes why a load failed (which value of the header is wrong) into why. */
geocon_grid *gc_load_why(const char *path, const double *extent, int load, int *error, char *why, int why_size);
void gc_get_shift(const geocon_grid *grid, geocon_point *node, int row, int col);
void gc_calculate_shifts(const geocon_grid *grid, int scheme, double *dlat, double *dlon, double *dhgt, double lat,
                         double lon);
double gc_delta(double lon);
int gc_eq(double a, double b);

#ifdef __cplusplus
}
#endif
#endif
