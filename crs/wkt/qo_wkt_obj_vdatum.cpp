// WKT1 VDATUM element (also read as VERT_DATUM): a vertical datum, a name with an
// optional authority. VDATUM["Mean_Sea_Level"].
#include "crs/core/qo_header.h"
#include "crs/core/qo_vdatum.h"
#include "crs/wkt/qo_wkt_utils.h"

using namespace qo_wkt;

// Reads the element at token start and gives the caller a new vertical datum, or null. What
// common.read does not take is passed over with skip, so an unknown child does not fail the read.
extern "C" void* qo_wkt_vdatum_from_tokens(const qo_wkt_tokens* t, const char* auth, int start,
                                          int* next, qo_errext* err)
{
    const int end = begin(t, start, next, 2, {"vdatum", "VERT_DATUM"}, "vdatum", "vdatum", err);
    if (end < 0)
        return nullptr;
    const char* name = t->tokens[start + 1].text;
    bool failed = false;
    Common common;
    int i = start + 2;
    // With an error record the loop stops at the first failure; without one it runs on, and the
    // test of failed below still gives null.
    while (i < end && !(failed && err)) {
        if (!common.read(t, i, name, false, err, failed))
            i = skip(t, i, end);
    }
    if (failed)
        return nullptr;
    char orig[80], empty[80] = "";
    const char* mapped = map_name(0x40, name, auth, orig, empty);
    qo_vdatum* vd = qo_vdatum_new_errext(mapped, err);
    if (!vd)
        return nullptr;
    finish_header(vd, orig);
    common.hand_over(vd);
    return vd;
}

extern "C" void* qo_wkt_vdatum_from_str(const char* text, const char* auth, qo_errext* err)
{
    if (!text || !*text)
        return nullptr;
    qo_wkt_tokens rec;
    int rc = qo_wkt_str_to_tokens(&rec, text, "vdatum");
    // 466 is the tokenizer's code for a keyword it did not find in front of a bracket, so the
    // second spelling is tried in that case alone.
    if (rc != 0 && rec.code == 466)
        rc = qo_wkt_str_to_tokens(&rec, text, "VERT_DATUM");
    // The level can be set while rc is 0: VDATUM["a",AUTHORITY["b","1"] leaves one bracket open,
    // which gives level 2 and code 464, so it is reported and still read.
    if (rec.level != 0)
        report_tokens(rec, "vdatum", err, false);
    if (rc != 0)
        return nullptr;
    return qo_wkt_vdatum_from_tokens(&rec, auth, 0, nullptr, err);
}

extern "C" int qo_wkt_vdatum_to_str(const void* obj, const char* auth, int flags, int size, char* dst)
{
    int result;
    if (!start_write(obj, qo_vdatum_p(obj), flags, size, dst, &result))
        return result;
    char nbuf[80];
    const char* name = written_name(obj, 0x40, auth, flags, nbuf);
    char auth_buf[kSmallBuf], disp_buf[kCsBuf];
    prepare_common(obj, flags, auth_buf, disp_buf);
    char header[kHeadBuf];
    qo_wkt_header(header, "VDATUM", name);
    return compose(dst, size, header, {disp_buf, auth_buf}, hidden_mark(obj, flags));
}
