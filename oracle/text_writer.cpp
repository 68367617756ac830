// The well-known-text writer of AsText: the header by entity type with Z and M marks, then
// point lists of " %.8lf" items, parts of point lists and multipolygons of parts, written into
// the context's geometry-text buffer. Every append is bounded and the buffer grows, keeping
// what is written, when a coordinate is longer than the size first asked for (a far false
// origin or values near 2^53 give longer numbers). The point and offset arrays are sized from
// the points themselves (the entity type is the caller's), and the offsets the point walk wrote
// are checked against the counts before any is read.
#include "oracle/geometry_args.h"

#include "shape/model/sg_accessors.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_parametric.h"
#include "shape/model/sg_shape.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace mv_text_writer {

// Bounded appends into the geometry-text buffer; false once a growth failed (20007 raised).
class TextOut {
public:
    explicit TextOut(ExtProcInfo* ctx) : ctx_(ctx) {}

    bool ok() const { return ok_; }
    char* text() const { return static_cast<char*>(ctx_->geometry_text.current); }

    void put(const char* s, size_t n)
    {
        if (!reserve(n)) return;
        std::memcpy(text() + len_, s, n);
        len_ += n;
        text()[len_] = '\0';
    }
    void put(const char* s) { put(s, std::strlen(s)); }
    void value(double v)
    {
        char b[400];  // " %.8lf" of the largest double takes 320 characters
        const int n = std::snprintf(b, sizeof b, " %.8lf", v);
        put(b, static_cast<size_t>(std::clamp(n, 0, static_cast<int>(sizeof b) - 1)));
    }
    // Replaces the last character written (the comma after the last item).
    void close_with(char c)
    {
        if (ok_ && len_ > 0) text()[len_ - 1] = c;
    }

private:
    bool reserve(size_t more)
    {
        if (!ok_) return false;
        JxsBuffer& b = ctx_->geometry_text;
        if (b.block && len_ + more + 1 <= b.capacity) return true;
        const uint64_t want = std::max<uint64_t>(b.capacity * 2, len_ + more + 1);
        void* grown = nullptr;
        if (want > UINT32_MAX || JXS_MemoryAlloc(ctx_->envhp, ctx_->errhp, &grown, OCI_DURATION_PROCESS,
                                                static_cast<ub4>(want), OCI_MEMORY_CLEARED) != OCI_SUCCESS) {
            JXS_raise_application_error(ctx_, 20007, "%s", JXS_lastOciError(ctx_));
            ok_ = false;
            return false;
        }
        if (b.block) {
            std::memcpy(grown, b.block, len_);
            OCIMemoryFree(ctx_->envhp, ctx_->errhp, b.block);
        }
        b.block = b.current = grown;
        b.capacity = want;
        return true;
    }

    ExtProcInfo* ctx_;
    size_t len_ = 0;
    bool ok_ = true;
};

const char* header_of(int32_t entity)
{
    switch (entity) {
    case 1: return "POINT ";
    case 2:
    case 4: return "LINESTRING ";
    case 8: return "POLYGON ";
    case 257: return "MULTIPOINT ";
    case 258:
    case 260: return "MULTILINESTRING ";
    case 264: return "MULTIPOLYGON ";
    default: return nullptr;
    }
}

// Replaces one array of the text-writer area with a process block of count values of size
// bytes; false when the old block cannot be freed (-100) or the new one had (-103).
template <typename T>
int grow_area_array(ExtProcInfo* ctx, T*& array, int32_t& capacity, int64_t count, size_t size, int64_t keep)
{
    if (count <= capacity) return 0;
    if (array && OCIMemoryFree(ctx->envhp, ctx->errhp, array) != OCI_SUCCESS) return -100;
    array = nullptr;
    capacity = 0;
    void* p = nullptr;
    const uint64_t bytes = static_cast<uint64_t>(keep) * size;
    if (bytes > UINT32_MAX || JXS_MemoryAlloc(ctx->envhp, ctx->errhp, &p, OCI_DURATION_PROCESS,
                                             static_cast<ub4>(bytes), OCI_MEMORY_CLEARED) != OCI_SUCCESS)
        return -103;
    array = static_cast<T*>(p);
    capacity = static_cast<int32_t>(keep);
    return 0;
}

// What the point walk writes, counted from the points: the points without part separators,
// and the parts (one per point for the point kinds, else one more than the separators). A
// separator among the points of a point kind would be written as a coordinate: refused.
struct WalkCounts {
    int32_t points = 0;
    int32_t parts = 0;
};

int walk_counts(const SgShape* s, int32_t entity, WalkCounts* out)
{
    if (s->numpts > 0 && !s->points) return KivSgToSqlError(SG_SHAPE_INTEGRITY_ERROR);
    int32_t separators = 0;
    for (int32_t i = 0; i < s->numpts; ++i) separators += SgIsPartSeparator(s->points[i]) ? 1 : 0;
    if (entity & SG_ENTITY_POINT) {
        if (separators) return KivSgToSqlError(SG_SHAPE_INTEGRITY_ERROR);
        *out = {s->numpts, s->numpts};
    } else {
        *out = {s->numpts - separators, s->numpts > 0 ? separators + 1 : 0};
    }
    return 0;
}

// Whether the walk wrote exactly count offsets into an array filled with -1 beyond them.
bool wrote_exactly(const int32_t* offsets, int32_t count)
{
    return offsets[count] == -1 && (count == 0 || offsets[count - 1] >= 0);
}

struct Points {
    const SgSimplePoint* xy;
    const double* z;  // null without z
    const double* m;  // null without m
};

