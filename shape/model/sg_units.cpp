// Plane <-> system unit conversions of the shape library and the rounding steps derived from
// a units factor. One value rule serves every routine: to system, a = (v - origin) * units + 0.5
// must lie in (0, bound] and its integer part is stored; to plane, origin + V / units (taken as
// (V + origin x units) / units where that product is an exact integer, so no digit is lost to the
// origin, with a units factor a few ulps off a whole number read as that number), or the
// quotient snapped to the axis's rounding step while truncation is asked for.
#include "shape/model/sg_units.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

constexpr double kTwo53 = 9007199254740992.0;

// A whole number below 2^53 in magnitude (NaN is not), tested without a library call: every
// conversion builds its axes, so these tests run once per decoded value.
bool is_whole(double v) { return std::fabs(v) < kTwo53 && static_cast<double>(static_cast<int64_t>(v)) == v; }

// origin x units when that product is an integer the doubles hold exactly, else NaN. An origin
// written in decimal as a whole number of grid steps (-45035996.0495 at 1e7 steps a unit) is
// not a double: its product with a whole units factor then misses the whole number it stands
// for by no more than the origin's own rounding (half an ulp of the origin, times the units),
// and that whole number is taken, so decoded values are the doubles nearest their grid values
// rather than carrying the origin's rounding into their last digits.
double exact_origin_units(double origin, double units)
{
    const double p = origin * units;
    // Two whole factors: the product is whole, and exact when below 2^53.
    if (is_whole(origin) && is_whole(units)) return std::fabs(p) < kTwo53 ? p : kNaN;
    if (!(std::fabs(p) <= kTwo53)) return kNaN;
    if (p == std::trunc(p) && std::fma(origin, units, -p) == 0.0) return p;
    if (!is_whole(units) || !std::isfinite(origin)) return kNaN;
    const double whole = std::nearbyint(p);
    const double ulp_origin = std::nextafter(std::fabs(origin), kTwo53 * kTwo53) - std::fabs(origin);
    const double ulp_p = std::nextafter(std::fabs(p), kTwo53 * kTwo53) - std::fabs(p);
    const double off = std::fabs(std::fma(origin, units, -whole));
    return off <= ulp_origin * units + ulp_p && std::fabs(whole) < kTwo53 ? whole : kNaN;
}

// The whole number a units factor stands for when it lies within a few ulps of one, else the
// factor itself. Defaults derived for angular units as 1 / ((1 / f) x 1e-9 degree) land there
// (999999999.9999998 for degrees), and catalogs store them so: read as written, the stray ulps
// would show in the last digits of every decoded coordinate (POINT (1 2) as 1.000000000000057).
// Factors meant to be fractional (a foot's 3048.006096012192) are far from any whole number.
double whole_units(double units)
{
    if (!(units >= 0.5 && units < kTwo53 / 2) || is_whole(units)) return units;
    const double n = static_cast<double>(static_cast<int64_t>(units + 0.5));
    // Four machine epsilons of n: between two and four ulps.
    return std::fabs(units - n) <= n * (4.0 * std::numeric_limits<double>::epsilon()) ? n : units;
}

// One axis of a coordinate reference, as the conversions read it. origin_units is NaN where
// the exact decoding does not apply (see to_plane); decode_units is the factor it divides by,
// for stored values up to exact_limit in magnitude.
struct Axis {
    double origin, units, step, half, origin_units, decode_units, exact_limit;
};

constexpr double kNoLimit = std::numeric_limits<double>::infinity();

Axis make_axis(double origin, double units, double step, double half)
{
    const double whole = whole_units(units);
    const double exact = exact_origin_units(origin, whole);
    if (std::isnan(exact)) return {origin, units, step, half, kNaN, units, kNoLimit};
    // Dividing V by the whole number instead of the factor moves the result by V x (relative
    // gap) system units: kept below 1/1024 of a unit, the decoded value stays on the grid V was
    // encoded to; larger values keep origin + V / units.
    const double limit = whole == units ? kNoLimit : (1.0 / 1024.0) * whole / std::fabs(units - whole);
    return {origin, units, step, half, exact, whole, limit};
}

