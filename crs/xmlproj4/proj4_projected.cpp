// PROJ.4 projected coordinate systems: the reader (false origin, projection member, then the
// geographic part and unit, so that tokens a member adds take part), the writer that picks the
// member by projection code, the prolog every member writes first, the auxiliary-sphere form of
// the geographic part, and the members of the common pattern. x_0, y_0 and h are metres;
// the system holds its false origin and heights in its own unit.
#include <cmath>
#include <cstring>

#include "crs/core/qo_path.h"
#include "crs/core/qo_geogcs.h"
#include "crs/core/qo_object.h"
#include "crs/core/qo_projection.h"
#include "crs/core/qo_spheroid.h"
#include "crs/core/qo_unicode.h"
#include "crs/core/qo_unit.h"
#include "crs/math/qo_ellipsoid.h"
#include "crs/xmlproj4/proj4_members.h"

namespace proj4_projected {

using namespace proj4;

// Converts projected systems to and from PROJ.4 strings. Writing goes from the projection code
// through a keyword to that keyword's writer, which for the common pattern fills an Out by prolog
// and write_key. Reading collects parameters into an array of slots, gets the projection from the
// keyword's reader, builds the geographic system and the unit, and joins them; until the join
// succeeds, the parts must be freed here. Lengths are multiplied by the unit's factor on writing
// and divided by it on reading, so the two directions must change together.
constexpr double kNegligible = 3.552713678800501e-15;  // 2^-48
// Each code is 100 above the one that the same keyword writes for the ordinary form: 43104 and
// 43004 are both written as merc. A code added here also needs a row in pj_pids, or the system
// cannot be written.
constexpr int kAuxiliarySphereCodes[] = {43102, 43103, 43104, 43109, 43110, 43112,
                                         43126, 43129, 43132, 43133, 43141, 43147};

bool auxiliary_sphere(int code)
{
    for (int c : kAuxiliarySphereCodes) {
        if (c == code)
            return true;
    }
    return false;
}

int projection_code(const qo_projcs* pcs)
{
    return qo_object_code(qo_projcs_projection(pcs));
}

// Types 0, 1 and 2 (semi-major axis, semi-minor axis, equal-area radius) have a PROJ.4 sphere.
bool sphere_type_written(double type)
{
    // The cast drops the fraction just as the one in prolog does, so both take 2.7 as type 2.
    const int t = static_cast<int>(type);
    return t >= 0 && t <= 2;
}

}  // namespace proj4_projected

