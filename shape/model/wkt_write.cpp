/* WKT writer and its size bound: derives the kind from the entity and the z and measure arrays,
 * fetches the points in plane units with part and ring offsets, and appends the header and the
 * point lists under the caller's maximum length; areas whose rings touch are written in ring form.
 * Numbers are written by qo_dtoa at precision 16. */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "crs/core/qo_unicode.h"
#include "shape/model/encoder_areas.h"
#include "shape/model/sg_accessors.h"
#include "shape/model/sg_parametric.h"
#include "shape/model/sg_shape.h"
#include "shape/model/small_vector.h"
#include "shape/model/wkt.h"

namespace {

// Points held in place by the working arrays; larger shapes move them to the heap.
constexpr size_t kInPlacePoints = 8;

// Longest text of one number: qo_dtoa writes at most QO_DTOA_BUF_SIZE - 1 characters.
constexpr int64_t kNumberChars = QO_DTOA_BUF_SIZE - 1;

SgStatus derive_kind(const SgShape* s, int32_t& kind)
{
    if (s->entity == SG_ENTITY_NIL) return SG_NIL_SHAPE_NO_SQL_TYPE;
    const int base = S_kind_of_entity(s->entity);
    if (base == GEO_KIND_GEOMETRY) return SG_INVALID_ENTITY_TYPE;
    kind = S_kind_with_zm(base, s->zvalues != nullptr, s->mvalues != nullptr);
    return SG_SUCCESS;
}

struct Points {
    int32_t n = 0, parts = 0, rings = 0;
    bool z = false, m = false;
    sgmodel::SmallVector<SgSimplePoint, kInPlacePoints> xy;
    sgmodel::SmallVector<double, kInPlacePoints> zs, ms;
    sgmodel::SmallVector<int32_t, kInPlacePoints> part_offsets, ring_offsets;
};

SgStatus fetch(SgShape* s, bool truncate, Points& p)
{
    if (SgStatus st = SgShapeGetNumParts(s, &p.parts, &p.rings)) return st;
    if (SgStatus st = SgShapeGetNumPoints(s, 0, 0, &p.n)) return st;
    p.z = s->zvalues != nullptr;
    p.m = s->mvalues != nullptr;
    const size_t n = static_cast<size_t>(std::max(p.n, 1));
    p.xy.resize(n);
    if (p.z) p.zs.resize(n);
    if (p.m) p.ms.resize(n);
    // Every part or ring holds a point: n bounds the offsets even when an unverified area's
    // rings do not parse as its counts say.
    p.part_offsets.resize(static_cast<size_t>(std::max({p.parts, p.n, 1})));
    p.ring_offsets.resize(static_cast<size_t>(std::max({p.rings, p.n, 1})));
    return SgsShapeGetAllPoints(s, 0, truncate ? 1 : 0, p.part_offsets.data(), p.ring_offsets.data(),
                                p.xy.data(), p.z ? p.zs.data() : nullptr, p.m ? p.ms.data() : nullptr);
}

// Appends to the caller's buffer under the maximum (bytes including the terminator).
class Text {
public:
    Text(char* out, int32_t maximum) : out_(out), max_(maximum) { out_[0] = '\0'; }

    bool append(const char* s, size_t n)
    {
        if (static_cast<int64_t>(len_ + n) + 1 > max_) return false;
        std::memcpy(out_ + len_, s, n);
        len_ += n;
        out_[len_] = '\0';
        return true;
    }
    bool append(const char* s) { return append(s, std::strlen(s)); }
    // Room for one more character and the terminator, as every list opening and close asks.
    bool room_for_mark() const { return static_cast<int64_t>(len_) <= static_cast<int64_t>(max_) - 2; }
    bool mark(char c)
    {
        if (!room_for_mark()) return false;
        return append(&c, 1);
    }
    // The trailing "," of the last element becomes the list's ")".
    void close_list() { out_[len_ - 1] = ')'; }

private:
    char* out_;
    int32_t max_;
    size_t len_ = 0;
};

class BodyWriter {
public:
    BodyWriter(Text& t, const Points& p) : t_(t), p_(p) {}

    bool list(int32_t first, int32_t end)
    {
        if (!t_.mark('(')) return false;
        for (int32_t i = first; i < end; ++i)
            if (!point(i)) return false;
        t_.close_list();
        return true;
    }
    // "(" + the lists of rings first .. end, each followed by "," + last "," as ")".
    bool rings(int32_t first, int32_t end)
    {
        if (!t_.mark('(')) return false;
        for (int32_t r = first; r < end; ++r)
            if (!list(p_.ring_offsets[r], ring_end(r)) || !t_.mark(',')) return false;
        t_.close_list();
        return true;
    }
    bool one_list_per_point()
    {
        if (!t_.mark('(')) return false;
        for (int32_t i = 0; i < p_.n; ++i)
            if (!list(i, i + 1) || !t_.mark(',')) return false;
        t_.close_list();
        return true;
    }
    bool polygons()
    {
        if (!t_.mark('(')) return false;
        for (int32_t k = 0; k < p_.parts; ++k) {
            const int32_t end = k + 1 < p_.parts ? p_.part_offsets[k + 1] : p_.rings;
            if (!rings(p_.part_offsets[k], end) || !t_.mark(',')) return false;
        }
        t_.close_list();
        return true;
    }

private:
    int32_t ring_end(int32_t r) const { return r + 1 < p_.rings ? p_.ring_offsets[r + 1] : p_.n; }