Axis axis_x(const SgCoordRef* cr) { return make_axis(cr->falsex, cr->xyunits, cr->xycround, cr->xyhalfsu); }
Axis axis_y(const SgCoordRef* cr) { return make_axis(cr->falsey, cr->xyunits, cr->xycround, cr->xyhalfsu); }
Axis axis_z(const SgCoordRef* cr) { return make_axis(cr->falsez, cr->zunits, cr->zcround, cr->zhalfsu); }
Axis axis_m(const SgCoordRef* cr) { return make_axis(cr->falsem, cr->munits, cr->mcround, cr->mhalfsu); }

// The four axes for conversions to system units, which do not use origin x units.
struct SystemAxes {
    Axis x, y, z, m;
    explicit SystemAxes(const SgCoordRef* cr)
        : x{cr->falsex, cr->xyunits, cr->xycround, cr->xyhalfsu, kNaN, cr->xyunits, kNoLimit},
          y{cr->falsey, cr->xyunits, cr->xycround, cr->xyhalfsu, kNaN, cr->xyunits, kNoLimit},
          z{cr->falsez, cr->zunits, cr->zcround, cr->zhalfsu, kNaN, cr->zunits, kNoLimit},
          m{cr->falsem, cr->munits, cr->mcround, cr->mhalfsu, kNaN, cr->munits, kNoLimit}
    {
    }
};

double bound_of(const SgCoordRef* cr)
{
    return (cr->precision_flags & (SG_PRECISION_64BIT | SG_PRECISION_BASIC)) ? SG_SYSTEM_BOUND_53
                                                                              : SG_SYSTEM_BOUND_32;
}

// The value rule to system units for a non-NaN plane value. A NaN sum (from a NaN origin or
// units factor) is out of range: it has no integer part to store.
SgStatus to_system(int64_t* out, double origin, double units, double v, double bound)
{
    const double a = (v - origin) * units + 0.5;
    if (a > bound) return SG_COORD_OUT_OF_RANGE;
    if (std::isnan(a)) return SG_COORD_OUT_OF_RANGE;
    if (a <= 0.0) {
        if (a > -9.2e18) *out = static_cast<int64_t>(a);
        return SG_COORD_OUT_OF_RANGE;
    }
    *out = static_cast<int64_t>(a);
    return SG_SUCCESS;
}

// x, y or z: NaN is out of range.
SgStatus coord_to_system(int64_t* out, const Axis& ax, double v, double bound)
{
    if (std::isnan(v)) return SG_COORD_OUT_OF_RANGE;
    return to_system(out, ax.origin, ax.units, v, bound);
}

// Measures: NaN means no measure, stored as -1.
SgStatus measure_to_system(int64_t* out, const Axis& ax, double v, double bound)
{
    if (std::isnan(v)) {
        *out = -1;
        return SG_SUCCESS;
    }
    return to_system(out, ax.origin, ax.units, v, bound);
}

// System value V to plane. origin + V / units rounds twice and loses the last digits of the
// quotient to a large origin; where origin x units is an exact integer (every default and
// catalog origin is a whole number of system units) and V an integer, V + origin x units is
// the exact grid count above zero, so one correctly rounded division gives the double nearest
// the grid value. The truncation form keeps its own snapping.
inline double exact_to_plane(double system, const Axis& ax)
{
    const double s = system + ax.origin_units;
    if (std::fabs(s) < kTwo53 && std::fabs(system) <= ax.exact_limit) return s / ax.decode_units;
    return ax.origin + system / ax.units;
}

double to_plane(double system, const Axis& ax, bool truncate)
{
    if (!truncate) return exact_to_plane(system, ax);
    const double t = system / ax.units + ax.half;
    return ax.origin + (t - std::fmod(t, ax.step));
}

bool truncating() { return SgGlobalCoordinateTruncationFlag != 0; }

int32_t source_index(int32_t i, int32_t count, int reverse)
{
    return reverse == 1 ? count - 1 - i : i;
}

