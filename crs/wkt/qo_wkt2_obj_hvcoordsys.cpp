// WKT2 compound system COMPOUNDCRS: a horizontal system (geographic or projected) and a
// vertical system, COMPOUNDCRS["c",PROJCRS[...],VERTCRS[...]]; and its plain form, the two
// systems one after the other, PROJCRS[...],VERTCRS[...], which an unnamed compound
// without identifier and metadata is written as.
#include <cstring>

#include "crs/core/qo_coordsys.h"
#include "crs/core/qo_header.h"
#include "crs/core/qo_hvcoordsys.h"
#include "crs/core/qo_vertcs.h"
#include "crs/wkt/qo_wkt2_utils.h"

namespace qo_wkt2_hvcoordsys_impl {

using qo_wkt2::Own;
using qo_wkt2::ReadState;

// The plain form: the horizontal system (projected looked for first, as a PROJCRS holds a
// BASEGEODCRS) and the vertical system, each read from where its keyword stands.
void* read_plain(const char* text, const char* auth, qo_errext* err)
{
    // Each search covers the whole text, so the two systems may stand in either order. Both are
    // held here until the compound takes them over.
    Own horizontal;
    if (const char* p = qo_strstr_ci(text, "projcrs"))
        horizontal.reset(qo_wkt2_projcs_from_str(p, auth, err));
    else if (const char* g = qo_strstr_ci(text, "geodcrs"))
        horizontal.reset(qo_wkt2_geogcs_from_str(g, auth, err));
    Own vertical;
    if (const char* v = qo_strstr_ci(text, "vertcrs"))
        vertical.reset(qo_wkt2_vertcs_from_str(v, auth, err));
    // One system is enough: PROJCRS[...] alone goes on with a null vertical system. The plain form
    // has no name to put in the report, so a fixed word stands in its place.
    if (!horizontal && !vertical) {
        qo_err_set(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_STRING, 430, "hvcoordsys");
        return nullptr;
    }
    // This constructor takes neither a name nor the error record, so a null from it is returned
    // without a report; both systems are then freed here.
    qo_hvcoordsys* hv = qo_hvcoordsys_new(static_cast<qo_coordsys*>(horizontal.get()),
                                          static_cast<qo_vertcs*>(vertical.get()));
    if (!hv)
        return nullptr;
    horizontal.release(), vertical.release();
    // There is no original name and no ID to hand to finish, so the status and the text type are
    // set directly.
    qo_header_set_status(hv, 2);
    qo_header_set_str_type(hv, qo_wkt2::kStrWkt2);
    return hv;
}

}  // namespace qo_wkt2_hvcoordsys_impl

using namespace qo_wkt2_hvcoordsys_impl;

extern "C" int qo_wkt2_hvcoordsys_check(const char* token)
{
    return qo_wkt::keyword_is(token, {"compoundcrs"}) ? 1 : 0;
}

extern "C" void* qo_wkt2_hvcoordsys_from_tokens(const qo_wkt_tokens* t, const char* auth, int start,
                                               int* next, qo_errext* err)
{
    const int end = qo_wkt::begin(t, start, next, 2, {"compoundcrs"}, "compoundcrs", "compoundcrs", err);
    if (end < 0)
        return nullptr;
    const char* name = t->tokens[start + 1].text;
    // COMPOUNDCRS["c"] has only the keyword and the name, start 0 and end 2, so it cannot hold a
    // system and is turned away before the loop.
    if (end - start == 2) {
        qo_wkt::report(err, 430, name, name);
        return nullptr;
    }
    ReadState st;
    Own id, horizontal, vertical;
    // The systems are sorted by keyword and not by position, so a VERTCRS standing first is
    // accepted; the writer puts the horizontal system first again. Each branch has to move i on.
    for (int i = start + 2; i < end && st.go_on(err);) {
        const char* k = t->tokens[i].text;
        if (qo_wkt2::read_id(t, i, end, id, name, err, st))
            continue;
        if (!qo_wkt::is_element(t, i, end))
            i = qo_wkt::skip(t, i, end);
        else if (qo_wkt2_coordsys_check(k))
            qo_wkt2::read_child(t, i, end, horizontal, 404, name, qo_wkt2_coordsys_from_tokens, auth, err, st, true);
        else if (qo_wkt2_vertcs_check(k))
            qo_wkt2::read_child(t, i, end, vertical, 418, name, qo_wkt2_vertcs_from_tokens, auth, err, st, true);
        else
            i = qo_wkt::skip(t, i, end);
    }
    // Only the absence of both systems is an error. The test is left out when the reading was
    // stopped, as a system may then not have been reached.
    if (st.go_on(err) && !horizontal && !vertical)
        qo_wkt2::fail(err, st, 430, name);
    // Read before the test of st, so that a failure in the extents also prevents the compound from
    // being built.
    Own md(qo_wkt2::read_extents(t, start, end, false, auth, err, st));
    if (st.any())
        return nullptr;
    char orig[80], empty[80] = "";
    const char* mapped = qo_wkt::map_name(0x10, name, auth, orig, empty);
    // Either system may be null here, but not both. They are released only after the compound
    // exists, so a null result leaves them to be freed on return.
    qo_hvcoordsys* hv = qo_hvcoordsys_new_extended_errext(mapped, static_cast<qo_coordsys*>(horizontal.get()),
                                                          static_cast<qo_vertcs*>(vertical.get()), err);
    if (!hv)
        return nullptr;
    horizontal.release(), vertical.release();
    qo_wkt2::finish(hv, orig, id);
    if (md)
        qo_hvcoordsys_metadata_set(hv, static_cast<qo_metadata*>(md.release()));
    return hv;
}

