// Constructors from numbers: ST_Point(x, y, srid), ST_Point(x, y, z, m, srid) and the circle,
// ellipse and wedge forms of ST_Geometry, whose areas the shape library keeps as parameters
// and generates points for. The SRID's coordinate reference is kept with the SRID argument;
// the result blob is not cached.
#include <math.h>
#include <string.h>
#include "shape/model/sg_generate.h"
#include "shape/model/sg_parametric.h"
#include "shape/model/sg_shape.h"
#include "shape/model/sg_status_map.h"
#include "shape/model/sg_units.h"
#include "sqlite/coordref_from_srid.h"
#include "sqlite/error_reporting.h"
#include "sqlite/geometry_args.h"
#include "sqlite/geometry_functions.h"
#include "sqlite/geometry_types.h"
#include "sqlite/native_blob.h"

namespace {

// Selects the generator in S_generate and the result type in S_geometry_main, where all kinds but
// Point are stored as areas.
enum class Kind { Point, Circle, Ellipse, Wedge };

// Filled by the SQL entry functions and only read by S_geometry_main and its helpers. The entry
// functions start it with all members zero, so whatever a kind does not set stays 0.
struct Request {
    Kind kind;
    // For Kind::Point this is the point itself. An absent Z is held as 0 and an absent M as NAN,
    // so has_z and has_m must be consulted to tell whether they count.
    SgPoint centre;
    int has_z, has_m;
    // Stays 0 for Kind::Point, whose generator does not read it.
    int points;
    double p[4];  // radius | semi-major, semi-minor, rotation | start, end, outer, inner
};

// Text that looks like a number counts as one: '12.5' is accepted, while 'abc', blobs and NULL are
// not.
bool S_is_number(sqlite3_value* v)
{
    const int t = sqlite3_value_numeric_type(v);
    return t == SQLITE_INTEGER || t == SQLITE_FLOAT;
}

// x, y, z, m from the first four arguments; 0 with the error set.
int S_GetPointArgument(sqlite3_context* context, sqlite3_value** argv, const char* name, Request* r)
{
    // The comma operator supplies the 0, because the reporting call itself gives no value to
    // return.
    if (!S_is_number(argv[0])) return db_report_message(context, "%s: Invalid X coordinate", name), 0;
    if (!S_is_number(argv[1])) return db_report_message(context, "%s: Invalid Y coordinate", name), 0;
    r->centre.x = sqlite3_value_double(argv[0]);
    r->centre.y = sqlite3_value_double(argv[1]);
    r->centre.z = 0;
    r->centre.m = NAN;
    r->has_z = r->has_m = 0;
    // Z and M each have three outcomes: a number sets the ordinate and its flag, NULL leaves it
    // absent, and anything else is an error. Since they are independent, 1, 2, NULL, 5 gives a
    // point with M but no Z.
    if (S_is_number(argv[2])) {
        r->centre.z = sqlite3_value_double(argv[2]);
        r->has_z = 1;
    } else if (sqlite3_value_type(argv[2]) != SQLITE_NULL) {
        return db_report_message(context, "%s: Invalid Z coordinate", name), 0;
    }
    if (S_is_number(argv[3])) {
        r->centre.m = sqlite3_value_double(argv[3]);
        r->has_m = 1;
    } else if (sqlite3_value_type(argv[3]) != SQLITE_NULL) {
        return db_report_message(context, "%s: Invalid M coordinate", name), 0;
    }
    return 1;
}

// Reads numeric parameters argv[first ..] with their messages; 0 with the error set.
int S_parameters(sqlite3_context* context, sqlite3_value** argv, int first, const char* const* messages, int count,
                 Request* r)
{
    // Argument first + i goes to p[i] and fails with messages[i], so the messages must follow the
    // argument order and count must not exceed the four slots of p. For the ellipse, arguments 4
    // to 6 fill p[0] to p[2].
    for (int i = 0; i < count; ++i) {
        if (!S_is_number(argv[first + i])) return db_report_message(context, "%s", messages[i]), 0;
        r->p[i] = sqlite3_value_double(argv[first + i]);
    }
    return 1;
}

// Number of points (NULL: 80) and the SRID; 0 with the error set.
int S_count_and_srid(sqlite3_context* context, sqlite3_value* count, sqlite3_value* srid, Request* r, int* srid_out)
{
    // A null pointer means that the SQL form has no such argument, as for points; an SQL NULL in
    // the argument asks for the default instead.
    if (count) {
        if (sqlite3_value_type(count) == SQLITE_NULL) r->points = 80;
        else if (sqlite3_value_numeric_type(count) == SQLITE_INTEGER) r->points = sqlite3_value_int(count);
        else return db_report_message(context, "ST_Geometry: Invalid Number of Points"), 0;
    }
    // Only integers pass: 4326 and the text '4326' are accepted, while 4326.5 and NULL are
    // refused.
    if (sqlite3_value_numeric_type(srid) != SQLITE_INTEGER) {
        db_report_message(context, r->kind == Kind::Point ? "ST_Point: Invalid srid" : "ST_Geometry: Invalid srid");
        return 0;
    }
    *srid_out = sqlite3_value_int(srid);
    return 1;
}

// The shape must already be initialised on its coordinate reference. The meaning of p depends on
// the kind, and its slots are passed in the order in which the entry functions filled them.
SgStatus S_generate(const Request& r, SgShape* shape)
{
    switch (r.kind) {
    case Kind::Point: {
        const SgSimplePoint xy{r.centre.x, r.centre.y};
        // A null pointer tells the generator that the ordinate is absent, so the placeholder 0 or
        // NAN in centre is not passed on.
        return SgShapeGeneratePoint(1, &xy, r.has_z ? &r.centre.z : nullptr, r.has_m ? &r.centre.m : nullptr, shape);
    }
    case Kind::Circle: return SgShapeGenerateCircleZM(r.points, r.has_z, r.has_m, shape, r.p[0], r.centre);
    case Kind::Ellipse:
        return SgShapeGenerateEllipseZM(r.points, r.has_z, r.has_m, shape, r.p[0], r.p[1], r.p[2], r.centre);
    case Kind::Wedge:
        return SgShapeGenerateWedgeZM(r.points, r.has_z, r.has_m, shape, r.p[0], r.p[1], r.p[2], r.p[3], r.centre);
    }
    return SG_INVALID_PARAM_VALUE;
}

// A two-dimensional point, written straight as a native blob; false
// (nothing set) where the general path must build it: a GeoPackage connection, or coordinates
// outside the coordinate reference, which that path reports.
bool S_plain_point_result(sqlite3_context* context, GeometryInfo* info, const Request& r)
{
    if (static_cast<const GlobalFuncInfo*>(sqlite3_user_data(context))->is_geopackage) return false;
    const SgSimplePoint xy{r.centre.x, r.centre.y};
    SgSimpleIntPoint stored;
    // Converts to the integer coordinates of the reference, which are what the blob stores.
    if (SgsSimplePointsToSystem(info->coordref, 1, &xy, nullptr, nullptr, &stored, nullptr, nullptr)) return false;
    unsigned char blob[NATIVE_PLAIN_POINT_MAX];
    const int n = db_plain_point_to_blob(info->coordref->srid, S_EntityTypeToShapeSqlType(SG_ENTITY_POINT, 0, 0),
                                         stored.x, stored.y, blob);
    // The buffer is on the stack, so SQLite has to copy it; n is the length actually used, not the
    // buffer size.
    sqlite3_result_blob(context, blob, n, SQLITE_TRANSIENT);
    S_note_result(context, "ST_Geometry", blob, n);
    return true;
}

// The shared body: coordinate reference of the SRID (kept with argument srid_index), the
// geometry, and its blob. Messages name ST_Geometry whatever the SQL name.
void S_geometry_main(sqlite3_context* context, int srid_index, int srid, const Request& r)
{
    // SQLite keeps this record between rows only while the SRID argument is constant. ST_Point(x,
    // y, 4326) can therefore look the SRID up once for many rows, whereas an SRID read from a
    // column is looked up for each.
    auto* info = static_cast<GeometryInfo*>(sqlite3_get_auxdata(context, srid_index));
    // (A system this statement redefined is looked up again.)
    if (info && !S_coordref_stamp_current(static_cast<GlobalFuncInfo*>(sqlite3_user_data(context)), &info->stamp))
        info = nullptr;
    // Also records ownership. A cached record belongs to SQLite and must not be freed here; a new
    // one must be freed or handed over on each way out. A stale record counts as not cached and
    // stays with SQLite until it is replaced.
    const bool cached = info != nullptr;
    if (!cached) {
        info = static_cast<GeometryInfo*>(sqlite3_malloc(sizeof(GeometryInfo)));
        if (!info) return sqlite3_result_error_nomem(context);
        memset(info, 0, sizeof *info);
        auto* live = static_cast<GlobalFuncInfo*>(sqlite3_user_data(context));
        // Copied before the lookup, because the copy is handed to S_restore_execution_context
        // afterwards, on failure as well as on success.
        GlobalFuncInfo snapshot = *live;
        int status = 0;
        int rc = S_coordref_from_srid(sqlite3_context_db_handle(context), live, &snapshot, srid, &info->coordref,
                                      &status);
        // Two results have to be checked: rc is an SQLite code, and status is the lookup's own. An
        // SRID that was not found is reported as it is, while other statuses are first mapped to
        // the codes the reporter expects.
        if (rc != SQLITE_OK || status != 0) {
            S_restore_execution_context(context, &snapshot);
            sqlite3_free(info);
            if (rc != SQLITE_OK) return db_report_sqlite_error(context, "ST_Geometry", rc, 1);
            return db_report_kiv_error(context, "ST_Geometry",
                                       status == DB_SRID_NOT_FOUND ? status : JXS_map_shape_error_to_kiv(status), 1);
        }
        S_restore_execution_context(context, &snapshot);
        // The stamp is what the check at the top compares on the next row.
        S_coordref_stamp(live, info->coordref, &info->stamp);
    }
    auto release = [&]() {
        if (!cached) sqlite3_free(info);
    };
    if (r.kind == Kind::Point && !r.has_z && !r.has_m && S_plain_point_result(context, info, r)) {
        // Must come last: SQLite owns the record from here on and may free it at once, so info
        // cannot be used after the call.
        if (!cached) sqlite3_set_auxdata(context, srid_index, info, S_free_GeometryInfo);
        return;
    }
    RowFeature f(context);
    SgShape* shape = &f.get()->feature_shape;
    if (SgStatus st = S_ShapeInit(info->coordref, shape)) {
        release();
        return db_report_shape_error(context, "ST_Geometry", st, 3);
    }
    f.want(r.has_z, r.has_m);
    if (SgStatus st = S_generate(r, shape)) {
        release();
        return db_report_shape_error(context, "ST_geometry", st, 4);
    }
    // The flags come from the arrays the generated shape really has, not from the request, so type
    // and blob agree with the shape.
    const int flags = (shape->zvalues ? GEO_EFLAG_Z : 0) | (shape->mvalues ? GEO_EFLAG_M : 0);
    const int entity = r.kind == Kind::Point ? SG_ENTITY_POINT : SG_ENTITY_AREA;
    const int kind = S_EntityTypeToShapeSqlType(entity, flags & GEO_EFLAG_Z, flags & GEO_EFLAG_M);
    // On failure a new record is freed instead of cached, so a later call looks the SRID up again.
    if (!S_ResultFeature(context, "ST_Geometry", f.get(), kind, flags, 5, 5, 6, nullptr)) return release();
    if (!cached) sqlite3_set_auxdata(context, srid_index, info, S_free_GeometryInfo);
}

}  // namespace

