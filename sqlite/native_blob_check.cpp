// The decoder's checks of a native geometry blob: a blob read into a feature is held against
// its own header and tables (entity, kind, z and m, parts, part table, stored envelope, rings
// that stage), so that every reader gets the same geometry or none.
#include "sqlite/native_blob.h"

#include <stdlib.h>
#include <string.h>
#include <algorithm>
#include <array>
#include <vector>
#include "shape/kernel/sg_staged.h"
#include "shape/kernel/sg_verify_variant.h"
#include "shape/kernel/sg_vertical_steps.h"
#include "shape/model/comp_feature_internal.h"
#include "shape/model/sg_accessors.h"
#include "shape/model/sg_kinds.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_parametric.h"
#include "shape/model/sg_parts.h"
#include "shape/model/sg_shape.h"
#include "shape/model/sg_status_map.h"
#include "shape/model/sg_units.h"
#include "sqlite/native_blob_internal.h"

using namespace native_blob_detail;

namespace {

bool S_zm_in_range(const SgShape& s, bool z, bool m)
{
    for (int32_t i = 0; i < s.numpts; ++i) {
        if (SgIsPartSeparator(s.points[i])) continue;
        if (z && s.zvalues && !S_z_in_range(s.zvalues[i])) return false;
        if (m && s.mvalues && !S_m_in_range(s.mvalues[i])) return false;
    }
    return true;
}

// A parametric shape: its points generate, as many as the header's count, its stored envelope (above
// 10 points) that of its parameters, and a multipart part table holds no part.
int S_check_parametric(SgShape& s, const GeometryBlobHeader& h, const int64_t* stored, int64_t table_count)
{
    if (table_count > 0 || !s.parametric) return kInvalidShape;
    const int zm = s.parametric->zm_flags;
    if (!S_kind_fits(h.entity, h.sql_type, (zm & SG_PARAMETRIC_HAS_Z) != 0, (zm & SG_PARAMETRIC_HAS_M) != 0))
        return kInvalidShape;
    if (((zm & SG_PARAMETRIC_HAS_Z) && !S_z_in_range(s.parametric->center.z)) ||
        ((zm & SG_PARAMETRIC_HAS_M) && !S_m_in_range(s.parametric->center.m)))
        return kInvalidShape;
    // Its points as every reader generates them, as many as the header counts.
    if (const SgStatus st = SgsShapeGenerateParametricPts(&s))
        return JXS_map_shape_error_to_kiv(st);
    // The generated points carry z or m only where the kind has them: the text writer writes
    // every ordinate they carry, and a 2-D kind's text must not hold four.
    if (!S_kind_fits(h.entity, h.sql_type, s.zvalues != nullptr, s.mvalues != nullptr)) return kInvalidShape;
    int32_t generated = 0;
    if (SgsShapeGetNumParametricPts(&s, 0, 0, &generated) != SG_SUCCESS || generated < 1 ||
        generated != h.point_count)
        return kInvalidShape;
    if (h.point_count <= 10) return 0;
    if (SgsParametricNvelop(&s) != SG_SUCCESS) return kInvalidShape;
    const SgIntEnvelope& e = s.envelope;
    return e.minx == stored[0] && e.miny == stored[1] && e.maxx == stored[2] && e.maxy == stored[3] ? 0
                                                                                                    : kInvalidShape;
}

// The rings of an area as its text and WKB writers stage them: every ring closes, the first of
// each part runs counterclockwise and the later ones (its holes) clockwise, each enclosing an
// area. A ring of one point repeated, one that goes there and back or one whose points lie on a
// line encloses none, and no writer writes it; nor a ring whose closing z is not its first
// point's. Staging sets the multipart bit from the parts
// it finds; the entity is kept as stored.
int S_check_rings(SgShape& s)
{
    const int16_t entity = s.entity;
    SgStagedShape staged{};
    staged.shape = &s;
    SgStatus st = SgsStageShape(&staged, nullptr);
    // Each ring closes in height too: the text and WKB readers give a ring's closing point its
    // first point's z, so a ring stored open in z would change when read back.
    if (st == SG_SUCCESS && s.zvalues) {
        for (const SgStagedShell* r = staged.shells_first; r != staged.shells_end; ++r)
            if (s.zvalues[r->first_point - s.points] != s.zvalues[r->last_point - s.points])
                st = SG_POLYGON_NOT_CLOSED;
    }
    SgsFree(staged.block);
    s.entity = entity;
    if (st == SG_SUCCESS) return 0;
    if (st == SG_OUT_OF_MEMORY) return kNoMemory;
    return JXS_map_shape_error_to_kiv(SG_SHAPE_INTEGRITY_ERROR);
}

// The decoded points of a non-parametric shape against the header and tables: parts between
// separators are never empty (separators only in multipart lines and areas), line parts hold two
// points or more, the part table's sizes are those of the parts, the stored envelope (above 10
// points) is the extent of the points, and area parts parse into closed rings.
int S_check_points(SgShape& s, const GeometryBlobHeader& h, int content, const int64_t* stored,
                   const unsigned char* table, const unsigned char* end, int64_t table_count)
{
    const int entity = h.entity;
    const int32_t n = s.numpts;
    if (n != h.point_count || n < 1 || !s.points) return kInvalidShape;
    if (entity == SG_ENTITY_POINT && n != 1) return kInvalidShape;
    const bool separators_allowed = (entity & SG_ENTITY_MULTIPART) && !(entity & SG_ENTITY_POINT);
    const bool lines = (entity & 0xFF) == SG_ENTITY_LINE || (entity & 0xFF) == SG_ENTITY_SIMPLE_LINE;
    const bool has_table = S_is_multipart_table(entity);
    int64_t minx = INT64_MAX, miny = INT64_MAX, maxx = INT64_MIN, maxy = INT64_MIN;
    int32_t start = 0;
    int64_t separators = 0;
    // Whether the current line part has a point apart from its first: a part of one point
    // repeated has no length, and its text and WKB would not read back.
    bool apart = false;
    for (int32_t i = 0; i < n; ++i) {
        const SgSimpleIntPoint& p = s.points[i];
        if (!SgIsPartSeparator(p)) {
            minx = std::min(minx, p.x);
            miny = std::min(miny, p.y);
            maxx = std::max(maxx, p.x);
            maxy = std::max(maxy, p.y);
            apart |= i > start && (p.x != s.points[start].x || p.y != s.points[start].y);
            continue;
        }
        if (!separators_allowed || i == start || (lines && i - start < 2)) return kInvalidShape;
        if (lines && !apart) return JXS_map_shape_error_to_kiv(SG_TOO_FEW_POINTS);
        apart = false;
        // The table holds each part's size with its separator, the last part's left out.
        int64_t size = 0;
        if (!has_table || separators >= table_count || !(table = JXS_decode_varINT64_n(table, end, &size)) ||
            size != i + 1 - start)
            return kInvalidShape;
        ++separators;
        start = i + 1;
    }
    if (start == n || (lines && n - start < 2)) return kInvalidShape;
    if (lines && !apart) return JXS_map_shape_error_to_kiv(SG_TOO_FEW_POINTS);
    if (!S_zm_in_range(s, content & JXS_CONTENT_Z, content & JXS_CONTENT_M)) return kInvalidShape;
    if (has_table && separators != table_count) return kInvalidShape;
    if (h.point_count > 10 &&
        (minx != stored[0] || miny != stored[1] || maxx != stored[2] || maxy != stored[3]))
        return kInvalidShape;
    if ((entity & 0xFF) == SG_ENTITY_AREA) {
        int32_t parts = 0, rings = 0;
        // No rings counted over points: a part does not parse into closed rings.
        if (SgsShapeGetPartCounts(&s, &parts, &rings) != SG_SUCCESS || parts < 1 || rings < 1)
            return JXS_map_shape_error_to_kiv(SG_SHAPE_INTEGRITY_ERROR);
        return S_check_rings(s);
    }
    return 0;
}

}  // namespace