// A COMPOUNDCRS text whose tokens cannot be made gives null and leaves the error record
// as it was.
extern "C" void* qo_wkt2_hvcoordsys_from_str(const char* text, const char* auth, qo_errext* err)
{
    if (!text || !*text)
        return nullptr;
    // The keyword is looked for anywhere in the text, and its absence alone selects the plain
    // form.
    if (!qo_strstr_ci(text, "compoundcrs"))
        return read_plain(text, auth, err);
    qo_wkt_tokens rec;
    if (qo_wkt2_str_to_tokens(&rec, text, "compoundcrs", nullptr) != 0)
        return nullptr;
    return qo_wkt2_hvcoordsys_from_tokens(&rec, auth, 0, nullptr, err);
}

extern "C" int qo_wkt2_hvcoordsys_to_str(const void* obj, const char* auth, int flags, int size, char* dst)
{
    int result;
    if (!qo_wkt::start_write(obj, qo_hvcoordsys_p(obj) != 0, flags, size, dst, &result))
        return result;
    const qo_hvcoordsys* hv = static_cast<const qo_hvcoordsys*>(obj);
    char nbuf[80];
    const char* name = qo_wkt2::written_name(obj, 0x10, auth, flags, nbuf);
    char id[qo_wkt2::kSmallBuf];
    const int nested = qo_wkt2::id_text(obj, flags, id);
    char horizontal[qo_wkt2::kCsBuf], vertical[qo_wkt2::kCsBuf], md[qo_wkt2::kSmallBuf];
    // Both forms need these two texts, so they are written before the form is chosen.
    qo_wkt2_coordsys_to_str(qo_hvcoordsys_coordsys(hv), auth, nested, sizeof horizontal, horizontal);
    qo_wkt2_vertcs_to_str(qo_hvcoordsys_vertcs(hv), auth, nested, sizeof vertical, vertical);
    const qo_metadata* metadata = qo_hvcoordsys_metadata(hv);
    // A name, metadata or an identifier has no place in the plain form, so any one of them calls
    // for COMPOUNDCRS. An empty name with neither of the others falls through to the plain form.
    if (*name || metadata || qo_object_authority(const_cast<void*>(obj))) {
        qo_wkt2::metadata_text(metadata, auth, nested, md);
        char head[qo_wkt::kHeadBuf];
        qo_wkt2_header(head, "COMPOUNDCRS", name);
        return qo_wkt::compose(dst, size, head, {horizontal, vertical, md, id}, qo_wkt::hidden_mark(obj, flags));
    }
    const int hlen = static_cast<int>(std::strlen(horizontal));
    const int vlen = static_cast<int>(std::strlen(vertical));
    // The extra 1 is the comma, counted even if one text is empty. With texts of 300 and 200
    // characters len is 501: a size of 501 is refused and 501 returned, as the closing null would
    // not fit, while 502 is enough.
    const int len = hlen + vlen + 1;
    if (len >= size)
        return len;
    int n = qo_strcpy(dst, horizontal);
    // The comma goes in only between two texts, so a compound of one system is written as that
    // system alone. n is where the vertical text starts, with or without the comma.
    if (hlen && vlen)
        dst[n++] = ',';
    qo_strcpy(dst + n, vertical);
    return 0;
}
