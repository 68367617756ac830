// WKT2 identifier ID (also read under the WKT1 keyword AUTHORITY): the authority's name,
// the object's code there and an optional version. ID["EPSG",4326] or
// ID["EPSG",4326,"10.076"]; every WKT2 element may carry one.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "crs/core/qo_header.h"
#include "crs/core/qo_metadata.h"
#include "crs/wkt/qo_wkt2_utils.h"

extern "C" int qo_wkt2_authority_check(const char* token)
{
    return qo_wkt::keyword_is(token, {"id", "authority"}) ? 1 : 0;
}

// The code is read without a check (a quoted code reads as its number, text as 0, which
// the constructor refuses); the version is the extent's fourth token whatever its depth.
extern "C" void* qo_wkt2_authority_from_tokens(const qo_wkt_tokens* t, const char*, int start,
                                              int* next, qo_errext* err)
{
    const int end = qo_wkt::begin(t, start, next, 3, {"id", "authority"}, "id", "id", err);
    if (end < 0)
        return nullptr;
    const char* name = t->tokens[start + 1].text;
    const int code = static_cast<int>(std::strtol(t->tokens[start + 2].text, nullptr, 10));
    const char* version = end - start > 3 ? t->tokens[start + 3].text : nullptr;
    qo_authority* a = qo_authority_new_errext(name, code, version, err);
    if (a) {
        qo_header_set_status(a, 2);
        qo_header_set_str_type(a, qo_wkt2::kStrWkt2);
    }
    return a;
}

extern "C" void* qo_wkt2_authority_from_str(const char* text, const char* auth, qo_errext* err)
{
    return qo_wkt2::from_text(text, auth, err, "id", "authority", "id", qo_wkt2_authority_from_tokens);
}

extern "C" int qo_wkt2_authority_to_str(const void* obj, const char*, int flags, int size, char* dst)
{
    int result;
    if (!qo_wkt::start_write(obj, qo_authority_p(obj), flags, size, dst, &result))
        return result;
    const qo_authority* a = static_cast<const qo_authority*>(obj);
    char head[qo_wkt::kHeadBuf];
    qo_wkt2_header(head, "ID", qo_header_get_name(obj));
    char code[16];
    std::snprintf(code, sizeof code, "%d", qo_authority_authcode(a));
    char vbuf[QO_HEADER_VER_SIZE];
    qo_authority_version(a, vbuf);
    char version[2 * QO_HEADER_VER_SIZE + 3] = "";
    if ((flags & 0x4) && vbuf[0])
        qo_wkt::quote(version, vbuf);
    return qo_wkt::compose(dst, size, head, {code, version}, qo_wkt::hidden_mark(obj, flags));
}
