// WKT2 token helpers: the tokenizer (the WKT1 one of qo_wkt_parse.cpp, searching a second
// keyword form where the first does not occur), the lookup of a child keyword near an
// element, and the element head every WKT2 writer begins with.
#include "crs/core/qo_string.h"
#include "crs/wkt/qo_wkt2.h"
#include "crs/wkt/qo_wkt_utils.h"

extern "C" int qo_wkt2_str_to_tokens(qo_wkt_tokens* rec, const char* text, const char* keyword,
                                     const char* alt)
{
    return qo_wkt::tokenize(rec, text, keyword, alt);
}

// The range searched is the run of the element's siblings with all their contents, and
// the depth looked for is one below the element's; so from the outermost element the
// element's own children are searched.
extern "C" int qo_wkt2_find_token(const qo_wkt_tokens* rec, const char* name, int index)
{
    int lo = 0;
    int hi = rec->count;
    int depth = 1;
    if (index >= 0 && index < rec->count) {
        const int d = rec->tokens[index].depth;
        for (int i = index - 1; i >= 0; --i) {
            if (rec->tokens[i].depth < d) {
                lo = i + 1;
                break;
            }
        }
        for (int i = index + 1; i < rec->count; ++i) {
            if (rec->tokens[i].depth < d) {
                hi = i;
                break;
            }
        }
        depth = d + 1;
    }
    for (int i = lo; i < hi; ++i)
        if (rec->tokens[i].depth == depth && qo_strcmp_ci(rec->tokens[i].text, name) == 0)
            return i;
    return -1;
}

extern "C" int qo_wkt2_header(char* buf, const char* keyword, const char* name)
{
    int n = qo_strupper(buf, keyword ? keyword : "");
    buf[n++] = '[';
    buf[n] = '\0';
    if (name)
        n += qo_wkt::quote(buf + n, name);
    return n;
}
