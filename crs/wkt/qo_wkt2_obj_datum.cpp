// WKT2 DATUM element (also read as GEODETICDATUM): a geodetic datum and the ellipsoid it
// owns, DATUM["World Geodetic System 1984",ELLIPSOID[...]]; and the union that reads or
// writes a datum of either kind, geodetic or vertical.
#include "crs/core/qo_datum.h"
#include "crs/core/qo_header.h"
#include "crs/core/qo_spheroid.h"
#include "crs/core/qo_vdatum.h"
#include "crs/wkt/qo_wkt2_utils.h"

extern "C" int qo_wkt2_datum_check(const char* token)
{
    return qo_wkt::keyword_is(token, {"datum", "geodeticdatum"}) ? 1 : 0;
}

// Without an error record an ellipsoid that fails to read counts as missing (442).
extern "C" void* qo_wkt2_datum_from_tokens(const qo_wkt_tokens* t, const char* auth, int start,
                                          int* next, qo_errext* err)
{
    const int end = qo_wkt::begin(t, start, next, 2, {"datum", "geodeticdatum"}, "datum", "datum", err);
    if (end < 0)
        return nullptr;
    const char* name = t->tokens[start + 1].text;
    if (end - start == 2) {
        qo_wkt::report(err, 442, name, name);
        return nullptr;
    }
    qo_wkt2::ReadState st;
    qo_wkt2::Own id, spheroid;
    for (int i = start + 2; i < end && st.go_on(err);) {
        if (qo_wkt2::read_id(t, i, end, id, name, err, st))
            continue;
        if (qo_wkt2_spheroid_check(t->tokens[i].text) && qo_wkt::is_element(t, i, end)) {
            qo_wkt2::read_child(t, i, end, spheroid, 415, name, qo_wkt2_spheroid_from_tokens, auth, err,
                                st, true);
            continue;
        }
        i = qo_wkt::skip(t, i, end);
    }
    if (!spheroid && st.go_on(err)) {
        qo_wkt2::keep_first(err, st, [&]() -> void* {
            qo_wkt::report(err, 442, name, name);
            return nullptr;
        });
        return nullptr;
    }
    if (st.any())
        return nullptr;
    char orig[80], empty[80] = "";
    const char* mapped = qo_wkt::map_name(0x20, name, auth, orig, empty);
    qo_datum* d = qo_datum_new_errext(mapped, static_cast<qo_spheroid*>(spheroid.get()), err);
    if (!d)
        return nullptr;
    spheroid.release();
    qo_wkt2::finish(d, orig, id);
    return d;
}

extern "C" void* qo_wkt2_datum_from_str(const char* text, const char* auth, qo_errext* err)
{
    return qo_wkt2::from_text(text, auth, err, "datum", "geodeticdatum", "datum",
                              qo_wkt2_datum_from_tokens);
}

// The ellipsoid carries its ID only when every element does.
extern "C" int qo_wkt2_datum_to_str(const void* obj, const char* auth, int flags, int size, char* dst)
{
    int result;
    if (!qo_wkt::start_write(obj, qo_datum_p(obj) != 0, flags, size, dst, &result))
        return result;
    char nbuf[80];
    const char* name = qo_wkt2::written_name(obj, 0x20, auth, flags, nbuf);
    char id[qo_wkt2::kSmallBuf];
    const int nested = qo_wkt2::id_text(obj, flags, id);
    char sph[qo_wkt2::kSmallBuf];
    qo_wkt2_spheroid_to_str(qo_datum_spheroid(static_cast<const qo_datum*>(obj)), auth, nested,
                            sizeof sph, sph);
    char head[qo_wkt::kHeadBuf];
    qo_wkt2_header(head, "DATUM", name);
    return qo_wkt::compose(dst, size, head, {sph, id}, qo_wkt::hidden_mark(obj, flags));
}

extern "C" int qo_wkt2_hvdatum_check(const char* token)
{
    return qo_wkt2_datum_check(token) || qo_wkt2_vdatum_check(token) ? 1 : 0;
}

// Any other keyword gives null without a report, and next is not set.
extern "C" void* qo_wkt2_hvdatum_from_tokens(const qo_wkt_tokens* t, const char* auth, int start,
                                            int* next, qo_errext* err)
{
    if (start < 0 || start >= t->count)
        return nullptr;
    if (qo_wkt2_datum_check(t->tokens[start].text))
        return qo_wkt2_datum_from_tokens(t, auth, start, next, err);
    if (qo_wkt2_vdatum_check(t->tokens[start].text))
        return qo_wkt2_vdatum_from_tokens(t, auth, start, next, err);
    return nullptr;
}

// A text naming a vertical datum in either form goes to the vertical datum reader; the
// search for "datum" would otherwise take the DATUM at the end of VERTICALDATUM.
extern "C" void* qo_wkt2_hvdatum_from_str(const char* text, const char* auth, qo_errext* err)
{
    if (!text || !*text)
        return nullptr;
    if (qo_strstr_ci(text, "vdatum") || qo_strstr_ci(text, "verticaldatum"))
        return qo_wkt2_vdatum_from_str(text, auth, err);
    if (qo_strstr_ci(text, "datum"))
        return qo_wkt2_datum_from_str(text, auth, err);
    return nullptr;
}

extern "C" int qo_wkt2_hvdatum_to_str(const void* obj, const char* auth, int flags, int size, char* dst)
{
    if (!dst)
        return -1;
    if (size > 0)
        dst[0] = '\0';
    if (qo_datum_p(obj))
        return qo_wkt2_datum_to_str(obj, auth, flags, size, dst);
    if (qo_vdatum_p(obj))
        return qo_wkt2_vdatum_to_str(obj, auth, flags, size, dst);
    return 0;
}
