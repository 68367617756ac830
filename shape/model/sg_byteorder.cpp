/* Byte-order cursor helpers: values are copied through memcpy (no alignment assumed) and
 * swapped when the requested order is not the host's. */
#include "shape/model/sg_byteorder.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "crs/core/qo_unicode.h"
#include "shape/model/sg_units.h"

namespace {

// Order 1 asks for little-endian and 0 for big-endian, so on a little-endian host 0 swaps and 1
// does not. Other values mean host order and never swap.
bool must_swap(int order)
{
    if (order != 0 && order != 1) return false;
    return (order == 1) != (qo_is_little_endian() != 0);
}

template <typename T>
T swapped(T v)
{
    unsigned char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    for (size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(b[i], b[sizeof(T) - 1 - i]);
    std::memcpy(&v, b, sizeof(T));
    return v;
}

// Returns the bytes written, so three doubles give 24. A zero or negative count writes nothing,
// returns 0 and leaves the cursor where it was.
template <typename T>
int32_t put(unsigned char** cursor, int order, int32_t count, const T* values)
{
    const bool swap = must_swap(order);
    for (int32_t i = 0; i < count; ++i) {
        const T v = swap ? swapped(values[i]) : values[i];
        std::memcpy(*cursor, &v, sizeof(T));
        *cursor += sizeof(T);
    }
    return count > 0 ? count * static_cast<int32_t>(sizeof(T)) : 0;
}

template <typename T>
SgStatus get(const unsigned char** cursor, int order, int32_t count, T* values)
{
    // Unlike put, a count below 1 is an error here, reported with the same status as a null
    // pointer. The check runs before any read, so the cursor has not moved.
    if (!cursor || !*cursor || !values || count < 1) return SG_INVALID_POINTER;
    const bool swap = must_swap(order);
    for (int32_t i = 0; i < count; ++i) {
        T v;
        std::memcpy(&v, *cursor, sizeof(T));
        values[i] = swap ? swapped(v) : v;
        *cursor += sizeof(T);
    }
    return SG_SUCCESS;
}

}  // namespace

extern "C" {

int32_t SgPutInteger(unsigned char** cursor, int order, int32_t count, const int32_t* values)
{
    return put(cursor, order, count, values);
}

int32_t SgPutDouble(unsigned char** cursor, int order, int32_t count, const double* values)
{
    return put(cursor, order, count, values);
}

SgStatus SgGetInteger(const unsigned char** cursor, int order, int32_t count, int32_t* values)
{
    return get(cursor, order, count, values);
}

SgStatus SgGetDouble(const unsigned char** cursor, int order, int32_t count, double* values)
{
    return get(cursor, order, count, values);
}

void S_put_xy(unsigned char** cursor, int order, int32_t count, const SgSimplePoint* points)
{
    for (int32_t i = 0; i < count; ++i) {
        // Gathers the pair so that x always precedes y in the output, 16 bytes per point.
        const double xy[2] = {points[i].x, points[i].y};
        put(cursor, order, 2, xy);
    }
}

// A count of 0 succeeds without touching the cursor, because get is called only inside the loop.
// When a conversion fails, the cursor already stands past the failing pair and earlier entries of
// out stay written.
SgStatus S_get_xy(const unsigned char** cursor, int order, const SgCoordRef* cr, int32_t count,
                  SgSimpleIntPoint* out)
{
    for (int32_t i = 0; i < count; ++i) {
        double xy[2];
        if (SgStatus st = get(cursor, order, 2, xy)) return st;
        const SgSimplePoint p{xy[0], xy[1]};
        if (SgStatus st = SgsSimplePointsToSystem(cr, 1, &p, nullptr, nullptr, &out[i], nullptr,
                                                  nullptr))
            return st;
    }
    return SG_SUCCESS;
}

SgStatus S_get_double_as_coord(double origin, double units, const unsigned char** cursor,
                               int order, int32_t count, int nan_allowed, int64_t* out)
{
    for (int32_t i = 0; i < count; ++i) {
        double v;
        if (SgStatus st = get(cursor, order, 1, &v)) return st;
        // NaN is caught before SgsValueToSystem, so it never reaches the conversion. Its eight
        // bytes are already consumed, which keeps the cursor in step with i when the loop
        // continues.
        if (std::isnan(v)) {
            if (!nan_allowed) return SG_COORD_OUT_OF_RANGE;
            out[i] = -1;
            continue;
        }
        if (SgStatus st = SgsValueToSystem(&out[i], origin, units, v)) return st;
    }
    return SG_SUCCESS;
}

}  // extern "C"
