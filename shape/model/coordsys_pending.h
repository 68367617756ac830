/* The functions of the coordinate-system library that the shape model calls: validity tests,
 * clone, delete and equality of horizontal and vertical systems, the object factory, the
 * definition-string reader and writer, and the unit, datum and spheroid accessors used for
 * default values. Declared here, opaque, until that library's own headers are in the tree. */
#pragma once

#include "crs/core/qo_unit.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct qo_coordsys_t qo_coordsys;     /* geographic or projected system */
typedef struct qo_vertcs_t qo_vertcs;         /* vertical system */
typedef struct qo_hvcoordsys_t qo_hvcoordsys; /* compound horizontal + vertical system */
typedef struct qo_datum_t qo_datum;
typedef struct qo_spheroid_t qo_spheroid;

/* Projected-system information record: central meridian, projected extent and flags. */
typedef struct qo_pcsinfo {
    double central_meridian;
    double minx, miny, maxx, maxy;
    unsigned char pole_codes;
    unsigned char flags;
    unsigned char flags2;
} qo_pcsinfo;

/* Validity of an object of any kind as the named kind: 1 or 0. */
int qo_coordsys_p(const void* obj);
int qo_vertcs_p(const void* obj);
int qo_projcs_p(const void* obj);
int qo_geogcs_p(const void* obj);

qo_coordsys* qo_coordsys_clone(const qo_coordsys* cs);
void qo_coordsys_del(qo_coordsys* cs);
int qo_coordsys_eq(const qo_coordsys* a, const qo_coordsys* b);
qo_coordsys* qo_coordsys_from_string(const char* text);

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

/* Accessors answer owned sub-objects (not copies); the projected and geographic ones take
 * the system through the coordinate-system handle. */
qo_unit* qo_projcs_unit(const qo_coordsys* projcs);
qo_unit* qo_geogcs_unit(const qo_coordsys* geogcs);
qo_datum* qo_geogcs_datum(const qo_coordsys* geogcs);
qo_spheroid* qo_datum_spheroid(const qo_datum* datum);
double qo_spheroid_axis(const qo_spheroid* spheroid);
double qo_spheroid_flattening(const qo_spheroid* spheroid);

qo_pcsinfo* qo_pcsinfo_generate(const qo_coordsys* projcs);
void qo_pcsinfo_del(qo_pcsinfo* info);

/* Direct geodesic problem: longitude and latitude (radians) reached from (lon0, lat0) after
 * distance along azimuth az on the ellipsoid (a, e2). */
void qo_geodesic_coordinate(double* lon, double* lat, double a, double e2, double lon0,
                            double lat0, double distance, double az);

#ifdef __cplusplus
}
#endif
