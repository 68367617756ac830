// WKT1 AUTHORITY element: the authority name, the code and an optional version under
// which an object is registered. AUTHORITY["EPSG",4326] or AUTHORITY["EPSG",4326,"8.8"].
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "crs/core/qo_header.h"
#include "crs/core/qo_metadata.h"
#include "crs/wkt/qo_wkt_utils.h"

using namespace qo_wkt;

// Converts between an AUTHORITY element and an authority object made of a name, an integer code
// and an optional version. Both readers end in the same token reader, and the writer adds the
// version only on request.
extern "C" void* qo_wkt_authority_from_tokens(const qo_wkt_tokens* t, const char*, int start,
                                             int* next, qo_errext* err)
{
    const int end = begin(t, start, next, 3, {"authority"}, "authority", "authority", err);
    if (end < 0)
        return nullptr;
    const char* name = t->tokens[start + 1].text;
    // Conversion stops at the first character that is no digit, so text without a leading number
    // gives code 0 and no report here.
    const int code = static_cast<int>(std::strtol(t->tokens[start + 2].text, nullptr, 10));
    // The extent counts the keyword too: AUTHORITY["EPSG",4326,"8.8"] spans 4 tokens and has a
    // version, while without "8.8" it spans 3 and null is passed.
    const char* version = end - start >= 4 ? t->tokens[start + 3].text : nullptr;
    qo_authority* a = qo_authority_new_errext(name, code, version, err);
    if (a)
        finish_header(a, nullptr);
    return a;
}

extern "C" void* qo_wkt_authority_from_str(const char* text, const char* auth, qo_errext* err)
{
    return from_text(text, auth, err, "authority", "authority", qo_wkt_authority_from_tokens);
}

extern "C" int qo_wkt_authority_to_str(const void* obj, const char*, int flags, int size, char* dst)
{
    int result;
    if (!start_write(obj, qo_authority_p(obj), flags, size, dst, &result))
        return result;
    const qo_authority* a = static_cast<const qo_authority*>(obj);
    char header[kHeadBuf];
    qo_wkt_header(header, "AUTHORITY", qo_header_get_name(obj));
    char code[16];
    std::snprintf(code, sizeof code, "%d", qo_authority_authcode(a));
    char version[64] = "";
    char vbuf[32];
    qo_authority_version(a, vbuf);
    // The version needs both flag 0x4 and a non-empty value. The quotes are added here because it
    // goes to compose as a ready piece, next to the code, which stays unquoted.
    if ((flags & 0x4) && vbuf[0])
        std::snprintf(version, sizeof version, "\"%s\"", vbuf);
    return compose(dst, size, header, {code, version}, hidden_mark(obj, flags));
}
