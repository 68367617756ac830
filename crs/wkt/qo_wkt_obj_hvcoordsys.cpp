// WKT1 compound coordinate system: a horizontal system (GEOGCS or PROJCS) with a
// vertical one (VERTCS), either of which may be absent. Written as
// HVCOORDSYS[name,PROJCS[...],VERTCS[...]] (read also as COMPD_CS), or, for a compound
// system with no name and nothing of its own, as the two texts side by side. The older
// reader of morvane (QUILLET_MORVANE_REVISION) passes over a half that fails to read
// where the error record does not ask to stop, and builds from the half that was read.
#include <cstring>

#include "crs/core/qo_header.h"
#include "crs/core/qo_hvcoordsys.h"
#include "crs/core/qo_metadata.h"
#include "crs/wkt/qo_wkt_utils.h"

using namespace qo_wkt;

namespace {

#ifdef QUILLET_MORVANE_REVISION
constexpr bool kHalfFailureEnds = false;
#else
constexpr bool kHalfFailureEnds = true;
#endif

// Reads one half; a half that fails to read ends the whole read (in morvane only when an
// error record is given; else it is passed over), a second half of one kind is a duplicate.
void read_half(const qo_wkt_tokens* t, int& i, int end, Own& slot, int dup, const char* name,
               TokenReader reader, const char* auth, qo_errext* err, bool& failed, bool& stop)
{
    const bool had = slot != nullptr;
    bool child_failed = false;
    read_child(t, i, end, slot, dup, name, reader, auth, err, child_failed);
    if (!child_failed)
        return;
    if (had)
        failed = true;
    else if (kHalfFailureEnds || err)
        stop = true;
}

}  // namespace

extern "C" void* qo_wkt_hvcoordsys_from_tokens(const qo_wkt_tokens* t, const char* auth, int start,
                                              int* next, qo_errext* err)
{
    const int end = begin(t, start, next, 2, {"hvcoordsys", "COMPD_CS"}, "hvcoordsys", "hvcoordsys", err);
    if (end < 0)
        return nullptr;
    const char* name = t->tokens[start + 1].text;
    bool failed = false;
    Own horizontal, vertical;
    Common common;
    int i = start + 2;
    bool stop = false;  // a half failed to read, or a duplicate with an error record
    while (i < end && !stop && !(failed && err)) {
        // Without an error record a METADATA that fails to read is left out.
        const bool was_failed = failed;
        const bool metadata = keyword_is(t->tokens[i].text, {"METADATA"});
        if (common.read(t, i, name, true, err, failed)) {
            if (!err && metadata && failed && !was_failed)
                failed = false;
            continue;
        }
        const char* kw = t->tokens[i].text;
        if (!is_element(t, i, end)) {
            i = skip(t, i, end);
        } else if (keyword_is(kw, {"PROJCS", "GEOGCS"})) {
            read_half(t, i, end, horizontal, 404, name,
                      keyword_is(kw, {"PROJCS"}) ? qo_wkt_projcs_from_tokens : qo_wkt_geogcs_from_tokens,
                      auth, err, failed, stop);
        } else if (keyword_is(kw, {"VERTCS"})) {
            read_half(t, i, end, vertical, 418, name, qo_wkt_vertcs_from_tokens, auth, err, failed, stop);
        } else {
            i = skip(t, i, end);
        }
    }
    if (failed || stop)
        return nullptr;
    if (!horizontal && !vertical) {
        report(err, 430, name, name);
        return nullptr;
    }
    char orig[80], empty[80] = "";
    const char* mapped = map_name(0x10, name, auth, orig, empty);
    qo_hvcoordsys* hv = qo_hvcoordsys_new_extended_errext(
        mapped, static_cast<qo_coordsys*>(horizontal.get()), static_cast<qo_vertcs*>(vertical.get()), err);
    if (!hv)
        return nullptr;
    horizontal.release(), vertical.release();
    qo_header_set_status(hv, 2);
    if (*orig)
        qo_header_set_orig_name(hv, orig);
    common.hand_over(hv);
    if (common.metadata)
        qo_hvcoordsys_metadata_set(hv, static_cast<qo_metadata*>(common.metadata.release()));
    return hv;
}

