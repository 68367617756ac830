/* Writing side of the compressed feature: sizing the byte string, encoding a shape (and the
 * annotation and CAD records) into it, adding or dropping z and measure arrays, and freeing.
 * Sizes are computed in 64 bits; a body that the 4-byte length field cannot hold is refused
 * with "too many points" and the shape is given back unchanged. */
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "shape/model/comp_feature.h"
#include "shape/model/comp_feature_internal.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_parametric.h"
#include "shape/model/sg_shape.h"
#include "shape/model/sg_status_map.h"
#include "shape/model/sg_units.h"

namespace {

using jxs::param_form_size;

constexpr int64_t kInt32Max = 2147483647;

// Grows buffer to exactly need bytes when it is smaller; new bytes are zero.
int ensure_capacity(comp_feature* f, int64_t need)
{
    if (need <= f->buffer_capacity && f->buffer) return 0;
    if (need > kInt32Max) return JXS_ERR_TOO_MANY_POINTS;
    const int64_t old = f->buffer ? f->buffer_capacity : 0;
    void* grown = std::realloc(f->buffer, static_cast<size_t>(need));
    if (!grown) return JXS_ERR_NO_MEMORY;
    f->buffer = static_cast<unsigned char*>(grown);
    std::memset(f->buffer + old, 0, static_cast<size_t>(need - old));
    f->buffer_capacity = static_cast<int32_t>(need);
    return 0;
}

// Worst-case bytes of a shape's coded coordinates: ten a value.
int64_t worst_geometry(int32_t n, bool z, bool m)
{
    return static_cast<int64_t>(std::max(n, 0)) * (20 + (z ? 10 : 0) + (m ? 10 : 0));
}

int32_t parametric_points(SgShape& s)
{
    int32_t count = 0;
    return SgsShapeGetNumParametricPts(&s, 0, 0, &count) == 0 ? count : 0;
}

// One coded value into room reserved at ten bytes a value. A magnitude below 2^27, as most
// differences of neighbouring points are, takes at most four bytes: its 6 + 7 + 7 + 7 bits are
// spread within one 32-bit word.
inline unsigned char* put_value(int64_t v, unsigned char* p)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    const uint64_t mag = v < 0 ? uint64_t{0} - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    if (mag >> 27 == 0) {
        const auto m = static_cast<uint32_t>(mag);
        uint32_t x = (m & 0x3F) | (m << 2 & 0x7F00) | (m << 3 & 0x7F0000) | (m << 4 & 0x7F000000);
        x |= v < 0 ? 0x40 : 0;
        const int length = 32 - __builtin_clz(m | 1);
        x |= static_cast<uint32_t>(jxs::kContinuationBits[length]);
        std::memcpy(p, &x, 4);
        return p + jxs::kCodedBytes[length];
    }
#endif
    return jxs::encode_i64(v, p);
}

// Both coded differences of a point into room reserved at ten bytes a value: the bytes of
// put_value(dx) then put_value(dy). When both magnitudes lie below 2^27, x's coding is spread in
// the low half of one 64-bit word and y's in the high half, in one pass over the word.
inline unsigned char* put_pair(int64_t dx, int64_t dy, unsigned char* p)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    const uint64_t mx = dx < 0 ? uint64_t{0} - static_cast<uint64_t>(dx) : static_cast<uint64_t>(dx);
    const uint64_t my = dy < 0 ? uint64_t{0} - static_cast<uint64_t>(dy) : static_cast<uint64_t>(dy);
    if ((mx | my) >> 27 == 0) {
        const uint64_t m = mx | my << 32;
        uint64_t w = (m & 0x0000003F0000003Full) | (m << 2 & 0x00007F0000007F00ull) |
                     (m << 3 & 0x007F0000007F0000ull) | (m << 4 & 0x7F0000007F000000ull);
        w |= (dx < 0 ? uint64_t{0x40} : 0) | (dy < 0 ? uint64_t{0x40} << 32 : 0);
        const int lx = 32 - __builtin_clz(static_cast<uint32_t>(mx) | 1);
        const int ly = 32 - __builtin_clz(static_cast<uint32_t>(my) | 1);
        w |= jxs::kContinuationBits[lx] | jxs::kContinuationBits[ly] << 32;
        const auto wx = static_cast<uint32_t>(w), wy = static_cast<uint32_t>(w >> 32);
        std::memcpy(p, &wx, 4);
        p += jxs::kCodedBytes[lx];
        std::memcpy(p, &wy, 4);
        return p + jxs::kCodedBytes[ly];
    }
#endif
    return put_value(dy, put_value(dx, p));
}

