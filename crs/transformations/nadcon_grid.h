/* NADCON-layout grid pairs: a latitude-shift file (".las") and a longitude-shift file
 * (".los") of float32 shifts in arc-seconds on a regular lattice, in either byte order. The
 * handle holds both arrays in memory (whole or cut to an extent), or reads values from the two
 * open files on demand under its mutex. Shared by the "NADCON" and "HARN" methods. */
#ifndef NADCON_GRID_H
#define NADCON_GRID_H

#include <stdint.h>
#include <stdio.h>

#include "crs/core/qo_mutex.h"

#ifdef __cplusplus
extern "C" {
#endif

struct qo_constants;
struct qo_gcs_extent;

typedef struct qo_mth_nh_grid {
  FILE *lat_fp;
  FILE *lon_fp;
  float *lat_shifts; /* NR x NC, south row and west column first */
  float *lon_shifts;
  qo_mutex *mutex;
  char lat_path[768];
  char lon_path[768];
  int32_t nc;
  int32_t nr;
  int32_t nz;
  int32_t reclen; /* (NC + NZ) x 4 of the file, bytes */
  int32_t swapped;
  double lon_min, lon_max, lon_inc;
  double lat_min, lat_max, lat_inc;
  double angle;
} qo_mth_nh_grid;

qo_mth_nh_grid *qo_mth_nh_open(const char *name, const char *folders);
void qo_mth_nh_close(qo_mth_nh_grid *grid);
int qo_mth_nh_hdr_from_file(qo_mth_nh_grid *grid);
int qo_mth_nh_data_from_file(qo_mth_nh_grid *grid, const struct qo_gcs_extent *extent);
int qo_mth_nh_load_constants(struct qo_constants *c, qo_mth_nh_grid *grid, int load, const struct qo_gcs_extent *extent);
void qo_mth_nh_unload_constants(struct qo_constants *c);
int qo_mth_nh_fwd(const qo_mth_nh_grid *grid, int n, double *xy);
int qo_mth_nh_inv(const qo_mth_nh_grid *grid, int n, double *xy);
int qo_mth_nh_write_files(qo_mth_nh_grid *grid, const char *dir, int subset);
int qo_mth_nh_dump_hdr(const qo_mth_nh_grid *grid, FILE *fp, int heading);
void qo_mth_nh_dump_data(const qo_mth_nh_grid *grid, FILE *fp);

/* Internal. which: 1 longitude file, 0 latitude file; the shift in arc-seconds. */
double qo_mth_nh_calculate_shift(const qo_mth_nh_grid *grid, int col, int row, int col_edge, int row_edge, int which,
                                 double fx, double fy);
int qo_mth_nh_write_latlon(qo_mth_nh_grid *grid, const char *path, const char *ident, int which);

#ifdef __cplusplus
}
#endif
#endif
