// Helpers shared by the horizon framework and the horizon modules (horizon_internal.h).
// The cap outlines are traced on a sphere (every caller passes e2 = 0 or a sphere), so
// the direct problem here is the great-circle one: for a start (lon0, lat0), angular
// distance d = s / a and azimuth z,
//   sin lat = sin lat0 cos d + cos lat0 sin d cos z,
//   lon = lon0 + atan2(sin z sin d cos lat0, cos d - sin lat0 sin lat).
#include "crs/horizons/horizon_internal.h"

#include <cmath>

#include "crs/core/qo_convert.h"
#include "crs/core/qo_memory.h"
#include "crs/core/qo_parameter.h"
#include "crs/math/qo_solvers.h"

namespace qo::hzn {

// Builds horizon elements, runs them through a projection in place, and fills in the pole codes,
// default parameters and extents that the horizon modules report. Outlines start here or in the
// envelope helpers and pass by pointer to the projecting routines, which take them over and return
// the same array or null. A null outline travels through that chain unchanged, so a module can
// test the final result alone. Extents follow a parallel path: a clone is made, adjusted and then
// consumed by the routine that measures it.
qo_horizon* single(int kind, int inclusive, int replicate, int npoints)
{
    qo_horizon* h = qo_horizon_allocate(1);
    if (!h)
        return nullptr;
    h->kind = kind;
    h->inclusive = inclusive;
    h->replicate = replicate;
    h->points = static_cast<double*>(qo_allocate_rtn(sizeof(double) * 2 * static_cast<size_t>(npoints), 0, 0));
    if (!h->points) {
        qo_horizon_del(h);
        return nullptr;
    }
    // The point count is set only once the buffer exists, so a nonzero count goes with real
    // storage.
    h->npoints = npoints;
    return h;
}

qo_horizon* envelope(double x1, double y1, double x2, double y2, int inclusive, int replicate)
{
    qo_horizon* h = single(QO_HORIZON_ENVELOPE, inclusive, replicate, 2);
    if (!h)
        return nullptr;
    set(h, 0, x1, y1);
    set(h, 1, x2, y2);
    return h;
}

qo_horizon* project(const qo_prj_vector& prj, const qo_spheroid_ae* sph, const double* parm, qo_horizon* h)
{
    if (!h)
        return nullptr;
    if (!prj.forward) {
        qo_horizon_del(h);
        return nullptr;
    }
    // The element count is read from the first element and covers the whole array; elements
    // without points are skipped.
    for (int i = 0; i < h->count; ++i) {
        if (h[i].npoints > 0 && h[i].points)
            prj.forward(sph, parm, h[i].npoints, h[i].points, nullptr, nullptr);
    }
    return h;
}

qo_horizon* project_about_zero(const qo_prj_vector& prj, const qo_spheroid_ae* sph, const double* parm,
                               qo_horizon* h)
{
    // The caller's parameters are const and may be used again, so the zero meridian goes into a
    // local copy that lives until the projection returns.
    qo_parm_array local;
    for (int i = 0; i < QO_PARM_COUNT; ++i)
        local[i] = parm[i];
    local[2] = 0.0;
    return project(prj, sph, local, h);
}

void sphere_coordinate(double* lon, double* lat, double a, double lon0, double lat0, double distance,
                       double azimuth)
{
    const double d = distance / a;
    const double sd = std::sin(d), cd = std::cos(d);
    const double s0 = std::sin(lat0), c0 = std::cos(lat0);
    double s = s0 * cd + c0 * sd * std::cos(azimuth);
    // Rounding can push the sine just past 1 near a pole, where asin would give NaN. The clamped
    // value also feeds the longitude formula below, so it must come first.
    s = s > 1.0 ? 1.0 : (s < -1.0 ? -1.0 : s);
    const double phi = std::asin(s);
    // From (0, 0) with d and azimuth both 90 degrees, s is 0 and this is atan2(1, 0), a quarter
    // turn east.
    const double dl = std::atan2(std::sin(azimuth) * sd * c0, cd - s0 * s);
    if (lon)
        *lon = qo_delta(lon0 + dl);
    if (lat)
        *lat = phi;
}

int cylinder_info(qo_pcsinfo* info, const double* parm, double factor)
{
    info->pole_codes = 0x99;
    info->flags |= 0x16;
    info->flags2 |= 0x01;
    info->central_meridian = parm[2] / factor;
    return 0;
}

qo_horizon* world_box(double half_width, double ylo, double yhi)
{
    return envelope(-half_width + 1e-6, ylo, half_width - 1e-6, yhi, 1, QO_HORIZON_REPLICATE_NONE);
}

qo_horizon* mercator_envelope(double central_meridian, double south, double north)
{
    const double c = qo_delta(central_meridian);
    // The antimeridian, kept within -pi..pi: a meridian of 60 degrees gives -120, and the envelope
    // then runs from -120 to 240 less the slivers.
    const double e = c > 0.0 ? c - kPi : c + kPi;
    double west = 0.0, east = 0.0;
    int replicate = QO_HORIZON_REPLICATE_NONE;
    if (std::fabs(e) <= kSliver) {
        west = e + kSliver;
        east = e + kTwoPi - kSliver;
        replicate = QO_HORIZON_REPLICATE_WEST;
    } else if (e < 0.0) {
        west = e + kSliver;
        east = e + kTwoPi - kSliver;
        replicate = QO_HORIZON_REPLICATE_BOTH;
    } else if (e > 0.0) {
        west = e - kTwoPi + kSliver;
        east = e - kSliver;
        replicate = QO_HORIZON_REPLICATE_BOTH;
    }
    return envelope(west, south, east, north, 1, replicate);
}

// The order of the tests matters: symmetric parallels come first, then both at one pole, then a
// single one at a pole. The cone routine is called only in that last case; the others settle flag
// 0x02 themselves.
int conic_info(qo_pcsinfo* info, const qo_spheroid_ae* sph, const double* parm, double factor, ConeConstant cone)
{
    const double p1 = parm[3], p2 = parm[4];
    info->flags |= 0x04;
    bool with_cone = true;
    if (eq(p1, -p2)) {
        if (at_pole(p1))
            return -1;
        info->pole_codes = 0x99;
        info->flags |= 0x02;
        with_cone = false;
    } else if (eq(p1, p2) && at_pole(p1)) {
        info->flags |= 0x02;
        info->pole_codes = p1 > 0.0 ? 0xD6 : 0x6D;
        with_cone = false;
    } else if (at_pole(p1)) {
        info->pole_codes = p1 >= 0.0 ? 0xD5 : 0x5D;
    } else if (!at_pole(p2)) {
        info->pole_codes = 0xDD;
        info->flags = static_cast<unsigned char>((info->flags & ~0x02) | 0x08);
        with_cone = false;
    } else {
        info->pole_codes = p2 >= 0.0 ? 0xD5 : 0x5D;
    }
    if (with_cone) {
        const double n = cone(sph, p1, p2);
        info->flags = static_cast<unsigned char>((info->flags & ~0x02) | 0x08);
        // Written as a negation so that a NaN constant sets the flag too, as does exactly 0.5.
        if (!(n >= 0.0 ? n > 0.5 : n < -0.5))
            info->flags |= 0x02;
    }
    info->flags |= 0x10;
    info->central_meridian = parm[2] / factor;
    return 0;
}

// The low digit describes the north pole and the high digit the south. The starting value holds
// when neither comparison below applies: radius 100 degrees about latitude 40 reaches 10 degrees
// past the hemisphere, less than 40, so the south pole stays outside and the result is 0x06.
unsigned char cap_pole_codes(double rho, double phi0)
{
    const bool north = phi0 > 0.0;
    const double m = std::fabs(phi0);
    unsigned char codes = north ? 0x06 : 0x60;  // the centre's own pole inside
    if (rho > kHalfPi) {
        const double c = rho - kHalfPi;
        if (c > m)
            codes = 0x66;
        else if (eq(m, c))
            codes = north ? 0x56 : 0x65;
    } else if (eq(rho, kHalfPi)) {
        if (zero(phi0))
            codes = 0x55;
    } else {
        // Colatitude of the rim: radius 30 degrees about latitude 60 gives 60, equal to m, so the
        // north pole lies on the rim and the result is 0x05.
        const double f = kHalfPi - rho;
        if (f > m)
            codes = 0x00;
        else if (eq(m, f))
            codes = north ? 0x05 : 0x50;
    }
    return codes;
}

double stereographic_radius(double k0)
{
    // A scale of 1 gives 135 degrees; 0 gives 180, cut to 179; 4 gives 0, raised to 1.
    const double r = k0 * (-0.7853981633974483) + 3.141592653589793;
    if (r > 3.12413936106985)
        return 3.12413936106985;
    if (r < kDegree)
        return kDegree;
    return r;
}

int store_defaults(qo_parameter** parms, std::initializer_list<int> codes)
{
    int made = 0;
    for (int code : codes) {
        const int slot = qo_parmlist_index_from_code(code);
        qo_parameter* p = qo_parmlist_parameter_from_code(code, nullptr);
        // The range test guards the write into parms. A code that fails is dropped and lowers the
        // returned count without stopping the rest.
        if (!p || slot < 0 || slot >= QO_PARM_COUNT) {
            qo_parameter_del(p);
            continue;
        }
        parms[slot] = p;
        ++made;
    }
    return made;
}

qo_projcs* clone_at_zero_meridian(const qo_projcs* pcs)
{
    qo_projcs* clone = qo_projcs_clone(pcs);
    if (!clone)
        return nullptr;
    qo_parameter** slots = qo_projcs_parameters_ptr(clone);
    if (slots[2]) {
        qo_parameter_value_set(slots[2], 0.0);
    } else {
        slots[2] = qo_parameter_new("Central_Meridian", 0.0);
    }
    // Done after the meridian changes, so that constants loaded for the old value are not used
    // with the new one.
    qo_projcs_unload_constants(clone);
    return clone;
}

double angular_factor(const qo_projcs* pcs)
{
    return qo_angunit_factor(qo_geogcs_unit(qo_projcs_geogcs(pcs)));
}

double esquared(const qo_projcs* pcs)
{
    return qo_spheroid_esquared(qo_datum_spheroid(qo_geogcs_datum(qo_projcs_geogcs(pcs))));
}

int extent_of_points(qo_projcs* clone, int n, double* xy, double* min, double* max)
{
    if (qo_geog_to_proj(clone, n, xy) < 1) {
        qo_projcs_del(clone);
        return 0;  // the projection converted nothing: no extent
    }
    qo_coord lo, hi;
    // The flat array is read as n coordinate pairs, x before y, now holding projected values
    // because the conversion above overwrote the input.
    qo_xyminmax_from_coordarray(reinterpret_cast<const qo_coord*>(xy), n, &lo, &hi);
    min[0] = lo.x;
    min[1] = lo.y;
    max[0] = hi.x;
    max[1] = hi.y;
    qo_projcs_del(clone);
    return 1;
}

}  // namespace qo::hzn
