// PROJ.4 projection members with rules of their own: Transverse Mercator and UTM zones, UPS,
// Mercator, Lambert Conformal Conic, Stereographic, Oblique Mercator and its Swiss form, Krovak,
// New Zealand Map Grid, Geostationary, Goode Homolosine, Equal Earth and Cube. They choose
// between projections of the library, write keywords only under conditions, or supply the
// parameters PROJ implies. A zone form (utm, ups) is written only for a system that is exactly
// that zone; any other system of the projection is written with its own parameters.
#include <cmath>
#include <cstring>

#include "crs/core/qo_path.h"
#include "crs/core/qo_deflists.h"
#include "crs/core/qo_unicode.h"
#include "crs/core/qo_unit.h"
#include "crs/xmlproj4/proj4_members.h"

namespace proj4_special {

using namespace proj4;

// These names go into the error reports as the reporting function. The omerc name is shared by
// both oblique helpers, so their reports carry the entry point's name and not the helper's own.
constexpr char kUtmName[] = "qo_proj4_prj_inp_utm";
constexpr char kStereName[] = "qo_proj4_prj_inp_stere";
constexpr char kOmercName[] = "qo_proj4_prj_inp_omerc";
// PROJ's Krovak centre when a string gives none: 24d50' east of the string's prime meridian
// (42d30' east of Ferro when that meridian is Greenwich).
constexpr double kKrovakLongitude = 24.833333333333332;
// The azimuth of Krovak's oblique cone axis, 30d17'17.30311" (EPSG's and PROJ's value).
constexpr double kKrovakAzimuth = 30.28813975277778;

bool zero(double x) { return qo_proj4_eq(x, 0.0) != 0; }

// Only reports; the caller decides whether to go on. The utm reader returns at once, the oblique
// helpers gather several reports before they return nullptr, and the stere reader carries on with
// 0 for the angle that was not given.
void missing(qo_errext* err, const char* name, const char* key)
{
    qo_err_arg(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_STRING, 704, name, 's', key);
}

// Multiplies a stored length by the factor of the system's own linear unit, so the zone tests
// compare true metres. A false easting of 1640419.9475 international feet times 0.3048 gives
// 500000 and still counts as the UTM value.
double metres(const qo_projcs* pcs, int code)
{
    return value(pcs, code) * qo_linunit_factor(qo_projcs_unit(pcs));
}

// For numbers that are not written straight from a stored parameter: the converted satellite
// height of geos and the fixed k_0 of the polar stereographic forms.
void add_number(Out& out, const char* key, double v)
{
    char text[QO_PROJ4_PART_SIZE], number[QO_DTOA_BUF_SIZE];
    qo_snprintf(text, sizeof text, "+%s=%s", key, qo_proj4_dtoa(number, v));
    out.add(text);
}

// For an angle that the writer derives itself, such as the pole of a polar stereographic system,
// which follows from the projection code and not from a parameter.
void add_angle(Out& out, const char* key, int kind, double v)
{
    char text[QO_PROJ4_PART_SIZE], angle[QO_PROJ4_PART_SIZE];
    qo_snprintf(text, sizeof text, "+%s=%s", key, qo_proj4_dd_to_dms(kind, angle, v));
    out.add(text);
}

// Writes the keywords in the order of the list, so the order in a caller's braces is the order in
// the finished string.
void keys(Out& out, const qo_projcs* pcs, std::initializer_list<Key> list)
{
    for (const Key& k : list)
        write_key(out, pcs, k);
}

// ---- Transverse Mercator and UTM ----

constexpr Key kLon0 = {"lon_0", kCentralMeridian, Kind::Lon, false};
constexpr Key kLat0 = {"lat_0", kLatitudeOfOrigin, Kind::Lat, false};
constexpr Key kK0 = {"k_0", kScaleFactor, Kind::Scale, true};
// Has no key list of its own; the tmerc reader borrows the name and the code and supplies the
// keys.
constexpr Member kTmerc = {"tmerc", 43006, nullptr, 0};

// A UTM zone: the zone's central meridian, scale 0.9996 and false origin (in metres).
bool utm_zone(const qo_projcs* pcs)
{
    const double fn = metres(pcs, kFalseNorthing);
    // The fmod test accepts central meridians that lie a multiple of 6 degrees from 3: 9 gives
    // fmod(6, 6) = 0 and passes, -177 gives fmod(-180, 6) = 0 and passes, 10 gives fmod(7, 6) = 1
    // and fails. One differing value is enough to have the system written as plain tmerc.
    return qo_proj4_eq(metres(pcs, kFalseEasting), 500000.0) && (zero(fn) || qo_proj4_eq(fn, 10000000.0)) &&
           qo_proj4_eq(value(pcs, kScaleFactor), 0.9996) && zero(degrees(pcs, kLatitudeOfOrigin)) &&
           zero(std::fmod(degrees(pcs, kCentralMeridian) - 3.0, 6.0));
}

// Serves both the tmerc and the utm entry points, so the parameters and not the projection code
// decide the form. A Transverse Mercator system that matches a zone comes out as utm, and a UTM
// system with, say, a changed scale comes out as tmerc with its own values.
int write_transverse_mercator(const qo_projcs* pcs, int flags, int size, char* buf)
{
    Out out(buf, size);
    if (!utm_zone(pcs)) {
        prolog(out, pcs, "tmerc", flags, true);
        keys(out, pcs, {kLon0, kLat0, kK0});
        return out.result();
    }
    prolog(out, pcs, "utm", flags, false);
    char text[QO_PROJ4_PART_SIZE];
    const double cm = degrees(pcs, kCentralMeridian);
    // Inverts the reader's 6 * zone - 183. For a central meridian of 9: floor(6) + 180 = 186, 186
    // / 6 = 31, plus 1 is zone 32. The ends are -177, which gives zone 1, and 177, which gives
    // zone 60.
    qo_snprintf(text, sizeof text, "+zone=%d", static_cast<int>((std::floor(cm - 3.0) + 180.0) / 6.0) + 1);
    out.add(text);
    if (value(pcs, kFalseNorthing) != 0.0)
        out.add("+south");
    return out.result();
}

// ---- Polar stereographic ----

// The zone of UPS: scale 0.994, false origin 2000000 m, centred on the Greenwich meridian.
bool ups_zone(const qo_projcs* pcs)
{
    const double lat = degrees(pcs, kLatitudeOfOrigin);
    // These are the same five parameters that the ups reader stores, so a system read from
    // "+proj=ups" passes and is written as ups again. The latitude may be either pole; its sign
    // later decides "+south".
    return qo_proj4_eq(value(pcs, kScaleFactor), 0.994) && qo_proj4_eq(metres(pcs, kFalseEasting), 2000000.0) &&
           qo_proj4_eq(metres(pcs, kFalseNorthing), 2000000.0) && zero(degrees(pcs, kLongitudeOfOrigin)) &&
           (qo_proj4_eq(lat, 90.0) || qo_proj4_eq(lat, -90.0));
}

// ---- Oblique Mercator ----

struct ObliqueRead {
    // Holds all that an omerc string can give, read once before the form is chosen. The has_ flags
    // are needed because 0 is a valid latitude, longitude or azimuth and cannot stand for a
    // missing one. gamma has no flag, since it falls back to alpha.
    double k = 0, lat0 = 0, lat1 = 0, lat2 = 0, lonc = 0, lon1 = 0, lon2 = 0, alpha = 0, gamma = 0;
    bool has_k = false, has_lat0 = false, has_lat1 = false, has_lat2 = false, has_lonc = false;
    bool has_lon1 = false, has_lon2 = false, has_alpha = false, natural = false;
};

ObliqueRead read_oblique(const qo_token_list* list)
{
    ObliqueRead r;
    // "k_0" wins over "k": the second lookup runs only when the first finds nothing.
    r.has_k = qo_proj4_parm_lookup_double(list, "k_0", &r.k) || qo_proj4_parm_lookup_double(list, "k", &r.k);
    r.has_lat0 = qo_proj4_parm_lookup_dms(list, "lat_0", &r.lat0);
    r.has_lat1 = qo_proj4_parm_lookup_dms(list, "lat_1", &r.lat1);
    r.has_lat2 = qo_proj4_parm_lookup_dms(list, "lat_2", &r.lat2);
    r.has_lonc = qo_proj4_parm_lookup_dms(list, "lonc", &r.lonc);
    r.has_lon1 = qo_proj4_parm_lookup_dms(list, "lon_1", &r.lon1);
    r.has_lon2 = qo_proj4_parm_lookup_dms(list, "lon_2", &r.lon2);
    r.has_alpha = qo_proj4_parm_lookup_dms(list, "alpha", &r.alpha);
    // Without "gamma" the rectified grid angle equals the azimuth. oblique_azimuth compares the
    // two, so this default is what selects the codes without a separate rotation.
    if (!qo_proj4_parm_lookup_dms(list, "gamma", &r.gamma))
        r.gamma = r.alpha;
    r.natural = qo_proj4_parm_lookup_present(list, "no_uoff") || qo_proj4_parm_lookup_present(list, "no_off") ||
                qo_proj4_parm_lookup_present(list, "rot_conv");
    return r;
}

// Builds the form given by two points on the central line. ok comes in false when the caller has
// already reported a missing lat_0; the points are still checked, so one call reports everything
// that is absent.
qo_projection* oblique_two_point(const ObliqueRead& r, qo_parameter** parms, bool ok, qo_errext* err)
{
    const struct {
        bool has;
        const char* key;
        int code;
        double v;
    } points[] = {{r.has_lat1, "lat_1", kLatitudeOf1st, r.lat1}, {r.has_lat2, "lat_2", kLatitudeOf2nd, r.lat2},
                  {r.has_lon1, "lon_1", kLongitudeOf1st, r.lon1}, {r.has_lon2, "lon_2", kLongitudeOf2nd, r.lon2}};
    // Does not stop at the first gap: a string with only lat_1 yields reports for lat_2, lon_1 and
    // lon_2.
    for (const auto& p : points) {
        if (!p.has) {
            missing(err, kOmercName, p.key);
            ok = false;
        }
    }
    if (!ok)
        return nullptr;
    // Reached only when all four coordinates and lat_0 are there, so a failed read stores none of
    // the points. The caller may have stored the scale and lat_0 by then.
    for (const auto& p : points)
        qo_proj4_parm_set_value(parms, p.code, err, p.v);
    // 43025 is the form with coordinates counted from the natural origin, 43035 the one counted
    // from the centre. The writer uses the same pair to decide on "+no_uoff".
    return qo_projlist_projection_from_code(r.natural ? 43025 : 43035, err);
}

// Builds the form given by a centre and an azimuth. It is also where a string with neither azimuth
// nor point keywords ends up, which then gets reports for the missing lonc and alpha.
qo_projection* oblique_azimuth(const ObliqueRead& r, qo_parameter** parms, bool ok, qo_errext* err)
{
    if (!r.has_lonc) {
        missing(err, kOmercName, "lonc");
        ok = false;
    }
    if (!r.has_alpha) {
        missing(err, kOmercName, "alpha");
        return nullptr;
    }
    if (!ok)
        return nullptr;
    qo_proj4_parm_set_value(parms, kLongitudeOfCenter, err, r.lonc);
    qo_proj4_parm_set_value(parms, kAzimuth, err, r.alpha);
    // The rotation is stored only when it differs from the azimuth. With alpha=30 and gamma=0 the
    // code is 43054, or 43053 with "+no_uoff"; with alpha=30 alone it is 43037, or 43036 with
    // "+no_uoff". The writer tests these same codes, so both sides must change together.
    const bool rotated = !qo_proj4_eq(r.gamma, r.alpha);
    if (rotated)
        qo_proj4_parm_set_value(parms, kXYPlaneRotation, err, r.gamma);
    const int code = r.natural ? (rotated ? 43053 : 43036) : (rotated ? 43054 : 43037);
    return qo_projlist_projection_from_code(code, err);
}

// ---- Krovak ----

// Stores the keyword's value, or the default when it is absent or unreadable (reported).
void krovak_value(const qo_token_list* list, qo_parameter** parms, const char* key, const char* alt, int code,
                  int kind, double dflt, qo_errext* err)
{
    const int slot = qo_parmlist_index_from_code(code);
    // Two cases lead to the default: the call reports a failure, or it succeeds but leaves the
    // slot empty because the keyword is absent. The slot must be empty beforehand, since an older
    // value in it would pass for one read from the string.
    if (qo_proj4_parm_set(list, key, alt, parms, code, kind, 0, err) != 0 || !parms[slot])
        qo_proj4_parm_set_value(parms, code, err, dflt);
}

// Krovak axes. The library's Krovak computes southing S and westing W and gives
// (X_Scale S, Y_Scale W) at rotation 0, (-Y_Scale W, X_Scale S) at rotation 90. PROJ's krovak
// gives (-W, -S) as its east and north, (W, S) with "+czech"; "+axis" then picks and signs
// those two for x and y.
struct KrovakAxes {
    // The defaults are PROJ's plain east, north order: at rotation 90 the library gives (-Y_Scale
    // W, X_Scale S), which with -1 and 1 is (-W, -S). krovak_axes reaches the same three values
    // for "enu" without "+czech".
    double x_scale = -1.0, y_scale = 1.0, rotation = 90.0;
};

// One output axis of PROJ as (component, sign): component 0 southing, 1 westing.
bool proj_axis(char letter, bool czech, int* component, double* sign)
{
    const double base = czech ? 1.0 : -1.0;  // east is -W (W with +czech), north -S (S)
    // Letters are taken in either case. The cast keeps a char with a negative value from reaching
    // qo_tolower as a negative number. Up, down and unknown letters return false and leave the
    // outputs untouched.
    switch (qo_tolower(static_cast<unsigned char>(letter))) {
        case 'e': *component = 1; *sign = base; return true;
        case 'w': *component = 1; *sign = -base; return true;
        case 'n': *component = 0; *sign = base; return true;
        case 's': *component = 0; *sign = -base; return true;
        default: return false;
    }
}

// Turns "+axis" and "+czech" into the scales and rotation of the library's Krovak. Only the first
// two letters count; the third, vertical one is not looked at.
KrovakAxes krovak_axes(const qo_token_list* list)
{
    const bool czech = qo_proj4_parm_lookup_present(list, "czech");
    const char* axis = "enu";
    qo_proj4_parm_lookup_string(list, "axis", &axis);
    int cx = 0, cy = 0;
    double sx = 0.0, sy = 0.0;
    // The length test must come first, as the next tests read axis[0] and axis[1]. An order that
    // names one component twice, such as "ew", cannot describe a plane. All these cases fall back
    // without a report to "en", and both pairs are set anew because one of them may already be
    // filled.
    if (std::strlen(axis) < 2 || !proj_axis(axis[0], czech, &cx, &sx) || !proj_axis(axis[1], czech, &cy, &sy) ||
        cx == cy) {
        proj_axis('e', czech, &cx, &sx);
        proj_axis('n', czech, &cy, &sy);
    }
    KrovakAxes a;
    // Solves the library's two formulas for the scales. For "swu", x is S and y is W, which is
    // rotation 0 with scales 1 and 1. For "enu" with "+czech", x is W and y is S, so sx = sy = 1;
    // rotation 90 needs -Y_Scale = 1 and X_Scale = 1, giving (1, -1, 90).
    if (cx == 0)  // x southing, y westing
        a = {sx, sy, 0.0};
    else          // x westing, y southing
        a = {sy, -sx, 90.0};
    return a;
}

// PROJ's axis letters (without "+czech") for the system's scales and rotation; false when the
// rotation is neither 0 nor 90 degrees.
bool krovak_axis_letters(const qo_projcs* pcs, char* axis)
{
    // The reverse of krovak_axes. At rotation 90 the scales swap roles: Y_Scale decides the first
    // letter and X_Scale the second. The values (1, -1, 90) that "+czech" produces therefore come
    // back as "wsu", which says the same without "+czech". The caller's array needs four chars; on
    // false it is left unset.
    const double rotation = degrees(pcs, kXYPlaneRotation);
    const bool x_pos = value(pcs, kXScale) >= 0.0, y_pos = value(pcs, kYScale) >= 0.0;
    if (zero(rotation)) {
        axis[0] = x_pos ? 's' : 'n';
        axis[1] = y_pos ? 'w' : 'e';
    } else if (qo_proj4_eq(rotation, 90.0)) {
        axis[0] = y_pos ? 'e' : 'w';
        axis[1] = x_pos ? 's' : 'n';
    } else {
        return false;
    }
    axis[2] = 'u';
    axis[3] = 0;
    return true;
}

}  // namespace proj4_special

