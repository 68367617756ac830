/* Geometry arguments and results of the morvane entry points: the spatial-reference group read
 * into SpatialRefArgs, the coordinate reference and shape built from it and from a points
 * BLOB, the attributes of a result shape (ShapeParams) with its compressed points, their
 * writing to the output numbers, indicators and BLOB, the SQL geometry type codes and the
 * record helpers every entry point shares. */
#ifndef MORVANE_GEOMETRY_ARGS_H
#define MORVANE_GEOMETRY_ARGS_H

#include "oracle/extproc_context.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct SpatialRefArgs {
    int32_t srid;
    double falsex, falsey, xyunits, falsez, zunits, falsem, munits;
    const char* text; /* "" when no coordinate system is given */
} SpatialRefArgs;

typedef struct ShapeParams {
    int32_t numpts;
    int32_t entity;
    double minx, miny, maxx, maxy;
    double minz;
    sb2 minz_null;
    double maxz;
    sb2 maxz_null;
    double minm;
    sb2 minm_null;
    double maxm;
    sb2 maxm_null;
    double area;
    double length;
} ShapeParams;

/* The output numbers and indicators of a geometry result, in argument order. */
typedef struct JxsGeometryOut {
    OCINumber* numpts;
    sb2* numpts_ind; /* null where the entry has no indicator for it */
    OCINumber* entity;
    OCINumber *minx, *miny, *maxx, *maxy;
    OCINumber* minz;
    sb2* minz_ind;
    OCINumber* maxz;
    sb2* maxz_ind;
    OCINumber* minm;
    sb2* minm_ind;
    OCINumber* maxm;
    sb2* maxm_ind;
    OCINumber* area;
    OCINumber* length;
    OCILobLocator** points;
    sb2* points_ind;
} JxsGeometryOut;

int JXS_get_pls_spref(ExtProcInfo* ctx, const OCINumber* srid, const OCINumber* falsex, const OCINumber* falsey,
                      const OCINumber* xyunits, const OCINumber* falsez, const OCINumber* zunits,
                      const OCINumber* falsem, const OCINumber* munits, const char* text, sb2 text_ind,
                      int32_t text_length, SpatialRefArgs* out);
void KivActivateCoordRef(SgCoordRef* cr);
void KivActivateShape(SgShape* shape);
int KivMakeSpatialRef(const char* text, SgCoordRef* cr, double falsex, double falsey, double xyunits,
                      double falsez, double zunits, double falsem, double munits);
/* Builds a shape from a point count and compressed bytes. byte_count is the number of bytes
 * at bytes (the length of the BLOB read): the decoder reads nothing beyond it. record 0 builds
 * into own (the caller's record), 1-4 into that work record of the context. */
int KivMakeShapeFromArgs(ExtProcInfo* ctx, int32_t numpts, const void* bytes, int64_t byte_count, int keep_z,
                         int keep_m, int record, comp_feature* own);
int JXS_feature_buffer_size(comp_feature* f, int32_t numpts, const struct PARAMETRIC_SHAPE* parametric,
                            int32_t flags, int32_t flag_word, int mode, int32_t* size);
int KivShapeGetParams(ExtProcInfo* ctx, comp_feature* f, int ignored, ShapeParams* out, void** points,
                      int32_t* byte_count);
int JXS_shape_get_params(ExtProcInfo* ctx, int record, int ignored, ShapeParams* out, void** points,
                         int32_t* byte_count);
int JXS_shape_get_params2(ExtProcInfo* ctx, comp_feature* f, int ignored, ShapeParams* out, void** points,
                          int32_t* byte_count);
int JXS_set_geometry(ExtProcInfo* ctx, const ShapeParams* params, const JxsGeometryOut* out, const void* bytes,
                     int32_t byte_count);
int KivGetSqlType(int32_t entity, int has_z, int has_m, int32_t* code);
int JXS_get_shapetype(ExtProcInfo* ctx, comp_feature* f, int32_t* code);
int JXS_map_shapetype_to_entity(int32_t code, int32_t* entity);
int JXS_IsEmptyNil(const SgShape* shape);
void KivFeatureFree(SgShape* shape);
void KivShapeFree(SgShape* shape);
void JXS_feature_free(comp_feature* f);
int S_st_distance(ExtProcInfo* ctx, SgShape* a, SgShape* b, double* distance);

/* Parameter lists of the entry points: the 11 spatial-reference arguments and the 19 geometry
 * result arguments, with the record of the latter. */
#define JXS_SPREF_PARAMS                                                                                   \
    const OCINumber *srid, const OCINumber *falsex, const OCINumber *falsey, const OCINumber *xyunits,     \
        const OCINumber *falsez, const OCINumber *zunits, const OCINumber *falsem, const OCINumber *munits, \
        const char *cs_text, sb2 cs_ind, int32_t cs_len
