// Helpers shared by the WKT2 readers and writers (see qo_wkt2_utils.h).
#include "crs/wkt/qo_wkt2_utils.h"

#include "crs/core/qo_axis.h"
#include "crs/core/qo_deflists.h"
#include "crs/core/qo_header.h"
#include "crs/core/qo_metadata.h"
#include "crs/core/qo_object.h"
#include "crs/core/qo_synonym.h"

namespace qo_wkt2 {

// Gives the readers and writers of WKT2 elements their common steps. The child helpers that take i
// by reference read the element there and move i past it, keep the object in an owning slot and
// mark a failure in the ReadState passed along with them, which also decides whether a later
// report may enter the error record. Once an object is built, finish stamps it and hands it its
// identifier. For writing, id_text and metadata_text fill caller buffers with optional pieces,
// leaving an empty string where nothing is to be written.
bool deeper(const qo_wkt_tokens* t, int i, int end, int depth)
{
    return i >= end || t->tokens[i].depth > depth + 1;
}

void read_child(const qo_wkt_tokens* t, int& i, int end, Own& slot, int dup, const char* elem_name,
                TokenReader reader, const char* auth, qo_errext* err, ReadState& st,
                bool absent_on_failure)
{
    // The report is filed before failed is set: keep_first looks at st, and with failed already
    // set it would treat this first report as a late one.
    if (slot) {
        keep_first(err, st, [&]() -> void* {
            qo_wkt::report(err, dup, elem_name, elem_name);
            return nullptr;
        });
        st.failed = true;
        i = qo_wkt::skip(t, i, end);
        return;
    }
    int next = i + 1;
    void* obj = keep_first(err, st, [&] { return reader(t, auth, i, &next, err); });
    // A reader that sets next to a position not beyond i would stall the caller's loop, so the
    // whole child is skipped in that case.
    i = next > i ? next : qo_wkt::skip(t, i, end);
    // With an error record a null object is a failure whatever absent_on_failure says; the flag
    // only counts when err is null.
    if (!obj && !(absent_on_failure && !err))
        st.failed = true;
    slot.reset(obj);
}

bool read_id(const qo_wkt_tokens* t, int& i, int end, Own& id, const char* elem_name,
             qo_errext* err, ReadState& st)
{
    // The result tells whether the token was an identifier, not whether it was read well: a broken
    // or second one also answers true and shows only in st.
    if (!qo_wkt2_authority_check(t->tokens[i].text))
        return false;
    read_child(t, i, end, id, 403, elem_name, qo_wkt2_authority_from_tokens, nullptr, err, st);
    return true;
}

TokenReader unit_reader(const char* keyword)
{
    static const struct {
        const char* keyword;
        TokenReader reader;
    } kUnits[] = {
        {"unit", qo_wkt2_unit_from_tokens},
        {"angleunit", qo_wkt2_angunit_from_tokens},
        {"lengthunit", qo_wkt2_linunit_from_tokens},
        {"scaleunit", qo_wkt2_scaleunit_from_tokens},
        {"timeunit", qo_wkt2_timeunit_from_tokens},
        {"parametricunit", qo_wkt2_paramunit_from_tokens},
    };
    // The whole keyword is compared, ignoring case, so LengthUnit finds the linear reader and does
    // not match the bare unit row.
    for (const auto& u : kUnits)
        if (qo_strcmp_ci(keyword, u.keyword) == 0)
            return u.reader;
    return nullptr;
}

void finish(void* obj, const char* orig, Own& id)
{
    qo_header_set_status(obj, 2);
    qo_header_set_str_type(obj, kStrWkt2);
    if (orig && *orig)
        qo_header_set_orig_name(obj, orig);
    // Ownership passes only when the object accepts the identifier; otherwise id still holds it
    // and deletes it.
    if (id && qo_object_authority_set(obj, static_cast<qo_authority*>(id.get())))
        id.release();
}

const char* written_name(const void* obj, int type, const char* auth, int flags, char* buf)
{
    const char* name = qo_header_get_name(obj);
    if (flags & 0x80)
        return name;
    if (auth && *auth) {
        char empty[80] = "";
        const char* r = qo_synonym_lookup_by_act(type, name, auth, empty, buf);
        // An empty or missing answer falls back to the internal name; the first-given name is not
        // consulted once a synonym authority is named.
        return r && *r ? r : name;
    }
    const char* orig = qo_header_get_orig_name(obj);
    return orig && *orig ? orig : name;
}

int id_text(const void* obj, int flags, char* buf)
{
    buf[0] = '\0';
    const int a = flags & 0x3;
    // Values 0 and 3 of the low two bits write nothing and pass the flags on unchanged. Flags 0x81
    // write the ID and answer 0x80, while 0x82 write it and answer 0x82. The answer does not
    // depend on whether the object has an authority.
    if (a != 1 && a != 2)
        return flags;
    const int nested = a == 1 ? flags & ~0x3 : flags;
    if (void* au = qo_object_authority(const_cast<void*>(obj)))
        qo_wkt2_authority_to_str(au, nullptr, nested | static_cast<int>(0x80000000u), kSmallBuf, buf);
    return nested;
}

void* from_text(const char* text, const char* auth, qo_errext* err, const char* keyword,
                const char* alt, const char* type_kw, TokenReader reader)
{
    if (!text || !*text)
        return nullptr;
    qo_wkt_tokens rec;
    const int rc = qo_wkt2_str_to_tokens(&rec, text, keyword, alt);
    // The tokenizer's report is passed on before rc is tested, so it reaches the caller even when
    // rc is 0 and reading goes on.
    if (rec.level != 0)
        qo_wkt::report_tokens(rec, type_kw, err, false);
    if (rc != 0)
        return nullptr;
    // The token record is local to this call, so the object returned must not point into it.
    return reader(&rec, auth, 0, nullptr, err);
}

void fail(qo_errext* err, ReadState& st, int code, const char* elem_name)
{
    keep_first(err, st, [&]() -> void* {
        qo_wkt::report(err, code, elem_name, elem_name);
        return nullptr;
    });
    st.failed = true;
}

void AxisDel::operator()(void* p) const
{
    // The unit is reached through the axis, so it has to go first; after qo_object_del the axis
    // can no longer be asked for it.
    if (qo_axis_p(p))
        qo_unit_del(qo_axis_unit(static_cast<qo_axis*>(p)));
    qo_object_del(p);
}

void read_axis(const qo_wkt_tokens* t, int& i, int end, AxisOwn* axes, int n, const char* elem_name,
               const char* auth, qo_errext* err, ReadState& st)
{
    // Axes fill from the front, so k is both the number held and the next free place. With n = 2
    // and both held, k reaches 2 and the extra axis is skipped whole.
    int k = 0;
    while (k < n && axes[k])
        ++k;
    if (k == n) {
        fail(err, st, 476, elem_name);
        i = qo_wkt::skip(t, i, end);
        return;
    }
    int next = i + 1;
    void* axis = keep_first(err, st, [&] { return qo_wkt2_axis_from_tokens(t, auth, i, &next, err); });
    i = next > i ? next : qo_wkt::skip(t, i, end);
    if (!axis && err)
        st.failed = true;
    // A failed axis leaves place k empty, so the next AXIS child goes into the same place.
    axes[k].reset(axis);
}

const qo_unit* axis_unit(const AxisOwn& axis)
{
    return axis ? qo_axis_unit(static_cast<const qo_axis*>(axis.get())) : nullptr;
}

// Axis units are compared as units of any kind: the AXIS reader gives a generic unit for
// UNIT and an angular or linear one for ANGLEUNIT and LENGTHUNIT.
const qo_unit* axes_unit(const AxisOwn* axes, const char* elem_name, qo_errext* err, ReadState& st)
{
    // Two entries are read whatever the caller holds, so axes must have at least two places,
    // though either may be empty.
    const qo_unit* u1 = axis_unit(axes[0]);
    const qo_unit* u2 = axis_unit(axes[1]);
    if (!u1 && !u2)
        return nullptr;
    if (!u1 || !u2) {
        fail(err, st, 478, elem_name);
        return nullptr;
    }
    if (!qo_unit_eq(u1, u2)) {
        fail(err, st, 477, elem_name);
        return nullptr;
    }
    // The pointer is borrowed from the first axis and lasts no longer than that axis's unit. A
    // null answer can mean no units or a failure; st tells the two apart.
    return u1;
}

namespace {

// The first child called name of the element at start, within its own extent.
int own_child(const qo_wkt_tokens* t, const char* name, int start, int end)
{
    // For an element at depth 1 only tokens at depth 2 match; those at depth 3 belong to its
    // children and are passed over.
    const int depth = t->tokens[start].depth + 1;
    for (int i = start + 1; i < end; ++i)
        if (t->tokens[i].depth == depth && qo_strcmp_ci(t->tokens[i].text, name) == 0)
            return i;
    return -1;
}

}  // namespace

// Only the element's own children are looked at: a system nested in a compound system
// does not take the AREA of its sibling.
void* read_extents(const qo_wkt_tokens* t, int start, int end, bool accuracy, const char* auth,
                   qo_errext* err, const ReadState& st)
{
    auto piece = [&](const char* name, TokenReader reader) -> void* {
        const int k = own_child(t, name, start, end);
        if (k < 0)
            return nullptr;
        // No next is asked for, because the lookup runs beside the caller's walk and does not move
        // it. Since st is const, a piece that fails does not fail the element.
        return keep_first(err, st, [&] { return reader(t, auth, k, nullptr, err); });
    };
    void* area = piece("area", qo_wkt2_area_from_tokens);
    void* bbox = piece("bbox", qo_wkt2_bbox_from_tokens);
    void* acc = accuracy ? piece("operationaccuracy", qo_wkt2_accuracy_from_tokens) : nullptr;
    return qo_wkt2_merge_metadatas(area, bbox, acc);
}

void Slots::clear()
{
    // Each pointer is nulled after deletion because the destructor calls clear again and would
    // otherwise delete the same parameter twice.
    for (void*& s : p) {
        qo_object_del(s);
        s = nullptr;
    }
}

void Slots::release()
{
    // Nothing is deleted here. This belongs after a successful construction only, as the slots
    // were the last to hold these pointers.
    for (void*& s : p)
        s = nullptr;
}

bool place_parameter(void* parm, int mask, Slots& slots, const char* elem_name, qo_errext* err)
{
    const char* orig = qo_header_get_orig_name(parm);
    // The report shows the spelling the user gave, which may differ from the mapped name that
    // decided the code.
    const char* written = orig && *orig ? orig : qo_header_get_name(parm);
    const qo_parmlist_entry* row = qo_parmlist_from_code(qo_object_code(parm));
    int code = 0;
    // The row must be known before its mask is read, and its index must lie in 0 to 23 before it
    // is used on the slots. A row mask of 0x5 against mask 0x2 shares no bit and gives 424.
    if (!row)
        code = 423;
    else if (!(row->mask & mask))
        code = 424;
    else if (row->index < 0 || row->index >= 24 || slots.p[row->index])
        code = 411;
    if (code) {
        qo_err_fmt(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_STRING, code, elem_name, "%s: %s", elem_name,
                   written);
        // Deleted only after the report, since written points into the parameter.
        qo_object_del(parm);
        return false;
    }
    slots.p[row->index] = parm;
    return true;
}

void read_parameter(const qo_wkt_tokens* t, int& i, int end, TokenReader reader, int mask, Slots& slots,
                    const char* elem_name, const char* auth, qo_errext* err, ReadState& st)
{
    int next = i + 1;
    void* p = keep_first(err, st, [&] { return reader(t, auth, i, &next, err); });
    i = next > i ? next : qo_wkt::skip(t, i, end);
    // Unlike read_child there is no way to count a failed parameter as absent: null fails the
    // element even without an error record.
    if (!p) {
        st.failed = true;
        return;
    }
    // The outcome comes back through this captured flag, because the lambda has to return a
    // pointer and returns null either way.
    bool placed = false;
    keep_first(err, st, [&]() -> void* {
        placed = place_parameter(p, mask, slots, elem_name, err);
        return nullptr;
    });
    if (!placed)
        st.failed = true;
}

void metadata_text(const void* md, const char* auth, int flags, char* buf)
{
    buf[0] = '\0';
    if (md && !(flags & 0x8000))
        qo_wkt2_metadata_to_str(md, auth, flags, kSmallBuf, buf);
}

}  // namespace qo_wkt2