// The run of leading points whose x and y both lie in range, converted with the value rule's
// arithmetic and without its per-value branches (a NaN value or sum fails the range test, as
// in to_system). Answers the index of the first point left for the checked loop.
int32_t xy_to_system(const Axis& ax, const Axis& ay, int32_t count, const SgSimplePoint* in,
                     SgSimpleIntPoint* out, double bound)
{
    const double ox = ax.origin, ux = ax.units, oy = ay.origin, uy = ay.units;
    int32_t i = 0;
    for (; i < count; ++i) {
        const double a = (in[i].x - ox) * ux + 0.5;
        const double b = (in[i].y - oy) * uy + 0.5;
        if (!(a > 0.0 && a <= bound && b > 0.0 && b <= bound)) break;
        out[i].x = static_cast<int64_t>(a);
        out[i].y = static_cast<int64_t>(b);
    }
    return i;
}

SgStatus simple_points_to_system(const SgCoordRef* cr, int32_t count, const SgSimplePoint* in,
                                 const double* zin, const double* min, SgSimpleIntPoint* out,
                                 int64_t* zout, int64_t* mout)
{
    const double bound = bound_of(cr);
    const SystemAxes axes(cr);
    const Axis &ax = axes.x, &ay = axes.y, &az = axes.z, &am = axes.m;
    for (int32_t i = xy_to_system(ax, ay, count, in, out, bound); i < count; ++i) {
        SgStatus st = coord_to_system(&out[i].x, ax, in[i].x, bound);
        if (st == SG_SUCCESS) st = coord_to_system(&out[i].y, ay, in[i].y, bound);
        if (st != SG_SUCCESS) return st;
    }
    if (zout) {
        for (int32_t i = 0; i < count; ++i) {
            if (!zin) {
                zout[i] = 0;
                continue;
            }
            const SgStatus st = coord_to_system(&zout[i], az, zin[i], bound);
            if (st != SG_SUCCESS) return st;
        }
    }
    if (mout) {
        for (int32_t i = 0; i < count; ++i) {
            if (!min) {
                mout[i] = -1;
                continue;
            }
            const SgStatus st = measure_to_system(&mout[i], am, min[i], bound);
            if (st != SG_SUCCESS) return st;
        }
    }
    return SG_SUCCESS;
}

// Two doubles operated on lane by lane, each operation that of double on each lane: x in
// lane 0, y in lane 1.
using Pair = double __attribute__((vector_size(16)));

// x and y of points in stored order to plane, without truncation. Where both values of a
// point take the exact form of exact_to_plane, their sums and quotients are taken in the two
// lanes of a register (one division for the point); otherwise each value goes through
// exact_to_plane itself.
void xy_to_plane(const Axis& ax, const Axis& ay, int32_t count, const SgSimpleIntPoint* in, SgSimplePoint* out)
{
    static_assert(sizeof(SgSimplePoint) == sizeof(Pair));
    const Axis x = ax, y = ay;
    const Pair origin_units{x.origin_units, y.origin_units}, decode_units{x.decode_units, y.decode_units};
    for (int32_t i = 0; i < count; ++i) {
        const double vx = static_cast<double>(in[i].x), vy = static_cast<double>(in[i].y);
        const Pair s = Pair{vx, vy} + origin_units;
        if (std::fabs(s[0]) < kTwo53 && std::fabs(vx) <= x.exact_limit && std::fabs(s[1]) < kTwo53 &&
            std::fabs(vy) <= y.exact_limit) {
            const Pair q = s / decode_units;
            out[i].x = q[0];
            out[i].y = q[1];
            continue;
        }
        out[i].x = exact_to_plane(vx, x);
        out[i].y = exact_to_plane(vy, y);
    }
}

