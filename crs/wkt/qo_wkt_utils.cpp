// Helpers shared by the WKT1 readers and writers (see qo_wkt_utils.h).
#include <cmath>
#include "crs/wkt/qo_wkt_utils.h"

#include <cstdio>
#include <cstring>

#include "crs/core/qo_deflists.h"
#include "crs/core/qo_header.h"
#include "crs/core/qo_metadata.h"
#include "crs/core/qo_spheroid.h"
#include "crs/core/qo_synonym.h"
#include "crs/core/qo_unicode.h"

namespace qo_wkt {

// Carries the steps that WKT1 element readers and writers share. Reading works on a flat token
// record in which nesting is only a depth number: from_text tokenizes and calls a reader, begin
// checks the element and finds its end, and the child helpers then move one index through what
// lies inside. A helper that takes a child moves the index past it even when the child is bad, and
// sets failed instead of stopping. Children sit in owning slots until the finished object takes
// them. Writing runs through start_write, prepare_common and compose, which measures before it
// writes.
void report(qo_errext* err, int code, const char* name, const char* message)
{
    qo_err_str(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_STRING, code, name, message);
}

// Walks to the first later token that is not deeper than the start token. With depths 0,1,1,2,1,0
// the extent of token 0 ends at 5 and that of token 2 at 4.
int extent_end(const qo_wkt_tokens* t, int start)
{
    int i = start + 1;
    while (i < t->count && t->tokens[i].depth > t->tokens[start].depth)
        ++i;
    return i;
}

// Only depth decides: a token is an element when the next one before end lies deeper. A keyword
// with nothing inside it therefore looks the same as a plain value.
bool is_element(const qo_wkt_tokens* t, int i, int end)
{
    return i + 1 < end && t->tokens[i + 1].depth > t->tokens[i].depth;
}

// The same walk as extent_end, but bounded by the parent's end instead of the whole record.
int skip(const qo_wkt_tokens* t, int i, int end)
{
    int j = i + 1;
    while (j < end && t->tokens[j].depth > t->tokens[i].depth)
        ++j;
    return j;
}

bool keyword_is(const char* token, std::initializer_list<const char*> keywords)
{
    for (const char* k : keywords)
        if (qo_strcmp_ci(token, k) == 0)
            return true;
    return false;
}

int begin(const qo_wkt_tokens* t, int start, int* next, int min_tokens,
          std::initializer_list<const char*> keywords, const char* type_kw, const char* msg466,
          qo_errext* err)
{
    // Each reader that starts here wipes the error record, which is why a child read after a
    // failure goes through keep_first.
    qo_err_clear(err);
    if (start < 0 || start >= t->count) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%d", start);
        report(err, 462, type_kw, buf);
        return -1;
    }
    const int end = extent_end(t, start);
    // Set before the two checks below, so a caller can step over an element that is refused. After
    // a bad start index it stays untouched, hence the callers' preset of i + 1.
    if (next)
        *next = end;
    // The count includes the keyword itself: a keyword with three values spans 4 tokens.
    if (end - start < min_tokens) {
        report(err, 459, type_kw, nullptr);
        return -1;
    }
    if (!keyword_is(t->tokens[start].text, keywords)) {
        report(err, 466, type_kw, msg466);
        return -1;
    }
    return end;
}

bool is_value(const qo_wkt_tokens* t, int i, int end, int depth)
{
    return i < end && t->tokens[i].depth == depth + 1 && !is_element(t, i, end);
}

// A number of a definition: all of the text, and finite (an infinity, NaN or a value beyond the
// double range would make the methods' constants and the counts derived from them meaningless).
double number(const char* text, bool* ok)
{
    int good = 0;
    double v = qo_atod_chk(text, &good);
    *ok = good != 0 && text && *text && std::isfinite(v);
    // The value comes back even when ok is false, so test ok before using it.
    return v;
}

