// What a projected PROJ.4 string may not say: keys that change PROJ's projection but that no
// projection of the library expresses ("+hyperbolic", or a key away from its neutral value),
// values PROJ refuses (latitudes beyond the poles, parallels and centres at a pole, scales and
// heights not above 0, cancelling parallels), centres whose pole case the library's projection
// draws otherwise than PROJ, and figures PROJ would not project on. Such a string is refused
// with a report naming the token (424), never read as another system; the members honour every
// other key. The key and value rules are one table, a row a rule with its reason, tried in order;
// the figure rules follow it.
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
constexpr double kRadian = 0.017453292519943295;

// One rule: for strings of the projection proj (null: every projection but except), test answers
// the token the rule refuses, or null. key and value are the rule's own parameters (the key it
// looks at, and a neutral value or a tolerance in radians); the reason says why.
struct Rule {
    const char* proj;
    const char* key;
    double value;
    const char* (*test)(const qo_token_list* list, const Rule& rule);
    const char* reason;
    const char* except = nullptr;
};

// An angle in degrees at a pole, exactly, by the library's rule or within tolerance radians.
bool at_pole(double v, double tolerance)
{
    return qo_proj4_eq(std::fabs(v), 90.0) || std::fabs(std::fabs(v * kRadian) - M_PI / 2) < tolerance;
}

bool is(const char* proj, const char* name) { return strcasecmp(proj, name) == 0; }

// A number after the key's '=', when it is wholly a number.
bool number(const qo_token_list* list, const char* key, double* v)
{
    return qo_proj4_parm_lookup_double(list, key, v) != 0;
}

// The key's angle in degrees (PROJ.4 notation taken).
bool angle(const qo_token_list* list, const char* key, double* v)
{
    return qo_proj4_parm_lookup_dms(list, key, v) != 0;
}

// The key's token when cond holds, else null.
const char* token_if(bool cond, const qo_token_list* list, const char* key)
{
    return cond ? qo_proj4_parm_lookup(list, key) : nullptr;
}

// ---- Tests ---------------------------------------------------------------------------------

// The key is present and away from the rule's neutral value (read as an angle with kAngle), or
// refused whatever its value (kAny).
template <bool kAngle>
const char* away_from_neutral(const qo_token_list* list, const Rule& r)
{
    const char* token = qo_proj4_parm_lookup(list, r.key);
    if (!token)
        return nullptr;
    double v = 0.0;
    const bool read = kAngle ? angle(list, r.key, &v) : number(list, r.key, &v);
    const bool neutral = r.value != kAny && read && qo_proj4_eq(v, r.value);
    return neutral ? nullptr : token;
}

// PROJ's axis order and directions other than east-north-up.
const char* axis_not_enu(const qo_token_list* list, const Rule& r)
{
    const char* axis = nullptr;
    return token_if(qo_proj4_parm_lookup(list, r.key) &&
                        !(qo_proj4_parm_lookup_string(list, r.key, &axis) && std::strcmp(axis, "enu") == 0),
                    list, r.key);
}

// A sweep axis other than x or y.
const char* sweep_not_xy(const qo_token_list* list, const Rule& r)
{
    const char* sweep = nullptr;
    return token_if(qo_proj4_parm_lookup(list, r.key) &&
                        !(qo_proj4_parm_lookup_string(list, r.key, &sweep) &&
                          (std::strcmp(sweep, "x") == 0 || std::strcmp(sweep, "y") == 0)),
                    list, r.key);
}

const char* beyond_pole(const qo_token_list* list, const Rule& r)
{
    double v = 0.0;
    return token_if(angle(list, r.key, &v) && std::fabs(v) > 90.0 && !qo_proj4_eq(std::fabs(v), 90.0), list, r.key);
}

const char* not_above_zero(const qo_token_list* list, const Rule& r)
{
    double v = 0.0;
    return token_if(number(list, r.key, &v) && !(v > 0.0 && !qo_proj4_eq(v, 0.0)), list, r.key);
}

// At a pole within the rule's tolerance (radians).
const char* near_pole(const qo_token_list* list, const Rule& r)
{
    double v = 0.0;
    return token_if(angle(list, r.key, &v) && at_pole(v, r.value), list, r.key);
}

const char* near_south_pole(const qo_token_list* list, const Rule& r)
{
    double v = 0.0;
    return token_if(angle(list, r.key, &v) && at_pole(v, r.value) && v < 0.0, list, r.key);
}

const char* on_equator(const qo_token_list* list, const Rule& r)
{
    double v = 0.0;
    return token_if(angle(list, r.key, &v) && qo_proj4_eq(v, 0.0), list, r.key);
}