    static size_t number(char* at, double v)
    {
        if (std::isnan(v)) {
            std::memcpy(at, "NaN", 4);
            return 3;
        }
        qo_dtoa(at, 16, v);
        return std::strlen(at);
    }
    // " x y[ z][ m]," appended only when it fits whole.
    bool point(int32_t i)
    {
        char piece[4 * QO_DTOA_BUF_SIZE + 8];
        size_t len = 0;
        const auto put = [&](double v) {
            piece[len++] = ' ';
            len += number(piece + len, v);
        };
        put(p_.xy[i].x);
        put(p_.xy[i].y);
        if (p_.z) put(p_.zs[i]);
        if (p_.m) put(p_.ms[i]);
        piece[len++] = ',';
        return t_.append(piece, len);
    }

    Text& t_;
    const Points& p_;
};

// By the kind's ordinal (point 1 .. multipolygon 6) and by its Z and M part.
constexpr const char* kKindNames[] = {"POINT", "MULTIPOINT", "LINESTRING", "POLYGON",
                                     "MULTILINESTRING", "MULTIPOLYGON"};
constexpr const char* kDimWords[] = {" ", " M ", " Z ", " ZM "};

SgStatus write_text(SgShape* s, int32_t kind, int32_t maximum, int options, char* output)
{
    int32_t entity = 0;
    if (SgStatus st = SgShapeGetType(s, &entity)) return st;
    if (SgStatus st = SgsShapeGenerateParametricPts(s)) return st;
    if (kind == 0) {
        if (SgStatus st = derive_kind(s, kind)) return st;
    }
    if (!S_kind_is_typed(kind)) return SG_INVALID_GEOMETRY_TYPE;
    if (maximum < 1) return SG_TEXT_TOO_LONG;
    Text t(output, maximum);
    // The header is length-checked too: a small maximum must not let it run past the buffer.
    if (!t.append(kKindNames[S_kind_ordinal(kind) - 1]) || !t.append(kDimWords[S_kind_zm(kind)]))
        return SG_TEXT_TOO_LONG;
    // An area whose holes are stored joined to their outer ring is written from a copy with
    // every ring on its own, so that each ring is one closed point list.
    sgmodel::OwnedShape copy;
    if (SgStatus st = sgmodel::area_in_ring_form(s, copy, s)) return st;
    if (SgShapeIsNil(s)) return t.append("EMPTY") ? SG_SUCCESS : SG_TEXT_TOO_LONG;

    Points p;
    if (SgStatus st = fetch(s, (options & SG_TEXT_TRUNCATE_COORDS) != 0, p)) return st;
    BodyWriter w(t, p);
    bool ok = false;
    switch (S_kind_base(kind)) {
    case GEO_KIND_POINT: ok = w.list(0, 1); break;
    case GEO_KIND_MULTIPOINT: ok = (options & SG_TEXT_FLAT_MULTIPOINT) ? w.list(0, p.n) : w.one_list_per_point(); break;
    case GEO_KIND_LINESTRING: ok = w.list(0, p.n); break;
    case GEO_KIND_POLYGON:
    case GEO_KIND_MULTILINESTRING: ok = w.rings(0, p.rings); break;
    default: ok = (s->entity & 0xFF) == SG_ENTITY_AREA ? w.polygons() : w.rings(0, p.rings); break;
    }
    return ok ? SG_SUCCESS : SG_TEXT_TOO_LONG;
}

}  // namespace

extern "C" {

SgStatus SgShapeToTextEx(SgShape* shape, int32_t kind, int32_t maximum, int options, char* output)
{
    if (!SgsShapeIsActive(shape)) return SG_INVALID_SHAPE_OBJECT;
    if (!output) return SG_INVALID_POINTER;
    try {
        return write_text(shape, kind, maximum, options, output);
    } catch (const std::bad_alloc&) {
        return SG_OUT_OF_MEMORY;
    } catch (...) {
        return SG_SHAPE_INTEGRITY_ERROR;
    }
}

SgStatus SgShapeToText(SgShape* shape, int32_t kind, int32_t maximum, char* output)
{
    return SgShapeToTextEx(shape, kind, maximum, SG_TEXT_FLAT_MULTIPOINT, output);
}

SgStatus SgShapeGetTextSize(SgShape* shape, int32_t* size)
{
    if (!SgsShapeIsActive(shape)) return SG_INVALID_SHAPE_OBJECT;
    if (!size) return SG_INVALID_POINTER;
    if (SgStatus st = SgsShapeGenerateParametricPts(shape)) return st;
    if (shape->entity == SG_ENTITY_POINT) {
        *size = 131;
        return SG_SUCCESS;
    }
    if (shape->entity == SG_ENTITY_NIL) {
        *size = 30;
        return SG_SUCCESS;
    }
    int32_t n = 0, parts = 0, rings = 0;
    if (SgStatus st = SgShapeGetNumPoints(shape, 0, 0, &n)) return st;
    if (SgStatus st = SgShapeGetNumParts(shape, &parts, &rings)) return st;
    // Each point: a blank and the longest number per coordinate, and its ",". Each list of a
    // point, ring or part adds at most "(", ")" and ",". 30 covers the longest header.
    const int64_t dims = 2 + (shape->zvalues != nullptr) + (shape->mvalues != nullptr);
    const int64_t lists = static_cast<int64_t>(n) + rings + parts + 2;
    const int64_t bound = 30 + static_cast<int64_t>(n) * (dims * (kNumberChars + 1) + 1) + 3 * lists;
    if (bound > INT32_MAX - 1) return SG_TOO_MANY_POINTS;
    *size = static_cast<int32_t>(bound);
    return SG_SUCCESS;
}

}  // extern "C"