namespace proj4 {

using namespace proj4_projected;

// Appends to an Out the caller owns, so it has to run before any write_key for "+proj" to come
// first. With origin false it stops after the unit.
void prolog(Out& out, const qo_projcs* pcs, const char* name, int flags, bool origin)
{
    char text[QO_PROJ4_PART_SIZE];
    qo_snprintf(text, sizeof text, "+proj=%s", name);
    out.add(text);
    // Of the caller's flags only QO_PROJ4_NUMERIC reaches the nested parts.
    const int inner = QO_PROJ4_INNER | (flags & QO_PROJ4_NUMERIC);
    const qo_geogcs* gcs = qo_projcs_geogcs(pcs);
    // These projections work on a sphere derived from the datum's ellipsoid, so the usual
    // geographic part, which describes the ellipsoid itself, would give the wrong figure.
    // qo_proj4_str_from_projcs turns away types without a sphere beforehand; with such a type on
    // an ellipsoid, this branch writes no figure.
    if (auxiliary_sphere(projection_code(pcs))) {
        const int type = static_cast<int>(value(pcs, kAuxiliarySphereType));
        out.add(part(text, [&](int n, char* b) { qo_proj4_str_from_geogcs_auxs(gcs, type, n, b); }));
    } else {
        out.add(part(text, [&](int n, char* b) { qo_proj4_str_from_geogcs(gcs, inner, n, b); }));
    }
    out.add(part(text, [&](int n, char* b) { qo_proj4_str_from_linunit(qo_projcs_unit(pcs), inner, n, b); }));
    if (!origin)
        return;
    // Metres per unit of the system: a false easting of 500000 in feet (0.3048) is written as
    // 152400.
    const double factor = qo_linunit_factor(qo_projcs_unit(pcs));
    char number[QO_DTOA_BUF_SIZE];
    // A system without this parameter gets no "+x_0", which PROJ takes as 0. The same holds for
    // "+y_0" below.
    if (has(pcs, kFalseEasting)) {
        qo_snprintf(text, sizeof text, "+x_0=%s", qo_proj4_dtoa(number, value(pcs, kFalseEasting) * factor));
        out.add(text);
    }
    if (has(pcs, kFalseNorthing)) {
        qo_snprintf(text, sizeof text, "+y_0=%s", qo_proj4_dtoa(number, value(pcs, kFalseNorthing) * factor));
        out.add(text);
    }
}

// Writes the key whether or not it is marked optional; in this code only read_key looks at that
// flag.
void write_key(Out& out, const qo_projcs* pcs, const Key& key)
{
    char text[QO_PROJ4_PART_SIZE], number[QO_PROJ4_PART_SIZE];
    const double v = value(pcs, key.code);
    switch (key.kind) {
        case Kind::Lon: qo_proj4_dd_to_dms(QO_PROJ4_LON, number, degrees(pcs, key.code)); break;
        case Kind::Lat: qo_proj4_dd_to_dms(QO_PROJ4_LAT, number, degrees(pcs, key.code)); break;
        case Kind::Angle: qo_proj4_dtoa(number, degrees(pcs, key.code)); break;
        // A system without a scale factor projects at scale 1, which PROJ must be told.
        case Kind::Scale: qo_proj4_dtoa(number, has(pcs, key.code) ? v : 1.0); break;
        // Heights go out in metres: 1000 in a system in feet becomes 304.8.
        case Kind::Height: qo_proj4_dtoa(number, v * qo_linunit_factor(qo_projcs_unit(pcs))); break;
    }
    qo_snprintf(text, sizeof text, "+%s=%s", key.key, number);
    out.add(text);
}

bool read_key(const qo_token_list* list, qo_parameter** parms, const Key& key, qo_errext* err)
{
    switch (key.kind) {
        // The names are fixed here, so the key's own text matters only for writing. The 0 makes a
        // missing scale no failure.
        case Kind::Scale:
            return qo_proj4_parm_set(list, "k_0", "k", parms, key.code, QO_PROJ4_KIND_NUMBER, 0, err) == 0;
        // The height is stored in metres for now; qo_proj4_str_to_projcs divides it by the unit's
        // factor once the unit is known.
        case Kind::Height:
            return qo_proj4_parm_set(list, key.key, nullptr, parms, key.code, QO_PROJ4_KIND_LENGTH, !key.optional,
                                     err) == 0;
        // Lon, Lat and Angle are read alike; they differ only in how write_key formats them.
        default:
            return qo_proj4_parm_set(list, key.key, nullptr, parms, key.code, QO_PROJ4_KIND_ANGLE, !key.optional,
                                     err) == 0;
    }
}

// On failure parms may already hold the keys that were read; they stay there for the caller to
// delete.
qo_projection* read_member(qo_token_list* list, qo_parameter** parms, qo_errext* err, const Member& m)
{
    FirstReport first(err);
    bool ok = true;
    // The read stands before "&& ok" so that short-circuiting cannot skip it after a failure. If
    // aea lacks both lon_0 and lat_2, both are tried, and the report restored below is the one for
    // lon_0.
    for (int i = 0; i < m.count; ++i)
        ok = first.note(read_key(list, parms, m.keys[i], err)) && ok;
    if (!ok) {
        first.restore();
        return nullptr;
    }
    return qo_projlist_projection_from_code(m.read_as, err);
}

// Keys follow the prolog in the order of the member's list, so reordering that list changes the
// string written.
int write_member(const qo_projcs* pcs, int flags, int size, char* buf, const Member& m)
{
    Out out(buf, size);
    prolog(out, pcs, m.name, flags, true);
    for (int i = 0; i < m.count; ++i)
        write_key(out, pcs, m.keys[i]);
    return out.result();
}

}  // namespace proj4

using namespace proj4;