// The difference of a value to the one before it, modulo 2^64.
inline int64_t step(int64_t value, int64_t before)
{
    return static_cast<int64_t>(static_cast<uint64_t>(value) - static_cast<uint64_t>(before));
}

// Writes each value as its difference to the one before (the first as it is) and leaves the
// differences in the array.
unsigned char* put_differences(int64_t* v, int32_t n, unsigned char* p)
{
    int64_t before = 0;
    for (int32_t i = 0; i < n; ++i) {
        const int64_t value = v[i];
        const int64_t d = step(value, before);
        v[i] = d;
        before = value;
        p = put_value(d, p);
    }
    return p;
}

// Writes the delta-coded points, then z and measures as asked; the arrays keep the differences
// (z and measures not written too). Each difference is taken as it is written, in one pass.
// The caller reserved ten bytes a value.
unsigned char* write_coordinates(SgShape& s, bool write_z, bool write_m, unsigned char* p)
{
    const int32_t n = s.numpts;
    // The arrays in locals: the bytes written could otherwise be the record's pointers, read again
    // for every value.
    SgSimpleIntPoint* const points = s.points;
    int64_t bx = 0, by = 0;
    for (int32_t i = 0; i < n; ++i) {
        const int64_t x = points[i].x, y = points[i].y;
        const int64_t dx = step(x, bx), dy = step(y, by);
        points[i] = SgSimpleIntPoint{dx, dy};
        bx = x;
        by = y;
        p = put_pair(dx, dy, p);
    }
    if (int64_t* const z = s.zvalues) {
        if (write_z) p = put_differences(z, n, p);
        else jxs::to_differences(z, n);
    }
    if (int64_t* const m = s.mvalues) {
        if (write_m) p = put_differences(m, n, p);
        else jxs::to_differences(m, n);
    }
    return p;
}

// Undoes write_coordinates on a shape whose encoding was refused.
void restore_coordinates(SgShape* s)
{
    if (!s || !s->points) return;
    jxs::points_from_differences(s->points, s->numpts);
    if (s->zvalues) jxs::from_differences(s->zvalues, s->numpts);
    if (s->mvalues) jxs::from_differences(s->mvalues, s->numpts);
}

int64_t anno_room(const comp_feature_anno& a)
{
    int64_t need = 112 + (a.anno_extra ? 104 : 0);
    for (const SgShape* s : {a.anno_shape1, a.anno_shape2})
        if (s) need += worst_geometry(s->numpts, s->zvalues, s->mvalues);
    return need;
}

unsigned char* write_anno_shape(SgShape* s, int32_t present, int32_t zbit, int32_t mbit,
                                int32_t& bits, unsigned char* p)
{
    if (!s) return p;
    bits |= present | (s->zvalues ? zbit : 0) | (s->mvalues ? mbit : 0);
    p = JXS_encode_varLONG(s->entity, p);
    p = JXS_encode_varLONG(s->numpts, p);
    return write_coordinates(*s, s->zvalues, s->mvalues, p);
}

unsigned char* write_anno(comp_feature_anno& a, int32_t& bits, unsigned char* p)
{
    p = JXS_encode_varLONG(a.anno_int1, p);
    p = JXS_encode_varLONG(a.anno_int2, p);
    p = JXS_encode_varLONG(a.anno_int3, p);
    p = JXS_encode_varLONG(a.anno_extra ? 1 : 0, p);
    if (a.anno_extra) {
        std::memcpy(p, a.anno_extra, 104);
        p += 104;
    }
    for (const double* v : {&a.anno_value1, &a.anno_value2, &a.anno_value3, &a.anno_value4}) {
        std::memcpy(p, v, 8);
        p += 8;
    }
    p = write_anno_shape(a.anno_shape1, JXS_ANNO_SHAPE1, JXS_ANNO_SHAPE1_Z, JXS_ANNO_SHAPE1_M,
                         bits, p);
    return write_anno_shape(a.anno_shape2, JXS_ANNO_SHAPE2, JXS_ANNO_SHAPE2_Z, JXS_ANNO_SHAPE2_M,
                            bits, p);
}

// Codes the parametric record at offset 8 and drops the generated points.
int write_parametric(comp_feature* f, int64_t& written)
{
    SgShape& s = f->feature_shape;
    const int32_t size = param_form_size(s.parametric);
    if (size < 0) return JXS_ERR_FAILED;
    if (int st = ensure_capacity(f, JXS_COMP_HEADER_SIZE + size)) return st;
    size_t used = 0;
    if (!jxs::param_form_write(*s.parametric, f->buffer + JXS_COMP_HEADER_SIZE,
                               static_cast<size_t>(size), used))
        return JXS_ERR_FAILED;
    written = static_cast<int64_t>(used);
    if (SgStatus st = SgsShapeRemoveParametricPts(&s)) return JXS_map_shape_error_to_kiv(st);
    return 0;
}

