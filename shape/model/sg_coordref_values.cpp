// Numeric values of the coordinate reference: origins and units set directly or derived from
// a range, cluster tolerances, SRID and precision, their getters, and snapping of plane points
// to the system grid. Every setter of a units factor keeps the rounding step in line with it.
#include <cmath>

#include "shape/model/sg_coordref.h"
#include "shape/model/sg_units.h"

namespace {

// The values of one axis that a units factor governs.
struct AxisRef {
    // These are references into the SgCoordRef itself, so an AxisRef passed by value still writes
    // to the record, and it must not outlive it.
    double& origin;
    double& units;
    double& step;
    double& half;
};

// Plane coordinates share one units factor across x and y, but origin here is falsex alone.
// Callers that move the xy origin have to store falsey themselves.
AxisRef xy_axis(SgCoordRef* cr) { return {cr->falsex, cr->xyunits, cr->xycround, cr->xyhalfsu}; }
AxisRef z_axis(SgCoordRef* cr) { return {cr->falsez, cr->zunits, cr->zcround, cr->zhalfsu}; }
AxisRef m_axis(SgCoordRef* cr) { return {cr->falsem, cr->munits, cr->mcround, cr->mhalfsu}; }

// Single place where a units factor is stored, so step and half cannot lag behind it. The half
// step is computed from the new step, so the two calls must stay in this order.
void set_units(AxisRef ax, double units)
{
    ax.units = units;
    SgsCalcCRound(&ax.step, units);
    SgsCalcHalfSU(&ax.half, ax.step);
}

// Numerator of units derived from a range, and the largest system value of an axis.
double range_numerator(const SgCoordRef* cr)
{
    // Basic and 32-bit precision use the same numerator; the 64-bit flag alone selects the larger
    // one.
    return (cr->precision_flags & SG_PRECISION_64BIT) ? SG_RANGE_NUMERATOR_64
                                                      : SG_RANGE_NUMERATOR_32;
}

// The highest system value divided by units gives the plane extent above the origin. With a
// numerator of 2000, units 10 and origin 5, the result is 5 + 200 = 205.
double axis_max(const SgCoordRef* cr, double origin, double units)
{
    return origin + range_numerator(cr) / units;
}

SgStatus check(const SgCoordRef* cr)
{
    return SgsCoordRefIsActive(cr) ? SG_SUCCESS : SG_INVALID_COORDREF_OBJECT;
}

// Units from a range r starting at min: the smallest value lies one system unit above
// the origin.
double units_from_range(const SgCoordRef* cr, double r, double min)
{
    // Adding and subtracting min rounds r to what a double can resolve near min, so the step looks
    // redundant but must not be simplified away. With min = 1e15, where doubles lie 0.125 apart,
    // an r of 0.3 becomes 0.25.
    r = (r + min) - min;
    return range_numerator(cr) / r;
}

// Whether an origin and units factor give a usable grid: both finite, and the units no finer
// than the codec's integer extent allows, so that one plane unit from the origin still has a
// system value and the far end of the grid is a finite plane value.
bool grid_fits(double origin, double units)
{
    return std::isfinite(origin) && std::isfinite(units) && units <= SG_SYSTEM_BOUND_53 &&
           std::isfinite(origin + SG_SYSTEM_BOUND_53 / units);
}

// The caller has checked the record.
SgStatus set_axis(SgCoordRef* cr, AxisRef ax, double origin, double units)
{
    // Tested before grid_fits so that zero or negative units count as a bad parameter and never
    // reach its division. A NaN passes this comparison and is caught by the finiteness test in
    // grid_fits.
    if (units < 1.0) return SG_INVALID_PARAM_VALUE;
    if (!grid_fits(origin, units)) return SG_COORD_OUT_OF_RANGE;
    // Nothing is written until both tests have passed, so a refused call leaves the record as it
    // was.
    ax.origin = origin;
    set_units(ax, units);
    cr->srid = 0;
    return SG_SUCCESS;
}

// Shared by z and m; range_bit names the axis in range_flags. As in set_axis, the caller has
// already checked the record.
SgStatus set_axis_by_range(SgCoordRef* cr, AxisRef ax, int32_t range_bit, double min, double max)
{
    // Has to come before the order test, because a comparison with NaN is false and would let it
    // through.
    if (!std::isfinite(min) || !std::isfinite(max)) return SG_COORD_OUT_OF_RANGE;
    if (min >= max) return SG_INVALID_PARAM_VALUE;
    const double units = units_from_range(cr, max - min, min);
    // A range so narrow that the quotient overflows gives infinite units, refused here before the
    // record is touched.
    if (!std::isfinite(units)) return SG_COORD_OUT_OF_RANGE;
    // Puts the origin one system unit below min. With a numerator of 1000 and the range 10 to 20,
    // units are 100 and the origin is 9.99, so min gets system value (10 - 9.99) * 100 = 1.
    ax.origin = min - 1.0 / units;
    set_units(ax, units);
    cr->srid = 0;
    // Marks the units as derived from a range, which is what makes rescale_range_units adjust them
    // when the precision changes later.
    cr->range_flags |= range_bit;
    return SG_SUCCESS;
}

// Zero is accepted, negative values are not. The field is a reference to a member of cr, and
// changing it also drops the SRID.
SgStatus set_tolerance(SgCoordRef* cr, double& field, double tolerance)
{
    if (tolerance < 0.0) return SG_INVALID_PARAM_VALUE;
    field = tolerance;
    cr->srid = 0;
    return SG_SUCCESS;
}

// Multiplies every range-derived units factor by factor. A rescaled axis gets the rounding
// step of its new units, and the record no longer holds the values its SRID names, so the
// SRID is dropped; a record without range-derived units keeps both.
void rescale_range_units(SgCoordRef* cr, double factor)
{
    // Origins stay where they are; the units and their two rounding values change.
    bool changed = false;
    if (cr->range_flags & SG_RANGE_XY) {
        set_units(xy_axis(cr), cr->xyunits * factor);
        changed = true;
    }
    if (cr->range_flags & SG_RANGE_Z) {
        set_units(z_axis(cr), cr->zunits * factor);
        changed = true;
    }
    if (cr->range_flags & SG_RANGE_M) {
        set_units(m_axis(cr), cr->munits * factor);
        changed = true;
    }
    if (changed) cr->srid = 0;
}

// Derived units are numerator / r, so multiplying by the ratio of the numerators gives what the
// same range yields at the other precision: (N32 / r) * (N64 / N32) = N64 / r.
constexpr double kTo32 = SG_RANGE_NUMERATOR_32 / SG_RANGE_NUMERATOR_64;
constexpr double kTo64 = SG_RANGE_NUMERATOR_64 / SG_RANGE_NUMERATOR_32;

void set_basic(SgCoordRef* cr)
{
    // Coming from 32-bit, setting the flag is enough, since both precisions share a numerator;
    // units are scaled down only when leaving 64-bit.
    if (cr->precision_flags & SG_PRECISION_BASIC) return;
    if (cr->precision_flags & SG_PRECISION_64BIT) {
        rescale_range_units(cr, kTo32);
        cr->precision_flags &= ~SG_PRECISION_64BIT;
    }
    cr->precision_flags |= SG_PRECISION_BASIC;
}

void set_32bit(SgCoordRef* cr)
{
    // 32-bit has no flag of its own: it is the state with neither the basic nor the 64-bit bit
    // set.
    if (!(cr->precision_flags & (SG_PRECISION_BASIC | SG_PRECISION_64BIT))) return;
    if (cr->precision_flags & SG_PRECISION_64BIT) {
        rescale_range_units(cr, kTo32);
        cr->precision_flags &= ~SG_PRECISION_64BIT;
    }
    cr->precision_flags &= ~SG_PRECISION_BASIC;
}

void set_64bit(SgCoordRef* cr)
{
    const int32_t bits = cr->precision_flags & (SG_PRECISION_BASIC | SG_PRECISION_64BIT);
    if (bits == SG_PRECISION_64BIT) return;
    // Reached from basic as well as from 32-bit, and the same factor serves both.
    rescale_range_units(cr, kTo64);
    cr->precision_flags = (cr->precision_flags & ~0x3) | SG_PRECISION_64BIT;
}

}  // namespace