const char* map_name(int type, const char* name, const char* auth, char* orig, char* empty)
{
    // An empty orig afterwards means that no synonym replaced the name, and finish_header then
    // records no original name. The result can be the name pointer passed in, so it lives no
    // longer than that text.
    orig[0] = '\0';
    const char* mapped = qo_synonym_lookup_by_syn(type, name, auth, empty, orig);
    return mapped ? mapped : name;
}

void finish_header(void* obj, const char* orig)
{
    qo_header_set_status(obj, 2);
    qo_header_set_str_type(obj, kStrWkt1);
    if (orig && *orig)
        qo_header_set_orig_name(obj, orig);
}

bool Common::read(const qo_wkt_tokens* t, int& i, const char* elem_name, bool with_metadata,
                  qo_errext* err, bool& failed)
{
    const char* kw = t->tokens[i].text;
    Own* slot = nullptr;
    int dup = 0;
    TokenReader reader = nullptr;
    if (qo_strcmp_ci(kw, "AUTHORITY") == 0) {
        slot = &authority, dup = 403, reader = qo_wkt_authority_from_tokens;
    } else if (qo_strcmp_ci(kw, "DISPNAME") == 0) {
        slot = &dispname, dup = 470, reader = qo_wkt_dispname_from_tokens;
    } else if (with_metadata && qo_strcmp_ci(kw, "METADATA") == 0) {
        slot = &metadata, dup = 472, reader = qo_wkt_metadata_from_tokens;
    } else {
        // The index has not moved, so the caller can try the token as another kind of child.
        return false;
    }
    if (*slot) {
        report(err, dup, elem_name, elem_name);
        failed = true;
        // There is no end parameter here; the depth test stops the walk at the child's own end.
        i = skip(t, i, t->count);
        return true;
    }
    // Preset so that the caller's loop moves on even when the reader leaves next alone.
    int next = i + 1;
    void* obj = keep_first(err, failed, [&] { return reader(t, nullptr, i, &next, err); });
    i = next;
    if (!obj)
        failed = true;
    // A failed read leaves the slot empty, so a second child of the same kind is read and not
    // reported as a duplicate.
    slot->reset(obj);
    return true;
}

// Releasing passes ownership to obj. The metadata stays behind and is deleted with this struct
// unless the caller takes it first.
void Common::hand_over(void* obj)
{
    if (authority)
        qo_object_authority_set(obj, static_cast<qo_authority*>(authority.release()));
    if (dispname)
        qo_object_dispname_set(obj, static_cast<qo_dispname*>(dispname.release()));
}

bool refuse_unit_child(const qo_wkt_tokens* t, int& i, int end, const char* elem_name,
                       qo_errext* err, bool& failed)
{
    // The keyword counts only on an element, so a plain value whose text happens to be "UNIT" is
    // not refused.
    const char* kw = t->tokens[i].text;
    if (!is_element(t, i, end) ||
        !keyword_is(kw, {"UNIT", "ANGLEUNIT", "LENGTHUNIT", "SCALEUNIT", "TIMEUNIT", "PARAMETRICUNIT",
                         "ANGUNIT", "LINUNIT", "PARAMUNIT", "AREAUNIT"}))
        return false;
    keep_first(err, failed, [&]() -> void* {
        report(err, 461, elem_name, kw);
        return nullptr;
    });
    failed = true;
    i = skip(t, i, end);
    return true;
}

void read_child(const qo_wkt_tokens* t, int& i, int end, Own& slot, int dup, const char* elem_name,
                TokenReader reader, const char* auth, qo_errext* err, bool& failed)
{
    // The first child wins: a duplicate is reported and stepped over without being read.
    if (slot) {
        report(err, dup, elem_name, elem_name);
        failed = true;
        i = skip(t, i, end);
        return;
    }
    int next = i + 1;
    void* obj = keep_first(err, failed, [&] { return reader(t, auth, i, &next, err); });
    i = next;
    if (!obj)
        failed = true;
    slot.reset(obj);
}

