// Inspection entry points of morvane: GetNumValue (interior rings or parts), GetFeature (type,
// counts, offsets and coordinates in collections), IsSimple, IsClosed, and GetDimType and
// CoordDim, which answer from the points BLOB's header alone.
#include "oracle/geometry_args.h"

#include "shape/model/sg_accessors.h"
#include "shape/model/sg_coordref.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_shape.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace mv_inspection {

using jxs_entry::raise_text;
using jxs_entry::raise_conversion;
using jxs_entry::make_spatial_ref;
using jxs_entry::points_form_kind;

// Writes a result number; 0, or -1 after raising 20003 with the given text.
int put_int(ExtProcInfo* ctx, OCINumber* n, int32_t v, const char* failure = "Error converting to OCINumber")
{
    if (OCINumberFromInt(ctx->errhp, &v, 4, OCI_NUMBER_SIGNED, n) == OCI_SUCCESS) return 0;
    return raise_text(ctx, 20003, failure);
}

// What every inspection entry reads first: the spatial-reference group and the point count
// and entity type.
struct Opening {
    // Starts out zeroed; entity stays 0 when read_opening is given no entity argument.
    SpatialRefArgs sp{};
    int32_t numpts = 0, entity = 0;
};

// Steps 4 and 5 of the common opening; false after raising.
bool read_opening(ExtProcInfo* ctx, const OCINumber* srid, const OCINumber* falsex, const OCINumber* falsey,
                  const OCINumber* xyunits, const OCINumber* falsez, const OCINumber* zunits, const OCINumber* falsem,
                  const OCINumber* munits, const char* cs_text, sb2 cs_ind, int32_t cs_len, const OCINumber* numpts,
                  const OCINumber* entity, const char* entity_name, Opening& o)
{
    // A null pointer here is a null SRID, reported with its own error before the group is
    // converted.
    if (!srid) {
        raise_text(ctx, 20009, "Invalid SRID for primary shape.");
        return false;
    }
    // JXS_SPREF_ARGS picks up the spatial-reference parameters by name, so their names in this
    // signature have to stay in step with the macro.
    if (JXS_get_pls_spref(ctx, JXS_SPREF_ARGS, &o.sp)) {
        raise_text(ctx, 20002, "Error converting Spatial Reference (SHAPE1)");
        return false;
    }
    if (JXS_get_int(ctx, numpts, &o.numpts)) {
        raise_conversion(ctx, "numpts1");
        return false;
    }
    // GetNumValue passes null here because it converts its function code first and the entity type
    // after it, which fixes which bad argument is reported first.
    if (entity && JXS_get_int(ctx, entity, &o.entity)) {
        raise_conversion(ctx, entity_name);
        return false;
    }
    return true;
}

// Builds the shape into work record 1 (own null) or own; false after raising.
bool build(ExtProcInfo* ctx, const Opening& o, const void* bytes, int64_t length, bool zm, comp_feature* own,
           SgCoordRef* cr, const char* spref_failure)
{
    // On failure this function deletes the coordinate systems itself, so callers just return.
    // After success the duty is theirs, once they are done with the shape.
    if (make_spatial_ref(o.sp, cr)) {
        JXS_coordref_delete_systems(cr);
        raise_text(ctx, 20002, spref_failure);
        return false;
    }
    // Without an own record the shape goes into work[0], which the build call below addresses as
    // record 1; with one, the record number passed is 0.
    SgShape* s = own ? &own->feature_shape : &ctx->work[0].feature_shape;
    // Set ahead of the build and once more after it, in the comma expression, right before
    // points_form_kind checks the points.
    s->entity = static_cast<int16_t>(o.entity);
    // A work record gets its entity type once built: its points are checked against it then.
    if (KivMakeShapeFromArgs(ctx, o.numpts, bytes, length, zm, zm, own ? 0 : 1, own) ||
        (s->entity = static_cast<int16_t>(o.entity), !points_form_kind(s))) {
        JXS_coordref_delete_systems(cr);
        raise_text(ctx, 20011, "Error generating shape. (SHAPE1)");
        return false;
    }
    return true;
}

void prepare_own(comp_feature& f, SgCoordRef* cr)
{
    // Has to run before build() is given this record: the fields are cleared first, then
    // activated, then tied to cr. The record only borrows cr, so cr must outlive it, which is why
    // callers declare cr first.
    std::memset(&f, 0, sizeof f);
    KivActivateShape(&f.feature_shape);
    f.feature_shape.coordref = cr;
}