#define JXS_SPREF_ARGS srid, falsex, falsey, xyunits, falsez, zunits, falsem, munits, cs_text, cs_ind, cs_len
#define JXS_RESULT_PARAMS                                                                                  \
    OCINumber *o_numpts, sb2 *o_numpts_ind, OCINumber *o_entity, OCINumber *o_minx, OCINumber *o_miny,     \
        OCINumber *o_maxx, OCINumber *o_maxy, OCINumber *o_minz, sb2 *o_minz_ind, OCINumber *o_maxz,       \
        sb2 *o_maxz_ind, OCINumber *o_minm, sb2 *o_minm_ind, OCINumber *o_maxm, sb2 *o_maxm_ind,           \
        OCINumber *o_area, OCINumber *o_length, OCILobLocator **o_points, sb2 *o_points_ind
#define JXS_RESULT_OUT                                                                                     \
    {o_numpts, o_numpts_ind, o_entity, o_minx,     o_miny, o_maxx,     o_maxy,  o_minz,   o_minz_ind, o_maxz, \
     o_maxz_ind, o_minm,   o_minm_ind, o_maxm, o_maxm_ind, o_area, o_length, o_points, o_points_ind}

/* Marks every output of a result group that has an indicator NULL: a result that could not
 * be taken then reads as NULL instead of what an earlier call left. */
void JXS_set_geometry_null(const JxsGeometryOut* out);

/* Reads a points BLOB as JXS_read_geometry_shape does and reports its length in bytes. */
int JXS_read_points_blob(ExtProcInfo* ctx, OCILobLocator* lob, void** out, int which, int64_t* length);
/* Deletes the coordinate systems a coordinate reference holds and clears its pointers. */
void JXS_coordref_delete_systems(SgCoordRef* cr);

/* The well-known-text writer of AsText: writes the shape as entity type into the
 * geometry-text buffer; 0 with *text at the text, -3 for an entity type without a header, a
 * text code, -100 or -103 when the writer's arrays cannot be replaced, -1 after raising. */
int JxSqlAsText(ExtProcInfo* ctx, comp_feature* f, int32_t entity, char** text);

#ifdef __cplusplus
}

#include <new>

namespace jxs {
struct PointFacts;
}

/* Record and error helpers the entry points share. */
namespace jxs_entry {

/* Raises application error number with text as it stands; the raised number. */
int raise_text(ExtProcInfo* ctx, int number, const char* text);
/* Raises 20003 for an argument that could not be converted, naming the argument. */
int raise_conversion(ExtProcInfo* ctx, const char* argument);
/* Builds the coordinate reference cr from a spatial-reference group; 0 or the builder's code. */
int make_spatial_ref(const SpatialRefArgs& a, SgCoordRef* cr);
/* Clears the record and makes its shape an active one of entity type on cr. */
void prepare_record(comp_feature& f, SgCoordRef* cr, int32_t entity);
/* KivMakeShapeFromArgs into the caller's record own; with facts, also what the decoder saw of
 * the points (see jxs::PointFacts). */
int make_noted(ExtProcInfo* ctx, int32_t numpts, const void* bytes, int64_t length, int keep_z, int keep_m,
               comp_feature& own, jxs::PointFacts* facts);
/* What building a shape answers when its points do not form the kind its entity type names
 * (see points_form_kind): the number of a shape integrity error. */
constexpr int kMisreadKind = 20802;
/* Whether the decoded points of s form the kind its entity type names: every part of an area
 * parses into closed rings and holds at least 4 points, every part of a line holds at least 2
 * points, a multipoint holds no part separator and a point one point. Nil, empty and
 * parametric shapes and entity types of no known kind pass. facts, when given, are what the
 * decoder noted of the points. */
bool points_form_kind(SgShape* s, const jxs::PointFacts* facts = nullptr);
/* Builds a geometry without z and m into its own record; 0 or the builder's code. With facts,
 * also what the decoder saw of the points (see jxs::PointFacts). */
int build(ExtProcInfo* ctx, comp_feature& f, SgCoordRef* cr, int32_t entity, int32_t numpts, const void* bytes,
          int64_t length, jxs::PointFacts* facts = nullptr);

}  // namespace jxs_entry

/* Runs an entry's body so that no C++ exception leaves the library: running out of memory in
 * a container becomes application error 20007, anything else 20000. */
template <typename Body>
int jxs_guarded(Body body)
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return pHandle ? JXS_raise_application_error(pHandle, 20007, "%s", "Error allocating memory.") : -1;
    } catch (...) {
        return pHandle ? JXS_raise_application_error(pHandle, 20000, "%s", "Unexpected failure") : -1;
    }
}
#endif

#endif