void simple_points_to_plane(const SgCoordRef* cr, int32_t count, int reverse,
                            const SgSimpleIntPoint* in, const int64_t* zin, const int64_t* min,
                            SgSimplePoint* out, double* zout, double* mout, bool truncate)
{
    // z and measure axes only where they are read: most shapes have neither.
    const Axis ax = axis_x(cr), ay = axis_y(cr);
    const Axis az = zout && zin ? axis_z(cr) : Axis{}, am = mout && min ? axis_m(cr) : Axis{};
    if (!truncate && reverse != 1) {
        xy_to_plane(ax, ay, count, in, out);
        if (zout) {
            for (int32_t i = 0; i < count; ++i) zout[i] = zin ? to_plane(static_cast<double>(zin[i]), az, false) : 0.0;
        }
        if (mout) {
            for (int32_t i = 0; i < count; ++i)
                mout[i] = (min && min[i] >= 0) ? to_plane(static_cast<double>(min[i]), am, false) : kNaN;
        }
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        const int32_t s = source_index(i, count, reverse);
        out[i].x = to_plane(static_cast<double>(in[s].x), ax, truncate);
        out[i].y = to_plane(static_cast<double>(in[s].y), ay, truncate);
        if (zout) zout[i] = zin ? to_plane(static_cast<double>(zin[s]), az, truncate) : 0.0;
        if (mout) {
            mout[i] = (min && min[s] >= 0) ? to_plane(static_cast<double>(min[s]), am, truncate)
                                           : kNaN;
        }
    }
}

}  // namespace