extern "C" {

int qo_proj4_str_from_spheroid_auxs(const void* spheroid, int type, int size, char* buf)
{
    Out out(buf, size);
    const auto* s = static_cast<const qo_spheroid*>(spheroid);
    const double a = qo_spheroid_axis(s), f = qo_spheroid_flattening(s);
    char text[QO_PROJ4_PART_SIZE], na[QO_DTOA_BUF_SIZE];
    // The figure is already a sphere, so its axis is the radius and the type plays no part.
    if (f == 0.0 || std::fabs(f) <= kNegligible) {
        qo_snprintf(text, sizeof text, "+a=%s +f=0", qo_proj4_dtoa(na, a));
        out.add(text);
        return out.result();
    }
    // Squared eccentricity from the flattening: f = 1/298.257223563 gives about 0.00669438.
    const double es = f * (2.0 - f);
    double r;
    switch (type) {
        case 0: r = a; break;
        // The square root of 1 - es equals 1 - f, so this is the semi-minor axis, about
        // 6356752.314 for WGS84.
        case 1: r = a * std::sqrt(1.0 - es); break;
        // Radius of the sphere with the ellipsoid's surface area, about 6371007.18 for WGS84.
        case 2: r = qo_auth_r(a, es); break;
        // Another type adds nothing to the string.
        default: return out.result();
    }
    if (r == 0.0 || std::fabs(r) <= kNegligible)
        return out.result();
    // Formatted once and used for both axes, so the two texts are identical and the figure reads
    // back as an exact sphere.
    qo_proj4_dtoa(na, r);
    qo_snprintf(text, sizeof text, "+a=%s +b=%s", na, na);
    out.add(text);
    return out.result();
}

// Only the datum's spheroid is used: neither the datum's name nor its shift to WGS84 appears in
// the string.
int qo_proj4_str_from_geogcs_auxs(const qo_geogcs* gcs, int type, int size, char* buf)
{
    Out out(buf, size);
    char text[QO_PROJ4_PART_SIZE];
    const qo_spheroid* s = qo_datum_spheroid(qo_geogcs_datum(gcs));
    out.add(part(text, [&](int n, char* b) { qo_proj4_str_from_spheroid_auxs(s, type, n, b); }));
    out.add(part(text, [&](int n, char* b) { qo_proj4_str_from_primem(qo_geogcs_primem(gcs), QO_PROJ4_INNER, n, b); }));
    out.add(part(text, [&](int n, char* b) { qo_proj4_str_from_angunit(qo_geogcs_unit(gcs), QO_PROJ4_INNER, n, b); }));
    return out.result();
}

// Entry to prolog for callers that do not hold an Out. It returns Out's length(), where the
// complete writers here return result().
int qo_proj4_projcs_prolog(const qo_projcs* pcs, const char* name, int flags, int write_origin, int size,
                           char* buf)
{
    Out out(buf, size);
    prolog(out, pcs, name, flags, write_origin != 0);
    return out.length();
}

// A system on an auxiliary sphere that PROJ has no sphere for has no PROJ.4 form: without its
// geographic part the string would mean PROJ's default ellipsoid.
int qo_proj4_str_from_projcs(const void* obj, int flags, int size, char* buf)
{
    // Cleared before any check, so each -1 returned below leaves an empty string and not old text.
    // A null or zero-sized buffer is left alone.
    if (buf && size > 0)
        buf[0] = 0;
    if (!qo_projcs_p(obj))
        return -1;
    const auto* pcs = static_cast<const qo_projcs*>(obj);
    const int code = projection_code(pcs);
    // Two look-ups in turn: code 43007 gives the keyword aea, whose row holds the writer. Either
    // one missing means the system has no PROJ.4 form.
    const pj_pid_row* pid = qo_proj4_tbl_lookup_pid(code);
    const pj_projection_row* row = pid ? qo_proj4_tbl_lookup_projection(pid->name) : nullptr;
    if (!row)
        return -1;
    if (auxiliary_sphere(code) && !sphere_type_written(value(pcs, kAuxiliarySphereType)))
        return -1;
    return row->writer(pcs, flags, size, buf);
}

qo_projection* qo_proj4_str_to_projection(qo_token_list* list, const char* name, qo_parameter** parms,
                                          qo_errext* err)
{
    const pj_projection_row* row = qo_proj4_tbl_lookup_projection(name);
    // An unknown keyword and a null one both end here; the null is reported as an empty text.
    if (!row) {
        qo_err_arg(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_STRING, 708, "qo_proj4_str_to_projection", 's',
                   name ? name : "");
        return nullptr;
    }
    qo_projection* p = row->reader(list, parms, err);
    mark(p);
    return p;
}

void* qo_proj4_str_to_projcs(qo_token_list* list, int flag, qo_errext* err)
{
    char name[80] = "unnamed_projcs";
    const char* title = nullptr;
    // A title is taken only with flag 0; otherwise, or without one, the default name stays.
    if (flag == 0 && qo_proj4_parm_lookup_string(list, "title", &title))
        qo_strncpy(name, title, sizeof name);
    const char* proj_value = nullptr;
    if (!qo_proj4_parm_lookup_string(list, "proj", &proj_value)) {
        qo_err_set(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_STRING, 701, "qo_proj4_str_to_projcs");
        return nullptr;
    }
    // A private copy of the keyword, since the list is changeable and the keyword is still needed
    // after the member's reader has run on it.
    char proj[80];
    qo_strncpy(proj, proj_value, sizeof proj);
    // One slot per kind of parameter, all null at first. The slots belong to this function until
    // the system is built, so each earlier return deletes them.
    qo_parameter* parms[QO_PARM_COUNT] = {};
    // Both are optional, so a missing one is no failure. A failure on x_0 ends the reading before
    // y_0 is tried.
    if (qo_proj4_parm_set(list, "x_0", nullptr, parms, kFalseEasting, QO_PROJ4_KIND_LENGTH, 0, err) != 0 ||
        qo_proj4_parm_set(list, "y_0", nullptr, parms, kFalseNorthing, QO_PROJ4_KIND_LENGTH, 0, err) != 0) {
        delete_parameters(parms);
        return nullptr;
    }
    // Runs before the member's reader, so a key the library cannot express is reported even when
    // the member would simply ignore it.
    if (refused(list, proj, err)) {
        delete_parameters(parms);
        return nullptr;
    }
    // Must come before the geographic part and the unit, because a member may add tokens that
    // those two read.
    qo_projection* projection = qo_proj4_str_to_projection(list, proj, parms, err);
    if (!projection) {
        delete_parameters(parms);
        return nullptr;
    }
    // A part that fails keeps its report: the parts built after it would clear the record.
    FirstReport first(err);
    auto* gcs = static_cast<qo_geogcs*>(qo_proj4_str_to_geogcs(list, 1, err));
    first.note(gcs != nullptr);
    auto* unit = static_cast<qo_unit*>(qo_proj4_str_to_linunit(list, 1, err));
    first.note(unit != nullptr);
    // Needs the geographic system just built, as it compares the spheroid. With a null gcs it
    // answers false, so that failure is not reported a second time.
    first.note(!refused_figure(list, proj, gcs, err));
    // Any failure noted above skips the construction and leads to the same clean-up as a failed
    // construction. The parts are freed only on that path, where gcs or unit may be null; on
    // success they stay with the system.
    qo_projcs* pcs = first.held() ? nullptr : qo_projcs_new_errext(name, gcs, projection, parms, unit, err);
    if (!pcs) {
        first.restore();
        qo_geogcs_del(gcs);
        qo_projection_del(projection);
        qo_unit_del(unit);
        delete_parameters(parms);
        return nullptr;
    }
    const double factor = qo_linunit_factor(unit);
    // The parameters were read before the unit was known, so the conversion waits until now. In
    // feet, x_0=152400 becomes 500000, the reverse of what prolog writes; a factor of 1 needs no
    // change.
    if (!qo_proj4_eq(factor, 1.0)) {
        qo_parameter** own = qo_projcs_parameters_ptr(pcs);
        // PROJ.4 lengths are metres; the system holds them in its unit.
        for (int code : {kFalseEasting, kFalseNorthing, kHeight}) {
            // A slot holds one of several parameters: only these are lengths.
            qo_parameter* p = own[qo_parmlist_index_from_code(code)];
            // Without the code check, another parameter sharing the slot, such as an angle, would
            // be divided as if it were a length.
            if (p && qo_object_code(p) == code)
                qo_parameter_value_set(p, qo_parameter_value(p) / factor);
        }
    }
    mark(pcs);
    return pcs;
}

}  // extern "C"

