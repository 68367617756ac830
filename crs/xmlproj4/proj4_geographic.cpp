// The PROJ.4 form's entry points (the formatter table's PROJ.4 row) and the readers and
// writers of coordinate systems in general, geographic systems, datums, spheroids, prime
// meridians and units. A string carries no names: what is read is named from the keyword tables
// or "unnamed_..." (a "title" names the outermost object), always in degrees. A string means
// what PROJ makes of it: a bare sphere flag such as "+R_A" is on, and the sphere flags apply to
// a named ellipsoid or datum too. Writers prefer keyword-table names to numbers, but only where
// the table's values are the object's own.
#include <cmath>
#include <cstring>
#include <strings.h>

#include "crs/core/qo_path.h"
#include "crs/core/qo_datum.h"
#include "crs/core/qo_geogcs.h"
#include "crs/core/qo_known.h"
#include "crs/core/qo_object.h"
#include "crs/core/qo_primem.h"
#include "crs/core/qo_spheroid.h"
#include "crs/core/qo_unicode.h"
#include "crs/core/qo_unit.h"
#include "crs/xmlproj4/proj4_internal.h"

namespace proj4 {

// Turns PROJ.4 strings into library objects and back. A string enters at qo_proj4_str_to_object,
// which tokenizes it once and hands the same list down from coordinate system to datum to
// spheroid; each reader looks up its own keywords, and the datum reader also adds tokens for later
// ones. A reader that cannot build its object deletes the parts it made and brings back the first
// report. The writers walk the same tree, join the texts of the parts, and qo_proj4_object_to_str
// adds the closing "+no_defs".
void delete_parameters(qo_parameter** parms)
{
    for (int i = 0; i < QO_PARM_COUNT; ++i) {
        qo_parameter_del(parms[i]);
        parms[i] = nullptr;
    }
}

}  // namespace proj4

