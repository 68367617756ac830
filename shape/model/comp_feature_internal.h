/* Pieces shared by the encoder and the decoder of the compressed feature: a bounded byte cursor
 * over a body, delta coding of a shape's arrays in place, and the big-endian form of the
 * parametric record that a parametric feature stores as its geometry. */
#pragma once

#include <array>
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

/* Bytes of the coding of a magnitude of b significant bits: six bits in the first, seven in
 * each further one. */
constexpr std::array<unsigned char, 65> coded_bytes_table()
{
    std::array<unsigned char, 65> t{};
    for (int b = 0; b <= 64; ++b) t[b] = static_cast<unsigned char>(b <= 6 ? 1 : 1 + (b - 6 + 6) / 7);
    return t;
}
inline constexpr std::array<unsigned char, 65> kCodedBytes = coded_bytes_table();

/* The continuation bits of the coding of a magnitude of b significant bits: the top bit of
 * every byte before the last. */
constexpr std::array<uint64_t, 65> continuation_table()
{
    std::array<uint64_t, 65> t{};
    for (int b = 0; b <= 64; ++b) {
        for (int k = 0; k + 1 < kCodedBytes[b] && k < 8; ++k) t[b] |= uint64_t{0x80} << (8 * k);
    }
    return t;
}
inline constexpr std::array<uint64_t, 65> kContinuationBits = continuation_table();

/* The signed 64-bit varint coding of v written as one 8-byte word, for a magnitude below
 * 2^55 (at most eight bytes): the same bytes as JXS_encode_varINT64, written without a loop.
 * All eight bytes at p are written, so p must have eight writable bytes (the coordinate writers
 * reserve ten a value); bytes past the coding are left for the next one to overwrite. Answers
 * the position after the coding, or null where the general encoder must write it. */
inline unsigned char* encode_i64_word(int64_t v, unsigned char* p)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    const uint64_t mag = v < 0 ? uint64_t{0} - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    if (mag >> 55) return nullptr;
    // Byte 0: the six lowest bits and the sign; byte k: bits 7k - 1 .. 7k + 5 in its low seven bits.
    // With the magnitude moved up by one every seven-bit group of it is one byte's: the groups are
    // spread into 32-bit halves, 16-bit quarters and bytes, and byte 0's six bits moved back down.
    uint64_t x = mag << 1;
    x = (x & 0x000000000FFFFFFFull) | ((x << 4) & 0x0FFFFFFF00000000ull);
    x = (x & 0x00003FFF00003FFFull) | ((x << 2) & 0x3FFF00003FFF0000ull);
    x = (x & 0x007F007F007F007Full) | ((x << 1) & 0x7F007F007F007F00ull);
    x = (x & ~uint64_t{0xFF}) | (x & 0x7E) >> 1 | (v < 0 ? 0x40 : 0);
    const int length = 64 - __builtin_clzll(mag | 1);
    // Every byte before the last carries the continuation bit.
    x |= kContinuationBits[length];
    std::memcpy(p, &x, 8);
    return p + kCodedBytes[length];
#else
    (void)v;
    (void)p;
    return nullptr;
#endif
}

/* The signed 64-bit varint coding of v at p, which has ten bytes of room and eight more past
 * them: as one word where encode_i64_word can, else by the general encoder. */
inline unsigned char* encode_i64(int64_t v, unsigned char* p)
{
    if (unsigned char* next = encode_i64_word(v, p)) return next;
    return JXS_encode_varINT64(v, p);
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

/* What the decoder saw of the points it decoded, so that a caller need not walk them again:
 * their extremes, whether a point equals the one before it, whether an x or y lies below 0
 * (a part separator). known is set only once all numpts points of a point geometry were read
 * (never for a parametric record); the rest means nothing without it. */
struct PointFacts {
    SgIntEnvelope extent{};
    bool repeated = false;
    bool below_origin = false;
    bool known = false;
};

/* The facts of n decoded points (n at least 1) as the decoder notes them, known set. */
PointFacts point_facts(const SgSimpleIntPoint* p, int32_t n);

/* JXS_feature_uncompress2(0, f, nullptr), the same record and answer, that also fills facts. */
int uncompress_noting(comp_feature* f, PointFacts& facts);

/* Sum modulo 2^64: a position from its predecessor and a stored difference. */
inline int64_t wrap_add(int64_t a, int64_t b)
{
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}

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