int write_geometry(comp_feature* f, int32_t options, int32_t& content, int64_t& written)
{
    SgShape& s = f->feature_shape;
    if (SgShapeIsParametric(&s)) return write_parametric(f, written);
    if (s.numpts < 0 || (s.numpts > 0 && !s.points)) return JXS_ERR_INVALID_SHAPE;
    const bool z = s.zvalues && (options & JXS_FEATURE_Z);
    const bool m = s.mvalues && (options & JXS_FEATURE_M);
    if (int st = ensure_capacity(f, JXS_COMP_HEADER_SIZE + worst_geometry(s.numpts, z, m)))
        return st;
    unsigned char* start = f->buffer + JXS_COMP_HEADER_SIZE;
    written = write_coordinates(s, z, m, start) - start;
    content |= (z ? JXS_CONTENT_Z : 0) | (m ? JXS_CONTENT_M : 0);
    return 0;
}

int write_blocks(comp_feature* f, int32_t options, int32_t& content, int32_t& anno_bits,
                 int64_t& written, bool& anno_coded)
{
    const bool cad = f->cad && (options & JXS_FEATURE_CAD) && f->cad->cad_size > 0;
    if (f->anno && (options & JXS_FEATURE_ANNO)) {
        content |= JXS_CONTENT_ANNO;
        const int64_t need = JXS_COMP_HEADER_SIZE + written + anno_room(*f->anno) +
                             (cad ? f->cad->cad_size + 5 : 0);
        if (int st = ensure_capacity(f, need)) return st;
        unsigned char* start = f->buffer + JXS_COMP_HEADER_SIZE + written;
        written += write_anno(*f->anno, anno_bits, start) - start;
        anno_coded = true;
    }
    if (cad) {
        const int64_t need = JXS_COMP_HEADER_SIZE + written + f->cad->cad_size + 5;
        if (int st = ensure_capacity(f, need)) return st;
        unsigned char* p = f->buffer + JXS_COMP_HEADER_SIZE + written;
        unsigned char* q = JXS_encode_varLONG(f->cad->cad_size, p);
        std::memcpy(q, f->cad->cad_bytes, static_cast<size_t>(f->cad->cad_size));
        written += (q - p) + f->cad->cad_size;
        content |= JXS_CONTENT_CAD;
    }
    return 0;
}

void restore_all(comp_feature* f, bool anno_coded)
{
    if (!SgShapeIsParametric(&f->feature_shape)) restore_coordinates(&f->feature_shape);
    if (anno_coded) {
        restore_coordinates(f->anno->anno_shape1);
        restore_coordinates(f->anno->anno_shape2);
    }
}

}  // namespace