// Within the rule's tolerance (radians) of the equator.
const char* near_equator(const qo_token_list* list, const Rule& r)
{
    double v = 0.0;
    return token_if(angle(list, r.key, &v) && std::fabs(v * kRadian) < r.value, list, r.key);
}

const char* at_either_pole(const qo_token_list* list, const Rule& r)
{
    double v = 0.0;
    return token_if(angle(list, r.key, &v) && qo_proj4_eq(std::fabs(v), 90.0), list, r.key);
}

// The two points of an oblique Mercator (the form PROJ takes without "alpha" or "gamma"): off
// the poles, the first off the equator, the two on different parallels, to PROJ's 1e-7 radians.
bool two_point_form(const qo_token_list* list)
{
    return !qo_proj4_parm_lookup_present(list, "alpha") && !qo_proj4_parm_lookup_present(list, "gamma");
}

const char* omerc_first_point(const qo_token_list* list, const Rule& r)
{
    double lat1 = 0.0;
    return token_if(two_point_form(list) && angle(list, r.key, &lat1) &&
                        (at_pole(lat1, 1e-7) || std::fabs(lat1 * kRadian) <= 1e-7),
                    list, r.key);
}

const char* omerc_second_point(const qo_token_list* list, const Rule& r)
{
    double lat1 = 0.0, lat2 = 0.0;
    if (!two_point_form(list) || !angle(list, r.key, &lat2))
        return nullptr;
    const bool has1 = angle(list, "lat_1", &lat1);
    return token_if(at_pole(lat2, 1e-7) || (has1 && std::fabs((lat1 - lat2) * kRadian) <= 1e-7), list, r.key);
}

// A conformal conic's latitude of origin at the pole away from the cone's apex.
const char* origin_away_from_apex(const qo_token_list* list, const Rule& r)
{
    double v = 0.0, lat1 = 0.0, lat2 = 0.0;
    if (!angle(list, r.key, &v) || !at_pole(v, 0.0) || !angle(list, "lat_1", &lat1))
        return nullptr;
    if (!angle(list, "lat_2", &lat2))
        lat2 = lat1;
    return token_if((lat1 + lat2) * v < 0.0, list, r.key);
}

const char* cancelling_parallels(const qo_token_list* list, const Rule& r)
{
    double lat1 = 0.0, lat2 = 0.0;
    return token_if(angle(list, "lat_1", &lat1) && angle(list, r.key, &lat2) && qo_proj4_eq(lat1 + lat2, 0.0), list,
                    r.key);
}

const char* one_point_twice(const qo_token_list* list, const Rule& r)
{
    double lat1 = 0.0, lat2 = 0.0, lon1 = 0.0, lon2 = 0.0;
    return token_if(angle(list, "lat_1", &lat1) && angle(list, "lat_2", &lat2) && angle(list, "lon_1", &lon1) &&
                        angle(list, r.key, &lon2) && qo_proj4_eq(lat1, lat2) &&
                        qo_proj4_eq(std::remainder(lon1 - lon2, 360.0), 0.0),
                    list, r.key);
}

// ---- The rules, in the order they are tried: the first that refuses names the token --------

constexpr const char* kNeutral = "a key no projection of the library expresses away from its neutral value";
constexpr const char* kNormalAspect =
    "PROJ draws this projection in its normal aspect whatever lat_0 says; the library's would turn the map "
    "oblique about it";
constexpr const char* kBeyondPole = "a latitude beyond a pole, which PROJ refuses";
constexpr const char* kNotPositive = "a scale or height not above 0, which PROJ refuses";
constexpr const char* kPoleParallel = "a standard parallel or centre PROJ refuses within its tolerance of a pole";
constexpr const char* kCancelling = "standard parallels that cancel, which PROJ refuses";