extern "C" void S_ST_PointXY_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    Request r{};
    r.kind = Kind::Point;
    // S_GetPointArgument cannot be used for this form, because it would read the SRID in argv[2]
    // as Z.
    if (!S_is_number(argv[0])) return db_report_message(context, "ST_Point: Invalid X coordinate");
    if (!S_is_number(argv[1])) return db_report_message(context, "ST_Point: Invalid Y coordinate");
    r.centre = {sqlite3_value_double(argv[0]), sqlite3_value_double(argv[1]), 0, NAN};
    int srid = 0;
    if (!S_count_and_srid(context, nullptr, argv[2], &r, &srid)) return;
    // The index must be that of the SRID argument, since the cached reference is tied to it.
    S_geometry_main(context, 2, srid, r);
}

extern "C" void S_ST_PointXYZM_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    Request r{};
    r.kind = Kind::Point;
    int srid = 0;
    // Evaluation stops at the first check that fails, so the error already set is the one
    // reported.
    if (!S_GetPointArgument(context, argv, "ST_Point", &r) || !S_count_and_srid(context, nullptr, argv[4], &r, &srid))
        return;
    S_geometry_main(context, 4, srid, r);
}

// Arguments 0 to 3 are the centre, 4 the radius, 5 the number of points and 6 the SRID.
extern "C" void S_ST_Geometry_Circle_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    static const char* const kMessages[] = {"ST_Geometry: Invalid Radius value"};
    Request r{};
    r.kind = Kind::Circle;
    int srid = 0;
    if (!S_GetPointArgument(context, argv, "ST_Geometry", &r) || !S_parameters(context, argv, 4, kMessages, 1, &r) ||
        !S_count_and_srid(context, argv[5], argv[6], &r, &srid))
        return;
    S_geometry_main(context, 6, srid, r);
}