// ---- Members of the common pattern ----------------------------------------------------------

#define LON(k, c) {k, proj4::c, proj4::Kind::Lon, false}
// The final false makes the key required, so a string without it is refused by read_key.
#define LAT(k, c) {k, proj4::c, proj4::Kind::Lat, false}
// Marked optional, yet written for each system: as 1 when the system has no scale factor.
#define K0 {"k_0", proj4::kScaleFactor, proj4::Kind::Scale, true}

// Expands to a key list, a Member with code 43007 and four keys, and the functions
// qo_proj4_prj_inp_aea and qo_proj4_prj_out_aea, which the projection tables refer to by name. The
// code is the one given on reading; writing can start from others too. An auxiliary-sphere system
// 43102, for instance, is written as eqc and reads back as 43002.
QO_PROJ4_SIMPLE_MEMBER(aea, 43007, LON("lon_0", kCentralMeridian), LAT("lat_0", kLatitudeOfOrigin),
                       LAT("lat_1", kStandardParallel1), LAT("lat_2", kStandardParallel2))
QO_PROJ4_SIMPLE_MEMBER(aeqd, 43032, LON("lon_0", kCentralMeridian), LAT("lat_0", kLatitudeOfOrigin))
QO_PROJ4_SIMPLE_MEMBER(aitoff, 43043, LON("lon_0", kCentralMeridian))
QO_PROJ4_SIMPLE_MEMBER(bonne, 43024, LON("lon_0", kCentralMeridian), LAT("lat_1", kStandardParallel1))
QO_PROJ4_SIMPLE_MEMBER(cass, 43028, LON("lon_0", kCentralMeridian), LAT("lat_0", kLatitudeOfOrigin), K0)
QO_PROJ4_SIMPLE_MEMBER(cea, 43034, LON("lon_0", kCentralMeridian), LAT("lat_ts", kStandardParallel1))
QO_PROJ4_SIMPLE_MEMBER(comill, 43080, LON("lon_0", kCentralMeridian))
QO_PROJ4_SIMPLE_MEMBER(crast, 43046, LON("lon_0", kCentralMeridian))
QO_PROJ4_SIMPLE_MEMBER(eck1, 43015, LON("lon_0", kCentralMeridian))
QO_PROJ4_SIMPLE_MEMBER(eck2, 43014, LON("lon_0", kCentralMeridian))
QO_PROJ4_SIMPLE_MEMBER(eck3, 43013, LON("lon_0", kCentralMeridian))
QO_PROJ4_SIMPLE_MEMBER(eck4, 43012, LON("lon_0", kCentralMeridian))
QO_PROJ4_SIMPLE_MEMBER(eck5, 43011, LON("lon_0", kCentralMeridian))
QO_PROJ4_SIMPLE_MEMBER(eck6, 43010, LON("lon_0", kCentralMeridian))
QO_PROJ4_SIMPLE_MEMBER(eck_greif, 43073, LON("lon_0", kCentralMeridian), LAT("lat_0", kLatitudeOfOrigin))
// PROJ's eqc, gnom and qua_aut are spherical (radius a): they read as the spherical projections
// that our writer writes them for.
QO_PROJ4_SIMPLE_MEMBER(eqc, 43002, LON("lon_0", kCentralMeridian), LAT("lat_ts", kStandardParallel1))
QO_PROJ4_SIMPLE_MEMBER(eqdc, 43027, LON("lon_0", kCentralMeridian), LAT("lat_0", kLatitudeOfOrigin),
                       LAT("lat_1", kStandardParallel1), LAT("lat_2", kStandardParallel2))