namespace {

// The loose form: a horizontal and a vertical system side by side.
void* read_loose(const char* text, const char* auth, qo_errext* err)
{
    Own horizontal, vertical;
    if (const char* p = qo_strstr_ci(text, "projcs")) {
        horizontal.reset(qo_wkt_projcs_from_str(p, auth, err));
        if (!horizontal && kHalfFailureEnds)
            return nullptr;
    } else if (const char* g = qo_strstr_ci(text, "geogcs")) {
        horizontal.reset(qo_wkt_geogcs_from_str(g, auth, err));
        if (!horizontal && kHalfFailureEnds)
            return nullptr;
    }
    if (const char* v = qo_strstr_ci(text, "vertcs")) {
        vertical.reset(qo_wkt_vertcs_from_str(v, auth, err));
        if (!vertical && kHalfFailureEnds)
            return nullptr;
    }
    if (!horizontal && !vertical) {
        report(err, 430, "hvcoordsys", nullptr);
        return nullptr;
    }
    qo_hvcoordsys* hv = qo_hvcoordsys_new(static_cast<qo_coordsys*>(horizontal.get()),
                                          static_cast<qo_vertcs*>(vertical.get()));
    if (!hv)
        return nullptr;
    horizontal.release(), vertical.release();
    finish_header(hv, nullptr);
    return hv;
}

}  // namespace

extern "C" void* qo_wkt_hvcoordsys_from_str(const char* text, const char* auth, qo_errext* err)
{
    if (!text || !*text)
        return nullptr;
    if (!qo_strstr_ci(text, "hvcoordsys") && !qo_strstr_ci(text, "COMPD_CS"))
        return read_loose(text, auth, err);
    qo_wkt_tokens rec;
    int rc = qo_wkt_str_to_tokens(&rec, text, "hvcoordsys");
    if (rc != 0 && rec.level == 4 && rec.code == 466)
        rc = qo_wkt_str_to_tokens(&rec, text, "COMPD_CS");
    if (rec.level != 0)
        report_tokens(rec, "hvcoordsys", err, false);
    if (rc != 0)
        return nullptr;
    void* hv = qo_wkt_hvcoordsys_from_tokens(&rec, auth, 0, nullptr, err);
    if (hv)
        finish_header(hv, nullptr);
    return hv;
}

extern "C" int qo_wkt_hvcoordsys_to_str(const void* obj, const char* auth, int flags, int size, char* dst)
{
    int result;
    if (!start_write(obj, qo_hvcoordsys_p(obj), flags, size, dst, &result))
        return result;
    const qo_hvcoordsys* hv = static_cast<const qo_hvcoordsys*>(obj);
    char nbuf[80];
    const char* name = written_name(obj, 0x10, auth, flags, nbuf);
    const bool keyword_form = *name || qo_object_dispname(obj) || qo_hvcoordsys_metadata(hv) ||
                              qo_header_get_code(obj) > 0 || qo_object_authority(const_cast<void*>(obj));
    char auth_buf[kSmallBuf], disp_buf[kCsBuf];
    flags = prepare_common(obj, flags, auth_buf, disp_buf);
    char horizontal[kCsBuf], vertical[kCsBuf], md[kSmallBuf] = "";
    qo_wkt_coordsys_to_str(qo_hvcoordsys_coordsys(hv), auth, flags, sizeof horizontal, horizontal);
    qo_wkt_vertcs_to_str(qo_hvcoordsys_vertcs(hv), auth, flags, sizeof vertical, vertical);
    if (keyword_form) {
        if (!(flags & 0x8000))
            qo_wkt_metadata_to_str(qo_hvcoordsys_metadata(hv), auth, flags, sizeof md, md);
        char header[kHeadBuf];
        qo_wkt_header(header, "HVCOORDSYS", name);
        return compose(dst, size, header, {horizontal, vertical, md, disp_buf, auth_buf},
                       hidden_mark(obj, flags));
    }
    const int lh = static_cast<int>(std::strlen(horizontal));
    const int lv = static_cast<int>(std::strlen(vertical));
    const int len = lh + lv + 1;
    if (len >= size)
        return len;
    int n = qo_strcpy(dst, horizontal);
    if (lh && lv)
        dst[n++] = ',';
    qo_strcpy(dst + n, vertical);
    return 0;
}
