/* Extent of a WKB byte string: walks points, multipoints, line strings and polygons as the
 * reader does (same byte-order, dimension, count and element-type checks, empty members of the
 * multi kinds passed over) and folds every coordinate into the envelope and ranges with plain
 * comparisons. */
#include "shape/model/wkb_extent.h"

#include <cmath>

#include "shape/model/wkb_cursor.h"

namespace {

constexpr double kEmpty = 9.999e35;

using sgwkb::Kind;
using sgwkb::decode_type;
using sgwkb::element_header;
using sgwkb::header;
using sgwkb::point_bytes;
using sgwkb::read_i32;

struct Walk : sgwkb::Cursor {
    SgEnvelope* env;
    double *zmin, *zmax, *mmin, *mmax;
    int32_t non_finite = 0;  // x, y, z or m NaN or infinite (the empty point left out)
};

// A count of at least least, of items of item_bytes each that the bytes left can hold.
SgStatus read_count(Walk& w, size_t item_bytes, int32_t least, SgStatus too_few, int32_t& n)
{
    if (SgStatus st = read_i32(w, n)) return st;
    if (n < least) return too_few;
    if (static_cast<uint64_t>(n) * item_bytes > w.left()) return SG_BUFFER_TOO_SMALL;
    return SG_SUCCESS;
}

void widen(double v, double* lo, double* hi)
{
    if (lo && v < *lo) *lo = v;
    if (hi && v > *hi) *hi = v;
}

// n points (bytes checked by the caller); skip_nan_xy leaves out points with NaN x and y.
void fold_points(Walk& w, const Kind& k, int32_t n, bool skip_nan_xy)
{
    for (int32_t i = 0; i < n; ++i) {
        double v[4];
        SgGetDouble(&w.pos, w.order, 2 + k.z + k.m, v);
        if (skip_nan_xy && std::isnan(v[0]) && std::isnan(v[1])) continue;
        if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || (k.z && !std::isfinite(v[2])) ||
            (k.m && !std::isfinite(v[2 + k.z])))
            ++w.non_finite;
        widen(v[0], &w.env->minx, &w.env->maxx);
        widen(v[1], &w.env->miny, &w.env->maxy);
        if (k.z) widen(v[2], w.zmin, w.zmax);
        if (k.m && !std::isnan(v[2 + k.z])) widen(v[2 + k.z], w.mmin, w.mmax);
    }
}

SgStatus point(Walk& w, const Kind& k)
{
    if (w.left() < point_bytes(k)) return SG_BUFFER_TOO_SMALL;
    fold_points(w, k, 1, true);
    return SG_SUCCESS;
}

SgStatus run(Walk& w, const Kind& k, int32_t least)
{
    int32_t n = 0;
    if (SgStatus st = read_count(w, point_bytes(k), least, SG_TOO_FEW_POINTS, n)) return st;
    fold_points(w, k, n, false);
    return SG_SUCCESS;
}

// member: a member of a multi kind, which may be empty (no points, no rings) as the reader
// takes it.
SgStatus polygon(Walk& w, const Kind& k, bool member)
{
    int32_t rings = 0;
    if (SgStatus st = read_count(w, 4, member ? 0 : 1, SG_INVALID_PART_COUNT, rings)) return st;
    for (int32_t r = 0; r < rings; ++r) {
        if (SgStatus st = run(w, k, 4)) return st;
    }
    return SG_SUCCESS;
}

SgStatus element(Walk& w, const Kind& k, int32_t base, bool member)
{
    switch (base) {
    case 1: return point(w, k);
    case 2: {
        // An empty member line has no points; any other line two or more.
        Walk probe = w;
        int32_t n = 0;
        if (member && read_i32(probe, n) == SG_SUCCESS && n == 0) return run(w, k, 0);
        return run(w, k, 2);
    }
    default: return polygon(w, k, member);
    }
}

SgStatus multi(Walk& w, const Kind& k, int32_t base)
{
    int32_t count = 0;
    if (SgStatus st = read_count(w, 5, 0, SG_INVALID_PART_COUNT, count)) return st;
    for (int32_t i = 0; i < count; ++i) {
        if (SgStatus st = element_header(w, k, base)) return st;
        if (SgStatus st = element(w, k, base, true)) return st;
    }
    return SG_SUCCESS;
}

SgStatus walk(Walk& w)
{
    int32_t code = 0;
    if (SgStatus st = header(w, code)) return st;
    Kind k;
    if (!decode_type(code, k)) return SG_INVALID_ENTITY_TYPE;
    if (k.base != 1) {
        // A first count of 0 is the empty geometry.
        int32_t first = 0;
        Walk probe = w;
        if (SgStatus st = read_i32(probe, first)) return st;
        if (first == 0) {
            w.pos = probe.pos;
            return SG_SUCCESS;
        }
    }
    if (k.base <= 3) return element(w, k, k.base, false);
    return multi(w, k, k.base - 3);
}

}  // namespace

extern "C" {

SgStatus SgShapeGetWkbExtent(const unsigned char* wkb, int32_t size, SgEnvelope* envelope,
                             double* zmin, double* zmax, double* mmin, double* mmax)
{
    if (!wkb || !envelope || size < 0) return SG_INVALID_POINTER;
    *envelope = SgEnvelope{kEmpty, kEmpty, -kEmpty, -kEmpty};
    if (zmin) *zmin = kEmpty;
    if (zmax) *zmax = -kEmpty;
    if (mmin) *mmin = kEmpty;
    if (mmax) *mmax = -kEmpty;
    Walk w{{wkb, wkb + size, 1}, envelope, zmin, zmax, mmin, mmax};
    return walk(w);
}

SgStatus SgWkbGeometryFacts(const unsigned char* wkb, int32_t size, int32_t* length, int32_t* non_finite)
{
    if (!wkb || !length || !non_finite || size < 0) return SG_INVALID_POINTER;
    // The walk widens the envelope at every point: it starts empty, as for the extent.
    SgEnvelope envelope{kEmpty, kEmpty, -kEmpty, -kEmpty};
    Walk w{{wkb, wkb + size, 1}, &envelope, nullptr, nullptr, nullptr, nullptr};
    const SgStatus st = walk(w);
    *length = static_cast<int32_t>(w.pos - wkb);
    *non_finite = w.non_finite;
    return st;
}

}  // extern "C"