extern "C" {

SgStatus SgCoordRefSetXY(SgCoordRef* cr, double falsex, double falsey, double xyunits)
{
    if (SgStatus st = check(cr)) return st;
    // falsey is tested up front because set_axis writes the record and knows only falsex; a later
    // refusal would leave x changed and y not. Units below 1 skip this test so that set_axis
    // reports them as a bad parameter.
    if (xyunits >= 1.0 && !grid_fits(falsey, xyunits)) return SG_COORD_OUT_OF_RANGE;
    if (SgStatus st = set_axis(cr, xy_axis(cr), falsex, xyunits)) return st;
    cr->falsey = falsey;
    return SG_SUCCESS;
}

SgStatus SgCoordRefSetZ(SgCoordRef* cr, double falsez, double zunits)
{
    if (SgStatus st = check(cr)) return st;
    return set_axis(cr, z_axis(cr), falsez, zunits);
}

SgStatus SgCoordRefSetM(SgCoordRef* cr, double falsem, double munits)
{
    if (SgStatus st = check(cr)) return st;
    return set_axis(cr, m_axis(cr), falsem, munits);
}

SgStatus SgCoordRefSetXYByEnvelope(SgCoordRef* cr, const SgEnvelope* env)
{
    if (SgStatus st = check(cr)) return st;
    if (!env) return SG_INVALID_POINTER;
    if (!std::isfinite(env->minx) || !std::isfinite(env->miny) || !std::isfinite(env->maxx) ||
        !std::isfinite(env->maxy))
        return SG_COORD_OUT_OF_RANGE;
    if (env->minx >= env->maxx || env->miny >= env->maxy) return SG_INVALID_ENVELOPE;
    // One units factor serves both axes, so the longer side decides it. An envelope 100 wide and
    // 40 high uses r = 100, and each origin then lies one system unit below its own minimum.
    const double r = std::fmax(env->maxx - env->minx, env->maxy - env->miny);
    const double units = units_from_range(cr, r, env->minx);
    cr->falsex = env->minx - 1.0 / units;
    cr->falsey = env->miny - 1.0 / units;
    set_units(xy_axis(cr), units);
    cr->srid = 0;
    cr->range_flags |= SG_RANGE_XY;
    return SG_SUCCESS;
}

SgStatus SgCoordRefSetZByRange(SgCoordRef* cr, double zmin, double zmax)
{
    if (SgStatus st = check(cr)) return st;
    return set_axis_by_range(cr, z_axis(cr), SG_RANGE_Z, zmin, zmax);
}

SgStatus SgCoordRefSetMByRange(SgCoordRef* cr, double mmin, double mmax)
{
    if (SgStatus st = check(cr)) return st;
    return set_axis_by_range(cr, m_axis(cr), SG_RANGE_M, mmin, mmax);
}

SgStatus SgCoordRefSetXYClusterTol(SgCoordRef* cr, double tolerance)
{
    if (SgStatus st = check(cr)) return st;
    return set_tolerance(cr, cr->xycluster_tol, tolerance);
}

SgStatus SgCoordRefSetZClusterTol(SgCoordRef* cr, double tolerance)
{
    if (SgStatus st = check(cr)) return st;
    return set_tolerance(cr, cr->zcluster_tol, tolerance);
}

SgStatus SgCoordRefSetMClusterTol(SgCoordRef* cr, double tolerance)
{
    if (SgStatus st = check(cr)) return st;
    return set_tolerance(cr, cr->mcluster_tol, tolerance);
}

// Call this after setting origins, units or tolerances, since those setters reset the SRID to 0.
SgStatus SgCoordRefSetSrId(SgCoordRef* cr, int32_t srid)
{
    if (SgStatus st = check(cr)) return st;
    if (srid < 0) return SG_INVALID_PARAM_VALUE;
    cr->srid = srid;
    return SG_SUCCESS;
}

SgStatus SgCoordRefSetPrecision(SgCoordRef* cr, int32_t precision)
{
    if (SgStatus st = check(cr)) return st;
    if (precision < 0) return SG_INVALID_PARAM_VALUE;
    // 0 stands for basic precision. Other non-negative values match no branch, leave the record
    // unchanged and still return success.
    if (precision == 0) set_basic(cr);
    else if (precision == 32) set_32bit(cr);
    else if (precision == 64) set_64bit(cr);
    return SG_SUCCESS;
}

SgStatus SgCoordRefGetXY(const SgCoordRef* cr, double* falsex, double* falsey, double* xyunits)
{
    if (SgStatus st = check(cr)) return st;
    if (!falsex || !falsey || !xyunits) return SG_INVALID_POINTER;
    *falsex = cr->falsex;
    *falsey = cr->falsey;
    *xyunits = cr->xyunits;
    return SG_SUCCESS;
}

SgStatus SgCoordRefGetZ(const SgCoordRef* cr, double* falsez, double* zunits)
{
    if (SgStatus st = check(cr)) return st;
    if (!falsez || !zunits) return SG_INVALID_POINTER;
    *falsez = cr->falsez;
    *zunits = cr->zunits;
    return SG_SUCCESS;
}

SgStatus SgCoordRefGetM(const SgCoordRef* cr, double* falsem, double* munits)
{
    if (SgStatus st = check(cr)) return st;
    if (!falsem || !munits) return SG_INVALID_POINTER;
    *falsem = cr->falsem;
    *munits = cr->munits;
    return SG_SUCCESS;
}

// Both sides span the same extent, so the result is a square: after SgCoordRefSetXYByEnvelope with
// a 100 by 40 envelope, it is about 100 by 100.
SgStatus SgCoordRefGetXYEnvelope(const SgCoordRef* cr, SgEnvelope* env)
{
    if (SgStatus st = check(cr)) return st;
    if (!env) return SG_INVALID_POINTER;
    env->minx = cr->falsex;
    env->miny = cr->falsey;
    env->maxx = axis_max(cr, cr->falsex, cr->xyunits);
    env->maxy = axis_max(cr, cr->falsey, cr->xyunits);
    return SG_SUCCESS;
}

SgStatus SgCoordRefGetZRange(const SgCoordRef* cr, double* zmin, double* zmax)
{
    if (SgStatus st = check(cr)) return st;
    if (!zmin || !zmax) return SG_INVALID_POINTER;
    *zmin = cr->falsez;
    *zmax = axis_max(cr, cr->falsez, cr->zunits);
    return SG_SUCCESS;
}

SgStatus SgCoordRefGetMRange(const SgCoordRef* cr, double* mmin, double* mmax)
{
    if (SgStatus st = check(cr)) return st;
    if (!mmin || !mmax) return SG_INVALID_POINTER;
    *mmin = cr->falsem;
    *mmax = axis_max(cr, cr->falsem, cr->munits);
    return SG_SUCCESS;
}

// The pointer to member lets the three tolerance getters share one record check and one null
// check.
static SgStatus get_double(const SgCoordRef* cr, double SgCoordRef::*field, double* out)
{
    if (SgStatus st = check(cr)) return st;
    if (!out) return SG_INVALID_POINTER;
    *out = cr->*field;
    return SG_SUCCESS;
}

SgStatus SgCoordRefGetXYClusterTol(const SgCoordRef* cr, double* tolerance)
{
    return get_double(cr, &SgCoordRef::xycluster_tol, tolerance);
}

SgStatus SgCoordRefGetZClusterTol(const SgCoordRef* cr, double* tolerance)
{
    return get_double(cr, &SgCoordRef::zcluster_tol, tolerance);
}

SgStatus SgCoordRefGetMClusterTol(const SgCoordRef* cr, double* tolerance)
{
    return get_double(cr, &SgCoordRef::mcluster_tol, tolerance);
}

SgStatus SgCoordRefGetSrId(const SgCoordRef* cr, int32_t* srid)
{
    if (SgStatus st = check(cr)) return st;
    if (!srid) return SG_INVALID_POINTER;
    *srid = cr->srid;
    return SG_SUCCESS;
}

SgStatus SgCoordRefGetPrecision(const SgCoordRef* cr, int32_t* precision)
{
    if (SgStatus st = check(cr)) return st;
    if (!precision) return SG_INVALID_POINTER;
    // The basic flag is tested first; 32 is the answer when neither flag is set.
    if (cr->precision_flags & SG_PRECISION_BASIC) *precision = 0;
    else if (cr->precision_flags & SG_PRECISION_64BIT) *precision = 64;
    else *precision = 32;
    return SG_SUCCESS;
}

// Snaps in place by converting each point to system values and back. zvalues and mvalues may be
// null, and a count of zero or less succeeds without touching anything.
SgStatus SgCoordRefSnapPointArray(const SgCoordRef* cr, SgSimplePoint* points, double* zvalues,
                                  double* mvalues, int32_t count)
{
    if (SgStatus st = check(cr)) return st;
    if (!points) return SG_INVALID_POINTER;
    for (int32_t i = 0; i < count; ++i) {
        SgSimpleIntPoint p;
        int64_t z = 0, m = 0;
        // A null array must stay null for each element, so that the conversions receive matching
        // null plane and system pointers for the absent dimension.
        double* zi = zvalues ? &zvalues[i] : nullptr;
        double* mi = mvalues ? &mvalues[i] : nullptr;
        const SgStatus st = SgsSimplePointsToSystem(cr, 1, &points[i], zi, mi, &p,
                                                    zi ? &z : nullptr, mi ? &m : nullptr);
        // Stops at the first point that does not convert. If the third of five fails, the first
        // two are already snapped and the last two keep their input values.
        if (st != SG_SUCCESS) return st;
        SgsSimplePointsToPlane(cr, 1, 0, &p, zi ? &z : nullptr, mi ? &m : nullptr, &points[i],
                               zi, mi);
    }
    return SG_SUCCESS;
}

}  // extern "C"
