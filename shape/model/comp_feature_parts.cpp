/* Shared pieces of the compressed-feature codec: the bounded body reader, in-place delta coding
 * (unsigned arithmetic, so crafted values wrap instead of overflowing), and the XDR form of the
 * parametric record over a memory stream bounded by the bytes at hand. */
#include <cstring>

#include "shape/model/comp_feature_internal.h"
#include "shape/model/sg_parametric_xdr.h"

namespace jxs {

bool BodyReader::i32(int32_t& v)
{
    if (!ok) return false;
    const unsigned char* next = JXS_decode_varLONG_n(pos, end, &v);
    if (!next) return ok = false;
    pos = next;
    return true;
}

bool BodyReader::raw(void* out, size_t n)
{
    if (!ok || left() < n) return ok = false;
    std::memcpy(out, pos, n);
    pos += n;
    return true;
}

bool BodyReader::skip(size_t n)
{
    if (!ok || left() < n) return ok = false;
    pos += n;
    return true;
}

namespace {

int64_t wrap_sub(int64_t a, int64_t b)
{
    return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}

}  // namespace

void to_differences(int64_t* v, int32_t n)
{
    for (int32_t i = n - 1; i >= 1; --i) v[i] = wrap_sub(v[i], v[i - 1]);
}

void from_differences(int64_t* v, int32_t n)
{
    for (int32_t i = 1; i < n; ++i) v[i] = wrap_add(v[i], v[i - 1]);
}

void points_to_differences(SgSimpleIntPoint* p, int32_t n)
{
    for (int32_t i = n - 1; i >= 1; --i) {
        p[i].x = wrap_sub(p[i].x, p[i - 1].x);
        p[i].y = wrap_sub(p[i].y, p[i - 1].y);
    }
}

void points_from_differences(SgSimpleIntPoint* p, int32_t n)
{
    for (int32_t i = 1; i < n; ++i) {
        p[i].x = wrap_add(p[i].x, p[i - 1].x);
        p[i].y = wrap_add(p[i].y, p[i - 1].y);
    }
}

// ---- the parametric record's XDR form over a memory stream ----

int32_t param_form_size(const PARAMETRIC_SHAPE* record)
{
    return SgsParametricShapeXDRBufferSize(record);
}

bool param_form_write(const PARAMETRIC_SHAPE& record, unsigned char* p, size_t room, size_t& used)
{
    SgXdrStream x;
    SgsXdrMemCreate(&x, p, static_cast<uint32_t>(room), SG_XDR_ENCODE);
    PARAMETRIC_SHAPE copy = record;
    if (!xdr_PARAMETRIC_SHAPE(&x, &copy)) return false;
    used = x.pos;
    return true;
}

bool param_form_read(const unsigned char* p, size_t room, PARAMETRIC_SHAPE& record, size_t& used)
{
    SgXdrStream x;
    // The stream only reads in this direction.
    SgsXdrMemCreate(&x, const_cast<unsigned char*>(p), static_cast<uint32_t>(room), SG_XDR_DECODE);
    PARAMETRIC_SHAPE r{};
    if (!xdr_PARAMETRIC_SHAPE(&x, &r)) return false;
    record = r;
    used = x.pos;
    return true;
}

}  // namespace jxs
