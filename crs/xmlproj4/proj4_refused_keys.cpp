// What a projected PROJ.4 string may not say: keys that change PROJ's projection but that no
// projection of the library expresses ("+hyperbolic", or a key away from its neutral value),
// values PROJ refuses (latitudes beyond the poles, parallels and centres at a pole, scales and
// heights not above 0, cancelling parallels), centres whose pole case the library's projection
// draws otherwise than PROJ, and figures PROJ would not project on. Such a string is refused
// with a report naming the token (424), never read as another system; the members honour every
// other key.
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <strings.h>

#include "crs/core/qo_datum.h"
#include "crs/core/qo_geogcs.h"
#include "crs/core/qo_spheroid.h"
#include "crs/core/qo_unicode.h"
#include "crs/xmlproj4/proj4_internal.h"

namespace proj4_refused {

constexpr char kName[] = "qo_proj4_str_to_projcs";
// A key refused whatever its value.
constexpr double kAny = -1.0e300;

struct Unsupported {
    const char* proj;  // null: every projection
    const char* key;
    double neutral;    // the value that leaves the projection as the library has it, or kAny
    bool angle;        // the value is an angle (degrees or PROJ.4 notation)
};

constexpr Unsupported kUnsupported[] = {
    {nullptr, "over", kAny, false},      // longitudes taken past the antimeridian
    {nullptr, "geoc", kAny, false},      // geocentric latitudes
    {nullptr, "lon_wrap", kAny, false},  // inverse longitudes around another meridian
    {"cass", "hyperbolic", kAny, false},
    {"aeqd", "guam", kAny, false},
    {"omerc", "no_rot", kAny, false},    // the oblique axes unrotated
    {"hammer", "W", 0.5, false},
    {"hammer", "M", 1.0, false},
    {"ortho", "alpha", 0.0, true},
    {"ortho", "k_0", 1.0, false},
    {"ortho", "k", 1.0, false},
    {"eqc", "lat_0", 0.0, true},
    // PROJ draws these in their normal aspect whatever lat_0 says; the library's members would
    // turn the map oblique about it.
    {"hammer", "lat_0", 0.0, true},
    {"wag4", "lat_0", 0.0, true},
    {"wag7", "lat_0", 0.0, true},
};

// Keys that hold a latitude: beyond a pole PROJ refuses them.
constexpr const char* kLatitudes[] = {"lat_0", "lat_1", "lat_2", "lat_ts"};
// Conics whose two standard parallels may not cancel.
constexpr const char* kConics[] = {"aea", "eqdc", "lcc"};

// PROJ refuses these standard parallels, and the oblique Mercator's centre, within its own
// tolerance (radians) of a pole.
struct PoleRefused {
    const char* proj;
    const char* key;
    double tolerance;
    bool south_only = false;
};
constexpr PoleRefused kPoleRefused[] = {
    {"lcc", "lat_1", 1e-10}, {"lcc", "lat_2", 1e-10}, {"loxim", "lat_1", 1e-8}, {"omerc", "lat_0", 1e-7},
    // Centred on a pole, PROJ's Swiss oblique Mercator runs its central line along x on the
    // meridian 90 degrees from lon_0, the library's (an oblique Mercator of azimuth 90) along y
    // on the meridian the azimuth names, whatever lon_0 says; PROJ's Laborde projection has no
    // values at the south pole (at the north pole see refused_figure).
    {"somerc", "lat_0", 0.0}, {"labrd", "lat_0", 0.0, true},
};

constexpr double kRadian = 0.017453292519943295;

// An angle in degrees at a pole, exactly, by the library's rule or within tolerance radians.
bool at_pole(double v, double tolerance)
{
    return qo_proj4_eq(std::fabs(v), 90.0) || std::fabs(std::fabs(v * kRadian) - M_PI / 2) < tolerance;
}

void refuse(qo_errext* err, const char* token)
{
    qo_err_arg(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_STRING, 424, kName, 's', token);
}

bool is(const char* proj, const char* name) { return strcasecmp(proj, name) == 0; }

// A number after the key's '=', when it is wholly a number.
bool number(const qo_token_list* list, const char* key, double* v)
{
    return qo_proj4_parm_lookup_double(list, key, v) != 0;
}

bool unsupported_key(const qo_token_list* list, const char* proj, qo_errext* err)
{
    for (const Unsupported& u : kUnsupported) {
        if (u.proj && !is(proj, u.proj))
            continue;
        const char* token = qo_proj4_parm_lookup(list, u.key);
        if (!token)
            continue;
        double v = 0.0;
        const bool read = u.angle ? qo_proj4_parm_lookup_dms(list, u.key, &v) : number(list, u.key, &v);
        const bool neutral = u.neutral != kAny && read && qo_proj4_eq(v, u.neutral);
        if (!neutral)
            return refuse(err, token), true;
    }
    // PROJ's axis order and directions; Krovak's reader takes its own.
    const char* axis = nullptr;
    if (!is(proj, "krovak") && qo_proj4_parm_lookup(list, "axis") &&
        !(qo_proj4_parm_lookup_string(list, "axis", &axis) && std::strcmp(axis, "enu") == 0))
        return refuse(err, qo_proj4_parm_lookup(list, "axis")), true;
    const char* sweep = nullptr;
    if (is(proj, "geos") && qo_proj4_parm_lookup(list, "sweep") &&
        !(qo_proj4_parm_lookup_string(list, "sweep", &sweep) &&
          (std::strcmp(sweep, "x") == 0 || std::strcmp(sweep, "y") == 0)))
        return refuse(err, qo_proj4_parm_lookup(list, "sweep")), true;
    return false;
}

bool refused_value(const qo_token_list* list, const char* proj, qo_errext* err)
{
    double v = 0.0;
    for (const char* key : kLatitudes) {
        if (qo_proj4_parm_lookup_dms(list, key, &v) && std::fabs(v) > 90.0 && !qo_proj4_eq(std::fabs(v), 90.0))
            return refuse(err, qo_proj4_parm_lookup(list, key)), true;
    }
    for (const char* key : {"k_0", "k"}) {
        if (number(list, key, &v) && !(v > 0.0 && !qo_proj4_eq(v, 0.0)))
            return refuse(err, qo_proj4_parm_lookup(list, key)), true;
    }
    if ((is(proj, "geos") || is(proj, "nsper")) && number(list, "h", &v) && !(v > 0.0 && !qo_proj4_eq(v, 0.0)))
        return refuse(err, qo_proj4_parm_lookup(list, "h")), true;
    for (const PoleRefused& p : kPoleRefused) {
        if (is(proj, p.proj) && qo_proj4_parm_lookup_dms(list, p.key, &v) && at_pole(v, p.tolerance) &&
            (!p.south_only || v < 0.0))
            return refuse(err, qo_proj4_parm_lookup(list, p.key)), true;
    }
    // PROJ's Laborde projection and Krovak have no centre on the equator and at the south pole
    // respectively.
    if (is(proj, "labrd") && qo_proj4_parm_lookup_dms(list, "lat_0", &v) && qo_proj4_eq(v, 0.0))
        return refuse(err, qo_proj4_parm_lookup(list, "lat_0")), true;
    if (is(proj, "krovak") && qo_proj4_parm_lookup_dms(list, "lat_0", &v) && v < 0.0 && at_pole(v, 0.0))
        return refuse(err, qo_proj4_parm_lookup(list, "lat_0")), true;
    // The two points of an oblique Mercator (the form PROJ takes without "alpha" or "gamma"): off
    // the poles, the first off the equator, the two on different parallels, to PROJ's 1e-7 radians.
    double lat1 = 0.0, lat2 = 0.0;
    if (is(proj, "omerc") && !qo_proj4_parm_lookup_present(list, "alpha") &&
        !qo_proj4_parm_lookup_present(list, "gamma")) {
        const bool has1 = qo_proj4_parm_lookup_dms(list, "lat_1", &lat1);
        const bool has2 = qo_proj4_parm_lookup_dms(list, "lat_2", &lat2);
        if (has1 && (at_pole(lat1, 1e-7) || std::fabs(lat1 * kRadian) <= 1e-7))
            return refuse(err, qo_proj4_parm_lookup(list, "lat_1")), true;
        if (has2 && (at_pole(lat2, 1e-7) || (has1 && std::fabs((lat1 - lat2) * kRadian) <= 1e-7)))
            return refuse(err, qo_proj4_parm_lookup(list, "lat_2")), true;
    }
    // Bonne's standard parallel on the equator: PROJ refuses it.
    if (is(proj, "bonne") && qo_proj4_parm_lookup_dms(list, "lat_1", &v) && std::fabs(v * kRadian) < 1e-10)
        return refuse(err, qo_proj4_parm_lookup(list, "lat_1")), true;
    // A conformal conic's latitude of origin at the pole away from the cone's apex lies at an
    // infinite radius: PROJ puts the origin at the apex instead, the library converts nothing.
    if (is(proj, "lcc") && qo_proj4_parm_lookup_dms(list, "lat_0", &v) && at_pole(v, 0.0) &&
        qo_proj4_parm_lookup_dms(list, "lat_1", &lat1)) {
        if (!qo_proj4_parm_lookup_dms(list, "lat_2", &lat2))
            lat2 = lat1;
        if ((lat1 + lat2) * v < 0.0)
            return refuse(err, qo_proj4_parm_lookup(list, "lat_0")), true;
    }
    // Mercator and the cylindrical equal-area projection have no scale at a pole.
    if ((is(proj, "merc") || is(proj, "cea")) && qo_proj4_parm_lookup_dms(list, "lat_ts", &v) &&
        qo_proj4_eq(std::fabs(v), 90.0))
        return refuse(err, qo_proj4_parm_lookup(list, "lat_ts")), true;
    for (const char* conic : kConics) {
        if (is(proj, conic) && qo_proj4_parm_lookup_dms(list, "lat_1", &lat1) &&
            qo_proj4_parm_lookup_dms(list, "lat_2", &lat2) && qo_proj4_eq(lat1 + lat2, 0.0))
            return refuse(err, qo_proj4_parm_lookup(list, "lat_2")), true;
    }
    // Two-point equidistant needs two points.
    double lon1 = 0.0, lon2 = 0.0;
    if (is(proj, "tpeqd") && qo_proj4_parm_lookup_dms(list, "lat_1", &lat1) &&
        qo_proj4_parm_lookup_dms(list, "lat_2", &lat2) && qo_proj4_parm_lookup_dms(list, "lon_1", &lon1) &&
        qo_proj4_parm_lookup_dms(list, "lon_2", &lon2) && qo_proj4_eq(lat1, lat2) &&
        qo_proj4_eq(std::remainder(lon1 - lon2, 360.0), 0.0))
        return refuse(err, qo_proj4_parm_lookup(list, "lon_2")), true;
    return false;
}

// PROJ's Krovak projects on the Bessel 1841 ellipsoid whatever figure the string gives; the
// library's projects on the system's own. A system on another figure has no PROJ.4 meaning
// the library can follow.
constexpr double kBesselA = 6377397.155, kBesselRf = 299.1528128;
constexpr const char* kFigureKeys[] = {"R", "ellps", "datum", "a"};

bool refused_figure(const qo_token_list* list, const char* proj, const qo_geogcs* gcs, qo_errext* err)
{
    if (!gcs)
        return false;
    const qo_spheroid* s = qo_datum_spheroid(qo_geogcs_datum(gcs));
    const double a = qo_spheroid_axis(s), f = qo_spheroid_flattening(s);
    // The Laborde projection centred on a pole of an ellipsoid takes the geodetic latitude for the
    // conformal one and another radius: kilometres from PROJ's, which is the limit of the centres
    // approaching the pole. On a sphere the two agree.
    double lat0 = 0.0;
    if (is(proj, "labrd") && f != 0.0 && qo_proj4_parm_lookup_dms(list, "lat_0", &lat0) && at_pole(lat0, 0.0))
        return refuse(err, qo_proj4_parm_lookup(list, "lat_0")), true;
    if (!is(proj, "krovak"))
        return false;
    if (std::fabs(a - kBesselA) <= 1e-9 * kBesselA && f > 0.0 && std::fabs(1.0 / f - kBesselRf) <= 1e-9 * kBesselRf)
        return false;
    const char* token = nullptr;
    for (const char* key : kFigureKeys)
        token = token ? token : qo_proj4_parm_lookup(list, key);
    refuse(err, token ? token : "ellps");
    return true;
}

}  // namespace proj4_refused

namespace proj4 {

bool refused(const qo_token_list* list, const char* proj, qo_errext* err)
{
    return proj4_refused::unsupported_key(list, proj, err) || proj4_refused::refused_value(list, proj, err);
}

bool refused_figure(const qo_token_list* list, const char* proj, const qo_geogcs* gcs, qo_errext* err)
{
    return proj4_refused::refused_figure(list, proj, gcs, err);
}

}  // namespace proj4