extern "C" int db_blob_check_decoded(const unsigned char* blob, int64_t length, comp_feature* f, int sql_type)
{
    GeometryBlobHeader h;
    if (length < NATIVE_BLOB_HEADER) return kInvalidShape;
    S_harray_to_header(blob, &h);
    if (!S_known_entity(h.entity)) return kInvalidEntity;
    SgShape& s = f->feature_shape;
    // The tables again, as db_blob_to_compressed_feature passed over them.
    const unsigned char* end = blob + length;
    int64_t env[4];
    const unsigned char* q = h.point_count < 0 ? nullptr : S_skip_tables(h, blob + NATIVE_BLOB_HEADER, end, env);
    // The writer ends the blob with the byte string: bytes after it are part of no value (every
    // rewrite would drop them), so the byte string's length must be the rest of the blob.
    int32_t body = 0;
    if (!q || end - q < JXS_COMP_HEADER_SIZE || !JXS_decode_varLONG_n(q, q + 4, &body) ||
        body != end - q - JXS_COMP_HEADER_SIZE)
        return kInvalidShape;
    // An empty geometry reads as the empty geometry of its kind, which it must name.
    if (h.entity == SG_ENTITY_NIL) return h.point_count == 0 && S_kind_is_typed(sql_type) ? 0 : kInvalidShape;
    if (!f->buffer || f->buffer_capacity < JXS_COMP_HEADER_SIZE) return kInvalidShape;
    h.sql_type = sql_type;
    const bool parametric = JXS_comp_feature_is_parametric(f);
    // One decoded point (the commonest stored value), checked as below from the point itself:
    // no tables, a kind that fits its content, not a separator, z and measure in their ranges.
    if (h.point_count == 1 && !parametric && (h.entity == SG_ENTITY_POINT || h.entity == (SG_ENTITY_POINT | SG_ENTITY_MULTIPART))) {
        const int content = f->buffer[5];
        if (!S_kind_fits_content(h.entity, sql_type, content) || s.numpts != 1 || !s.points ||
            SgIsPartSeparator(s.points[0]))
            return kInvalidShape;
        if ((content & JXS_CONTENT_Z) && s.zvalues && !S_z_in_range(s.zvalues[0])) return kInvalidShape;
        if ((content & JXS_CONTENT_M) && s.mvalues && !S_m_in_range(s.mvalues[0])) return kInvalidShape;
        return 0;
    }
    if (!parametric && !S_kind_fits_content(h.entity, sql_type, f->buffer[5])) return kInvalidShape;
    const unsigned char* p = blob + NATIVE_BLOB_HEADER;
    int64_t stored[4] = {0, 0, 0, 0};
    if (h.point_count > 10) {
        for (int i = 0; i < 4 && p; ++i) p = JXS_decode_varINT64_n(p, end, &stored[i]);
    }
    int64_t table_count = 0;
    if (p && S_is_multipart_table(h.entity)) p = JXS_decode_varINT64_n(p, end, &table_count);
    if (!p || table_count < 0) return kInvalidShape;
    if (parametric) return S_check_parametric(s, h, stored, table_count);
    if (int st = S_check_points(s, h, f->buffer[5], stored, p, end, table_count)) return st;
    if ((h.entity & 0xFF) != SG_ENTITY_AREA) return 0;
    // A ring's run of points repeated in x and y is one vertex, as the text and WKB readers
    // make it (the highest z of the run, the earliest of equal ones, with its measure), so a
    // stored ring reads with the points its text and WKB read back with.
    const int32_t flags = s.flags;
    s.flags |= SG_FLAG_INCLUSIONS_ARE_RINGS;
    const SgStatus merged = sgk::merge_vertical_steps(&s);
    s.flags = (s.flags & ~SG_FLAG_INCLUSIONS_ARE_RINGS) | (flags & SG_FLAG_INCLUSIONS_ARE_RINGS);
    return merged == SG_OUT_OF_MEMORY ? kNoMemory : merged ? JXS_map_shape_error_to_kiv(merged) : 0;
}