QO_PROJ4_SIMPLE_MEMBER(gall, 43016, LON("lon_0", kCentralMeridian))
QO_PROJ4_SIMPLE_MEMBER(gnom, 43047, LON("lon_0", kLongitudeOfCenter), LAT("lat_0", kLatitudeOfCenter))
QO_PROJ4_SIMPLE_MEMBER(hammer, 43071, LON("lon_0", kCentralMeridian), LAT("lat_0", kLatitudeOfOrigin))
QO_PROJ4_SIMPLE_MEMBER(labrd, 43063, LON("lon_0", kLongitudeOfCenter), LAT("lat_0", kLatitudeOfCenter), K0,
                       {"azi", proj4::kAzimuth, proj4::Kind::Angle, false})
QO_PROJ4_SIMPLE_MEMBER(laea, 43033, LON("lon_0", kCentralMeridian), LAT("lat_0", kLatitudeOfOrigin))
QO_PROJ4_SIMPLE_MEMBER(loxim, 43023, LON("lon_0", kCentralMeridian), LAT("lat_1", kCentralParallel))
QO_PROJ4_SIMPLE_MEMBER(mbtfpq, 43045, LON("lon_0", kCentralMeridian))
QO_PROJ4_SIMPLE_MEMBER(mill, 43003, LON("lon_0", kCentralMeridian))
QO_PROJ4_SIMPLE_MEMBER(moll, 43009, LON("lon_0", kCentralMeridian))
QO_PROJ4_SIMPLE_MEMBER(natearth, 43077, LON("lon_0", kCentralMeridian))
QO_PROJ4_SIMPLE_MEMBER(natearth2, 43078, LON("lon_0", kCentralMeridian))
QO_PROJ4_SIMPLE_MEMBER(nsper, 43049, LON("lon_0", kLongitudeOfCenter), LAT("lat_0", kLatitudeOfCenter),
                       {"h", proj4::kHeight, proj4::Kind::Height, false})
