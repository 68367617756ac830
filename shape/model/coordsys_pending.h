/* The functions of the coordinate-system library that the shape model calls and that are not
 * yet in crs/core: vertical and compound systems, the object factory, the projected-system
 * information record and the direct geodesic problem. Declared here, opaque, until their own
 * headers are in the tree; the coordinate-system handle, the geographic and projected systems,
 * datums, spheroids and units come from crs/core. */
#pragma once

#include "crs/core/qo_coordsys.h"
#include "crs/core/qo_projcs.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct qo_vertcs_t qo_vertcs;         /* vertical system */
typedef struct qo_hvcoordsys_t qo_hvcoordsys; /* compound horizontal + vertical system */

/* Projected-system information record: central meridian, projected extent and flags. */
typedef struct qo_pcsinfo {
    double central_meridian;
    double minx, miny, maxx, maxy;
    unsigned char pole_codes;
    unsigned char flags;
    unsigned char flags2;
} qo_pcsinfo;

/* Validity of an object of any kind as a vertical system: 1 or 0. */
int qo_vertcs_p(const void* obj);

qo_vertcs* qo_vertcs_clone(const qo_vertcs* vcs);
void qo_vertcs_del(qo_vertcs* vcs);
int qo_vertcs_eq(const qo_vertcs* a, const qo_vertcs* b);
qo_vertcs* qo_vertcs_from_string(const char* text);

/* Object factory: new objects owned by the caller, null for an unknown code. */
qo_coordsys* qo_factory_coordsys(int code);
qo_vertcs* qo_factory_vertcs(int code);
int qo_factory_code(const void* obj);

/* Compound system built from (and owning) a horizontal and a vertical system, either null. */
qo_hvcoordsys* qo_hvcoordsys_new(qo_coordsys* cs, qo_vertcs* vcs);
void qo_hvcoordsys_del(qo_hvcoordsys* hv);
/* Writers into a buffer of 3072 bytes; they answer the buffer. */
char* qo_hvcoordsys_to_string(const qo_hvcoordsys* hv, char* buffer);
char* qo_hvcoordsys_to_string_ext(const qo_hvcoordsys* hv, int flags, char* buffer);

/* Null when pcs is not a projected system or has no information; free with qo_pcsinfo_del. */
qo_pcsinfo* qo_pcsinfo_generate(const qo_projcs* pcs);
void qo_pcsinfo_del(qo_pcsinfo* info);

/* Direct geodesic problem: longitude and latitude (radians) reached from (lon0, lat0) after
 * distance along azimuth az on the ellipsoid (a, e2). */
void qo_geodesic_coordinate(double* lon, double* lat, double a, double e2, double lon0,
                            double lat0, double distance, double az);

#ifdef __cplusplus
}
#endif