extern "C" {

int SgGlobalCoordinateTruncationFlag = 0;

void SgsCalcCRound(double* step, double units)
{
    if (units > 1.0 || std::isnan(units)) {
        double k = std::trunc(std::log10(units - 1.0) + 1.0);
        // Just above 1 the logarithm falls below -1; the step still never exceeds the one
        // of units 1, else snapping would throw away whole plane units of resolution.
        if (k < 0.0) k = 0.0;
        *step = std::pow(10.0, -k);
    } else {
        *step = 1.0;
    }
}

void SgsCalcHalfSU(double* half, double step)
{
    *half = step * 0.5;
}

SgStatus SgsValueToSystem(int64_t* out, double origin, double units, double value)
{
    if (std::isnan(value)) {
        *out = -1;
        return SG_SUCCESS;
    }
    return to_system(out, origin, units, value, SG_SYSTEM_BOUND_53);
}

SgStatus SgsEnvelopeToSystem(const SgCoordRef* cr, const SgEnvelope* in, SgIntEnvelope* out)
{
    if (in->minx > in->maxx || in->miny > in->maxy) {
        *out = {SG_EMPTY_INT_ENVELOPE_MIN, SG_EMPTY_INT_ENVELOPE_MIN, SG_EMPTY_INT_ENVELOPE_MAX,
                SG_EMPTY_INT_ENVELOPE_MAX};
        return SG_SUCCESS;
    }
    SgStatus st = SgsValueToSystem(&out->minx, cr->falsex, cr->xyunits, in->minx);
    if (st == SG_SUCCESS) st = SgsValueToSystem(&out->miny, cr->falsey, cr->xyunits, in->miny);
    if (st == SG_SUCCESS) st = SgsValueToSystem(&out->maxx, cr->falsex, cr->xyunits, in->maxx);
    if (st == SG_SUCCESS) st = SgsValueToSystem(&out->maxy, cr->falsey, cr->xyunits, in->maxy);
    return st;
}

SgStatus SgsPointsToSystem(const SgCoordRef* cr, int32_t count, const SgPoint* in, SgIntPoint* out)
{
    const double bound = bound_of(cr);
    const SystemAxes axes(cr);
    const Axis &ax = axes.x, &ay = axes.y, &az = axes.z, &am = axes.m;
    for (int32_t i = 0; i < count; ++i) {
        SgStatus st = coord_to_system(&out[i].x, ax, in[i].x, bound);
        if (st == SG_SUCCESS) st = coord_to_system(&out[i].y, ay, in[i].y, bound);
        if (st == SG_SUCCESS) st = coord_to_system(&out[i].z, az, in[i].z, bound);
        if (st == SG_SUCCESS) st = measure_to_system(&out[i].m, am, in[i].m, bound);
        if (st != SG_SUCCESS) return st;
    }
    return SG_SUCCESS;
}

SgStatus SgsSimplePointsToSystem(const SgCoordRef* cr, int32_t count, const SgSimplePoint* in,
                                 const double* zin, const double* min, SgSimpleIntPoint* out,
                                 int64_t* zout, int64_t* mout)
{
    return simple_points_to_system(cr, count, in, zin, min, out, zout, mout);
}

// The caller guarantees no NaN x, y or z; one that slips through still fails rather than
// being stored, since a NaN has no integer part.
SgStatus SgsSimplePointsToSystemNoNaNTest(const SgCoordRef* cr, int32_t count,
                                          const SgSimplePoint* in, const double* zin,
                                          const double* min, SgSimpleIntPoint* out,
                                          int64_t* zout, int64_t* mout)
{
    return simple_points_to_system(cr, count, in, zin, min, out, zout, mout);
}

SgStatus SgsValueToPlane(int64_t value, double* out, double origin, double units, double step,
                         double half)
{
    *out = value == -1 ? kNaN
                       : to_plane(static_cast<double>(value), make_axis(origin, units, step, half),
                                  truncating());
    return SG_SUCCESS;
}

SgStatus SgsLFloatValueToPlane(double* out, double origin, double units, double step,
                               double half, double value)
{
    // A system quantity held in a double need not be a whole number: the sum form is exact
    // only for integers, so this form keeps origin + V / units.
    *out = value == -1.0 ? -1.0 : to_plane(value, {origin, units, step, half, kNaN, units, kNoLimit}, truncating());
    return SG_SUCCESS;
}

SgStatus SgsEnvelopeToPlane(const SgCoordRef* cr, const SgIntEnvelope* in, SgEnvelope* out)
{
    if (in->minx > in->maxx || in->miny > in->maxy) {
        *out = {SG_EMPTY_ENVELOPE_MIN, SG_EMPTY_ENVELOPE_MIN, SG_EMPTY_ENVELOPE_MAX,
                SG_EMPTY_ENVELOPE_MAX};
        return SG_SUCCESS;
    }
    SgsValueToPlane(in->minx, &out->minx, cr->falsex, cr->xyunits, cr->xycround, cr->xyhalfsu);
    SgsValueToPlane(in->miny, &out->miny, cr->falsey, cr->xyunits, cr->xycround, cr->xyhalfsu);
    SgsValueToPlane(in->maxx, &out->maxx, cr->falsex, cr->xyunits, cr->xycround, cr->xyhalfsu);
    SgsValueToPlane(in->maxy, &out->maxy, cr->falsey, cr->xyunits, cr->xycround, cr->xyhalfsu);
    return SG_SUCCESS;
}

SgStatus SgsPointsToPlane(const SgCoordRef* cr, int32_t count, int reverse, const SgIntPoint* in,
                          SgPoint* out)
{
    const bool truncate = truncating();
    const Axis ax = axis_x(cr), ay = axis_y(cr), az = axis_z(cr), am = axis_m(cr);
    for (int32_t i = 0; i < count; ++i) {
        const SgIntPoint& p = in[source_index(i, count, reverse)];
        out[i].x = to_plane(static_cast<double>(p.x), ax, truncate);
        out[i].y = to_plane(static_cast<double>(p.y), ay, truncate);
        out[i].z = to_plane(static_cast<double>(p.z), az, truncate);
        out[i].m = p.m == -1 ? kNaN : to_plane(static_cast<double>(p.m), am, truncate);
    }
    return SG_SUCCESS;
}

SgStatus SgsSimplePointsToPlane(const SgCoordRef* cr, int32_t count, int reverse,
                                const SgSimpleIntPoint* in, const int64_t* zin,
                                const int64_t* min, SgSimplePoint* out, double* zout,
                                double* mout)
{
    simple_points_to_plane(cr, count, reverse, in, zin, min, out, zout, mout, truncating());
    return SG_SUCCESS;
}

SgStatus SgsSimplePointsToPlaneTruncCoords(const SgCoordRef* cr, int32_t count, int reverse,
                                           const SgSimpleIntPoint* in, const int64_t* zin,
                                           const int64_t* min, SgSimplePoint* out,
                                           double* zout, double* mout)
{
    simple_points_to_plane(cr, count, reverse, in, zin, min, out, zout, mout, true);
    return SG_SUCCESS;
}

}  // extern "C"
