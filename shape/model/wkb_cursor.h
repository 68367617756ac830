/* The bounded cursor shared by the WKB reader and the WKB extent walk: dimension codes in ISO
 * and flag form, byte-order bytes, 32-bit reads checked against the bytes left, and the header
 * check of an element inside a multi geometry. Internal to the WKB sources. */
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "shape/model/sg_byteorder.h"
#include "shape/model/sg_status.h"

namespace sgwkb {

struct Kind {
    int32_t base = 0;
    bool z = false, m = false;
};

struct Cursor {
    const unsigned char* pos;
    const unsigned char* end;
    int order = 1;
    size_t left() const { return static_cast<size_t>(end - pos); }
};

inline bool decode_type(int32_t code, Kind& k)
{
    const auto u = static_cast<uint32_t>(code);
    if (u & 0xC0000000u) {
        k = {static_cast<int32_t>(u & 0x3FFFFFFFu), (u & 0x80000000u) != 0, (u & 0x40000000u) != 0};
    } else {
        const int32_t dim = code / 1000;
        if (dim > 3) return false;
        k = {code % 1000, (dim & 1) != 0, (dim & 2) != 0};
    }
    return k.base >= 1 && k.base <= 6;
}

// Whether values in byte order ORDER (1 little-endian, 0 big-endian, else host order) must
// have their bytes reversed on this host.
inline bool must_swap(int order)
{
    constexpr bool host_little = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
    return order == 1 ? !host_little : order == 0 && host_little;
}

// COUNT doubles at the cursor in its byte order (room checked by the caller), inline: the
// reader takes a handful of values per call, where a call per block would cost as much.
inline void read_doubles(Cursor& c, int32_t count, double* out)
{
    const bool swap = must_swap(c.order);
    for (int32_t i = 0; i < count; ++i) {
        uint64_t u;
        memcpy(&u, c.pos, 8);
        if (swap) u = __builtin_bswap64(u);
        memcpy(&out[i], &u, 8);
        c.pos += 8;
    }
}

// COUNT points of x and y alone at the cursor (room checked by the caller).
inline void read_xy(Cursor& c, int32_t count, SgSimplePoint* out)
{
    static_assert(sizeof(SgSimplePoint) == 16, "x and y packed");
    if (must_swap(c.order)) {
        for (int32_t i = 0; i < count; ++i) {
            double xy[2];
            read_doubles(c, 2, xy);
            out[i] = SgSimplePoint{xy[0], xy[1]};
        }
        return;
    }
    memcpy(out, c.pos, static_cast<size_t>(count) * 16);
    c.pos += static_cast<size_t>(count) * 16;
}

inline SgStatus read_i32(Cursor& c, int32_t& v)
{
    if (c.left() < 4) return SG_BUFFER_TOO_SMALL;
    uint32_t u;
    memcpy(&u, c.pos, 4);
    if (must_swap(c.order)) u = __builtin_bswap32(u);
    v = static_cast<int32_t>(u);
    c.pos += 4;
    return SG_SUCCESS;
}

// The byte-order byte (binary or ASCII digit) and the type code that follows it.
inline SgStatus header(Cursor& c, int32_t& code)
{
    if (c.left() < 5) return SG_BUFFER_TOO_SMALL;
    const unsigned char b = *c.pos++;
    if (b == 1 || b == '1') c.order = 1;
    else if (b == 0 || b == '0') c.order = 0;
    else return SG_WKB_INVALID_BYTE_ORDER;
    return read_i32(c, code);
}

// An element header of a multi geometry: the given base type with the container's dimension.
inline SgStatus element_header(Cursor& c, const Kind& outer, int32_t base)
{
    int32_t code = 0;
    if (SgStatus st = header(c, code)) return st;
    Kind k;
    if (!decode_type(code, k) || k.base != base || k.z != outer.z || k.m != outer.m)
        return SG_INVALID_ENTITY_TYPE;
    return SG_SUCCESS;
}

inline size_t point_bytes(const Kind& k) { return 8u * (2 + k.z + k.m); }

}  // namespace sgwkb