namespace proj4_geographic {

using namespace proj4;

constexpr double kDegree = 0.017453292519943295;
constexpr double kNegligible = 3.552713678800501e-15;  // 2^-48
// A meridian of a keyword-table name is written by that name only when the table puts it within
// this many degrees (0.1 mm on the equator; EPSG's Paris is 3.3e-9 degrees from PROJ's, its
// Madrid 2 seconds).
constexpr double kSameMeridian = 1e-8;
constexpr char kSpheroidName[] = "qo_proj4_str_to_spheroid";
constexpr char kDatumName[] = "qo_ptoj4_str_to_datum";
constexpr char kLinunitName[] = "qo_proj4_str_to_linunit";
constexpr char kCoordsysName[] = "qo_proj4_str_to_coordsys";

bool zero(double x) { return qo_proj4_eq(x, 0.0) != 0; }
// Used for flattenings, eccentricities and longitudes alike. As a flattening, the limit shortens
// the polar axis of an Earth-sized ellipsoid by about 2e-8 m.
bool negligible(double x) { return x == 0.0 || std::fabs(x) <= kNegligible; }

void report_s(qo_errext* err, int code, const char* name, const char* value)
{
    qo_err_arg(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_STRING, code, name, 's', value);
}

void report_f(qo_errext* err, int code, double value)
{
    qo_err_arg(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_STRING, code, kSpheroidName, 'f', value);
}

// A sphere flag is on when given bare ("+R_A", as PROJ reads it) or with a true value.
bool flag_on(const qo_token_list* list, const char* key)
{
    const char* token = qo_proj4_parm_lookup(list, key);
    if (!token)
        return false;
    // A token without "=" is the bare form and is on. With a value, both the lookup and the value
    // it gives must be true, so a value it cannot read counts as off.
    if (!std::strchr(token, '='))
        return true;
    int on = 0;
    return qo_proj4_parm_lookup_bool(list, key, &on) && on;
}

// The radius of the first sphere option that is on, for the ellipsoid (a, es, b).
bool sphere_option(const qo_token_list* list, double a, double es, double b, double* r)
{
    // The order of the tests is the precedence when several options are on. R_A and R_V are series
    // in es for the spheres of equal area and equal volume: with the GRS 80 figure, R_A gives
    // about 6371007.2 m.
    if (flag_on(list, "R_A")) {
        *r = a * (1.0 - es * (1.0 / 6.0 + es * (17.0 / 360.0 + es * 67.0 / 3024.0)));
    } else if (flag_on(list, "R_V")) {
        *r = a * (1.0 - es * (1.0 / 6.0 + es * (5.0 / 72.0 + es * 55.0 / 1296.0)));
    } else if (flag_on(list, "R_a")) {
        *r = (a + b) / 2.0;
    } else if (flag_on(list, "R_g")) {
        *r = std::sqrt(a * b);
    } else if (flag_on(list, "R_h")) {
        *r = 2.0 * a * b / (a + b);
    } else {
        // R_lat_a takes the arithmetic mean of the two principal radii of curvature at a latitude,
        // R_lat_g their geometric mean. When both are given, R_lat_a wins.
        double lat = 0.0;
        const bool arith = qo_proj4_parm_lookup_dms(list, "R_lat_a", &lat) != 0;
        if (!arith && !qo_proj4_parm_lookup_dms(list, "R_lat_g", &lat))
            return false;
        // Latitudes beyond a pole are held at the pole, so 95 counts as 90. There the two radii
        // are equal, and both formulas give a / sqrt(1 - es).
        const double phi = std::fmax(-1.5707963267948966, std::fmin(1.5707963267948966, lat * kDegree));
        const double s = std::sin(phi);
        const double t = 1.0 - es * s * s;
        *r = arith ? a * (1.0 - es + t) / (2.0 * t * std::sqrt(t)) : a * std::sqrt(1.0 - es) / t;
    }
    return true;
}

// The callers pass marked as false when the string itself gives the radius ("R", or an axis with a
// spherical shape) and as true when a sphere option derived it.
void* sphere(const char* name, double r, qo_errext* err, bool marked)
{
    qo_spheroid* s = qo_spheroid_new_errext(name, r, 0.0, err);
    if (marked)
        mark(s);
    return s;
}

struct Shape;
bool read_shape(const qo_token_list* list, double a, Shape* s, qo_errext* err);
bool overrides(const qo_token_list* list, double* a, double* f, qo_errext* err);

// The spheroid of a keyword-table ellipsoid, the ellipsoid the string's own axis or shape
// keywords make of it (as PROJ reads "+ellps=GRS80 +rf=300"), or the sphere an option makes.
void* spheroid_from_row(const qo_token_list* list, const pj_ellipse_row* row, qo_errext* err)
{
    // A table row holds 0 as inverse flattening for a sphere, which must not be divided by.
    double a = row->a, f = negligible(row->rf) ? 0.0 : 1.0 / row->rf;
    // Kept to see below whether the string really changed the figure.
    const double row_a = a, row_f = f;
    // PROJ's New Zealand Map Grid keeps its own figure whatever the string says of one.
    const char* proj = nullptr;
    const bool fixed = qo_proj4_parm_lookup_string(list, "proj", &proj) && strcasecmp(proj, "nzmg") == 0;
    if (!fixed && !overrides(list, &a, &f, err))
        return nullptr;
    // The squared eccentricity comes from the figure after the overrides, so a sphere option works
    // on the string's own "a" and shape and not on the table's. An inverse flattening of
    // 298.257222101 gives f = 0.00335281 and es = 0.00669438.
    const double es = f * (2.0 - f);
    double r = 0.0;
    if (!fixed && sphere_option(list, a, es, a * (1.0 - f), &r))
        return sphere("unnamed_spheroid", r, err, true);
    // Exact comparison is enough, because values left alone are still the table's own. A changed
    // figure must lose the table's name, or the name would promise other dimensions. An "rf" that
    // repeats the table's number gives the same quotient and keeps the name.
    if (a != row_a || f != row_f) {
        qo_spheroid* s = qo_spheroid_new_errext("unnamed_spheroid", a, f, err);
        mark(s);
        return s;
    }
    // The library's name for the ellipsoid comes first, the PROJ keyword only where the row has
    // none.
    return qo_spheroid_new_errext(row->lib_name ? row->lib_name : row->name, row->a, f, err);
}

// Whether a table ellipsoid has the spheroid's own axis and flattening.
bool same_ellipsoid(const pj_ellipse_row* row, const qo_spheroid* s)
{
    // Both tolerances are relative: 1e-9 of an Earth axis is about 6 mm. For the inverse
    // flattening it is about 3e-7, which still separates GRS 80 from WGS 84, whose values differ
    // by about 1.5e-6.
    const double a = qo_spheroid_axis(s), f = qo_spheroid_flattening(s);
    if (std::fabs(row->a - a) > 1e-9 * a)
        return false;
    // Spheres are settled here, because the test below divides by f. A sphere matches only a row
    // that is a sphere too.
    if (row->rf == 0.0 || negligible(f))
        return row->rf == 0.0 && negligible(f);
    return std::fabs(1.0 / f - row->rf) <= 1e-9 * row->rf;
}

// The ellipsoid's shape from the first of b, e, es, rf and f given as a number: false after a
// report; sphere set when the shape is a sphere (the semi-major axis alone).
struct Shape {
    // The sphere flag can be set while f is tiny but not zero, so test it before using f.
    double f = 0.0, es = 0.0, b = 0.0;
    bool b_given = false, sphere = false;
};

bool read_shape(const qo_token_list* list, double a, Shape* s, qo_errext* err)
{
    double v = 0.0;
    // The order of these branches is the precedence: with both "b" and "rf" in the string, "b"
    // sets the shape and "rf" is not looked at.
    if (qo_proj4_parm_lookup_double(list, "b", &v)) {
        if (v < 0.0 || zero(v))
            return report_f(err, 712, v), false;
        // Compared with the axis passed in, which must already be the one the string asks for.
        s->sphere = qo_proj4_eq(v, a) != 0;
        s->f = (a - v) / a;
        s->b = v;
        s->b_given = true;
    } else if (qo_proj4_parm_lookup_double(list, "e", &v) || qo_proj4_parm_lookup_double(list, "es", &v)) {
        // The condition above stops at "e" when it is there, so "e" wins over "es". The value
        // alone does not tell which of them was found, and the formula and the report code depend
        // on it.
        const bool is_e = qo_proj4_parm_lookup_double(list, "e", nullptr) != 0;
        // At 1 the polar axis would shrink to nothing, so 1 is refused, and so is a value that
        // counts as equal to it. A negative value passes only if it counts as zero.
        if ((v < 0.0 && !zero(v)) || v > 1.0 || qo_proj4_eq(v, 1.0))
            return report_f(err, is_e ? 713 : 714, v), false;
        s->sphere = negligible(v);
        s->f = 1.0 - std::sqrt(1.0 - (is_e ? v * v : v));
    } else if (qo_proj4_parm_lookup_double(list, "rf", &v)) {
        if (v < 0.0 && !zero(v))
            return report_f(err, 716, v), false;
        // An "rf" of 0 is accepted as a sphere; setting f to 0 directly avoids the division.
        s->sphere = negligible(v);
        s->f = s->sphere ? 0.0 : 1.0 / v;
    } else if (qo_proj4_parm_lookup_double(list, "f", &v)) {
        if (v < 0.0 && !zero(v))
            return report_f(err, 715, v), false;
        s->sphere = negligible(v);
        s->f = v;
    } else {
        // An axis without a shape keyword is an error here and not a sphere: "+a=6378137" alone
        // ends with 703.
        qo_err_set(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_STRING, 703, kSpheroidName);
        return false;
    }
    s->es = s->f * (2.0 - s->f);
    // sqrt(1 - es) equals 1 - f, so this is the polar axis. A "b" from the string is kept as given
    // instead of being recomputed with rounding.
    if (!s->b_given)
        s->b = a * std::sqrt(1.0 - s->es);
    return true;
}

// Must name the same keywords that read_shape looks up. One missing here would be ignored on a
// named ellipsoid, and an extra one would lead to report 703.
const char* const kShapeKeys[] = {"b", "e", "es", "rf", "f"};

// The axis and flattening of a named ellipsoid as the string's "a" and shape keywords change
// them; false after a report.
bool overrides(const qo_token_list* list, double* a, double* f, qo_errext* err)
{
    double v = 0.0;
    if (qo_proj4_parm_lookup_double(list, "a", &v)) {
        // The new axis is stored before the shape is read, so that "b" is measured against it: a =
        // 6400000 with b = 6380000 gives f = 20000 / 6400000 = 0.003125.
        if (v <= 0.0 || zero(v))
            return report_f(err, 711, v), false;
        *a = v;
    }
    bool shaped = false;
    for (const char* key : kShapeKeys)
        shaped = shaped || qo_proj4_parm_lookup_double(list, key, nullptr);
    // Without a shape keyword the named ellipsoid keeps its flattening, even when "a" has changed.
    // Calling read_shape in this case would report 703.
    if (!shaped)
        return true;
    Shape shape;
    if (!read_shape(list, *a, &shape, err))
        return false;
    *f = shape.sphere ? 0.0 : shape.f;
    return true;
}

// A spheroid from "a" and one shape keyword, or the sphere an option makes of it.
void* spheroid_from_axis(const qo_token_list* list, qo_errext* err)
{
    static const char kUnnamed[] = "unnamed_spheroid";
    double a = 0.0;
    if (!qo_proj4_parm_lookup_double(list, "a", &a)) {
        qo_err_set(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_STRING, 702, kSpheroidName);
        return nullptr;
    }
    if (a <= 0.0 || zero(a)) {
        report_f(err, 711, a);
        return nullptr;
    }
    Shape shape;
    if (!read_shape(list, a, &shape, err))
        return nullptr;
    // Tested before the options, which change nothing on a sphere: with es = 0 and b = a, each
    // formula gives a again. The result is therefore left unmarked.
    if (shape.sphere)
        return sphere(kUnnamed, a, err, false);
    double r = 0.0;
    if (sphere_option(list, a, shape.es, shape.b, &r))
        return sphere(kUnnamed, r, err, true);
    qo_spheroid* s = qo_spheroid_new_errext(kUnnamed, a, shape.f, err);
    mark(s);
    return s;
}

// The keyword-table row named by a value, and a report when there is none.
const pj_datum_row* datum_row(const char* name, qo_errext* err)
{
    const pj_datum_row* row = qo_proj4_tbl_lookup_datum(name);
    if (!row)
        report_s(err, 707, kDatumName, name);
    return row;
}

const char* object_name(const void* obj, char* buf)
{
    // Emptied first, so the buffer holds a valid string whatever the name lookup does.
    buf[0] = 0;
    return qo_object_name(obj, buf);
}

}  // namespace proj4_geographic

