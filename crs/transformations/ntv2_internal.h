// Pieces shared by the NTv2 reader, text reader, writer and method: memory, byte order,
// header images (176-byte copies of the 11 header records, numbers in host order) and the
// steps of loading.
#pragma once

#include <cstddef>
#include <cstdint>

#include "crs/transformations/ntv2_grid.h"

namespace ntv2 {

void *ntv2_memalloc(size_t n);
void ntv2_memdealloc(void *p);

// Whether the rest of the open file, from the current position, can hold count records of
// unit bytes (slack: bytes the last record may lack, such as a text line's end). Counts in a
// header are checked with it before anything is allocated for them.
bool ntv2_file_holds(const ntv2_grid *g, long long count, long long unit, long long slack);
void ntv2_strcpy_pad(char *dst, const char *src);
int ntv2_strcmp_i(const char *a, const char *b);
void ntv2_swap_int(int32_t *v, int n);
void ntv2_swap_flt(float *v, int n);
void ntv2_swap_dbl(double *v, int n);

int ntv2_image_int(const unsigned char *img, int rec);
double ntv2_image_dbl(const unsigned char *img, int rec);
void ntv2_image_set_int(unsigned char *img, int rec, int v);
void ntv2_image_set_dbl(unsigned char *img, int rec, double v);
void ntv2_image_set_str(unsigned char *img, int rec, const char *s);
void ntv2_image_set_key(unsigned char *img, int rec, const char *key);

// Cleans 8 bytes of a name (strict for GS_TYPE), adding the fix flags it finds to the grid.
void ntv2_cleanup_str(ntv2_grid *g, char *dst, const char *src, bool strict);
// Fills record i from a sub-file header image; 306 when its bounds and spacings are unusable.
int ntv2_sf_to_rec(ntv2_grid *g, int i, const unsigned char *sf, long data_offset);
int ntv2_fix_ptrs(ntv2_grid *g);
int ntv2_apply_extent(ntv2_grid *g, const double *extent);
int ntv2_load_text(ntv2_grid *g, int load_values);

// Header repair of the retained images (keywords and cleaned string values).
void ntv2_validate_ov(ntv2_grid *g);
void ntv2_validate_sf(ntv2_grid *g, int i);

extern const char *const kOverviewKeys[11];
extern const char *const kSubfileKeys[11];

}  // namespace ntv2
