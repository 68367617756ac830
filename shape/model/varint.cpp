/* Signed varints of the compressed feature: a first byte with a continuation bit, a sign bit and
 * the six lowest bits of the magnitude, then seven bits a byte, least significant first. The
 * bounded decoders are the ones the codec uses on stored bytes. */
#include <cstdint>

#include "shape/model/comp_feature.h"
#include "shape/model/comp_feature_internal.h"

namespace {

template <typename U>
unsigned char* encode_magnitude(U mag, bool negative, unsigned char* p)
{
    unsigned char b = static_cast<unsigned char>(mag & 0x3F) | (negative ? 0x40 : 0);
    mag >>= 6;
    while (mag != 0) {
        *p++ = b | 0x80;
        b = static_cast<unsigned char>(mag & 0x7F);
        mag >>= 7;
    }
    *p++ = b;
    return p;
}

// Reads one coding of at most max_bytes bytes, stopping at end (null end: unbounded).
// Null when the coding runs past end or past max_bytes, or its magnitude overflows bits.
const unsigned char* decode_magnitude(const unsigned char* p, const unsigned char* end,
                                      int max_bytes, int bits, uint64_t& mag, bool& negative)
{
    if (end && p >= end) return nullptr;
    unsigned char b = *p++;
    negative = (b & 0x40) != 0;
    mag = b & 0x3F;
    int shift = 6;
    for (int n = 1; b & 0x80; ++n) {
        if (n >= max_bytes || (end && p >= end)) return nullptr;
        b = *p++;
        const uint64_t group = b & 0x7F;
        if (group && (shift >= bits || (group >> (bits - shift)) != 0)) return nullptr;
        if (group) mag |= group << shift;
        shift += 7;
    }
    return p;
}

template <typename T, int Bits, int MaxBytes>
const unsigned char* decode_signed(const unsigned char* p, const unsigned char* end, T* v)
{
    uint64_t mag = 0;
    bool negative = false;
    p = decode_magnitude(p, end, MaxBytes, Bits, mag, negative);
    if (!p) return nullptr;
    // The magnitude fits Bits bits, i.e. up to 2^(Bits-1) for the width's sign bit:
    // reject the one value beyond the type's range.
    const uint64_t limit = uint64_t{1} << (Bits - 1);
    if (mag > limit || (mag == limit && !negative)) return nullptr;
    *v = negative ? static_cast<T>(uint64_t{0} - mag) : static_cast<T>(mag);
    return p;
}

// Bytes of the coding of a magnitude of b significant bits (b at least 1): six bits in the
// first byte and seven in each further one, that is ceil((b + 1) / 7) bytes.
int coded_size(uint64_t mag)
{
    return (64 - __builtin_clzll(mag | 1) + 7) / 7;
}

uint64_t magnitude(int64_t v)
{
    return v < 0 ? uint64_t{0} - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
}

}  // namespace

extern "C" {

unsigned char* JXS_encode_varLONG(int32_t v, unsigned char* p)
{
    return encode_magnitude<uint32_t>(static_cast<uint32_t>(magnitude(v)), v < 0, p);
}

unsigned char* JXS_encode_varINT64(int64_t v, unsigned char* p)
{
    return encode_magnitude<uint64_t>(magnitude(v), v < 0, p);
}

const unsigned char* JXS_decode_varLONG(const unsigned char* p, int32_t* v)
{
    return decode_signed<int32_t, 32, 5>(p, nullptr, v);
}

const unsigned char* JXS_decode_varINT64(const unsigned char* p, int64_t* v)
{
    return decode_signed<int64_t, 64, 10>(p, nullptr, v);
}

const unsigned char* JXS_decode_varLONG_n(const unsigned char* p, const unsigned char* end,
                                          int32_t* v)
{
    return decode_signed<int32_t, 32, 5>(p, end, v);
}

const unsigned char* JXS_decode_varINT64_n(const unsigned char* p, const unsigned char* end,
                                           int64_t* v)
{
    if (const unsigned char* next = jxs::decode_i64_short(p, end, v)) return next;
    return decode_signed<int64_t, 64, 10>(p, end, v);
}

int32_t JXS_size_varLONG_array(const int32_t* values, int32_t count)
{
    int32_t total = 0;
    for (int32_t i = 0; i < count; ++i) total += coded_size(magnitude(values[i]));
    return total;
}

int64_t JXS_size_varINT64_array(const int64_t* values, int32_t count)
{
    int64_t total = 0;
    for (int32_t i = 0; i < count; ++i) total += coded_size(magnitude(values[i]));
    return total;
}

}  // extern "C"