using namespace proj4;
using namespace proj4_geographic;

extern "C" {

// ---- Readers ----------------------------------------------------------------------------------

void* qo_proj4_str_to_spheroid(qo_token_list* list, int, qo_errext* err)
{
    // "R" ends the search: an ellipsoid name, an axis, a shape or a sphere flag in the same string
    // is then not looked at. Next in rank comes "ellps", then "a" with a shape keyword.
    double r = 0.0;
    if (qo_proj4_parm_lookup_double(list, "R", &r))
        return sphere("unnamed_spheroid", r, err, false);
    const char* name = nullptr;
    if (qo_proj4_parm_lookup_string(list, "ellps", &name)) {
        const pj_ellipse_row* row = qo_proj4_tbl_lookup_ellipse(name);
        if (!row) {
            report_s(err, 706, kSpheroidName, name);
            return nullptr;
        }
        return spheroid_from_row(list, row, err);
    }
    return spheroid_from_axis(list, err);
}

void* qo_proj4_str_to_datum(qo_token_list* list, int, qo_errext* err)
{
    const char* name = nullptr;
    FirstReport first(err);
    if (!qo_proj4_parm_lookup_string(list, "datum", &name)) {
        qo_spheroid* s = static_cast<qo_spheroid*>(qo_proj4_str_to_spheroid(list, 1, err));
        // A failed spheroid does not end the reading at once. The datum constructor still runs and
        // may replace the report, so the outcome is noted here and the first report restored
        // below.
        first.note(s != nullptr);
        qo_datum* d = qo_datum_new_errext("unnamed_datum", s, err);
        if (!d) {
            first.restore();
            // The datum owns the spheroid only once it has been made; until then it is deleted
            // here.
            qo_spheroid_del(s);
            return nullptr;
        }
        mark(d);
        return d;
    }
    const pj_datum_row* row = datum_row(name, err);
    if (!row)
        return nullptr;
    const pj_ellipse_row* ellipse = qo_proj4_tbl_lookup_ellipse(row->ellipse);
    if (!ellipse) {
        report_s(err, 706, kDatumName, row->ellipse);
        return nullptr;
    }
    // A transformation read later from the same list finds the datum's shift.
    qo_proj4_token_add(list, row->definition);
    // The datum's ellipsoid passes through the same overrides as a plain "ellps", so an axis, a
    // shape or a sphere flag changes the figure while the datum keeps its table name.
    qo_spheroid* s = static_cast<qo_spheroid*>(spheroid_from_row(list, ellipse, err));
    first.note(s != nullptr);
    qo_datum* d = qo_datum_new_errext(row->lib_name ? row->lib_name : row->name, s, err);
    if (!d) {
        first.restore();
        qo_spheroid_del(s);
    }
    return d;
}

void* qo_proj4_str_to_primem(qo_token_list* list, int, qo_errext* err)
{
    const char* value = nullptr;
    // A string without "pm" means Greenwich, and that meridian is not marked.
    if (!qo_proj4_parm_lookup_string(list, "pm", &value))
        return qo_primem_new_errext("Greenwich", 0.0, err);
    if (const pj_primem_row* row = qo_proj4_tbl_lookup_primem(value))
        return qo_primem_new_errext(row->name, row->degrees, err);
    // Reached when the table does not hold the value, which is then read as an angle: 2d20'14.025"
    // is 2 + 20/60 + 14.025/3600 = 2.3372292 degrees.
    const double lon = qo_proj4_dms_to_dd(value);
    qo_primem* pm = qo_primem_new_errext(negligible(lon) ? "Greenwich" : "unnamed_primem", lon, err);
    mark(pm);
    return pm;
}

void* qo_proj4_str_to_linunit(qo_token_list* list, int, qo_errext* err)
{
    const char* value = nullptr;
    // Stays 1, the metre, when the string has neither "units" nor "to_meter". With both, "units"
    // decides, even if its name is unknown and ends in report 709.
    double factor = 1.0;
    if (qo_proj4_parm_lookup_string(list, "units", &value)) {
        const pj_linunit_row* row = qo_proj4_tbl_lookup_linunit(value);
        if (!row) {
            report_s(err, 709, kLinunitName, value);
            return nullptr;
        }
        return qo_linunit_new_errext(row->lib_name ? row->lib_name : row->name, row->metres, err);
    }
    if (qo_proj4_parm_lookup_string(list, "to_meter", &value)) {
        const char* end = nullptr;
        // A factor may be written as a fraction: "1200/3937" gives 0.3048006, the US survey foot.
        factor = qo_strtod(value, &end);
        if (end && *end == '/')
            factor /= qo_strtod(end + 1, nullptr);
        // The comparison is negated so that a NaN, such as 0/0 gives, is refused too. A zero
        // divisor under a positive number gives infinity, which the last test catches.
        if (!*value || !(factor > 0.0) || zero(factor) || !std::isfinite(factor)) {
            report_s(err, 710, kLinunitName, value);
            return nullptr;
        }
    }
    char name[80];
    qo_linunit_value_to_str(name, factor);
    // The name belongs to the factor where one is found; an empty one falls back to the unnamed
    // form.
    qo_unit* unit = qo_linunit_new_errext(name[0] ? name : "unnamed_linunit", factor, err);
    mark(unit);
    return unit;
}

void* qo_proj4_str_to_angunit(qo_token_list*, int, qo_errext* err)
{
    char name[80];
    qo_angunit_value_to_str(name, kDegree);
    qo_unit* unit = qo_angunit_new_errext(name, kDegree, err);
    mark(unit);
    return unit;
}

void* qo_proj4_str_to_geogcs(qo_token_list* list, int flag, qo_errext* err)
{
    char name[80] = "unnamed_geogcs";
    const char* title = nullptr;
    // Flag 0 marks the outermost object, the one a title belongs to. Readers called for a part are
    // given 1, and qo_proj4_str_to_coordsys passes on the flag it received.
    if (flag == 0 && qo_proj4_parm_lookup_string(list, "title", &title))
        qo_strncpy(name, title, sizeof name);
    // A part that fails keeps its report: the parts built after it would clear the record.
    FirstReport first(err);
    auto* datum = static_cast<qo_datum*>(qo_proj4_str_to_datum(list, 1, err));
    first.note(datum != nullptr);
    auto* pm = static_cast<qo_primem*>(qo_proj4_str_to_primem(list, 1, err));
    first.note(pm != nullptr);
    auto* unit = static_cast<qo_unit*>(qo_proj4_str_to_angunit(list, 1, err));
    first.note(unit != nullptr);
    qo_geogcs* gcs = qo_geogcs_new_errext(name, datum, pm, unit, err);
    if (!gcs) {
        first.restore();
        // The constructor did not take the parts, so they are still owned here. One that failed to
        // build is null at this point.
        qo_datum_del(datum);
        qo_primem_del(pm);
        qo_unit_del(unit);
        return nullptr;
    }
    mark(gcs);
    return gcs;
}

void* qo_proj4_str_to_coordsys(qo_token_list* list, int flag, qo_errext* err)
{
    const char* proj = nullptr;
    if (!qo_proj4_parm_lookup_string(list, "proj", &proj)) {
        qo_err_set(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_STRING, 701, kCoordsysName);
        return nullptr;
    }
    // Compared exactly, case included: a spelling such as "LONGLAT" goes on to the projected
    // reader.
    static const char* const kGeographic[] = {"lonlat", "latlon", "longlat", "latlong"};
    for (const char* g : kGeographic) {
        if (std::strcmp(proj, g) == 0)
            return qo_proj4_str_to_geogcs(list, flag, err);
    }
    // Geocentric systems get their own report (721) here instead of reaching the projected reader
    // as an unknown projection.
    if (std::strcmp(proj, "geocent") == 0) {
        qo_err_set(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_STRING, 721, kCoordsysName);
        return nullptr;
    }
    return qo_proj4_str_to_projcs(list, flag, err);
}

// A type mask the object does not answer gives no object: a caller that asked for one kind
// never receives another.
void* qo_proj4_str_to_object(int type, const char* text, const char*, qo_errext* err)
{
    qo_err_clear(err);
    qo_token_list list;
    qo_proj4_tokenize_str(&list, text);
    if (!qo_proj4_init(&list, err))
        return nullptr;
    void* obj;
    switch (type) {
        case QO_TYPE_GEOGCS: obj = qo_proj4_str_to_geogcs(&list, 0, err); break;
        case QO_TYPE_PROJCS: obj = qo_proj4_str_to_projcs(&list, 0, err); break;
        case QO_TYPE_DATUM: obj = qo_proj4_str_to_datum(&list, 0, err); break;
        case QO_TYPE_GEOGTRAN: obj = qo_proj4_str_to_geogtran(&list, 0, err); break;
        case QO_TYPE_LINUNIT: obj = qo_proj4_str_to_linunit(&list, 0, err); break;
        case QO_TYPE_ANGUNIT: obj = qo_proj4_str_to_angunit(&list, 0, err); break;
        case QO_TYPE_PRIMEM: obj = qo_proj4_str_to_primem(&list, 0, err); break;
        case QO_TYPE_SPHEROID: obj = qo_proj4_str_to_spheroid(&list, 0, err); break;
        // Type 0 and a mask of several kinds come here and are read as a coordinate system; the
        // check below then tests the result against the mask.
        default: obj = qo_proj4_str_to_coordsys(&list, 0, err); break;
    }
    if (obj && type != 0 && (qo_object_type(obj) & type) == 0) {
        qo_object_del(obj);
        return nullptr;
    }
    return obj;
}

// ---- Writers ----------------------------------------------------------------------------------

int qo_proj4_str_from_spheroid(const void* obj, int flags, int size, char* buf)
{
    Out out(buf, size);
    if (!qo_spheroid_p(obj))
        return 0;
    const auto* s = static_cast<const qo_spheroid*>(obj);
    const double a = qo_spheroid_axis(s), f = qo_spheroid_flattening(s);
    // For a sphere the tiny f itself stands in for the inverse, which avoids dividing by zero and
    // gives the table search a value near 0.
    const double rf = negligible(f) ? f : 1.0 / f;
    // For a sphere, na serves both axes: the arguments are evaluated before the call runs, so the
    // buffer is filled whichever of them comes first.
    char text[QO_PROJ4_PART_SIZE], na[QO_DTOA_BUF_SIZE], nrf[QO_DTOA_BUF_SIZE];
    const pj_ellipse_row* row = nullptr;
    if (!(flags & QO_PROJ4_NUMERIC)) {
        char name[80];
        row = qo_proj4_tbl_lookup_ellipse(object_name(s, name));
        // A name that matches with other dimensions is dropped, or reading the text back would
        // give a different ellipsoid. The search by values below can still find a fitting row.
        if (row && !same_ellipsoid(row, s))
            row = nullptr;
        if (!row)
            row = qo_proj4_tbl_lookup_ellipse_val(a, rf);
    }
    // PROJ refuses an inverse flattening of 0: a sphere is written with equal axes.
    if (row)
        qo_snprintf(text, sizeof text, "+ellps=%s", row->name);
    else if (negligible(f))
        qo_snprintf(text, sizeof text, "+a=%s +b=%s", qo_proj4_dtoa(na, a), na);
    else
        qo_snprintf(text, sizeof text, "+a=%s +rf=%s", qo_proj4_dtoa(na, a), qo_proj4_dtoa(nrf, rf));
    out.add(text);
    return out.result();
}

int qo_proj4_str_from_datum(const void* obj, int flags, int size, char* buf)
{
    Out out(buf, size);
    if (!qo_datum_p(obj))
        return 0;
    const auto* d = static_cast<const qo_datum*>(obj);
    const qo_spheroid* s = qo_datum_spheroid(d);
    if (!(flags & QO_PROJ4_NUMERIC)) {
        char name[80];
        const pj_datum_row* row = qo_proj4_tbl_lookup_datum(object_name(d, name));
        const pj_ellipse_row* ellipse = row ? qo_proj4_tbl_lookup_ellipse(row->ellipse) : nullptr;
        // The keyword stands for the table's ellipsoid as well, so it is written only if the datum
        // has that one. A datum of the same name on another ellipsoid falls through and is written
        // as its spheroid alone.
        if (ellipse && same_ellipsoid(ellipse, s)) {
            char text[QO_PROJ4_PART_SIZE];
            qo_snprintf(text, sizeof text, "+datum=%s", row->name);
            out.add(text);
            return out.result();
        }
    }
    char text[QO_PROJ4_PART_SIZE];
    out.add(part(text, [&](int n, char* b) { qo_proj4_str_from_spheroid(s, flags, n, b); }));
    return out.result();
}

int qo_proj4_str_from_primem(const void* obj, int flags, int size, char* buf)
{
    Out out(buf, size);
    if (!qo_primem_p(obj))
        return 0;
    const double lon = qo_primem_longitude(static_cast<const qo_primem*>(obj));
    char text[QO_PROJ4_PART_SIZE], angle[QO_PROJ4_PART_SIZE];
    const pj_primem_row* row = nullptr;
    if (!(flags & QO_PROJ4_NUMERIC)) {
        // Greenwich is what the reader assumes without "pm", so nothing is written. Numeric mode
        // skips this shortcut and writes the zero longitude out.
        if (negligible(lon))
            return out.result();
        char name[80];
        row = qo_proj4_tbl_lookup_primem(object_name(obj, name));
        // Two seconds are about 5.6e-4 degrees, far over the limit, so a meridian named Madrid
        // that is this far off the table's is not written by its name.
        if (row && std::fabs(row->degrees - lon) > kSameMeridian)
            row = nullptr;
        if (!row)
            row = qo_proj4_tbl_lookup_primem_val(lon);
    }
    qo_snprintf(text, sizeof text, "+pm=%s", row ? row->name : qo_proj4_dd_to_dms(QO_PROJ4_LON, angle, lon));
    out.add(text);
    return out.result();
}

int qo_proj4_str_from_linunit(const void* obj, int flags, int size, char* buf)
{
    Out out(buf, size);
    if (!qo_linunit_p(obj))
        return 0;
    const double factor = qo_unit_factor(static_cast<const qo_unit*>(obj));
    char text[QO_PROJ4_PART_SIZE], number[QO_DTOA_BUF_SIZE];
    if (!(flags & QO_PROJ4_NUMERIC)) {
        // The metre is the reader's default and is left out, except in numeric mode, where it is
        // written as a factor.
        if (qo_proj4_eq(factor, 1.0))
            return out.result();
        char name[80];
        const pj_linunit_row* row = qo_proj4_tbl_lookup_linunit(object_name(obj, name));
        // Close enough to separate the two feet: 0.3048 and 0.3048006 differ by about 6e-7, while
        // the tolerance there is about 3e-13. A unit whose name does not fit its factor is then
        // looked up by the factor.
        if (row && std::fabs(row->metres - factor) > 1e-12 * factor)
            row = nullptr;
        if (!row)
            row = qo_proj4_tbl_lookup_linunit_val(factor);
        if (row) {
            qo_snprintf(text, sizeof text, "+units=%s", row->name);
            out.add(text);
            return out.result();
        }
    }
    // Reached in numeric mode, or when the table has no row for the factor.
    qo_snprintf(text, sizeof text, "+to_meter=%s", qo_proj4_dtoa(number, factor));
    out.add(text);
    return out.result();
}

// Writes no text, because the reader here takes degrees for every string and looks up no keyword
// for the angular unit.
int qo_proj4_str_from_angunit(const void*, int, int size, char* buf)
{
    Out out(buf, size);
    return out.result();
}

int qo_proj4_str_from_geogcs(const void* obj, int flags, int size, char* buf)
{
    Out out(buf, size);
    if (!qo_geogcs_p(obj))
        return 0;
    const auto* g = static_cast<const qo_geogcs*>(obj);
    // The parts are told that they are nested and inherit only the numeric choice; other flag bits
    // stop here.
    const int inner = QO_PROJ4_INNER | (flags & QO_PROJ4_NUMERIC);
    // Left out when another writer embeds this system, so that the string does not carry a second
    // "+proj".
    if (!(flags & QO_PROJ4_INNER))
        out.add("+proj=lonlat");
    char text[QO_PROJ4_PART_SIZE];
    out.add(part(text, [&](int n, char* b) { qo_proj4_str_from_datum(qo_geogcs_datum(g), inner, n, b); }));
    out.add(part(text, [&](int n, char* b) { qo_proj4_str_from_primem(qo_geogcs_primem(g), inner, n, b); }));
    out.add(part(text, [&](int n, char* b) { qo_proj4_str_from_angunit(qo_geogcs_unit(g), inner, n, b); }));
    return out.result();
}

int qo_proj4_str_from_coordsys(const void* obj, int flags, int size, char* buf)
{
    if (qo_geogcs_p(obj))
        return qo_proj4_str_from_geogcs(obj, flags, size, buf);
    if (qo_projcs_p(obj))
        return qo_proj4_str_from_projcs(obj, flags, size, buf);
    // An object that is neither geographic nor projected ends as an Out with nothing added to it.
    Out out(buf, size);
    return out.result();
}

int qo_proj4_object_to_str(const void* obj, const char*, int options, int size, char* buf)
{
    if (!buf)
        return -1;
    // Done before the type is looked at, so an unsupported object returns -1 with an empty string
    // in the buffer.
    if (size > 0)
        buf[0] = 0;
    const int flags = (options & 0x80) ? QO_PROJ4_NUMERIC : 0;
    int result;
    switch (qo_object_type(obj)) {
        case QO_TYPE_GEOGCS: result = qo_proj4_str_from_geogcs(obj, flags, size, buf); break;
        case QO_TYPE_PROJCS: result = qo_proj4_str_from_projcs(obj, flags, size, buf); break;
        case QO_TYPE_DATUM: result = qo_proj4_str_from_datum(obj, flags, size, buf); break;
        case QO_TYPE_GEOGTRAN: result = qo_proj4_str_from_geogtran(obj, flags, size, buf); break;
        case QO_TYPE_LINUNIT: result = qo_proj4_str_from_linunit(obj, flags, size, buf); break;
        case QO_TYPE_ANGUNIT: result = qo_proj4_str_from_angunit(obj, flags, size, buf); break;
        case QO_TYPE_PRIMEM: result = qo_proj4_str_from_primem(obj, flags, size, buf); break;
        case QO_TYPE_SPHEROID: result = qo_proj4_str_from_spheroid(obj, flags, size, buf); break;
        default: return -1;
    }
    // Only a text that was written in full gets the suffix. An empty one, as for Greenwich or the
    // metre, stays empty and does not become a lone "+no_defs".
    if (result == 0 && size > 0 && buf[0]) {
        const int n = static_cast<int>(std::strlen(buf));
        // The suffix has 9 characters, and the tenth byte copied is its terminator. A text of 25
        // characters needs a size of 35; with 34 it stays without the suffix and 35 is returned, a
        // count that includes the terminator.
        if (n + 10 <= size)
            std::memcpy(buf + n, " +no_defs", 10);
        else
            result = n + 10;
    }
    return result;
}

}  // extern "C"
