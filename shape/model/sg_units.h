/* Conversions between plane units (the doubles of the coordinate system) and system units
 * (the int64 values shapes store), parametrised by a coordinate reference: a system value is
 * the integer part of (plane - origin) * units + 0.5; a plane value is origin + system / units,
 * optionally snapped to the rounding step. Also the rounding steps the coordinate reference keeps. */
#pragma once

#include <stdint.h>

#include "shape/model/sg_status.h"
#include "shape/model/sg_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Largest system value with basic or 64-bit precision (2^53) and with 32-bit precision. */
#define SG_SYSTEM_BOUND_53 9007199254740992.0
#define SG_SYSTEM_BOUND_32 2147483647.0

/* Process-wide: while non-zero, conversions to plane units snap to the rounding step. */
extern int SgGlobalCoordinateTruncationFlag;

void SgsCalcCRound(double* step, double units);
void SgsCalcHalfSU(double* half, double step);

/* Plane to system: 0 or SG_COORD_OUT_OF_RANGE. */
SgStatus SgsValueToSystem(int64_t* out, double origin, double units, double value);
SgStatus SgsEnvelopeToSystem(const SgCoordRef* cr, const SgEnvelope* in, SgIntEnvelope* out);
SgStatus SgsPointsToSystem(const SgCoordRef* cr, int32_t count, const SgPoint* in,
                           SgIntPoint* out);
SgStatus SgsSimplePointsToSystem(const SgCoordRef* cr, int32_t count, const SgSimplePoint* in,
                                 const double* zin, const double* min, SgSimpleIntPoint* out,
                                 int64_t* zout, int64_t* mout);
SgStatus SgsSimplePointsToSystemNoNaNTest(const SgCoordRef* cr, int32_t count,
                                          const SgSimplePoint* in, const double* zin,
                                          const double* min, SgSimpleIntPoint* out,
                                          int64_t* zout, int64_t* mout);

/* System to plane: always 0. */
SgStatus SgsValueToPlane(int64_t value, double* out, double origin, double units, double step,
                         double half);
SgStatus SgsLFloatValueToPlane(double* out, double origin, double units, double step,
                               double half, double value);
SgStatus SgsEnvelopeToPlane(const SgCoordRef* cr, const SgIntEnvelope* in, SgEnvelope* out);
SgStatus SgsPointsToPlane(const SgCoordRef* cr, int32_t count, int reverse, const SgIntPoint* in,
                          SgPoint* out);
SgStatus SgsSimplePointsToPlane(const SgCoordRef* cr, int32_t count, int reverse,
                                const SgSimpleIntPoint* in, const int64_t* zin,
                                const int64_t* min, SgSimplePoint* out, double* zout,
                                double* mout);
SgStatus SgsSimplePointsToPlaneTruncCoords(const SgCoordRef* cr, int32_t count, int reverse,
                                           const SgSimpleIntPoint* in, const int64_t* zin,
                                           const int64_t* min, SgSimplePoint* out,
                                           double* zout, double* mout);

#ifdef __cplusplus
}
#endif