// 1 when the five points of an area alternate horizontal and vertical sides.
int is_rectangle(const SgSimplePoint* p)
{
    // A side must also have a length, so repeated points never pass as a side. The ring (0,0),
    // (4,0), (4,3), (0,3), (0,0) goes horizontal, vertical, horizontal, vertical and gives 1; a
    // tilted square gives 0. The array must hold five points, as p[4] is read.
    auto horizontal = [&](int i) { return p[i].y == p[i + 1].y && p[i].x != p[i + 1].x; };
    auto vertical = [&](int i) { return p[i].x == p[i + 1].x && p[i].y != p[i + 1].y; };
    const bool h_first = horizontal(0) && vertical(1) && horizontal(2) && vertical(3);
    const bool v_first = vertical(0) && horizontal(1) && vertical(2) && horizontal(3);
    return h_first || v_first ? 1 : 0;
}

// The number lives on the stack, which is enough because OCICollAppend stores a copy. The
// indicator 0 marks the element as not null.
void append_int(ExtProcInfo* ctx, OCIColl* coll, int32_t v)
{
    OCINumber n;
    sb2 ind = 0;
    OCINumberFromInt(ctx->errhp, &v, 4, OCI_NUMBER_SIGNED, &n);
    OCICollAppend(ctx->envhp, ctx->errhp, &n, &ind, coll);
}

// The counterpart of append_int for coordinates; 8 is the size of the double that OCI reads.
void append_real(ExtProcInfo* ctx, OCIColl* coll, double v)
{
    OCINumber n;
    sb2 ind = 0;
    OCINumberFromReal(ctx->errhp, &v, 8, &n);
    OCICollAppend(ctx->envhp, ctx->errhp, &n, &ind, coll);
}

// Dimension code of a points BLOB's header: 0 none, 1 z, 2 m, 3 both.
int header_dimensions(ExtProcInfo* ctx, OCILobLocator* points, sb2 points_ind, int* dims)
{
    // Returned through raise_text, so the callers see a nonzero result and leave with -1.
    if (points_ind == -1) return raise_text(ctx, 20005, "Invalid (NULL) Lob locator (points).");
    void* bytes = nullptr;
    int64_t length = 0;
    if (JXS_read_points_blob(ctx, points, &bytes, 1, &length)) return -1;
    comp_feature f;
    std::memset(&f, 0, sizeof f);
    KivActivateShape(&f.feature_shape);
    int64_t placeholder = 0;  // the z and m slots only need to be set
    // The record here is never built into a shape: it borrows the address of a local and the
    // BLOB's bytes and owns neither, so it must not leave this function or be freed as a feature.
    f.feature_shape.zvalues = f.feature_shape.mvalues = &placeholder;
    f.buffer = static_cast<unsigned char*>(bytes);
    // The capacity field has 32 bits, so a longer BLOB is cut to INT32_MAX instead of wrapping to
    // a negative size.
    f.buffer_capacity = static_cast<int32_t>(length > INT32_MAX ? INT32_MAX : length);
    *dims = (JXS_comp_feature_has_3D(&f) ? 1 : 0) + (JXS_comp_feature_has_measure(&f) ? 2 : 0);
    return 0;
}

}  // namespace mv_inspection

using namespace mv_inspection;

