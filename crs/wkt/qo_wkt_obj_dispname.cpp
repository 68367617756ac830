// WKT1 DISPNAME element: a display name in any script, UTF-8 in the text and UTF-16 in
// the object. DISPNAME["Mercator"].
#include "crs/core/qo_metadata.h"
#include "crs/core/qo_unicode.h"
#include "crs/wkt/qo_wkt_utils.h"

using namespace qo_wkt;

// A negative end from begin means the element was refused, and the read gives null. Tokens after
// the name at start + 1 are not looked at here; where the next element starts is left to begin,
// which is handed next.
extern "C" void* qo_wkt_dispname_from_tokens(const qo_wkt_tokens* t, const char*, int start,
                                            int* next, qo_errext* err)
{
    const int end = begin(t, start, next, 2, {"dispname"}, "dispname", "dispname", err);
    if (end < 0)
        return nullptr;
    qo_dispname* d = qo_dispname_new_errext(t->tokens[start + 1].text, err);
    if (d)
        finish_header(d, nullptr);
    return d;
}

extern "C" void* qo_wkt_dispname_from_str(const char* text, const char* auth, qo_errext* err)
{
    return from_text(text, auth, err, "dispname", "dispname", qo_wkt_dispname_from_tokens);
}

extern "C" int qo_wkt_dispname_to_str(const void* obj, const char*, int flags, int size, char* dst)
{
    int result;
    if (!start_write(obj, qo_dispname_p(obj), flags, size, dst, &result))
        return result;
    qo_uchar uname[QO_TOKEN_TEXT_SIZE];
    qo_dispname_uname(static_cast<const qo_dispname*>(obj), uname);
    // The limit of 240 passed below is one less than the buffer holds, which keeps a byte for the
    // terminator.
    char utf8[241];
    qo_str_uni_to_utf8(utf8, uname, 240);
    char header[kHeadBuf];
    qo_wkt_header(header, "DISPNAME", utf8);
    // There are no child elements, so the name in the header is the whole content.
    return compose(dst, size, header, {}, hidden_mark(obj, flags));
}
