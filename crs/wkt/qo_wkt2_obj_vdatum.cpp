// WKT2 VDATUM element (also read as VERTICALDATUM): a vertical datum, a name with an
// optional identifier. VDATUM["Mean Sea Level",ID["EPSG",5100]].
#include "crs/core/qo_header.h"
#include "crs/core/qo_vdatum.h"
#include "crs/wkt/qo_wkt2_utils.h"

// Either keyword leads to the same kind of object, and qo_wkt2_vdatum_to_str writes VDATUM
// whichever was read.
extern "C" int qo_wkt2_vdatum_check(const char* token)
{
    return qo_wkt::keyword_is(token, {"vdatum", "verticaldatum"}) ? 1 : 0;
}

extern "C" void* qo_wkt2_vdatum_from_tokens(const qo_wkt_tokens* t, const char* auth, int start,
                                           int* next, qo_errext* err)
{
    const int end = qo_wkt::begin(t, start, next, 2, {"vdatum", "verticaldatum"}, "vdatum", "vdatum", err);
    if (end < 0)
        return nullptr;
    const char* name = t->tokens[start + 1].text;
    qo_wkt2::ReadState st;
    qo_wkt2::Own id;
    // Only the identifier is kept; other children are skipped. One of the two calls has to move i
    // on in each round.
    for (int i = start + 2; i < end && st.go_on(err);) {
        if (!qo_wkt2::read_id(t, i, end, id, name, err, st))
            i = qo_wkt::skip(t, i, end);
    }
    if (st.any())
        return nullptr;
    // The buffer empty may hold the mapped name, so it must outlive the constructor call below.
    char orig[80], empty[80] = "";
    const char* mapped = qo_wkt::map_name(0x40, name, auth, orig, empty);
    // The datum is created only after the children were read without an error, so the failing
    // paths above have no datum to free.
    qo_vdatum* vd = qo_vdatum_new_errext(mapped, err);
    if (!vd)
        return nullptr;
    qo_wkt2::finish(vd, orig, id);
    return vd;
}

extern "C" void* qo_wkt2_vdatum_from_str(const char* text, const char* auth, qo_errext* err)
{
    // Text takes the same path as a nested element: once tokenized, it goes to
    // qo_wkt2_vdatum_from_tokens, so the rules for the element stand in one place.
    return qo_wkt2::from_text(text, auth, err, "vdatum", "verticaldatum", "vdatum",
                              qo_wkt2_vdatum_from_tokens);
}

extern "C" int qo_wkt2_vdatum_to_str(const void* obj, const char* auth, int flags, int size, char* dst)
{
    int result;
    if (!qo_wkt::start_write(obj, qo_vdatum_p(obj) != 0, flags, size, dst, &result))
        return result;
    char nbuf[80];
    const char* name = qo_wkt2::written_name(obj, 0x40, auth, flags, nbuf);
    char id[qo_wkt2::kSmallBuf];
    qo_wkt2::id_text(obj, flags, id);
    char head[qo_wkt::kHeadBuf];
    qo_wkt2_header(head, "VDATUM", name);
    return qo_wkt::compose(dst, size, head, {id}, qo_wkt::hidden_mark(obj, flags));
}