using namespace proj4;
using namespace proj4_special;

extern "C" {

// Reads a Transverse Mercator with parameters of its own. Its values are not tested for a zone
// here; that happens only when the system is written.
qo_projection* qo_proj4_prj_inp_tmerc(qo_token_list* list, qo_parameter** parms, qo_errext* err)
{
    static constexpr Key kKeys[] = {kLon0, kLat0, kK0};
    return read_member(list, parms, err, {kTmerc.name, kTmerc.read_as, kKeys, 3});
}

int qo_proj4_prj_out_tmerc(const qo_projcs* pcs, int flags, int size, char* buf)
{
    return write_transverse_mercator(pcs, flags, size, buf);
}

// Expands a zone number into the five parameters of that zone. Everything is checked before the
// first parameter is stored, so a refused string leaves parms as it was.
qo_projection* qo_proj4_prj_inp_utm(qo_token_list* list, qo_parameter** parms, qo_errext* err)
{
    int zone = 0;
    if (!qo_proj4_parm_lookup_int(list, "zone", &zone)) {
        missing(err, kUtmName, "zone");
        return nullptr;
    }
    // A zone is a whole number: "11ooops" or "11.5" names none.
    const char* text = nullptr;
    qo_proj4_parm_lookup_string(list, "zone", &text);
    // The value is looked at again as text because the integer lookup alone would let trailing
    // characters through. Only digits pass, so a sign is refused as well. text is used without a
    // null test, which relies on the first lookup having found the keyword.
    if (!*text || std::strspn(text, "0123456789") != std::strlen(text)) {
        qo_err_arg(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_STRING, 423, kUtmName, 's', text);
        return nullptr;
    }
    // A number outside 1 to 60 is moved to the nearest zone without a report: 0 becomes 1 and 75
    // becomes 60.
    zone = zone < 1 ? 1 : (zone > 60 ? 60 : zone);
    const bool south = qo_proj4_parm_lookup_present(list, "south");
    qo_proj4_parm_set_value(parms, kFalseEasting, err, 500000.0);
    qo_proj4_parm_set_value(parms, kFalseNorthing, err, south ? 10000000.0 : 0.0);
    qo_proj4_parm_set_value(parms, kScaleFactor, err, 0.9996);
    qo_proj4_parm_set_value(parms, kLatitudeOfOrigin, err, 0.0);
    // Zone 1 gives -177, zone 31 gives 3 and zone 60 gives 177, all of which meet the meridian
    // test of utm_zone.
    qo_proj4_parm_set_value(parms, kCentralMeridian, err, 6.0 * zone - 183.0);
    return qo_projlist_projection_from_code(43081, err);
}

int qo_proj4_prj_out_utm(const qo_projcs* pcs, int flags, int size, char* buf)
{
    return write_transverse_mercator(pcs, flags, size, buf);
}

// Stores the fixed parameters of the polar zone; "south" changes only the latitude of origin. The
// false origin is 2000000 for both poles, unlike UTM, where the south has its own false northing.
qo_projection* qo_proj4_prj_inp_ups(qo_token_list* list, qo_parameter** parms, qo_errext* err)
{
    const bool south = qo_proj4_parm_lookup_present(list, "south");
    qo_proj4_parm_set_value(parms, kFalseEasting, err, 2000000.0);
    qo_proj4_parm_set_value(parms, kFalseNorthing, err, 2000000.0);
    qo_proj4_parm_set_value(parms, kScaleFactor, err, 0.994);
    qo_proj4_parm_set_value(parms, kLongitudeOfOrigin, err, 0.0);
    qo_proj4_parm_set_value(parms, kLatitudeOfOrigin, err, south ? -90.0 : 90.0);
    return qo_projlist_projection_from_code(43066, err);
}

// Writes the zone form when every parameter fits, otherwise a stereographic with the system's own
// values. A UPS system whose scale was set to 0.99 comes out as stere with that scale.
int qo_proj4_prj_out_ups(const qo_projcs* pcs, int flags, int size, char* buf)
{
    Out out(buf, size);
    if (ups_zone(pcs)) {
        prolog(out, pcs, "ups", flags, false);
        // ups_zone has admitted only the two poles, so the sign alone tells them apart.
        if (value(pcs, kLatitudeOfOrigin) < 0.0)
            out.add("+south");
        return out.result();
    }
    prolog(out, pcs, "stere", flags, true);
    // This projection keeps its meridian as the longitude of origin, so the shared kLon0, which
    // reads the central meridian, cannot be used.
    keys(out, pcs, {{"lon_0", kLongitudeOfOrigin, Kind::Lon, false}, kLat0, kK0});
    return out.result();
}

// Chooses between the Mercator defined by a true-scale parallel (43004) and the one defined by a
// scale factor (43069). "+lat_ts=45 +k_0=0.9" gives 43004 with parallel 45, "+k=0.9" gives 43069,
// and a string with neither gives 43004 with parallel 0.
qo_projection* qo_proj4_prj_inp_merc(qo_token_list* list, qo_parameter** parms, qo_errext* err)
{
    // PROJ takes the scale from "lat_ts" when the string has one, whatever "k_0" says.
    const bool has_ts = qo_proj4_parm_lookup_present(list, "lat_ts") != 0;
    FirstReport first(err);
    // Each result goes into its own variable so that all the reads run even when an earlier one
    // fails; the outcome is judged once, below.
    const bool lon = first.note(read_key(list, parms, kLon0, err));
    const bool ts = first.note(read_key(list, parms, {"lat_ts", kStandardParallel1, Kind::Lat, true}, err));
    // With "lat_ts" present the scale is not even read, so an unreadable "k_0" cannot make such a
    // string fail.
    const bool k = has_ts || first.note(read_key(list, parms, kK0, err));
    if (!lon || !ts || !k) {
        first.restore();
        return nullptr;
    }
    const bool scaled =
        !has_ts && (qo_proj4_parm_lookup_present(list, "k_0") || qo_proj4_parm_lookup_present(list, "k"));
    // Neither: PROJ's true scale on the equator.
    if (!has_ts && !scaled)
        qo_proj4_parm_set_value(parms, kStandardParallel1, err, 0.0);
    return qo_projlist_projection_from_code(scaled ? 43069 : 43004, err);
}

int qo_proj4_prj_out_merc(const qo_projcs* pcs, int flags, int size, char* buf)
{
    Out out(buf, size);
    prolog(out, pcs, "merc", flags, true);
    write_key(out, pcs, kLon0);
    // The keywords follow from which parameters the system holds and not from its code: a parallel
    // gives lat_ts, a scale factor gives k_0.
    if (has(pcs, kStandardParallel1))
        write_key(out, pcs, {"lat_ts", kStandardParallel1, Kind::Lat, false});
    if (has(pcs, kScaleFactor))
        write_key(out, pcs, kK0);
    return out.result();
}

qo_projection* qo_proj4_prj_inp_lcc(qo_token_list* list, qo_parameter** parms, qo_errext* err)
{
    FirstReport first(err);
    bool ok = first.note(read_key(list, parms, kLon0, err));
    // The read stands to the left of "&& ok" on purpose. The other way round, the first failure
    // would skip all the later reads.
    ok = first.note(read_key(list, parms, {"lat_0", kLatitudeOfOrigin, Kind::Lat, true}, err)) && ok;
    ok = first.note(read_key(list, parms, {"lat_1", kStandardParallel1, Kind::Lat, false}, err)) && ok;
    ok = first.note(read_key(list, parms, {"lat_2", kStandardParallel2, Kind::Lat, true}, err)) && ok;
    ok = first.note(read_key(list, parms, kK0, err)) && ok;
    if (!ok) {
        first.restore();
        return nullptr;
    }
    return qo_projlist_projection_from_code(43020, err);
}

int qo_proj4_prj_out_lcc(const qo_projcs* pcs, int flags, int size, char* buf)
{
    Out out(buf, size);
    prolog(out, pcs, "lcc", flags, true);
    write_key(out, pcs, kLon0);
    if (has(pcs, kLatitudeOfOrigin))
        write_key(out, pcs, kLat0);
    // A system with one parallel may hold it as either standard parallel, or as the latitude of
    // origin alone (the tangent form); PROJ takes it as lat_1.
    const int first = has(pcs, kStandardParallel1)   ? kStandardParallel1
                      : has(pcs, kStandardParallel2) ? kStandardParallel2
                                                     : kLatitudeOfOrigin;
    write_key(out, pcs, {"lat_1", first, Kind::Lat, false});
    // lat_2 needs both parallels. When only the second is held, it has already been written as
    // lat_1.
    if (has(pcs, kStandardParallel1) && has(pcs, kStandardParallel2))
        write_key(out, pcs, {"lat_2", kStandardParallel2, Kind::Lat, false});
    if (has(pcs, kScaleFactor))
        write_key(out, pcs, kK0);
    return out.result();
}

// Chooses between the polar forms defined by a standard parallel (43050 north, 43051 south) and
// the general form defined by a scale (43026). A missing lat_0 or lon_0 is reported, but reading
// goes on with 0.
qo_projection* qo_proj4_prj_inp_stere(qo_token_list* list, qo_parameter** parms, qo_errext* err)
{
    double lat0 = 0.0, lon0 = 0.0, lat_ts = 0.0, k = 1.0;
    if (!qo_proj4_parm_lookup_dms(list, "lat_0", &lat0))
        missing(err, kStereName, "lat_0");
    if (!qo_proj4_parm_lookup_dms(list, "lon_0", &lon0))
        missing(err, kStereName, "lon_0");
    // The order matters: "k_0" is looked up last, so it replaces "k" when both are given. With
    // neither, k stays 1.
    qo_proj4_parm_lookup_double(list, "k", &k);
    qo_proj4_parm_lookup_double(list, "k_0", &k);
    const bool ts = qo_proj4_parm_lookup_dms(list, "lat_ts", &lat_ts);
    const bool north = qo_proj4_eq(lat0, 90.0), south = qo_proj4_eq(lat0, -90.0);
    // At a pole PROJ takes the scale from a true-scale parallel other than the pole itself,
    // whatever "k_0" says.
    const bool ts_scale = ts && !qo_proj4_eq(std::fabs(lat_ts), 90.0);
    // With lat_0=90, lat_ts=70 and k=0.97 the parallel wins and the scale is dropped. With
    // lat_0=90, lat_ts=90 and k=0.994 the parallel is the pole itself, so the scale counts and
    // 43026 is used. Away from the poles, as with lat_0=52, lat_ts has no effect.
    if ((qo_proj4_eq(k, 1.0) || ts_scale) && ts && (north || south)) {
        qo_proj4_parm_set_value(parms, kCentralMeridian, err, lon0);
        // PROJ takes the parallel in the pole's hemisphere whatever its sign.
        qo_proj4_parm_set_value(parms, kStandardParallel1, err, north ? std::fabs(lat_ts) : -std::fabs(lat_ts));
        return qo_projlist_projection_from_code(north ? 43050 : 43051, err);
    }
    qo_proj4_parm_set_value(parms, kScaleFactor, err, k);
    qo_proj4_parm_set_value(parms, kCentralMeridian, err, lon0);
    qo_proj4_parm_set_value(parms, kLatitudeOfOrigin, err, lat0);
    return qo_projlist_projection_from_code(43026, err);
}

int qo_proj4_prj_out_stere(const qo_projcs* pcs, int flags, int size, char* buf)
{
    Out out(buf, size);
    prolog(out, pcs, "stere", flags, true);
    write_key(out, pcs, kLon0);
    const int code = qo_object_code(qo_projcs_projection(pcs));
    // In the polar forms the code itself names the pole, so lat_0 is written from it. The scale is
    // written as 1, which the reader treats as no scale of its own; the string thus leads back to
    // the same polar form.
    if (code == 43050 || code == 43051) {
        add_angle(out, "lat_0", QO_PROJ4_LAT, code == 43050 ? 90.0 : -90.0);
        write_key(out, pcs, {"lat_ts", kStandardParallel1, Kind::Lat, false});
        add_number(out, "k_0", 1.0);
    } else {
        keys(out, pcs, {kLat0, kK0});
    }
    return out.result();
}

// Reads all keywords first, then stores what both forms share, the scale and the latitude of the
// centre, and leaves the rest to the helper of the chosen form. No default is stored here for an
// absent scale.
qo_projection* qo_proj4_prj_inp_omerc(qo_token_list* list, qo_parameter** parms, qo_errext* err)
{
    const ObliqueRead r = read_oblique(list);
    if (r.has_k)
        qo_proj4_parm_set_value(parms, kScaleFactor, err, r.k);
    // A missing lat_0 is remembered and handed on, so that the helper can add its own reports
    // before the read fails.
    bool ok = true;
    if (r.has_lat0) {
        qo_proj4_parm_set_value(parms, kLatitudeOfCenter, err, r.lat0);
    } else {
        missing(err, kOmercName, "lat_0");
        ok = false;
    }
    // PROJ takes the azimuth form whenever the string has "alpha" or "gamma".
    const bool azimuth = qo_proj4_parm_lookup_present(list, "alpha") || qo_proj4_parm_lookup_present(list, "gamma");
    // One of the four keywords is enough to choose this form; oblique_two_point then demands the
    // others.
    const bool two_point =
        !azimuth && (qo_proj4_parm_lookup_present(list, "lat_1") || qo_proj4_parm_lookup_present(list, "lat_2") ||
                     qo_proj4_parm_lookup_present(list, "lon_1") || qo_proj4_parm_lookup_present(list, "lon_2"));
    return two_point ? oblique_two_point(r, parms, ok, err) : oblique_azimuth(r, parms, ok, err);
}

int qo_proj4_prj_out_omerc(const qo_projcs* pcs, int flags, int size, char* buf)
{
    Out out(buf, size);
    prolog(out, pcs, "omerc", flags, true);
    const int code = qo_object_code(qo_projcs_projection(pcs));
    // These groups mirror the codes chosen by the two oblique helpers: two points, separate
    // rotation and, at the end, natural origin. A new code has to be added on both sides.
    const bool two_point = code == 43025 || code == 43035;
    const bool rotated = code == 43053 || code == 43054;
    write_key(out, pcs, kK0);
    if (!two_point)
        write_key(out, pcs, {"lonc", kLongitudeOfCenter, Kind::Lon, false});
    write_key(out, pcs, {"lat_0", kLatitudeOfCenter, Kind::Lat, false});
    if (two_point) {
        keys(out, pcs, {{"lat_1", kLatitudeOf1st, Kind::Lat, false}, {"lat_2", kLatitudeOf2nd, Kind::Lat, false},
                        {"lon_1", kLongitudeOf1st, Kind::Lon, false}, {"lon_2", kLongitudeOf2nd, Kind::Lon, false}});
    } else {
        write_key(out, pcs, {"alpha", kAzimuth, Kind::Angle, false});
        // gamma is written only for the codes that hold a rotation. For the others the reader sets
        // it equal to alpha again, so nothing is lost.
        if (rotated)
            write_key(out, pcs, {"gamma", kXYPlaneRotation, Kind::Angle, false});
    }
    if (code == 43025 || code == 43036 || code == 43053)
        out.add("+no_uoff");
    return out.result();
}

// The Swiss oblique Mercator of PROJ has no azimuth (it is the case of azimuth 90): a system of
// another azimuth is written as the oblique Mercator it is.
qo_projection* qo_proj4_prj_inp_somerc(qo_token_list* list, qo_parameter** parms, qo_errext* err)
{
    static constexpr Key kKeys[] = {{"lon_0", kLongitudeOfCenter, Kind::Lon, false},
                                    {"lat_0", kLatitudeOfCenter, Kind::Lat, false},
                                    {"alpha", kAzimuth, Kind::Lon, true},
                                    kK0};
    // Must come before read_member: a string without "alpha" keeps this 90, while one that has it
    // replaces the value.
    qo_proj4_parm_set_value(parms, kAzimuth, err, 90.0);
    return read_member(list, parms, err, {"somerc", 43037, kKeys, 4});
}

int qo_proj4_prj_out_somerc(const qo_projcs* pcs, int flags, int size, char* buf)
{
    // The decision is made before an Out is set up on buf, so only one writer works on the buffer.
    // For code 43037 the other function writes lonc and alpha, with neither gamma nor "+no_uoff".
    if (!qo_proj4_eq(degrees(pcs, kAzimuth), 90.0))
        return qo_proj4_prj_out_omerc(pcs, flags, size, buf);
    Out out(buf, size);
    prolog(out, pcs, "somerc", flags, true);
    keys(out, pcs, {{"lon_0", kLongitudeOfCenter, Kind::Lon, false}, {"lat_0", kLatitudeOfCenter, Kind::Lat, false},
                    {"alpha", kAzimuth, Kind::Angle, false}, kK0});
    return out.result();
}

// Fills every Krovak parameter. Scale, latitude and longitude come from the string or from PROJ's
// defaults, the axes from krovak_axes, while the pseudo standard parallel and the azimuth are
// fixed and cannot be set by a keyword.
qo_projection* qo_proj4_prj_inp_krovak(qo_token_list* list, qo_parameter** parms, qo_errext* err)
{
    const KrovakAxes axes = krovak_axes(list);
    qo_proj4_parm_set_value(parms, kXScale, err, axes.x_scale);
    qo_proj4_parm_set_value(parms, kYScale, err, axes.y_scale);
    qo_proj4_parm_set_value(parms, kXYPlaneRotation, err, axes.rotation);
    krovak_value(list, parms, "k_0", "k", kScaleFactor, QO_PROJ4_KIND_NUMBER, 0.9999, err);
    krovak_value(list, parms, "lat_0", nullptr, kLatitudeOfCenter, QO_PROJ4_KIND_ANGLE, 49.5, err);
    krovak_value(list, parms, "lon_0", nullptr, kLongitudeOfCenter, QO_PROJ4_KIND_ANGLE, kKrovakLongitude, err);
    qo_proj4_parm_set_value(parms, kPseudoStandardParallel1, err, 78.5);
    qo_proj4_parm_set_value(parms, kAzimuth, err, kKrovakAzimuth);
    return qo_projlist_projection_from_code(43039, err);
}

// A Krovak system whose axes PROJ can express (rotation 0 or 90, scales of one sign each);
// any other has no PROJ.4 form.
int qo_proj4_prj_out_krovak(const qo_projcs* pcs, int flags, int size, char* buf)
{
    // Three letters and the terminating zero.
    char axis[4];
    if (!krovak_axis_letters(pcs, axis)) {
        // On failure the caller gets -1 and, if it passed a buffer, an empty string instead of old
        // content. The test protects calls with no buffer or a size of 0.
        if (buf && size > 0)
            buf[0] = 0;
        return -1;
    }
    Out out(buf, size);
    prolog(out, pcs, "krovak", flags, true);
    keys(out, pcs, {{"lon_0", kLongitudeOfCenter, Kind::Lon, false}, {"lat_0", kLatitudeOfCenter, Kind::Lat, false},
                    {"k_0", kScaleFactor, Kind::Scale, false}});
    // "enu" is what the reader assumes without the keyword, so it is left out. "+czech" is never
    // written, as the axis letters already express its signs.
    if (std::strcmp(axis, "enu") != 0) {
        char text[QO_PROJ4_PART_SIZE];
        qo_snprintf(text, sizeof text, "+axis=%s", axis);
        out.add(text);
    }
    return out.result();
}

qo_projection* qo_proj4_prj_inp_nzmg(qo_token_list* list, qo_parameter** parms, qo_errext* err)
{
    // This changes the caller's token list: the datum that the projection implies is added as if
    // the string had named it.
    qo_proj4_token_add(list, "datum=nzgd49");
    // The origin and the false origin are constants; "lon_0", "lat_0", "x_0" and "y_0" are not
    // consulted here.
    qo_proj4_parm_set_value(parms, kFalseEasting, err, 2510000.0);
    qo_proj4_parm_set_value(parms, kFalseNorthing, err, 6023150.0);
    qo_proj4_parm_set_value(parms, kLongitudeOfOrigin, err, 173.0);
    qo_proj4_parm_set_value(parms, kLatitudeOfOrigin, err, -41.0);
    return qo_projlist_projection_from_code(43040, err);
}

// PROJ's nzmg fixes its origin and false origin: the keyword and the geographic part (PROJ
// needs an ellipsoid in a string without defaults) are the system.
int qo_proj4_prj_out_nzmg(const qo_projcs* pcs, int flags, int size, char* buf)
{
    Out out(buf, size);
    // Without the numeric flag the string is just the name and the geographic part, written
    // without prolog. With the flag it takes the usual way and spells out the origin as well.
    if (!(flags & QO_PROJ4_NUMERIC)) {
        out.add("+proj=nzmg");
        char text[QO_PROJ4_PART_SIZE];
        out.add(part(text, [&](int n, char* b) {
            qo_proj4_str_from_geogcs(qo_projcs_geogcs(pcs), QO_PROJ4_INNER, n, b);
        }));
        return out.result();
    }
    prolog(out, pcs, "nzmg", flags, true);
    keys(out, pcs, {{"lon_0", kLongitudeOfOrigin, Kind::Lon, false}, kLat0});
    return out.result();
}

// The library's Option 1 scans as PROJ's default sweep axis y (x = atan(Vy/Vx)); Option 0 as
// "+sweep=x".
qo_projection* qo_proj4_prj_inp_geos(qo_token_list* list, qo_parameter** parms, qo_errext* err)
{
    // An absent "lon_0" leaves the longitude at 0 and raises no report.
    double lon = 0.0;
    qo_proj4_parm_lookup_dms(list, "lon_0", &lon);
    qo_proj4_parm_set_value(parms, kLongitudeOfCenter, err, lon);
    const char* sweep = nullptr;
    // Only the exact lower-case "x" selects Option 0. An absent "sweep" or any other value gives
    // Option 1.
    const bool x = qo_proj4_parm_lookup_string(list, "sweep", &sweep) && std::strcmp(sweep, "x") == 0;
    qo_proj4_parm_set_value(parms, kOption, err, x ? 0.0 : 1.0);
    // The height is the one keyword that can make this read fail: the 1 marks it as required,
    // where krovak_value passes 0 for keywords that may be absent.
    if (qo_proj4_parm_set(list, "h", nullptr, parms, kHeight, QO_PROJ4_KIND_LENGTH, 1, err) != 0)
        return nullptr;
    return qo_projlist_projection_from_code(43084, err);
}

int qo_proj4_prj_out_geos(const qo_projcs* pcs, int flags, int size, char* buf)
{
    Out out(buf, size);
    prolog(out, pcs, "geos", flags, true);
    // The height is converted to metres whatever the system's unit: 35785.831 in a kilometre
    // system is written as 35785831.
    add_number(out, "h", metres(pcs, kHeight));
    write_key(out, pcs, {"lon_0", kLongitudeOfCenter, Kind::Lon, false});
    out.add(value(pcs, kOption) == 1.0 ? "+sweep=y" : "+sweep=x");
    return out.result();
}

qo_projection* qo_proj4_prj_inp_goode(qo_token_list* list, qo_parameter** parms, qo_errext* err)
{
    if (!read_key(list, parms, kLon0, err))
        return nullptr;
    // goode and igh share projection 43059 and differ only in this option: 0 here, 1 in the igh
    // reader.
    qo_proj4_parm_set_value(parms, kOption, err, 0.0);
    return qo_projlist_projection_from_code(43059, err);
}

qo_projection* qo_proj4_prj_inp_igh(qo_token_list* list, qo_parameter** parms, qo_errext* err)
{
    if (!read_key(list, parms, kLon0, err))
        return nullptr;
    qo_proj4_parm_set_value(parms, kOption, err, 1.0);
    return qo_projlist_projection_from_code(43059, err);
}

int qo_proj4_prj_out_goode(const qo_projcs* pcs, int flags, int size, char* buf)
{
    Out out(buf, size);
    // The option and not the entry point decides the name, so a system reaching either writer
    // comes out as igh when its option is nonzero.
    prolog(out, pcs, value(pcs, kOption) != 0.0 ? "igh" : "goode", flags, true);
    write_key(out, pcs, kLon0);
    return out.result();
}

int qo_proj4_prj_out_igh(const qo_projcs* pcs, int flags, int size, char* buf)
{
    return qo_proj4_prj_out_goode(pcs, flags, size, buf);
}

qo_projection* qo_proj4_prj_inp_eqearth(qo_token_list* list, qo_parameter** parms, qo_errext* err)
{
    double lon = 0.0;
    // The result of the lookup is not checked, so a string without "lon_0" gets 0, unlike the
    // goode and qsc readers, which return nullptr when read_key fails.
    qo_proj4_parm_lookup_dms(list, "lon_0", &lon);
    qo_proj4_parm_set_value(parms, kCentralMeridian, err, lon);
    return qo_projlist_projection_from_code(43085, err);
}

int qo_proj4_prj_out_eqearth(const qo_projcs* pcs, int flags, int size, char* buf)
{
    Out out(buf, size);
    prolog(out, pcs, "eqearth", flags, true);
    write_key(out, pcs, kLon0);
    return out.result();
}

qo_projection* qo_proj4_prj_inp_qsc(qo_token_list* list, qo_parameter** parms, qo_errext* err)
{
    if (!read_key(list, parms, kLon0, err))
        return nullptr;
    // The option is fixed; no keyword is consulted for it, and "lon_0" is the only one read here.
    qo_proj4_parm_set_value(parms, kOption, err, 0.0);
    return qo_projlist_projection_from_code(43055, err);
}

int qo_proj4_prj_out_qsc(const qo_projcs* pcs, int flags, int size, char* buf)
{
    Out out(buf, size);
    prolog(out, pcs, "qsc", flags, true);
    write_key(out, pcs, kLon0);
    return out.result();
}

}  // extern "C"