void put_point_list(TextOut& out, const Points& p, int32_t first, int32_t end)
{
    out.put("(");
    for (int32_t i = first; i < end; ++i) {
        out.value(p.xy[i].x);
        out.value(p.xy[i].y);
        if (p.z) out.value(p.z[i]);
        if (p.m) out.value(p.m[i]);
        out.put(",");
    }
    out.close_with(')');
}

// One part: the point lists of rings first_ring .. end_ring - 1 (ring_offsets[end_ring] is the
// end of the last ring).
void put_part(TextOut& out, const Points& p, const int32_t* ring_offsets, int32_t first_ring, int32_t end_ring)
{
    out.put("(");
    for (int32_t r = first_ring; r < end_ring; ++r) {
        put_point_list(out, p, ring_offsets[r], ring_offsets[r + 1]);
        out.put(",");
    }
    out.close_with(')');
}

}  // namespace mv_text_writer

using namespace mv_text_writer;

extern "C" int JxSqlAsText(ExtProcInfo* ctx, comp_feature* f, int32_t entity, char** text)
{
    SgShape* s = &f->feature_shape;
    TextOut out(ctx);
    *text = out.text();
    if (SgShapeIsNil(s)) {
        out.put("EMPTY");
        *text = out.text();
        return out.ok() ? 0 : -1;
    }
    const char* header = header_of(entity);
    if (!header) return -3;
    s->entity = static_cast<int16_t>(entity);
    JxsTextWriterArea& area = ctx->text_writer;
    area.has_z = JXS_comp_feature_has_3D(f);
    area.has_m = JXS_comp_feature_has_measure(f);
    if (int st = SgsShapeGenerateParametricPts(s)) return KivSgToSqlError(st);
    WalkCounts walk;
    if (int rc = walk_counts(s, entity, &walk)) return rc;
    const int32_t parts = walk.parts, count = walk.points;
    // Rings as the ring walk counts them; an area whose points form no rings has none.
    const bool is_area = (entity & SG_ENTITY_AREA) != 0;
    int32_t counted_parts = 0, rings = 0;
    if (is_area && count > 0) {
        if (int st = SgShapeGetNumParts(s, &counted_parts, &rings)) return KivSgToSqlError(st);
        if (rings < 1 || counted_parts != parts) return KivSgToSqlError(SG_SHAPE_INTEGRITY_ERROR);
    }
    area.part_count = parts;
    area.point_count = count;
    // Every ring written holds a point: count + 1 entries hold the rings and the end.
    int32_t* ring_offsets = nullptr;
    const int32_t ring_room = std::max(rings, count) + 1;
    if (rings > 0) {
        ring_offsets = static_cast<int32_t*>(SgsCalloc(static_cast<size_t>(ring_room), sizeof(int32_t)));
        if (!ring_offsets) return -103;
        std::fill_n(ring_offsets, ring_room, -1);
    }
    int rc = grow_area_array(ctx, area.part_offsets, area.part_capacity, parts + 1LL, 4, 2LL * (parts + 1));
    if (!rc) rc = grow_area_array(ctx, area.xy, area.xy_capacity, count, 16, count);
    if (!rc && area.has_z) rc = grow_area_array(ctx, area.z, area.z_capacity, count, 8, count);
    if (!rc && area.has_m) rc = grow_area_array(ctx, area.m, area.m_capacity, count, 8, count);
    Points p{reinterpret_cast<SgSimplePoint*>(area.xy), area.has_z ? area.z : nullptr,
             area.has_m ? area.m : nullptr};
    if (!rc) {
        std::fill_n(area.part_offsets, parts + 1, -1);
        if (int st = SgShapeGetAllPoints(s, 1, area.part_offsets, ring_offsets, const_cast<SgSimplePoint*>(p.xy),
                                         const_cast<double*>(p.z), const_cast<double*>(p.m)))
            rc = KivSgToSqlError(st);
        else if (!wrote_exactly(area.part_offsets, parts) || (ring_offsets && !wrote_exactly(ring_offsets, rings)))
            rc = KivSgToSqlError(SG_SHAPE_INTEGRITY_ERROR);
    }
    if (!rc && JXS_alloc_shptxt_buffer(ctx, count, p.z, p.m) != 0) {
        JXS_raise_application_error(ctx, 20007, "Error allocating shptxt buffer (%d (%d %d))", count, area.has_z,
                                    area.has_m);
        rc = -1;
    }
    if (rc) {
        SgsFree(ring_offsets);
        return rc;
    }
    TextOut body(ctx);
    body.put(header);
    if (area.has_z) body.put("Z");
    if (area.has_m) body.put("M");
    body.put(" ");
    if (count == 0) {
        body.put("EMPTY");
    } else if (entity == 1) {
        put_point_list(body, p, 0, 1);
    } else if (entity == 2 || entity == 4 || entity == 257) {
        put_point_list(body, p, 0, count);
    } else if (entity == 8 && ring_offsets) {
        ring_offsets[rings] = count;
        put_part(body, p, ring_offsets, 0, rings);
    } else if (entity == 258 || entity == 260) {
        area.part_offsets[parts] = count;
        put_part(body, p, area.part_offsets, 0, parts);
    } else if (entity == 264 && ring_offsets) {
        area.part_offsets[parts] = rings;
        ring_offsets[rings] = count;
        body.put("(");
        for (int32_t i = 0; i < parts; ++i) {
            put_part(body, p, ring_offsets, area.part_offsets[i], area.part_offsets[i + 1]);
            body.put(",");
        }
        body.close_with(')');
    }
    SgsFree(ring_offsets);
    *text = body.text();
    return body.ok() ? 0 : -1;
}