QO_PROJ4_SIMPLE_MEMBER(ortho, 43041, LON("lon_0", kLongitudeOfCenter), LAT("lat_0", kLatitudeOfCenter))
QO_PROJ4_SIMPLE_MEMBER(patterson, 43079, LON("lon_0", kCentralMeridian))
QO_PROJ4_SIMPLE_MEMBER(poly, 43021, LON("lon_0", kCentralMeridian), LAT("lat_0", kLatitudeOfOrigin))
QO_PROJ4_SIMPLE_MEMBER(qua_aut, 43022, LON("lon_0", kCentralMeridian))
QO_PROJ4_SIMPLE_MEMBER(robin, 43030, LON("lon_0", kCentralMeridian))
QO_PROJ4_SIMPLE_MEMBER(sinu, 43008, LON("lon_0", kCentralMeridian))
QO_PROJ4_SIMPLE_MEMBER(sterea, 43038, LON("lon_0", kCentralMeridian), LAT("lat_0", kLatitudeOfOrigin), K0)
QO_PROJ4_SIMPLE_MEMBER(tcea, 43082, LON("lon_0", kCentralMeridian), LAT("lat_0", kLatitudeOfOrigin), K0)
QO_PROJ4_SIMPLE_MEMBER(times, 43048, LON("lon_0", kCentralMeridian))
QO_PROJ4_SIMPLE_MEMBER(tpeqd, 43031, LAT("lat_1", kLatitudeOf1st), LAT("lat_2", kLatitudeOf2nd),
                       LON("lon_1", kLongitudeOf1st), LON("lon_2", kLongitudeOf2nd))
QO_PROJ4_SIMPLE_MEMBER(vandg, 43029, LON("lon_0", kCentralMeridian))
QO_PROJ4_SIMPLE_MEMBER(wag4, 43074, LON("lon_0", kCentralMeridian), LAT("lat_0", kLatitudeOfOrigin))
QO_PROJ4_SIMPLE_MEMBER(wag5, 43075, LON("lon_0", kCentralMeridian))
QO_PROJ4_SIMPLE_MEMBER(wag7, 43076, LON("lon_0", kCentralMeridian), LAT("lat_0", kLatitudeOfOrigin))
QO_PROJ4_SIMPLE_MEMBER(wink1, 43018, LON("lon_0", kCentralMeridian), LAT("lat_ts", kStandardParallel1))
QO_PROJ4_SIMPLE_MEMBER(wink2, 43019, LON("lon_0", kCentralMeridian), LAT("lat_1", kStandardParallel1))
QO_PROJ4_SIMPLE_MEMBER(wintri, 43042, LON("lon_0", kCentralMeridian), LAT("lat_1", kStandardParallel1))
