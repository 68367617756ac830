// Writer of the native geometry blob: one pass over the compressed coordinate stream for the
// envelope and part sizes, then the header, the tables and the byte string unchanged; and the
// short blobs of a plain point and of a rectangle written without a feature.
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

// Table entries coded on the stack before the blob is sized: the envelope and a short part table.
constexpr int64_t kCodedEntries = 8;

// Envelope (entries 0-3 when wanted) and part sizes from the coordinate stream.
int S_walk_stream(const unsigned char* bytes, int64_t size, int32_t n, bool envelope, bool multipart,
                  int64_t* table, int64_t entries)
{
    if (n < 1) return 0;
    if (size < JXS_COMP_HEADER_SIZE) return kInvalidShape;
    Stream s{bytes + JXS_COMP_HEADER_SIZE, bytes + size};
    int64_t x, y;
    if (!s.next(&x) || !s.next(&y)) return kInvalidShape;
    int64_t minx = x, miny = y, maxx = x, maxy = y;
    int64_t slot = envelope ? 4 : 0;
    const int64_t count_slot = slot;
    if (multipart) ++slot;
    int64_t separators = 0, start = 0;
    for (int32_t i = 1; i < n; ++i) {
        int64_t dx, dy;
        // Both codings from windows while sixteen bytes are left, else one at a time, bounded.
        const unsigned char* after = s.end - s.pos >= 16 ? jxs::decode_i64_window(s.pos, &dx) : nullptr;
        if (after && (after = jxs::decode_i64_window(after, &dy))) s.pos = after;
        else if (!s.next(&dx) || !s.next(&dy)) return kInvalidShape;
        // Sums modulo 2^64 as the decoder takes them: damaged differences must not overflow.
        x = jxs::wrap_add(x, dx);
        y = jxs::wrap_add(y, dy);
        const bool separator = SgIsPartSeparator({x, y});
        if (!separator) {
            minx = std::min(minx, x);
            miny = std::min(miny, y);
            maxx = std::max(maxx, x);
            maxy = std::max(maxy, y);
        } else if (multipart) {
            if (slot >= entries) return kFailed;
            table[slot++] = i + 1 - start;
            ++separators;
            start = i + 1;
        }
    }
    if (envelope) {
        table[0] = minx;
        table[1] = miny;
        table[2] = maxx;
        table[3] = maxy;
    }
    if (multipart) table[count_slot] = separators;
    return 0;
}

// Envelope entries of a parametric feature, computed from its parameters.
int S_parametric_envelope(comp_feature* f, int64_t* table)
{
    SgShape& s = f->feature_shape;
    if (!(s.flags & SG_FLAG_EXTENT_VALID)) {
        if (!s.parametric) {
            const int st = JXS_feature_uncompress(1, f, nullptr);
            if (st) return st == -999 ? kNoMemory : st;
            SgsShapeSetActive(&s);
        }
        if (SgStatus st = SgsParametricNvelop(&s)) return JXS_map_shape_error_to_kiv(st);
    }
    table[0] = s.envelope.minx;
    table[1] = s.envelope.miny;
    table[2] = s.envelope.maxx;
    table[3] = s.envelope.maxy;
    return 0;
}

int S_derived_sql_type(const comp_feature* f)
{
    // The byte string's header alone decides Z and M (not the arrays of the record).
    const int content = f->buffer && f->buffer_capacity >= JXS_COMP_HEADER_SIZE ? f->buffer[5] : 0;
    return S_kind_with_zm(S_kind_of_entity(f->feature_shape.entity), content & JXS_CONTENT_Z, content & JXS_CONTENT_M);
}

void S_put32(unsigned char* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// The fixed header of a native blob: magic, the SRID in three bytes, the point count, the SQL
// type and the folded entity.
void S_put_blob_header(unsigned char* out, int srid, int64_t points, int sql_type, int entity)
{
    const uint32_t id = static_cast<uint32_t>(srid);
    out[0] = NATIVE_BLOB_MAGIC;
    out[1] = id & 0xFF;
    out[2] = (id >> 8) & 0xFF;
    out[3] = (id >> 16) & 0xFF;
    S_put32(out + 4, static_cast<uint32_t>(points));
    out[8] = static_cast<unsigned char>(sql_type);
    out[9] = static_cast<unsigned char>(S_fold_entity(entity));
}

// The compressed body of a shape too small for a stored envelope: its coded values after a
// cleared feature header holding their byte count. Answers the blob's whole length.
int S_put_short_body(unsigned char* out, const int64_t* coded, int n)
{
    unsigned char* header = out + NATIVE_BLOB_HEADER;
    unsigned char* body = header + JXS_COMP_HEADER_SIZE;
    unsigned char* p = body;
    for (int i = 0; i < n; ++i) p = JXS_encode_varINT64(coded[i], p);
    memset(header, 0, JXS_COMP_HEADER_SIZE);
    JXS_encode_varLONG(static_cast<int32_t>(p - body), header);
    return static_cast<int>(p - out);
}

}  // namespace