constexpr Rule kRules[] = {
    {nullptr, "over", kAny, away_from_neutral<false>, "longitudes taken past the antimeridian"},
    {nullptr, "geoc", kAny, away_from_neutral<false>, "geocentric latitudes"},
    {nullptr, "lon_wrap", kAny, away_from_neutral<false>, "inverse longitudes around another meridian"},
    {"cass", "hyperbolic", kAny, away_from_neutral<false>, kNeutral},
    {"aeqd", "guam", kAny, away_from_neutral<false>, kNeutral},
    {"omerc", "no_rot", kAny, away_from_neutral<false>, "the oblique axes unrotated"},
    {"hammer", "W", 0.5, away_from_neutral<false>, kNeutral},
    {"hammer", "M", 1.0, away_from_neutral<false>, kNeutral},
    {"ortho", "alpha", 0.0, away_from_neutral<true>, kNeutral},
    {"ortho", "k_0", 1.0, away_from_neutral<false>, kNeutral},
    {"ortho", "k", 1.0, away_from_neutral<false>, kNeutral},
    {"eqc", "lat_0", 0.0, away_from_neutral<true>, kNeutral},
    {"hammer", "lat_0", 0.0, away_from_neutral<true>, kNormalAspect},
    {"wag4", "lat_0", 0.0, away_from_neutral<true>, kNormalAspect},
    {"wag7", "lat_0", 0.0, away_from_neutral<true>, kNormalAspect},
    // Krovak's reader takes its own axes.
    {nullptr, "axis", 0.0, axis_not_enu, "PROJ's axis order and directions other than east-north-up", "krovak"},
    {"geos", "sweep", 0.0, sweep_not_xy, "a sweep axis other than x or y"},
    {nullptr, "lat_0", 0.0, beyond_pole, kBeyondPole},
    {nullptr, "lat_1", 0.0, beyond_pole, kBeyondPole},
    {nullptr, "lat_2", 0.0, beyond_pole, kBeyondPole},
    {nullptr, "lat_ts", 0.0, beyond_pole, kBeyondPole},
    {nullptr, "k_0", 0.0, not_above_zero, kNotPositive},
    {nullptr, "k", 0.0, not_above_zero, kNotPositive},
    {"geos", "h", 0.0, not_above_zero, kNotPositive},
    {"nsper", "h", 0.0, not_above_zero, kNotPositive},
    {"lcc", "lat_1", 1e-10, near_pole, kPoleParallel},
    {"lcc", "lat_2", 1e-10, near_pole, kPoleParallel},
    {"loxim", "lat_1", 1e-8, near_pole, kPoleParallel},
    {"omerc", "lat_0", 1e-7, near_pole, kPoleParallel},
    {"somerc", "lat_0", 0.0, near_pole,
     "centred on a pole, PROJ's Swiss oblique Mercator runs its central line along x on the meridian 90 degrees "
     "from lon_0, the library's (an oblique Mercator of azimuth 90) along y on the meridian the azimuth names"},
    {"labrd", "lat_0", 0.0, near_south_pole, "PROJ's Laborde projection has no values at the south pole"},
    {"labrd", "lat_0", 0.0, on_equator, "PROJ's Laborde projection has no centre on the equator"},
    {"krovak", "lat_0", 0.0, near_south_pole, "PROJ's Krovak has no centre at the south pole"},
    {"omerc", "lat_1", 0.0, omerc_first_point,
     "the first point of an oblique Mercator at a pole or on the equator, which PROJ refuses"},
    {"omerc", "lat_2", 0.0, omerc_second_point,
     "the second point of an oblique Mercator at a pole or on the first one's parallel, which PROJ refuses"},
    {"bonne", "lat_1", 1e-10, near_equator, "Bonne's standard parallel on the equator, which PROJ refuses"},
    {"lcc", "lat_0", 0.0, origin_away_from_apex,
     "a latitude of origin at the pole away from the cone's apex lies at an infinite radius: PROJ puts the origin "
     "at the apex instead, the library converts nothing"},
    {"merc", "lat_ts", 0.0, at_either_pole, "Mercator has no scale at a pole"},
    {"cea", "lat_ts", 0.0, at_either_pole, "the cylindrical equal-area projection has no scale at a pole"},
    {"aea", "lat_2", 0.0, cancelling_parallels, kCancelling},
    {"eqdc", "lat_2", 0.0, cancelling_parallels, kCancelling},
    {"lcc", "lat_2", 0.0, cancelling_parallels, kCancelling},
    {"tpeqd", "lon_2", 0.0, one_point_twice, "two-point equidistant needs two points"},
};

void refuse(qo_errext* err, const char* token)
{
    qo_err_arg(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_STRING, 424, kName, 's', token);
}

bool refused_by_rule(const qo_token_list* list, const char* proj, qo_errext* err)
{
    for (const Rule& r : kRules) {
        if ((r.proj && !is(proj, r.proj)) || (r.except && is(proj, r.except)))
            continue;
        if (const char* token = r.test(list, r))
            return refuse(err, token), true;
    }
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
    return proj4_refused::refused_by_rule(list, proj, err);
}

bool refused_figure(const qo_token_list* list, const char* proj, const qo_geogcs* gcs, qo_errext* err)
{
    return proj4_refused::refused_figure(list, proj, gcs, err);
}

}  // namespace proj4
