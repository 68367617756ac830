/* Pieces shared by the encoder and the decoder of the compressed feature: a bounded byte cursor
 * over a body, delta coding of a shape's arrays in place, and the big-endian form of the
 * parametric record that a parametric feature stores as its geometry. */
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "shape/model/comp_feature.h"
#include "shape/model/sg_parametric.h"

namespace jxs {

/* The common case of the signed 64-bit varint decoder, without a loop, for a caller that knows
 * eight bytes at p are readable: a coding of at most eight bytes. Such a magnitude has at most
 * 55 bits, so it can neither overflow nor be refused. Answers the position after the coding,
 * or null for a longer coding, which the general decoder must decide. */
inline const unsigned char* decode_i64_window(const unsigned char* p, int64_t* v)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    uint64_t x;
    std::memcpy(&x, p, 8);
    const uint64_t stops = ~x & 0x8080808080808080ull;
    if (!stops) return nullptr;
    const int bytes = (__builtin_ctzll(stops) >> 3) + 1;
    // Up to and including the first stop bit: the bytes of this coding, no byte after it.
    x &= stops ^ (stops - 1);
    // Byte k holds bits 7k - 1 .. 7k + 5 of the magnitude in its low seven bits (byte 0: six).
    // With byte 0's six bits moved up by one every byte holds a seven-bit group; pairs of
    // groups, of 14-bit halves and of 28-bit halves are then joined, and the spare low bit
    // dropped.
    uint64_t g = (x & 0x7F7F7F7F7F7F7F00ull) | ((x & 0x3F) << 1);
    g = (g & 0x007F007F007F007Full) | ((g & 0x7F007F007F007F00ull) >> 1);
    g = (g & 0x00003FFF00003FFFull) | ((g & 0x3FFF00003FFF0000ull) >> 2);
    g = (g & 0x000000000FFFFFFFull) | ((g & 0x0FFFFFFF00000000ull) >> 4);
    const uint64_t mag = g >> 1;
    *v = (x & 0x40) ? static_cast<int64_t>(uint64_t{0} - mag) : static_cast<int64_t>(mag);
    return p + bytes;
#else
    (void)p;
    (void)v;
    return nullptr;
#endif
}

/* decode_i64_window where eight bytes are readable before end; null also when fewer are. */
inline const unsigned char* decode_i64_short(const unsigned char* p, const unsigned char* end, int64_t* v)
{
    if (!end || end - p < 8) return nullptr;
    return decode_i64_window(p, v);
}

/* Reads varints and raw bytes between pos and end; any read past end sets ok to false and
 * every later read then fails too. */
struct BodyReader {
    const unsigned char* pos;
    const unsigned char* end;
    bool ok = true;

    bool i32(int32_t& v);
    // Inline: the decoder reads every coordinate through it.
    bool i64(int64_t& v)
    {
        if (!ok) return false;
        const unsigned char* next = decode_i64_short(pos, end, &v);
        if (!next) next = JXS_decode_varINT64_n(pos, end, &v);
        if (!next) return ok = false;
        pos = next;
        return true;
    }
    bool raw(void* out, size_t n);
    bool skip(size_t n);
    size_t left() const { return static_cast<size_t>(end - pos); }
};

/* Turns values into differences to their predecessor (first value unchanged), and back. */
void to_differences(int64_t* v, int32_t n);
void from_differences(int64_t* v, int32_t n);
void points_to_differences(SgSimpleIntPoint* p, int32_t n);
void points_from_differences(SgSimpleIntPoint* p, int32_t n);

/* Bytes of the XDR form of a record: -1 for a kind beyond 3, 76 for null. */
int32_t param_form_size(const PARAMETRIC_SHAPE* record);
/* Writes the form into room bytes at p; false for a bad kind or too little room. */
bool param_form_write(const PARAMETRIC_SHAPE& record, unsigned char* p, size_t room, size_t& used);
/* Reads the form from room bytes at p; false for a bad kind or a form cut short. */
bool param_form_read(const unsigned char* p, size_t room, PARAMETRIC_SHAPE& record, size_t& used);

}  // namespace jxs