extern "C" int db_compressed_feature_to_blob(comp_feature* f, int sql_type, DbGrowRoutine grow,
                                             unsigned char** buffer, int64_t* capacity, int64_t* length)
{
    SgShape& s = f->feature_shape;
    const int64_t bytes = JXS_get_compressed_buffer_size(f);
    *length = bytes + NATIVE_BLOB_HEADER;
    const bool parametric = JXS_comp_feature_is_parametric(f);
    int32_t points = s.numpts;
    if (parametric) {
        SgsShapeSetActive(&s);
        if (SgStatus st = SgShapeGetNumPoints(&s, 0, 0, &points)) return JXS_map_shape_error_to_kiv(st);
    }
    const int n = s.numpts;
    const bool envelope = points > 10;
    const bool multipart = S_is_multipart_table(s.entity);
    int64_t entries = envelope ? 4 : 0;
    if (s.entity == 258 || s.entity == 260) entries += (static_cast<int64_t>(n) + 2) / 3;
    if (s.entity == 264) entries += (static_cast<int64_t>(n) + 4) / 5;
    const int64_t count_slot = envelope ? 4 : 0;
    if (multipart) entries = std::max(entries, count_slot + 1);  // room for the separator count

    int64_t local[kLocalEntries];
    std::vector<int64_t> heap;
    int64_t* table = local;
    if (entries > kLocalEntries) {
        try {
            heap.resize(static_cast<size_t>(entries));
        } catch (...) {
            return kNoMemory;
        }
        table = heap.data();
    }
    if (multipart) table[count_slot] = 0;
    if (entries > 0) {
        int st = 0;
        if (parametric) {
            // Its envelope only above 10 points: otherwise entry 0 is the part table's count.
            if (envelope) st = S_parametric_envelope(f, table);
        } else if (envelope && !multipart && (s.flags & SG_FLAG_EXTENT_VALID)) {
            table[0] = s.envelope.minx;
            table[1] = s.envelope.miny;
            table[2] = s.envelope.maxx;
            table[3] = s.envelope.maxy;
        } else {
            st = S_walk_stream(f->buffer, bytes, n, envelope, multipart, table, entries);
        }
        if (st) return st;
    }
    // Entries actually used: envelope, separator count and the part sizes stored. A few of
    // them are coded once here, their byte count taken from the coding; more are sized first and
    // coded into the blob.
    int64_t used = count_slot;
    if (multipart) used += 1 + table[count_slot];
    unsigned char coded[kCodedEntries * 10 + 8];
    int64_t coded_bytes = -1;
    if (used <= kCodedEntries) {
        unsigned char* c = coded;
        for (int64_t i = 0; i < used; ++i) c = jxs::encode_i64(table[i], c);
        coded_bytes = c - coded;
        *length += coded_bytes;
    } else {
        *length += JXS_size_varINT64_array(table, static_cast<int32_t>(used));
    }

    if (*length > *capacity) {
        if (*length > INT32_MAX) return kNoMemory;
        void* grown = grow(*buffer, static_cast<int>(*length));
        if (!grown) return kNoMemory;
        *buffer = static_cast<unsigned char*>(grown);
        *capacity = *length;
    }
    if (sql_type == 0) sql_type = S_derived_sql_type(f);
    unsigned char* out = *buffer;
    S_put_blob_header(out, s.coordref ? s.coordref->srid : 0, points, sql_type, s.entity);
    unsigned char* p = out + NATIVE_BLOB_HEADER;
    if (coded_bytes >= 0) {
        memcpy(p, coded, static_cast<size_t>(coded_bytes));
        p += coded_bytes;
    } else {
        for (int64_t i = 0; i < used; ++i) p = JXS_encode_varINT64(table[i], p);
    }
    if (bytes > 0) memcpy(p, f->buffer, static_cast<size_t>(bytes));
    return 0;
}

extern "C" int db_plain_point_to_blob(int srid, int sql_type, int64_t x, int64_t y, unsigned char* out)
{
    S_put_blob_header(out, srid, 1, sql_type, 1);
    // One point: its coordinates are their own differences.
    const int64_t coded[2] = {x, y};
    return S_put_short_body(out, coded, 2);
}

extern "C" int db_rectangle_to_blob(int srid, int sql_type, const SgIntEnvelope* e, unsigned char* out)
{
    S_put_blob_header(out, srid, 5, sql_type, 8);
    // Five points (no stored envelope at so few), counterclockwise from the lower left corner,
    // coded as the first point and the differences from each point to the next.
    // Differences modulo 2^64, as the decoder sums them back: an envelope from the readers lies
    // within the system's range, where these are the plain differences.
    const auto minus = [](int64_t a, int64_t b) {
        return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
    };
    const int64_t w = minus(e->maxx, e->minx), h = minus(e->maxy, e->miny);
    const int64_t coded[10] = {e->minx, e->miny, w, 0, 0, h, minus(0, w), 0, 0, minus(0, h)};
    return S_put_short_body(out, coded, 10);
}
