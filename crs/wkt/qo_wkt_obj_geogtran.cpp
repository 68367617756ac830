// WKT1 GEOGTRAN element: a transformation between two geographic systems by a method
// and its parameters. GEOGTRAN["t",GEOGCS[...] (source),GEOGCS[...] (target),
// METHOD["Geocentric_Translation"],PARAMETER["X_Axis_Translation",-87.0],...].
#include "crs/core/qo_geogtran.h"
#include "crs/core/qo_header.h"
#include "crs/core/qo_metadata.h"
#include "crs/wkt/qo_wkt_utils.h"

using namespace qo_wkt;

// The two systems are told apart only by position, so the order of the GEOGCS elements matters,
// while METHOD and PARAMETER may stand anywhere after the name.
extern "C" void* qo_wkt_geogtran_from_tokens(const qo_wkt_tokens* t, const char* auth, int start,
                                            int* next, qo_errext* err)
{
    const int end = begin(t, start, next, 2, {"geogtran"}, "geogtran", "geogtran", err);
    if (end < 0)
        return nullptr;
    const char* name = t->tokens[start + 1].text;
    bool failed = false;
    Own source, target, method;
    // Raw pointers with no owner, unlike source, target and method: a failing return from here on
    // has to call delete_slots first. The array starts zeroed, so a slot that no parameter fills
    // stays null.
    void* slots[24] = {};
    Common common;
    int i = start + 2;
    while (i < end && !(failed && err)) {
        if (common.read(t, i, name, true, err, failed))
            continue;
        // The first GEOGCS fills source and the second target. A third is aimed at target again,
        // which is already full, and so counts as a duplicate under code 406.
        const char* kw = t->tokens[i].text;
        if (!is_element(t, i, end))
            i = skip(t, i, end);
        else if (keyword_is(kw, {"GEOGCS"}))
            read_child(t, i, end, source ? target : source, 406, name, qo_wkt_geogcs_from_tokens, auth,
                       err, failed);
        else if (keyword_is(kw, {"METHOD"}))
            read_child(t, i, end, method, 410, name, qo_wkt_method_from_tokens, auth, err, failed);
        else if (keyword_is(kw, {"PARAMETER"}))
            read_parameter(t, i, 0x80, slots, name, auth, err, failed);
        else
            i = skip(t, i, end);
    }
    // The order of the three tests matters: after a failure with an error record the check for
    // missing children is not reached, so it cannot report children the loop never got to.
    if ((failed && err) ||
        !check_required({{&source, 434}, {&target, 435}, {&method, 439}}, name, err) || failed) {
        delete_slots(slots);
        return nullptr;
    }
    char orig[80], empty[80] = "";
    const char* mapped = map_name(0x80, name, auth, orig, empty);
    qo_geogtran* gt = qo_geogtran_new_errext(mapped, static_cast<qo_geogcs*>(source.get()),
                                             static_cast<qo_geogcs*>(target.get()),
                                             static_cast<qo_method*>(method.get()),
                                             reinterpret_cast<qo_parameter**>(slots), err);
    if (!gt) {
        delete_slots(slots);
        return nullptr;
    }
    // The owners let go only after the constructor has succeeded; before that, a return has to
    // leave them holding the parts so that these are freed.
    source.release(), target.release(), method.release();
    finish_header(gt, orig);
    common.hand_over(gt);
    if (common.metadata)
        qo_geogtran_metadata_set(gt, static_cast<qo_metadata*>(common.metadata.release()));
    return gt;
}

extern "C" void* qo_wkt_geogtran_from_str(const char* text, const char* auth, qo_errext* err)
{
    return from_text(text, auth, err, "geogtran", "geogtran", qo_wkt_geogtran_from_tokens);
}

extern "C" int qo_wkt_geogtran_to_str(const void* obj, const char* auth, int flags, int size, char* dst)
{
    int result;
    if (!start_write(obj, qo_geogtran_p(obj), flags, size, dst, &result))
        return result;
    const qo_geogtran* gt = static_cast<const qo_geogtran*>(obj);
    char nbuf[80];
    const char* name = written_name(obj, 0x80, auth, flags, nbuf);
    char auth_buf[kSmallBuf], disp_buf[kCsBuf];
    flags = prepare_common(obj, flags, auth_buf, disp_buf);
    char gcs1[kCsBuf], gcs2[kCsBuf], method[kSmallBuf], md[kSmallBuf] = "";
    char parms[24][kSmallBuf];
    // Source first, then target: the reader knows them by this order alone.
    qo_wkt_geogcs_to_str(qo_geogtran_geogcs1(gt), auth, flags, sizeof gcs1, gcs1);
    qo_wkt_geogcs_to_str(qo_geogtran_geogcs2(gt), auth, flags, sizeof gcs2, gcs2);
    qo_wkt_method_to_str(qo_geogtran_method(gt), auth, flags, sizeof method, method);
    qo_parameter** slots = qo_geogtran_parameters_ptr(gt);
    // Each buffer is emptied first, so a null slot, or no slot array at all, leaves an empty
    // piece.
    for (int k = 0; k < 24; ++k) {
        parms[k][0] = '\0';
        if (slots && slots[k])
            qo_wkt_parameter_to_str(slots[k], auth, flags, kSmallBuf, parms[k]);
    }
    if (!(flags & 0x8000))
        qo_wkt_metadata_to_str(qo_geogtran_metadata(gt), auth, flags, sizeof md, md);
    // Holds exactly 3 + 24 + 3 = 30 pieces: the two systems and the method, the parameters, then
    // metadata, display name and authority. One more piece needs a larger array.
    const char* pieces[30];
    int n = 0;
    pieces[n++] = gcs1;
    pieces[n++] = gcs2;
    pieces[n++] = method;
    for (int k = 0; k < 24; ++k)
        pieces[n++] = parms[k];
    pieces[n++] = md;
    pieces[n++] = disp_buf;
    pieces[n++] = auth_buf;
    char header[kHeadBuf];
    qo_wkt_header(header, "GEOGTRAN", name);
    return compose(dst, size, header, pieces, n, hidden_mark(obj, flags));
}