// Arguments 4 to 6 are the two axes and the rotation, 7 the number of points and 8 the SRID.
extern "C" void S_ST_Geometry_Ellipse_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    static const char* const kMessages[] = {"ST_Geometry: Invalid Semi-Major Axis value",
                                            "ST_Geometry: Invalid Semi-Minor Axis value",
                                            "ST_Geometry: Invalid Angle of Rotation"};
    Request r{};
    r.kind = Kind::Ellipse;
    int srid = 0;
    if (!S_GetPointArgument(context, argv, "ST_Geometry", &r) || !S_parameters(context, argv, 4, kMessages, 3, &r) ||
        !S_count_and_srid(context, argv[7], argv[8], &r, &srid))
        return;
    S_geometry_main(context, 8, srid, r);
}

extern "C" void S_ST_Geometry_Wedge_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    static const char* const kMessages[] = {"ST_Geometry: Invalid Start Angle", "ST_Geometry: Invalid End Angle",
                                            "ST_Geometry: Invalid Outer Radius"};
    Request r{};
    r.kind = Kind::Wedge;
    int srid = 0;
    // Only three parameters are read here, because S_parameters refuses NULL and the inner radius
    // may be NULL.
    if (!S_GetPointArgument(context, argv, "ST_Geometry", &r) || !S_parameters(context, argv, 4, kMessages, 3, &r))
        return;
    sqlite3_value* inner = argv[7];
    // NULL means an inner radius of 0. The value goes into p[3], after the start angle, end angle
    // and outer radius.
    if (sqlite3_value_type(inner) == SQLITE_NULL) r.p[3] = 0;
    else if (S_is_number(inner)) r.p[3] = sqlite3_value_double(inner);
    else return db_report_message(context, "ST_Geometry: Invalid Inner Radius");
    if (!S_count_and_srid(context, argv[8], argv[9], &r, &srid)) return;
    S_geometry_main(context, 9, srid, r);
}
