// XML form: the small elements that other elements contain. AUTHORITY (authname, authcode,
// authver), DISPNAME (uname, UTF-8), METADATA (the extent of use: llon slat rlon nlat in the
// extent's angular unit, primem in degrees, factor, accuracy, areacode) and ARRAY (a named
// list of 1 to 16 numbers in VALUE items).
//   <AUTHORITY authname="EPSG" authcode="4326"/>
//   <METADATA name="World" llon="-180.0" slat="-90.0" rlon="180.0" nlat="90.0" .../>
//   <ARRAY name="a" num_values="2"><VALUE>1.0</VALUE><VALUE>2.0</VALUE></ARRAY>
#include <cstdio>
#include <cstring>

#include "crs/core/qo_axis.h"
#include "crs/core/qo_extent.h"
#include "crs/core/qo_header.h"
#include "crs/core/qo_metadata.h"
#include "crs/core/qo_unicode.h"
#include "crs/xmlproj4/qo_pxml_utils.h"

using namespace qo_pxml;

extern "C" {

// Readers here turn the innermost elements into objects, and writers do the reverse. A reader
// takes its attributes as text, parses the numbers, walks the children where it expects some, and
// builds the object once the checks before the constructor have passed, so a failed read returns
// null and leaves nothing for the caller to free. A writer first asks writable, then builds a new
// element which the caller owns.
void* qo_pxml_xd_to_authority(const qo_xd* e, const char*, qo_errext* err)
{
    qo_err_clear(err);
    if (!e)
        return nullptr;
    const char* authname = attr(e, "authname");
    const char* authver = attr(e, "authver");
    const char* authcode = attr(e, "authcode");
    // Both required attributes are tested before the function gives up, so an element lacking both
    // reports 474 and then 473.
    if (!authname)
        report(err, 474, "qo_pxml_xd_to_authority");
    if (!authcode)
        report(err, 473, authname ? authname : "");
    if (!authname || !authcode)
        return nullptr;
    // The code must be a whole number, since the object stores it as an int: "4326" becomes 4326,
    // and text that integer rejects ends the read.
    int code = 0;
    if (!integer(authcode, "authcode", authname, &code, err))
        return nullptr;
    qo_authority* a = qo_authority_new_errext(authname, code, authver, err);
    if (a)
        finish_header(a, nullptr);
    return a;
}

qo_xd* qo_pxml_xd_from_authority(const void* obj, const char*, int flags)
{
    if (!writable(obj, qo_authority_p(obj), flags))
        return nullptr;
    const auto* a = static_cast<const qo_authority*>(obj);
    Tree e(qo_xd_new_item_e("authority", nullptr, kUpper));
    if (!e)
        return nullptr;
    // Sixteen characters hold any 32-bit int: the longest, -2147483648, takes 11 and the
    // terminator one more.
    char code[16], version[32];
    std::snprintf(code, sizeof code, "%d", qo_authority_authcode(a));
    qo_authority_version(a, version);
    // qo_xd_add_attr returns nonzero on failure, which ends the chain and leaves the unfinished
    // element to Tree. An empty version is left out, so the reader sees authver as absent.
    if (qo_xd_add_attr(e.get(), "authname", qo_header_get_name(obj)) ||
        qo_xd_add_attr(e.get(), "authcode", code) ||
        (version[0] && qo_xd_add_attr(e.get(), "authver", version)))
        return nullptr;
    return e.release();
}

void* qo_pxml_xd_to_dispname(const qo_xd* e, const char*, qo_errext* err)
{
    qo_err_clear(err);
    if (!e)
        return nullptr;
    // The attribute goes straight to the constructor, so a missing uname arrives there as null and
    // the outcome is the constructor's to report through err.
    qo_dispname* d = qo_dispname_new_errext(attr(e, "uname"), err);
    if (d)
        finish_header(d, nullptr);
    return d;
}

qo_xd* qo_pxml_xd_from_dispname(const void* obj, const char*, int flags)
{
    if (!writable(obj, qo_dispname_p(obj), flags))
        return nullptr;
    char utf8[241];
    qo_str_uni_to_utf8(utf8, qo_dispname_uname_get(static_cast<const qo_dispname*>(obj)), 240);
    Tree e(qo_xd_new_item_e("dispname", nullptr, kUpper));
    if (!e || qo_xd_add_attr(e.get(), "uname", utf8))
        return nullptr;
    return e.release();
}

void* qo_pxml_xd_to_metadata(const qo_xd* e, const char* auth, qo_errext* err)
{
    qo_err_clear(err);
    if (!e)
        return nullptr;
    const char* name = attr(e, "name");
    if (!name)
        name = "";
    bool failed = false;
    // Slots 0 to 3 follow the order of the names in required, slot 4 is primem and slot 5 factor.
    // The last two start at their defaults, 0.0 and pi/180, the radians in one degree, so bounds
    // without a factor count as degrees.
    double ext[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.017453292519943295};
    const char* const required[4] = {"llon", "slat", "rlon", "nlat"};
    // The loop goes on after a bad bound so that one pass covers all four; the failed flag stops
    // the read only after the optional attributes have been tried too.
    for (int k = 0; k < 4; ++k) {
        const char* t = attr(e, required[k]);
        if (!t) {
            report(err, 471, name);
            failed = true;
        } else if (!number(t, required[k], name, &ext[k], err)) {
            failed = true;
        }
    }
    double accuracy = 999.0;
    int areacode = 0;
    // An absent optional attribute keeps its default, but one that is present and unreadable fails
    // the whole element.
    if (const char* t = attr(e, "primem"); t && !number(t, "primem", name, &ext[4], err))
        failed = true;
    if (const char* t = attr(e, "factor"); t && !number(t, "factor", name, &ext[5], err))
        failed = true;
    if (const char* t = attr(e, "accuracy"); t && !number(t, "accuracy", name, &accuracy, err))
        failed = true;
    if (const char* t = attr(e, "areacode"); t && !integer(t, "areacode", name, &areacode, err))
        failed = true;
    if (failed)
        return nullptr;
    Walk w(name, err);
    Common common;
    for (const qo_xd* c = e->child; c; c = c->next)
        common.read(w, c, child_type(c), false, auth);
    if (w.failed())
        return nullptr;
    // The values are placed by position, so the order of ext has to match the field order of
    // qo_gcs_extent.
    const qo_gcs_extent extent{ext[0], ext[1], ext[2], ext[3], ext[4], ext[5]};
    qo_metadata* md = qo_metadata_new_errext(name, &extent, areacode, accuracy, err);
    if (!md)
        return nullptr;
    finish_header(md, nullptr);
    common.hand_over(md);
    return md;
}

qo_xd* qo_pxml_xd_from_metadata(const void* obj, const char*, int flags)
{
    if (!writable(obj, qo_metadata_p(obj), flags))
        return nullptr;
    const auto* md = static_cast<const qo_metadata*>(obj);
    const qo_gcs_extent* x = qo_metadata_gcs_extent_ptr(md);
    // The optional attributes are written even when they equal the reader's defaults, so the text
    // does not depend on those defaults when it is read back.
    Element el(obj, "metadata", flags);
    el.attr("name", qo_header_get_name(obj));
    el.number("llon", x->west);
    el.number("slat", x->south);
    el.number("rlon", x->east);
    el.number("nlat", x->north);
    el.number("primem", x->central_meridian);
    el.number("factor", x->angular_factor);
    el.number("accuracy", qo_metadata_accuracy(md));
    el.integer("areacode", qo_metadata_areacode(md));
    return el.finish();
}

void* qo_pxml_xd_to_array(const qo_xd* e, const char* auth, qo_errext* err)
{
    qo_err_clear(err);
    if (!e)
        return nullptr;
    const char* name = attr(e, "name");
    if (!name)
        name = "";
    const char* count_text = attr(e, "num_values");
    if (!count_text) {
        report(err, 448, name);
        report(err, 425, name);
        return nullptr;
    }
    int count = 0;
    if (!integer(count_text, "num_values", name, &count, err))
        return nullptr;
    // This check must come before any VALUE is stored: it keeps count within the 16 places of
    // values.
    if (count < 1 || count > 16) {
        report(err, 425, name);
        return nullptr;
    }
    double values[16] = {};
    int n = 0;
    Walk w(name, err);
    Own dispname;
    bool failed = false;
    for (const qo_xd* c = e->child; c && !failed && !w.failed(); c = c->next) {
        if (qo_strcmp_ci(c->name, "value") == 0) {
            // Testing n before the store keeps the index below count. With num_values="2", a third
            // VALUE finds n at 2, reports 425 and ends the loop.
            if (n == count) {
                report(err, 425, name);
                failed = true;
            } else if (!number(c->text, "VALUE", name, &values[n++], err)) {
                failed = true;
            }
        } else if (child_type(c) == QO_TYPE_DISPNAME) {
            w.read(c, dispname, 470, qo_pxml_xd_to_dispname, auth);
        }
    }
    if (failed || w.failed())
        return nullptr;
    // Too few items are an error as well: num_values="3" with two VALUE elements leaves n at 2 and
    // reports 425.
    if (n < count) {
        report(err, 425, name);
        return nullptr;
    }
    qo_array* a = qo_array_new_errext(name, count, values, err);
    if (!a)
        return nullptr;
    finish_header(a, nullptr);
    // The display name was held by the reader until now; release gives it to the array, so it is
    // not deleted when the function returns.
    if (dispname)
        qo_object_dispname_set(a, static_cast<qo_dispname*>(dispname.release()));
    return a;
}

qo_xd* qo_pxml_xd_from_array(const void* obj, const char*, int flags)
{
    if (!writable(obj, qo_array_p(obj), flags))
        return nullptr;
    const auto* a = static_cast<const qo_array*>(obj);
    Element el(obj, "array", flags, false);
    el.attr("name", qo_header_get_name(obj));
    const int count = qo_array_num_values(a);
    el.integer("num_values", count);
    const double* values = qo_array_values_pointer(a);
    // The second limit matches the reader, which accepts at most 16 items.
    for (int k = 0; k < count && k < 16; ++k) {
        char buf[QO_DTOA_BUF_SIZE + 8];
        el.child(qo_xd_new_item_e("value", qo_dtoa(buf, 16, values[k]), kUpper));
    }
    return el.finish();
}

}  // extern "C"
