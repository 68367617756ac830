/* The coordinate reference SgCoordRef: false origins, units factors, rounding steps, cluster
 * tolerances, precision, SRID and the owned horizontal and vertical coordinate systems that
 * map a shape's system units to plane coordinates. Life, copy, comparison, setters, getters
 * and snapping of plane points to the system grid. */
#pragma once

#include <stdint.h>

#include "shape/model/sg_status.h"
#include "shape/model/sg_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Size of the buffer SgCoordRefGetDescription writes into. */
#define SG_COORDREF_DESCRIPTION_SIZE 3072
/* Numerators of units derived from a range: 2^53 - 2 (64-bit) and 2^31 - 3 (basic, 32-bit). */
#define SG_RANGE_NUMERATOR_64 9007199254740990.0
#define SG_RANGE_NUMERATOR_32 2147483645.0

/* Life */
SgStatus SgCoordRefCreate(SgCoordRef** out);
void SgsCoordRefReset(SgCoordRef* cr);
int SgsCoordRefIsActive(const SgCoordRef* cr);
void SgCoordRefFree(SgCoordRef* cr);

/* Copy and comparison */
void SgsCoordRefMemcpy(SgCoordRef* dst, const SgCoordRef* src);
SgStatus SgCoordRefDuplicate(const SgCoordRef* src, SgCoordRef* dst);
int SgCoordRefIsEqual(const SgCoordRef* a, const SgCoordRef* b);
int SgCoordRefIsEqualEx(const SgCoordRef* a, const SgCoordRef* b, int mode);
SgStatus SgCoordrefHighBasicCompatible(const SgCoordRef* first, const SgCoordRef* second,
                                       int with_z, int with_m);

/* Setters */
SgStatus SgCoordRefSetXY(SgCoordRef* cr, double falsex, double falsey, double xyunits);
SgStatus SgCoordRefSetZ(SgCoordRef* cr, double falsez, double zunits);
SgStatus SgCoordRefSetM(SgCoordRef* cr, double falsem, double munits);
SgStatus SgCoordRefSetXYByEnvelope(SgCoordRef* cr, const SgEnvelope* envelope);
SgStatus SgCoordRefSetZByRange(SgCoordRef* cr, double zmin, double zmax);
SgStatus SgCoordRefSetMByRange(SgCoordRef* cr, double mmin, double mmax);
SgStatus SgCoordRefSetXYClusterTol(SgCoordRef* cr, double tolerance);
SgStatus SgCoordRefSetZClusterTol(SgCoordRef* cr, double tolerance);
SgStatus SgCoordRefSetMClusterTol(SgCoordRef* cr, double tolerance);
SgStatus SgCoordRefSetDefaultXYClusterTol(SgCoordRef* cr);
SgStatus SgCoordRefSetDefaultZClusterTol(SgCoordRef* cr);
SgStatus SgCoordRefSetDefaultMClusterTol(SgCoordRef* cr);
SgStatus SgCoordRefSetSrId(SgCoordRef* cr, int32_t srid);
SgStatus SgCoordRefSetPrecision(SgCoordRef* cr, int32_t precision);
SgStatus SgCoordRefSetCoordSys(SgCoordRef* cr, const qo_coordsys* cs);
SgStatus SgCoordRefSetVertCs(SgCoordRef* cr, const qo_vertcs* vcs);
SgStatus SgCoordRefSetById(SgCoordRef* cr, int32_t code);
SgStatus SgCoordRefSetVertCsById(SgCoordRef* cr, int32_t code);
SgStatus SgCoordRefSetByDescription(SgCoordRef* cr, const char* text);

/* Getters */
SgStatus SgCoordRefGetXY(const SgCoordRef* cr, double* falsex, double* falsey, double* xyunits);
SgStatus SgCoordRefGetZ(const SgCoordRef* cr, double* falsez, double* zunits);
SgStatus SgCoordRefGetM(const SgCoordRef* cr, double* falsem, double* munits);
SgStatus SgCoordRefGetXYEnvelope(const SgCoordRef* cr, SgEnvelope* envelope);
SgStatus SgCoordRefGetZRange(const SgCoordRef* cr, double* zmin, double* zmax);
SgStatus SgCoordRefGetMRange(const SgCoordRef* cr, double* mmin, double* mmax);
SgStatus SgCoordRefGetXYClusterTol(const SgCoordRef* cr, double* tolerance);
SgStatus SgCoordRefGetZClusterTol(const SgCoordRef* cr, double* tolerance);
SgStatus SgCoordRefGetMClusterTol(const SgCoordRef* cr, double* tolerance);
SgStatus SgCoordRefGetSrId(const SgCoordRef* cr, int32_t* srid);
SgStatus SgCoordRefGetPrecision(const SgCoordRef* cr, int32_t* precision);
SgStatus SgCoordRefGetCoordSys(const SgCoordRef* cr, qo_coordsys** cs);
SgStatus SgCoordRefGetVertCs(const SgCoordRef* cr, qo_vertcs** vcs);
SgStatus SgCoordRefGetId(const SgCoordRef* cr, int32_t* code);
SgStatus SgCoordRefGetVertCsId(const SgCoordRef* cr, int32_t* code);
/* text: a buffer of SG_COORDREF_DESCRIPTION_SIZE bytes. */
SgStatus SgCoordRefGetDescription(const SgCoordRef* cr, char* text);

/* Snaps plane points to the system grid in place (to system units and back). */
SgStatus SgCoordRefSnapPointArray(const SgCoordRef* cr, SgSimplePoint* points, double* zvalues,
                                  double* mvalues, int32_t count);

#ifdef __cplusplus
}
#endif
