// XDR coding of the parametric record over a memory stream: unsigned shorts and ints in four
// big-endian bytes, hypers and doubles (IEEE 754 bit patterns) in eight; the centre's z and
// measure only with their flag bits, then the kind's parameters.
#include "shape/model/sg_parametric_xdr.h"

#include <cstring>

namespace {

// Moves one big-endian item of `bytes` bytes between the stream and v.
bool xdr_bits(SgXdrStream* x, uint64_t* v, uint32_t bytes)
{
    // The subtraction is unsigned and wraps when pos is past size, so the second test is needed to
    // catch that case; adding bytes to pos instead could overflow. A refusal leaves both pos and v
    // as they were.
    if (x->size - x->pos < bytes || x->pos > x->size) return false;
    unsigned char* at = x->base + x->pos;
    if (x->op == SG_XDR_ENCODE) {
        for (uint32_t i = 0; i < bytes; ++i) at[i] = static_cast<unsigned char>(*v >> (8 * (bytes - 1 - i)));
    } else {
        uint64_t r = 0;
        for (uint32_t i = 0; i < bytes; ++i) r = (r << 8) | at[i];
        *v = r;
    }
    x->pos += bytes;
    return true;
}

// The value takes a full four-byte item, so a decoded item above 0xFFFF is refused rather than
// truncated; v then keeps its old value, but the stream has already moved on.
bool xdr_u_short(SgXdrStream* x, uint16_t* v)
{
    uint64_t w = *v;
    if (!xdr_bits(x, &w, 4)) return false;
    if (w > 0xFFFF) return false;
    *v = static_cast<uint16_t>(w);
    return true;
}

// Negative values travel as their 32-bit two's complement pattern: -1 is written as FF FF FF FF
// and decodes to -1 again.
bool xdr_int(SgXdrStream* x, int32_t* v)
{
    uint64_t w = static_cast<uint32_t>(*v);
    if (!xdr_bits(x, &w, 4)) return false;
    *v = static_cast<int32_t>(static_cast<uint32_t>(w));
    return true;
}

bool xdr_hyper(SgXdrStream* x, int64_t* v)
{
    uint64_t w = static_cast<uint64_t>(*v);
    if (!xdr_bits(x, &w, 8)) return false;
    *v = static_cast<int64_t>(w);
    return true;
}

bool xdr_double(SgXdrStream* x, double* v)
{
    uint64_t w = 0;
    // Copying the bytes keeps the exact bit pattern, with no numeric conversion.
    std::memcpy(&w, v, sizeof w);
    if (!xdr_bits(x, &w, 8)) return false;
    std::memcpy(v, &w, sizeof w);
    return true;
}

// The operand order is the stream order, and && stops at the first failure, so a failed decode
// leaves the earlier fields already overwritten. The default case serves the wedge, since the
// caller has by then turned away every other kind.
bool xdr_parameters(SgXdrStream* x, PARAMETRIC_SHAPE* p)
{
    switch (p->shape_type) {
    case SG_PARAMETRIC_CIRCLE:
        return xdr_hyper(x, &p->u.circle.radius) && xdr_int(x, &p->u.circle.num_points);
    case SG_PARAMETRIC_ELLIPSE:
        return xdr_hyper(x, &p->u.ellipse.semi_major_axis) &&
               xdr_hyper(x, &p->u.ellipse.semi_minor_axis) && xdr_double(x, &p->u.ellipse.angle) &&
               xdr_int(x, &p->u.ellipse.num_points);
    default:
        return xdr_double(x, &p->u.wedge.start_angle) && xdr_double(x, &p->u.wedge.end_angle) &&
               xdr_hyper(x, &p->u.wedge.outer_radius) && xdr_hyper(x, &p->u.wedge.inner_radius) &&
               xdr_int(x, &p->u.wedge.num_points);
    }
}

}  // namespace

extern "C" {

void SgsXdrMemCreate(SgXdrStream* xdrs, unsigned char* base, uint32_t size, SgXdrOp op)
{
    *xdrs = SgXdrStream{op, base, size, 0};
}

int32_t SgsParametricShapeXDRBufferSize(const PARAMETRIC_SHAPE* record)
{
    if (!record) return 76;
    // Kind and flags take 4 bytes each, x and y 8 each. A wedge with z and measure gives 24 + 8 +
    // 8 + 36 = 76, the answer for null.
    int32_t base = 24;
    if (record->zm_flags & SG_PARAMETRIC_HAS_Z) base += 8;
    if (record->zm_flags & SG_PARAMETRIC_HAS_M) base += 8;
    switch (record->shape_type) {
    case SG_PARAMETRIC_NONE: return 8;
    case SG_PARAMETRIC_CIRCLE: return base + 12;
    case SG_PARAMETRIC_ELLIPSE: return base + 28;
    case SG_PARAMETRIC_WEDGE: return base + 36;
    default: return -1;
    }
}

int xdr_PARAMETRIC_SHAPE(SgXdrStream* xdrs, PARAMETRIC_SHAPE* p)
{
    if (!xdrs || !p) return 0;
    // Tested before the cast to 16 bits, which could fold an out-of-range kind into a known one.
    // When decoding, the record's old kind does not matter.
    if (xdrs->op == SG_XDR_ENCODE &&
        (p->shape_type < SG_PARAMETRIC_NONE || p->shape_type > SG_PARAMETRIC_WEDGE))
        return 0;
    uint16_t kind = static_cast<uint16_t>(p->shape_type);
    if (!xdr_u_short(xdrs, &kind) || kind > SG_PARAMETRIC_WEDGE) return 0;
    p->shape_type = kind;
    // The flags must be coded before the centre, because a decode uses the value just read to
    // decide whether z and measure follow; without its bit, either field is left untouched.
    if (!xdr_u_short(xdrs, &p->zm_flags)) return 0;
    if (kind == SG_PARAMETRIC_NONE) return 1;
    if (!xdr_hyper(xdrs, &p->center.x) || !xdr_hyper(xdrs, &p->center.y)) return 0;
    if ((p->zm_flags & SG_PARAMETRIC_HAS_Z) && !xdr_hyper(xdrs, &p->center.z)) return 0;
    if ((p->zm_flags & SG_PARAMETRIC_HAS_M) && !xdr_hyper(xdrs, &p->center.m)) return 0;
    return xdr_parameters(xdrs, p) ? 1 : 0;
}

}  // extern "C"