extern "C" {

int S_get_num_rings(ExtProcInfo* ctx, SgShape* shape, int32_t* parts, int32_t* rings)
{
    (void)ctx;
    // Counts the rings of all parts together. One ring per part is the outer one, so subtracting
    // the parts leaves the interior rings: 5 rings in 2 parts are 3 holes.
    int32_t subparts = 0;
    if (int st = SgShapeGetNumParts(shape, parts, &subparts)) return KivSgToOracleError(st);
    *rings = subparts - *parts;
    return 0;
}

// Orders two groups of four values by the first one that differs: {1, 5, 0, 0} comes before {1, 7,
// 0, 0} and gives -1. Comparing instead of subtracting avoids overflow with large 64-bit values.
int S_PointComp(const int64_t* a, const int64_t* b)
{
    for (int i = 0; i < 4; ++i)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return 0;
}

// Code 25 asks for the interior rings and 26 for the parts; both come from one call to
// S_get_num_rings on a shape built in the context's work record.
int GetNumValue(OCIExtProcContext* with_context, const OCINumber* code_arg, JXS_SPREF_PARAMS,
                const OCINumber* numpts, const OCINumber* entity, OCILobLocator* points, sb2 points_ind,
                OCINumber* result, sb2* result_ind)
{
    return jxs_guarded([&]() -> int {
    ExtProcInfo* ctx = JXS_init_ctx(with_context);
    // Without a context there is nothing to raise an error on, so the call ends with 0.
    if (!ctx) return 0;
    if (points_ind == -1) return raise_text(ctx, 20005, "Invalid (NULL) Lob locator (points).");
    Opening o;
    if (!read_opening(ctx, JXS_SPREF_ARGS, numpts, nullptr, "", o)) return -1;
    int32_t code = 0;
    if (JXS_get_int(ctx, code_arg, &code)) return raise_conversion(ctx, "relation");
    if (JXS_get_int(ctx, entity, &o.entity)) return raise_conversion(ctx, "entity1");
    // The work record brings its own coordinate reference, so none is activated here, unlike in
    // IsSimple and IsClosed, which keep theirs on the stack.
    SgCoordRef* cr = ctx->work[0].feature_shape.coordref;
    void* bytes = nullptr;
    int64_t length = 0;
    if (JXS_read_points_blob(ctx, points, &bytes, 1, &length)) return -1;
    if (!build(ctx, o, bytes, length, false, nullptr, cr, "Error converting spatial reference (SHAPE1)")) return -1;
    SgShape* s = &ctx->work[0].feature_shape;
    // Tested after the build, so a shape that cannot be built is reported ahead of an unknown
    // code.
    if (code != 25 && code != 26) return raise_text(ctx, 20010, "Invalid Spatial Relation function");
    int32_t parts = 0, rings = 0;
    // The result is already an Oracle error code, translated in S_get_num_rings, and is raised as
    // it stands.
    if (int rc = S_get_num_rings(ctx, s, &parts, &rings))
        return JXS_raise_application_error(ctx, rc, "%s", "Error getting num_parts");
    *result_ind = 0;
    if (put_int(ctx, result, code == 25 ? rings : parts, "Error converting OCI datatype (GetNumValue)")) return -1;
    SgsShapeSortStoreFree(s);
    JXS_coordref_delete_systems(cr);
    return JXS_OciTerminate(ctx);
    });
}

// Builds the shape in the work record, reads all its points and offsets in one call, and then
// copies them value by value into the caller's collections. The element order in each collection
// is the point, part or ring order of the shape.
int GetFeature(OCIExtProcContext* with_context, JXS_SPREF_PARAMS, const OCINumber* numpts, const OCINumber* entity,
               OCILobLocator* points, sb2 points_ind, OCINumber* o_numpts, sb2* o_numpts_ind, OCINumber* o_entity,
               OCINumber* o_parts, OCIColl** part_coll, sb2* part_ind, OCINumber* o_subparts, OCIColl** subpart_coll,
               sb2* subpart_ind, OCINumber* o_rectangle, OCIColl** x_coll, sb2* x_ind, OCIColl** y_coll, sb2* y_ind,
               OCIColl** z_coll, sb2* z_ind, OCIColl** m_coll, sb2* m_ind)
{
    return jxs_guarded([&]() -> int {
        (void)z_coll;
        (void)m_coll;
        ExtProcInfo* ctx = JXS_init_ctx(with_context);
        if (!ctx) return 0;
        if (points_ind == -1) return raise_text(ctx, 20005, "Invalid (NULL) Lob locator (points).");
        void* bytes = nullptr;
        int64_t length = 0;
        if (JXS_read_points_blob(ctx, points, &bytes, 1, &length)) return -1;
        Opening o;
        if (!read_opening(ctx, JXS_SPREF_ARGS, numpts, entity, "numpts2", o)) return -1;
        SgCoordRef* cr = ctx->work[0].feature_shape.coordref;
        if (!build(ctx, o, bytes, length, true, nullptr, cr, "Error converting spatial reference (SHAPE1)")) return -1;
        comp_feature* f = &ctx->work[0];
        SgShape* s = &f->feature_shape;
        int32_t type = 0, parts = 0, subparts = 0, count = 0;
        SgShapeGetType(s, &type);
        // Decides both the size of the z and m arrays and whether they are passed at all, so the
        // two must be changed together.
        const bool has_z = JXS_comp_feature_has_3D(f), has_m = JXS_comp_feature_has_measure(f);
        if (int st = SgShapeGetNumParts(s, &parts, &subparts))
            return JXS_raise_application_error(ctx, 20020, "Error getting num_parts from shape - %d.", st);
        if (int st = SgShapeGetNumPoints(s, 0, 0, &count))
            return JXS_raise_application_error(ctx, 20020, "Error getting num_points from shape - %d.", st);
        // Ring offsets are asked for only when the type has the area bit and there are rings;
        // otherwise the vector stays empty and a null pointer is passed in its place.
        const bool area_rings = (type & SG_ENTITY_AREA) && subparts > 0;
        std::vector<int32_t> part_offsets(parts > 0 ? static_cast<size_t>(parts) + 1 : 0);
        std::vector<int32_t> ring_offsets(area_rings ? static_cast<size_t>(subparts) + 1 : 0);
        // The extra element keeps data() a valid pointer even for a shape without points.
        std::vector<SgSimplePoint> xy(static_cast<size_t>(count) + 1);
        std::vector<double> z(has_z ? static_cast<size_t>(count) + 1 : 0), m(has_m ? static_cast<size_t>(count) + 1 : 0);
        if (int st = SgShapeGetAllPoints(s, 1, parts > 0 ? part_offsets.data() : nullptr,
                                         area_rings ? ring_offsets.data() : nullptr, xy.data(),
                                         has_z ? z.data() : nullptr, has_m ? m.data() : nullptr))
            return JXS_raise_application_error(ctx, 20020, "Error getting points from shape - %d.", st);
        // An empty shape answers with null indicators alone; no numbers are written and nothing is
        // appended.
        if (count == 0) {
            for (sb2* i : {o_numpts_ind, part_ind, subpart_ind, x_ind, y_ind, z_ind, m_ind}) *i = -1;
        } else {
            // The rectangle answer starts at 0 and is replaced only in the five-point area case
            // below.
            if (put_int(ctx, o_rectangle, 0) || put_int(ctx, o_numpts, count)) return -1;
            *o_numpts_ind = 0;
            // The x values go out first and the y values after them, so entry i of both
            // collections belongs to the same point.
            for (int32_t i = 0; i < count; ++i) append_real(ctx, *x_coll, xy[static_cast<size_t>(i)].x);
            for (int32_t i = 0; i < count; ++i) append_real(ctx, *y_coll, xy[static_cast<size_t>(i)].y);
            *x_ind = *y_ind = 0;
            if (put_int(ctx, o_entity, type) || put_int(ctx, o_parts, parts)) return -1;
            if (parts > 0) {
                // The array has one element more than there are parts; only the start of each part
                // is sent, not the spare.
                for (int32_t i = 0; i < parts; ++i) append_int(ctx, *part_coll, part_offsets[static_cast<size_t>(i)]);
                *part_ind = 0;
                if (area_rings) {
                    for (int32_t i = 0; i < subparts; ++i) append_int(ctx, *subpart_coll, ring_offsets[static_cast<size_t>(i)]);
                    if (put_int(ctx, o_subparts, subparts)) return -1;
                    *subpart_ind = 0;
                    // Five points are just enough for one closed ring with four sides, and
                    // is_rectangle reads exactly these five.
                    if (count == 5 && put_int(ctx, o_rectangle, is_rectangle(xy.data()))) return -1;
                } else {
                    if (put_int(ctx, o_subparts, 0)) return -1;
                    *subpart_ind = -1;
                }
            } else {
                if (put_int(ctx, o_parts, 0) || put_int(ctx, o_subparts, 0)) return -1;
                *part_ind = -1;
            }
        }
        JXS_coordref_delete_systems(cr);
        SgsShapeSortStoreFree(s);
        return JXS_OciTerminate(ctx);
    });
}

// Builds the shape in a record of its own on the stack. Type 257 is simple when no two points
// coincide; other types are left to SgShapeIsSimpleLine.
int IsSimple(OCIExtProcContext* with_context, JXS_SPREF_PARAMS, const OCINumber* numpts, const OCINumber* entity,
             OCILobLocator* points, sb2 points_ind, OCINumber* result)
{
    return jxs_guarded([&]() -> int {
        ExtProcInfo* ctx = JXS_init_ctx(with_context);
        if (!ctx) return 0;
        if (points_ind == -1) return raise_text(ctx, 20005, "Invalid (NULL) Lob locator (points).");
        void* bytes = nullptr;
        int64_t length = 0;
        if (JXS_read_points_blob(ctx, points, &bytes, 1, &length)) return -1;
        Opening o;
        if (!read_opening(ctx, JXS_SPREF_ARGS, numpts, entity, "s1_entity", o)) return -1;
        SgCoordRef cr;
        KivActivateCoordRef(&cr);
        comp_feature f;
        prepare_own(f, &cr);
        if (!build(ctx, o, bytes, length, true, &f, &cr, "Error converting Spatial Reference (SHAPE1)")) return -1;
        const SgShape* s = &f.feature_shape;
        int32_t simple = 1;
        if (o.entity == 257) {
            // A copy is sorted, so the shape keeps its point order. The lower limit of 0 keeps a
            // negative count from forming a reversed range.
            std::vector<SgSimpleIntPoint> sorted(s->points, s->points + std::max(s->numpts, 0));
            // Sorting by x and then y puts equal points next to each other, so comparing
            // neighbours is enough: (3,4), (1,2), (3,4) becomes (1,2), (3,4), (3,4) and the answer
            // is 0. Only x and y count, so points that differ in z alone are duplicates. With no
            // point or one point the answer stays 1.
            std::sort(sorted.begin(), sorted.end(), [](const SgSimpleIntPoint& a, const SgSimpleIntPoint& b) {
                return a.x != b.x ? a.x < b.x : a.y < b.y;
            });
            for (size_t i = 1; i < sorted.size() && simple; ++i)
                if (sorted[i].x == sorted[i - 1].x && sorted[i].y == sorted[i - 1].y) simple = 0;
        } else {
            simple = SgShapeIsSimpleLine(s) ? 1 : 0;
        }
        if (put_int(ctx, result, simple)) return -1;
        // The feature goes first, because its shape still points to cr.
        JXS_feature_free(&f);
        JXS_coordref_delete_systems(&cr);
        return JXS_OciTerminate(ctx);
    });
}

// Answers 1 unless some piece starts and ends at different points. Type 4 is compared in the
// stored integer units as one run of points; other types are split into parts, or rings for areas,
// and compared in real coordinates.
int IsClosed(OCIExtProcContext* with_context, JXS_SPREF_PARAMS, const OCINumber* numpts, const OCINumber* entity,
             OCILobLocator* points, sb2 points_ind, const OCINumber* check_ring_arg, OCINumber* result)
{
    return jxs_guarded([&]() -> int {
        ExtProcInfo* ctx = JXS_init_ctx(with_context);
        if (!ctx) return 0;
        if (points_ind == -1) return raise_text(ctx, 20005, "Invalid (NULL) Lob locator (points).");
        void* bytes = nullptr;
        int64_t length = 0;
        if (JXS_read_points_blob(ctx, points, &bytes, 1, &length)) return -1;
        Opening o;
        if (!read_opening(ctx, JXS_SPREF_ARGS, numpts, entity, "s1_entity", o)) return -1;
        int32_t check_ring = 0;
        // The value does not affect the answer, but one that cannot be converted still raises an
        // error.
        if (JXS_get_int(ctx, check_ring_arg, &check_ring)) return raise_conversion(ctx, "check_ring");
        SgCoordRef cr;
        KivActivateCoordRef(&cr);
        comp_feature f;
        prepare_own(f, &cr);
        if (!build(ctx, o, bytes, length, true, &f, &cr, "Error converting Spatial Reference (SHAPE1)")) return -1;
        SgShape* s = &f.feature_shape;
        int32_t closed = 1;
        if (o.entity == 4) {
            // First and last point of the decoded array (not of the caller's count).
            const int32_t n = s->numpts;
            // A shape without points keeps the answer 1, and so does a single point, which is
            // compared with itself.
            if (n > 0) {
                const SgSimpleIntPoint& a = s->points[0];
                const SgSimpleIntPoint& b = s->points[n - 1];
                // The z values take part only when the shape has them, so a line that returns to
                // its x and y at another height is open.
                if (a.x != b.x || a.y != b.y || (s->zvalues && s->zvalues[0] != s->zvalues[n - 1])) closed = 0;
            }
        } else {
            int32_t count = 0, parts = 0, rings = 0;
            if (SgShapeGetNumPoints(s, 0, 0, &count)) return raise_text(ctx, 20011, "Error getting num_points. (SHAPE1)");
            if (SgShapeGetNumParts(s, &parts, &rings)) return raise_text(ctx, 20011, "Error getting num parts. (SHAPE1)");
            // Areas are compared ring by ring: every ring of a polygon closes, holes included.
            const bool by_ring = (s->entity & SG_ENTITY_AREA) != 0;
            // A polygon with one hole has one part but two pieces to compare.
            const int32_t pieces = by_ring ? rings : parts;
            // At least two elements, so that the pointer passed on is valid even when no parts are
            // reported.
            std::vector<int32_t> part_offsets(static_cast<size_t>(std::max(parts, 1)) + 1);
            std::vector<int32_t> ring_offsets(by_ring ? static_cast<size_t>(rings) + 1 : 0);
            std::vector<SgSimplePoint> xy(static_cast<size_t>(count) + 1);
            std::vector<double> z(s->zvalues ? static_cast<size_t>(count) + 1 : 0);
            if (count > 0 && SgShapeGetAllPoints(s, 1, part_offsets.data(), by_ring ? ring_offsets.data() : nullptr,
                                                 xy.data(), s->zvalues ? z.data() : nullptr, nullptr))
                return raise_text(ctx, 20011, "Error getting num parts. (SHAPE1)");
            const std::vector<int32_t>& starts = by_ring ? ring_offsets : part_offsets;
            // The count test keeps the loop away from offsets that were never filled for an empty
            // shape.
            for (int32_t i = 0; i < pieces && count > 0; ++i) {
                const int32_t first = starts[static_cast<size_t>(i)];
                // The last point lies just before the next piece's start, or at the end of the
                // array for the final piece. With starts 0 and 5 and ten points, the pieces are 0
                // to 4 and 5 to 9.
                const int32_t last = (i + 1 < pieces ? starts[static_cast<size_t>(i) + 1] : count) - 1;
                const SgSimplePoint& a = xy[static_cast<size_t>(first)];
                const SgSimplePoint& b = xy[static_cast<size_t>(last)];
                // One open piece settles the answer, since closed is never set back to 1.
                if (a.x != b.x || a.y != b.y || (!z.empty() && z[static_cast<size_t>(first)] != z[static_cast<size_t>(last)]))
                    closed = 0;
            }
        }
        (void)check_ring;  // every shape of entity 4 is a simple line
        if (put_int(ctx, result, closed)) return -1;
        JXS_feature_free(&f);
        JXS_coordref_delete_systems(&cr);
        return JXS_OciTerminate(ctx);
    });
}

// Reads the BLOB but builds no shape, so it needs neither a spatial reference nor an entity type.
int GetDimType(OCIExtProcContext* with_context, OCILobLocator* points, sb2 points_ind, OCINumber* result)
{
    return jxs_guarded([&]() -> int {
    ExtProcInfo* ctx = JXS_init_ctx(with_context);
    if (!ctx) return 0;
    int dims = 0;
    if (header_dimensions(ctx, points, points_ind, &dims)) return -1;
    // Indexed by the code from header_dimensions: neither z nor m gives 1, z alone 2, m alone 3
    // and both 4, so the kind of extra dimension can be told from the answer.
    static constexpr int32_t kCodes[] = {1, 2, 3, 4};
    if (put_int(ctx, result, kCodes[dims])) return -1;
    return JXS_OciTerminate(ctx);
    });
}

// Follows the same path as GetDimType and differs only in its table of answers.
int CoordDim(OCIExtProcContext* with_context, OCILobLocator* points, sb2 points_ind, OCINumber* result)
{
    return jxs_guarded([&]() -> int {
    ExtProcInfo* ctx = JXS_init_ctx(with_context);
    if (!ctx) return 0;
    int dims = 0;
    if (header_dimensions(ctx, points, points_ind, &dims)) return -1;
    // Counts coordinates per point, starting from x and y: z alone and m alone both give 3, and
    // the two together give 4.
    static constexpr int32_t kCodes[] = {2, 3, 3, 4};
    if (put_int(ctx, result, kCodes[dims])) return -1;
    return JXS_OciTerminate(ctx);
    });
}

}  // extern "C"