bool check_required(std::initializer_list<std::pair<const Own*, int>> required,
                    const char* elem_name, qo_errext* err)
{
    for (const auto& r : required) {
        if (!*r.first) {
            report(err, r.second, elem_name, elem_name);
            return false;
        }
    }
    return true;
}

bool unnamed(const char* name)
{
    return qo_strcmp_ci(name, "unknown") == 0;
}

bool wgs84_ellipsoid(const qo_spheroid* sph)
{
    // The flattening decides between near twins: GRS 80 has the same axis, but its flattening
    // differs by about 1.6e-11, far above the 1e-15 allowed.
    return qo_spheroid_p(sph) && std::fabs(qo_spheroid_axis(sph) - 6378137.0) < 1e-6 &&
           std::fabs(qo_spheroid_flattening(sph) - 1.0 / 298.257223563) < 1e-15;
}

// Takes over parm in both outcomes: it ends up in a slot or is deleted, so the caller must not use
// it after a false. The codes separate an unknown name (423), a known one outside the mask (424)
// and a slot out of range or already filled (411).
bool place_parameter(void* parm, int mask, void** slots, const char* elem_name, qo_errext* err)
{
    // The slot is chosen by the name the synonyms gave; reports quote the name as written.
    char pname[80];
    qo_object_name(parm, pname);
    const qo_parmlist_entry* row = qo_parmlist_from_name(qo_header_get_name(parm));
    int code = 0;
    if (!row)
        code = 423;
    else if (!(row->mask & mask))
        code = 424;
    else if (row->index < 0 || row->index >= 24 || slots[row->index])
        code = 411;
    if (code) {
        qo_err_fmt(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_STRING, code, elem_name, "%s: %s", elem_name,
                   pname);
        qo_object_del(parm);
        return false;
    }
    slots[row->index] = parm;
    return true;
}

void read_parameter(const qo_wkt_tokens* t, int& i, int mask, void** slots, const char* elem_name,
                    const char* auth, qo_errext* err, bool& failed)
{
    int next = i + 1;
    void* p = keep_first(err, failed, [&] { return qo_wkt_parameter_from_tokens(t, auth, i, &next, err); });
    i = next;
    if (!p) {
        failed = true;
        return;
    }
    // keep_first passes on only a pointer, so the outcome travels through this captured flag.
    bool placed = false;
    keep_first(err, failed, [&]() -> void* {
        placed = place_parameter(p, mask, slots, elem_name, err);
        return nullptr;
    });
    if (!placed)
        failed = true;
}

void delete_slots(void** slots)
{
    for (int k = 0; k < 24; ++k) {
        qo_object_del(slots[k]);
        // Cleared so that a second call does not delete the same object twice.
        slots[k] = nullptr;
    }
}

// The result may point into buf or into obj, so both must outlive its use. Flag 0x80 asks for the
// object's own name; otherwise an authority's synonym is tried, or, without an authority, the name
// as it was read.
const char* written_name(const void* obj, int type, const char* auth, int flags, char* buf)
{
    const char* name = qo_header_get_name(obj);
    if (flags & 0x80)
        return name;
    if (auth && *auth) {
        char empty[80] = "";
        const char* r = qo_synonym_lookup_by_act(type, name, auth, empty, buf);
        if (buf[0])
            return buf;
        return r && *r ? r : name;
    }
    const char* orig = qo_header_get_orig_name(obj);
    return orig && *orig ? orig : name;
}

