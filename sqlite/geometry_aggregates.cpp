// Geometry aggregates: AggrEnvp folds a column of geometries into their joint envelope with Z
// and M ranges (eight doubles). Two-dimensional geometries answer from the blob's envelope
// alone; geometries with Z or M and collections are decoded for their ranges.
#include <string.h>
#include "shape/model/sg_accessors.h"
#include "shape/model/sg_shape.h"
#include "sqlite/error_reporting.h"
#include "sqlite/geometry_args.h"
#include "sqlite/geometry_measures.h"
#include "sqlite/geometry_types.h"
#include "sqlite/geopackage_blob.h"
#include "sqlite/native_blob.h"

namespace geometry_aggregates {

// The aggregate context of AggrEnvp; the first eight doubles are the result, in this order.
struct EnvelopeAggregate {
    double minx, miny, maxx, maxy;
    double minz, minm, maxz, maxm;
    SgCoordRef* coordref;  // of the first geometry seen, from the SRID cache (not owned)
    int32_t started;
};

constexpr int kResultBytes = 8 * sizeof(double);

void S_start(EnvelopeAggregate* a)
{
    a->minx = a->miny = a->minz = a->minm = SG_EMPTY_ENVELOPE_MIN;
    a->maxx = a->maxy = a->maxz = a->maxm = SG_EMPTY_ENVELOPE_MAX;
    a->coordref = nullptr;
    a->started = 1;
}

void S_widen(double* low, double* high, double lo, double hi)
{
    if (lo < *low) *low = lo;
    if (hi > *high) *high = hi;
}

// The ShapeSqlType of the argument's header; false after reporting a bad blob.
bool S_header_type(sqlite3_context* context, const unsigned char* blob, int64_t length, int* type)
{
    const bool gpkg = static_cast<GlobalFuncInfo*>(sqlite3_user_data(context))->is_geopackage;
    bool bad = gpkg ? length < GEOPACKAGE_BLOB_MIN : length < NATIVE_BLOB_MIN;
    if (!bad && gpkg) {
        GeoPackageBlobHeader h;
        bad = db_geopackage_blob_get_geometry_header(blob, length, &h) != 0;
        if (!bad) *type = S_WkbTypeToShapeSqlType(h.wkb_type);
    } else if (!bad) {
        GeometryBlobHeader h;
        bad = db_blob_get_compressed_feature_header(blob, length, &h) != 0;
        if (!bad) *type = h.sql_type;
    }
    if (bad) db_report_message(context, "Invalid geometry blob %s", "AggrEnvp1");
    return !bad;
}

// Geometries with Z or M, and collections: decoded for their extent and ranges.
void S_widen_decoded(sqlite3_context* context, sqlite3_value** argv, EnvelopeAggregate* a, int type)
{
    comp_feature f;
    int decoded_type = 0;
    if (!S_GeometryArg2FeatureEx(context, argv, 0, -1, -1, a->coordref, "AggrEnvp", &f, &decoded_type)) return;
    SgShape* s = &f.feature_shape;
    SgStatus st = SG_SUCCESS;
    if (s->entity != SG_ENTITY_NIL) {
        SgEnvelope e;
        st = SgShapeGetExtent(s, 0, &e);
        if (st == SG_SUCCESS) {
            S_widen(&a->minx, &a->maxx, e.minx, e.maxx);
            S_widen(&a->miny, &a->maxy, e.miny, e.maxy);
        }
        double low = 0, high = 0;
        if (st == SG_SUCCESS && (type & 2) && s->zvalues && (st = SgShapeGetZRange(s, 0, &low, &high)) == SG_SUCCESS)
            S_widen(&a->minz, &a->maxz, low, high);
        if (st == SG_SUCCESS && (type & 1) && s->mvalues && (st = SgShapeGetMRange(s, 0, &low, &high)) == SG_SUCCESS)
            S_widen(&a->minm, &a->maxm, low, high);
    }
    if (st == SG_SUCCESS && !a->coordref) a->coordref = s->coordref;
    S_FeatureFree(&f);
    if (st != SG_SUCCESS) db_report_shape_error(context, "AggrEnvp", st, 3);
}

void S_envelope_step(sqlite3_context* context, sqlite3_value** argv)
{
    sqlite3_value* arg = argv[0];
    if (sqlite3_value_type(arg) == SQLITE_NULL) return;
    auto* a = static_cast<EnvelopeAggregate*>(sqlite3_aggregate_context(context, sizeof(EnvelopeAggregate)));
    if (!a) return sqlite3_result_error_nomem(context);
    if (!a->started) S_start(a);
    if (sqlite3_value_type(arg) != SQLITE_BLOB)
        return db_report_message(context, "Invalid argument %d type, %s", 1, "AggrEnvp1");
    int64_t length = 0;
    const unsigned char* blob = S_ValueBlob(arg, &length);
    if (!blob) return sqlite3_result_error_nomem(context);
    int type = 0;
    if (!S_header_type(context, blob, length, &type)) return;
    if (type == 0) return;
    if (type % 4 == 0 && type <= 24) {
        EnvRelateInfo extent;
        if (!S_GeometryArg2EnvExtent(context, argv, 0, a->coordref, "AggrEnvp2", 0, &extent)) return;
        const SgEnvelope& e = extent.envelope;
        S_widen(&a->minx, &a->maxx, e.minx, e.maxx);
        S_widen(&a->miny, &a->maxy, e.miny, e.maxy);
        if (!a->coordref) a->coordref = extent.coordref;
        return;
    }
    S_widen_decoded(context, argv, a, type);
}

void S_envelope_final(sqlite3_context* context)
{
    auto* a = static_cast<EnvelopeAggregate*>(sqlite3_aggregate_context(context, sizeof(EnvelopeAggregate)));
    if (!a) return sqlite3_result_error_nomem(context);
    if (!a->started) S_start(a);
    sqlite3_result_blob(context, a, kResultBytes, SQLITE_TRANSIENT);
}

}  // namespace geometry_aggregates

using namespace geometry_aggregates;

extern "C" void S_AggrEnvp_Step_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    S_envelope_step(context, argv);
}

extern "C" void S_AggrEnvp_Final_function(sqlite3_context* context) { S_envelope_final(context); }