extern "C" {

int JXS_feature_compress(comp_feature* f, int32_t options)
{
    if (!f) return JXS_ERR_INVALID_SHAPE;
    int32_t content = 0, anno_bits = 0;
    int64_t written = 0;
    bool anno_coded = false;
    // A failure inside write_geometry leaves the shape untouched; later ones undo its coding.
    if (int st = write_geometry(f, options, content, written)) return st;
    int st = write_blocks(f, options, content, anno_bits, written, anno_coded);
    if (st == 0 && written >= JXS_COMP_MAX_BODY) st = JXS_ERR_TOO_MANY_POINTS;
    if (st != 0) {
        restore_all(f, anno_coded);
        return st;
    }
    const int32_t high = (f->feature_shape.flags >> 8) & 0xFF;
    if (high) content |= JXS_CONTENT_FLAGS;
    // The length field is 4 bytes whatever its varLONG uses: a reused buffer would otherwise
    // keep the tail of an earlier, longer length there, and equal shapes would store unequal bytes.
    std::memset(f->buffer, 0, 4);
    JXS_encode_varLONG(static_cast<int32_t>(written), f->buffer);
    f->buffer[4] = (options & JXS_FEATURE_HIGH_PRECISION) ? 1 : 0;
    f->buffer[5] = static_cast<unsigned char>(content);
    f->buffer[6] = static_cast<unsigned char>(anno_bits);
    f->buffer[7] = static_cast<unsigned char>(high);
    return 0;
}

int JXS_comp_feature_alloc(comp_feature* f, int32_t n, int32_t options, int allocate_arrays)
{
    return JXS_comp_feature_alloc2(f, n, nullptr, options, 0, allocate_arrays);
}

int JXS_comp_feature_alloc2(comp_feature* f, int32_t n, const PARAMETRIC_SHAPE* record,
                            int32_t options, int32_t flag_word, int allocate_arrays)
{
    if (!f || n < 0) return JXS_ERR_INVALID_SHAPE;
    SgShape& s = f->feature_shape;
    const PARAMETRIC_SHAPE* rec = record ? record : s.parametric;
    const int32_t fw = record ? flag_word : s.flags;
    const bool parametric = rec && (fw & JXS_ALLOC_PARAMETRIC);
    const bool z = options & JXS_FEATURE_Z, m = options & JXS_FEATURE_M;
    if (allocate_arrays == 1) {
        const int64_t count = parametric ? std::max(n, parametric_points(s))
                                         : static_cast<int64_t>(n) / 3 * 5 + 5;
        if (count > kInt32Max) return JXS_ERR_TOO_MANY_POINTS;
        const SgStatus st = SgsShapeAllocate(&s, static_cast<int32_t>(count), z, m);
        if (st) return JXS_map_shape_error_to_kiv(st);
    }
    const int64_t extras = ((options & JXS_FEATURE_ANNO) ? 112 : 0);
    if (f->buffer) {
        int64_t need = parametric ? param_form_size(rec) : worst_geometry(n, z, m);
        if (need < 0) return JXS_ERR_FAILED;
        need += extras + ((options & JXS_FEATURE_CAD) ? 5 : 0);
        if (f->buffer_capacity >= need + JXS_COMP_HEADER_SIZE) return 0;
    }
    const int32_t x = param_form_size(record);
    if (x < 0) return JXS_ERR_FAILED;
    const int64_t size = x + worst_geometry((parametric ? 0 : n) + 50, z, m) + extras +
                         JXS_COMP_HEADER_SIZE;
    return ensure_capacity(f, size);
}

int JXS_comp_feature_alloc_by_size(comp_feature* f, int32_t options, int32_t size)
{
    if (!f || size < 0) return JXS_ERR_INVALID_SHAPE;
    if (f->buffer && f->buffer_capacity >= size) return 0;
    const int64_t want = static_cast<int64_t>(size) + ((options & JXS_FEATURE_Z) ? 1500 : 1000) +
                         ((options & JXS_FEATURE_M) ? 500 : 0);
    return ensure_capacity(f, want);
}

int JXS_feature_convert(comp_feature* f, int32_t options)
{
    if (!f) return JXS_ERR_INVALID_SHAPE;
    SgShape& s = f->feature_shape;
    const bool want_z = options & JXS_FEATURE_Z, want_m = options & JXS_FEATURE_M;
    bool has_z = s.zvalues, has_m = s.mvalues;
    if (f->buffer && f->buffer_capacity > 0) {
        const int32_t e = JXS_comp_feature_get_eflags(f);
        has_z = e & JXS_FEATURE_Z;
        has_m = e & JXS_FEATURE_M;
    }
    const bool had_z = s.zvalues, had_m = s.mvalues;
    if ((want_z && !has_z) || (want_m && !has_m)) {
        const SgStatus st = SgsShapeAllocate(&s, 1, want_z, want_m);
        if (st) return JXS_map_shape_error_to_kiv(st);
        if (want_m && !had_m && s.mvalues) std::fill_n(s.mvalues, s.capacity, int64_t{-1});
        if (want_z && !had_z && s.zvalues) {
            int64_t zero = 0;
            const SgCoordRef* cr = s.coordref;
            if (cr) SgsValueToSystem(&zero, cr->falsez, cr->zunits, 0.0);
            std::fill_n(s.zvalues, s.capacity, zero);
        }
    }
    if (has_z && !want_z) {
        SgsFree(s.zvalues);
        s.zvalues = nullptr;
    }
    if (has_m && !want_m) {
        SgsFree(s.mvalues);
        s.mvalues = nullptr;
    }
    return 0;
}

void JXS_comp_feature_free(comp_feature* f)
{
    if (!f) return;
    f->buffer_capacity = 0;
    SgsShapeFree(&f->feature_shape);
    std::free(f->buffer);
    f->buffer = nullptr;
    if (f->anno) {
        SgShapeFree(f->anno->anno_shape1);
        SgShapeFree(f->anno->anno_shape2);
        std::free(f->anno->anno_extra);
        std::free(f->anno);
        f->anno = nullptr;
    }
    if (f->cad) {
        std::free(f->cad->cad_bytes);
        std::free(f->cad);
        f->cad = nullptr;
    }
}

}  // extern "C"
