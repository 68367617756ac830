// WKT2 PRIMEM element (also read as PRIMEMERIDIAN): a prime meridian's longitude from
// Greenwich in the angular unit it carries, kept in degrees.
// PRIMEM["Paris",2.5969213,ANGLEUNIT["grad",0.0157079632679489]]. Greenwich at 0 is not
// written: the systems leave it out.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "crs/core/qo_header.h"
#include "crs/core/qo_primem.h"
#include "crs/core/qo_unit.h"
#include "crs/math/qo_tolerance.h"
#include "crs/wkt/qo_wkt2_utils.h"

// Reads a prime meridian from tokens or text and writes it back. The token reader takes the name
// and longitude, then walks the children for an ID and an angular unit, and converts only after
// that walk because the unit stands behind the number it applies to. The writer gives degrees with
// a Degree unit whatever unit was read, so a longitude read in grads comes back as degrees.
extern "C" int qo_wkt2_primem_check(const char* token)
{
    return qo_wkt::keyword_is(token, {"primem", "primemeridian"}) ? 1 : 0;
}

// The range is tested on the longitude as written, before the conversion into degrees.
extern "C" void* qo_wkt2_primem_from_tokens(const qo_wkt_tokens* t, const char* auth, int start,
                                           int* next, qo_errext* err)
{
    const int end = qo_wkt::begin(t, start, next, 3, {"primem", "primemeridian"}, "primem", "primem", err);
    if (end < 0)
        return nullptr;
    const int depth = t->tokens[start].depth;
    const char* name = t->tokens[start + 1].text;
    if (qo_wkt2::deeper(t, start + 2, end, depth)) {
        qo_wkt::report(err, 449, name, name);
        return nullptr;
    }
    qo_wkt2::ReadState st;
    bool ok = false;
    double lon = qo_wkt::number(t->tokens[start + 2].text, &ok);
    // A bad number is only noted, so faults in the children can still be reported; st.any() below
    // then gives null. A longitude out of range ends the reading at once.
    if (!ok) {
        qo_wkt::report(err, 475, name, t->tokens[start + 2].text);
        st.noted = true;
    } else if (lon < -180.0 || lon > 180.0) {
        qo_err_fmt(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_STRING, 419, name, "%s: %f", name, lon);
        return nullptr;
    }
    qo_wkt2::Own id, unit;
    // The loop has no step of its own: each branch has to move i past what it handled, or it would
    // never end.
    for (int i = start + 3; i < end && st.go_on(err);) {
        if (qo_wkt2::read_id(t, i, end, id, name, err, st))
            continue;
        if (qo_wkt2_angunit_check(t->tokens[i].text) && qo_wkt::is_element(t, i, end)) {
            qo_wkt2::read_child(t, i, end, unit, 416, name, qo_wkt2_angunit_from_tokens, auth, err, st);
            continue;
        }
        i = qo_wkt::skip(t, i, end);
    }
    if (st.any())
        return nullptr;
    // Without a unit child the number already counts as degrees. With the grad factor, 2.5969213 *
    // 0.0157079632679489 / kDegree gives about 2.33723. A unit equal to the degree skips the
    // arithmetic, which keeps the number free of rounding.
    if (unit) {
        const double factor = qo_angunit_factor(static_cast<const qo_unit*>(unit.get()));
        if (!qo_eq(factor, qo_wkt2::kDegree))
            lon = lon * factor / qo_wkt2::kDegree;
        unit.reset();
    }
    char orig[80], empty[80] = "";
    const char* mapped = qo_wkt::map_name(0x400, name, auth, orig, empty);
    qo_primem* pm = qo_primem_new_errext(mapped, lon, err);
    if (!pm)
        return nullptr;
    qo_wkt2::finish(pm, orig, id);
    return pm;
}

extern "C" void* qo_wkt2_primem_from_str(const char* text, const char* auth, qo_errext* err)
{
    return qo_wkt2::from_text(text, auth, err, "primem", "primemeridian", "primem",
                              qo_wkt2_primem_from_tokens);
}

extern "C" int qo_wkt2_primem_to_str(const void* obj, const char* auth, int flags, int size, char* dst)
{
    int result;
    if (!qo_wkt::start_write(obj, qo_primem_p(obj) != 0, flags, size, dst, &result))
        return result;
    const double lon = qo_primem_longitude(static_cast<const qo_primem*>(obj));
    // Both tests must hold: another meridian at 0, or one named Greenwich at another longitude, is
    // still written.
    if (lon == 0.0 && qo_strcmp_ci(qo_header_get_name(obj), "Greenwich") == 0)
        return 0;
    char nbuf[80];
    const char* name = qo_wkt2::written_name(obj, 0x400, auth, flags, nbuf);
    char id[qo_wkt2::kSmallBuf];
    qo_wkt2::id_text(obj, flags, id);
    char head[qo_wkt::kHeadBuf], value[40], degree[40], unit[64];
    qo_wkt2_header(head, "PRIMEM", name);
    qo_dtoa(value, 16, lon);
    // The header leaves ANGLEUNIT["Degree" open at 18 characters, so the factor and the closing
    // bracket are appended by hand within the 64 of unit.
    qo_wkt2_header(unit, "ANGLEUNIT", "Degree");
    qo_dtoa(degree, 16, qo_wkt2::kDegree);
    std::snprintf(unit + std::strlen(unit), sizeof unit - std::strlen(unit), ",%s]", degree);
    return qo_wkt::compose(dst, size, head, {value, unit, id}, qo_wkt::hidden_mark(obj, flags));
}