int prepare_common(const void* obj, int flags, char* auth_buf, char* disp_buf)
{
    auth_buf[0] = disp_buf[0] = '\0';
    void* o = const_cast<void*>(obj);
    // Mode 1 writes the authority here and clears the bits, so the parts below do not repeat it;
    // mode 2 writes it and leaves the bits on for them. Display names follow the same rule with
    // 0x10 and 0x20: flags 0x11 come back as 0, while 0x22 come back unchanged.
    const int a = flags & 0x3;
    if (a == 1 || a == 2) {
        if (void* au = qo_object_authority(o))
            qo_wkt_authority_to_str(au, nullptr, flags | static_cast<int>(0x80000000u), kSmallBuf,
                                    auth_buf);
        if (a == 1)
            flags &= ~0x3;
    }
    const int d = flags & 0x30;
    if (d == 0x10 || d == 0x20) {
        if (void* dn = qo_object_dispname(obj))
            qo_wkt_dispname_to_str(dn, nullptr, flags | static_cast<int>(0x80000000u), kCsBuf,
                                   disp_buf);
        if (d == 0x10)
            flags &= ~0x30;
    }
    return flags;
}

int compose(char* dst, int size, const char* header, const char* const* pieces, int count,
            bool hidden)
{
    // The header must arrive with its bracket open, as only the closing one is added. A
    // 12-character header with the piece "1.0" needs 12 + 4 + 1 = 17 characters.
    long len = static_cast<long>(std::strlen(header));
    for (int k = 0; k < count; ++k)
        if (pieces[k] && *pieces[k])
            len += static_cast<long>(std::strlen(pieces[k])) + 1;
    if (hidden)
        len += 16;
    len += 1;
    // The length returned leaves out the terminator: for 17 characters a size of 17 fails and
    // returns 17, while 18 fits.
    if (len > size - 1) {
        if (size > 0)
            dst[0] = '\0';
        return static_cast<int>(len);
    }
    int n = qo_strcpy(dst, header);
    for (int k = 0; k < count; ++k) {
        if (pieces[k] && *pieces[k]) {
            dst[n++] = ',';
            n += qo_strcpy(dst + n, pieces[k]);
        }
    }
    if (hidden)
        n += qo_strcpy(dst + n, ",AUTOGENERATED[]");
    dst[n++] = ']';
    dst[n] = '\0';
    return 0;
}

int compose(char* dst, int size, const char* header, std::initializer_list<const char*> pieces,
            bool hidden)
{
    return compose(dst, size, header, pieces.begin(), static_cast<int>(pieces.size()), hidden);
}

bool start_write(const void* obj, bool type_ok, int flags, int size, char* dst, int* result)
{
    *result = 0;
    if (!dst) {
        *result = -1;
        return false;
    }
    if (size > 0)
        dst[0] = '\0';
    if (!type_ok)
        return false;
    // A hidden object without flag 0x4000 and an object of the wrong type both end as an empty
    // text with result 0; only a null dst gives -1.
    if (qo_object_is_hidden(obj) && !(flags & 0x4000))
        return false;
    return true;
}

bool hidden_mark(const void* obj, int flags)
{
    return (flags & 0x4000) && qo_object_is_hidden(obj);
}

char* format_number(char* buf, double x)
{
    return qo_dtoa(buf, 16, x);
}

void report_tokens(const qo_wkt_tokens& rec, const char* type_kw, qo_errext* err, bool formatted)
{
    if (formatted)
        qo_err_fmt(err, rec.level, QO_ERR_CAT_STRING, rec.code, type_kw, "%s", rec.message);
    else
        qo_err_str(err, rec.level, QO_ERR_CAT_STRING, rec.code, type_kw, rec.message);
}

void* from_text(const char* text, const char* auth, qo_errext* err, const char* keyword,
                const char* type_kw, TokenReader reader)
{
    // Null or empty text gives no object and leaves the error record as it was.
    if (!text || !*text)
        return nullptr;
    qo_wkt_tokens rec;
    const int rc = qo_wkt_str_to_tokens(&rec, text, keyword);
    if (rec.level != 0)
        report_tokens(rec, type_kw, err, false);
    if (rc != 0)
        return nullptr;
    return reader(&rec, auth, 0, nullptr, err);
}

}  // namespace qo_wkt
