// WKT2 projected system PROJCRS (also read as PROJECTEDCRS): BASEGEODCRS, a CONVERSION with
// the projection and its PARAMETERs, CS[Cartesian,2] with easting and northing axes, UNIT.
// Parameters are kept in the system's units (angles in the base system's angular unit,
// lengths in the linear unit), written with that unit and converted from another unit on
// reading. Also the operations on a horizontal system of either kind.
#include "crs/core/qo_deflists.h"
#include "crs/core/qo_geogcs.h"
#include "crs/core/qo_header.h"
#include "crs/core/qo_parameter.h"
#include "crs/core/qo_projcs.h"
#include "crs/core/qo_projection.h"
#include "crs/math/qo_tolerance.h"
#include "crs/wkt/qo_wkt2_utils.h"

namespace qo_wkt2_projcs_impl {

using qo_wkt2::Own;
using qo_wkt2::ReadState;

constexpr char kAxes[] = "CS[Cartesian,2],AXIS[\"Easting (E)\",east],AXIS[\"Northing (N)\",north]";

// What the children of a PROJCRS give while it is read.
struct Parts {
    Own gcs, projection, unit;
    qo_wkt2::Slots slots;
    Own slot_units[24];  // the unit each PARAMETER was written with, when it had one
};

// The unit child of the PARAMETER at token i (extent up to end), read by the reader of its
// kind into unit; false when it fails to read.
bool read_parameter_unit(const qo_wkt_tokens* t, int i, int end, const char* auth, qo_errext* err, Own& unit)
{
    const int depth = t->tokens[i].depth + 1;
    for (int j = i + 2; j < end; ++j) {
        if (t->tokens[j].depth != depth || !qo_wkt::is_element(t, j, end))
            continue;
        if (qo_wkt::TokenReader reader = qo_wkt2::unit_reader(t->tokens[j].text)) {
            unit.reset(reader(t, auth, j, nullptr, err));
            return unit != nullptr;
        }
    }
    return true;
}

// A PARAMETER of the conversion: read with its unit and placed in the slot of its code.
// A parameter that fails to read or is refused makes the system fail.
void read_conversion_parameter(const qo_wkt_tokens* t, int& i, int end, Parts& parts, const char* conv,
                               const char* auth, qo_errext* err, ReadState& st)
{
    const int pend = qo_wkt::skip(t, i, end);
    Own unit;
    void* parm = qo_wkt2::keep_first(err, st, [&]() -> void* {
        int next = pend;
        void* p = qo_wkt2_parameter_from_tokens(t, auth, i, &next, err);
        if (p && !read_parameter_unit(t, i, pend, auth, err, unit)) {
            qo_object_del(p);
            p = nullptr;
        }
        return p;
    });
    i = pend;
    if (!parm) {
        st.failed = true;
        return;
    }
    const int slot = qo_parmlist_index_from_code(qo_object_code(parm));
    bool placed = false;
    qo_wkt2::keep_first(err, st, [&]() -> void* {
        placed = qo_wkt2::place_parameter(parm, 0x2, parts.slots, conv, err);
        return nullptr;
    });
    if (!placed)
        st.failed = true;
    else if (slot >= 0 && slot < 24)
        parts.slot_units[slot] = std::move(unit);
}

// The CONVERSION at token i: its METHOD (or PROJECTION) and PARAMETERs; every other child is
// passed over. A second method, in this conversion or after an earlier one, gives 414.
void read_conversion(const qo_wkt_tokens* t, int& i, int end, Parts& parts, const char* name,
                     const char* auth, qo_errext* err, ReadState& st)
{
    const int cend = qo_wkt::skip(t, i, end);
    if (parts.projection) {
        qo_wkt2::fail(err, st, 414, name);
        i = cend;
        return;
    }
    if (cend - i < 2) {
        qo_wkt2::keep_first(err, st, [&]() -> void* {
            qo_wkt::report(err, 459, "projcrs", nullptr);
            return nullptr;
        });
        st.failed = true;
        i = cend;
        return;
    }
    const char* conv = t->tokens[i + 1].text;
    for (int j = i + 2; j < cend && st.go_on(err);) {
        const char* k = t->tokens[j].text;
        if (!qo_wkt::is_element(t, j, cend))
            j = qo_wkt::skip(t, j, cend);
        else if (qo_wkt2_projection_check(k))
            qo_wkt2::read_child(t, j, cend, parts.projection, 414, conv, qo_wkt2_projection_from_tokens, auth,
                                err, st);
        else if (qo_wkt2_parameter_check(k))
            read_conversion_parameter(t, j, cend, parts, conv, auth, err, st);
        else
            j = qo_wkt::skip(t, j, cend);
    }
    i = cend;
}

// Factor of the unit a slot's values are kept in; 0 for a parameter without a unit kind.
double slot_factor(int unit_type, const qo_geogcs* gcs, const qo_unit* linunit)
{
    switch (unit_type) {
    case QO_PARM_UNIT_ANGULAR:
        return qo_angunit_factor(qo_geogcs_unit(gcs));
    case QO_PARM_UNIT_LINEAR:
        return qo_linunit_factor(linunit);
    case QO_PARM_UNIT_SCALE:
        return 1.0;
    default:
        return 0.0;
    }
}

// Whether a unit read with a parameter is of the kind its slot keeps.
bool unit_fits(int unit_type, const qo_unit* u)
{
    switch (unit_type) {
    case QO_PARM_UNIT_ANGULAR:
        return qo_angunit_p(u) != 0;
    case QO_PARM_UNIT_LINEAR:
        return qo_linunit_p(u) != 0;
    case QO_PARM_UNIT_SCALE:
        return qo_scaleunit_p(u) != 0;
    default:
        return false;
    }
}

// Values written with another unit than their slot's are converted into the slot's unit.
// A unit of another kind than the slot's (a length given to an angle) leaves the value as
// written.
void convert_parameters(Parts& parts)
{
    const qo_geogcs* gcs = static_cast<const qo_geogcs*>(parts.gcs.get());
    const qo_unit* linunit = static_cast<const qo_unit*>(parts.unit.get());
    for (int k = 0; k < 24; ++k) {
        const qo_unit* u = static_cast<const qo_unit*>(parts.slot_units[k].get());
        qo_parameter* p = static_cast<qo_parameter*>(parts.slots.p[k]);
        const qo_parmlist_entry* row = p ? qo_parmlist_from_code(qo_object_code(p)) : nullptr;
        if (!u || !row || !unit_fits(row->unit_type, u))
            continue;
        const double from = qo_unit_factor(u);
        const double to = slot_factor(row->unit_type, gcs, linunit);
        if (to > 0.0 && !qo_eq(from, to))
            qo_parameter_value_set(p, qo_parameter_value(p) * from / to);
    }
}

// The unit text a parameter of the slot's kind is written with: the base system's angular
// unit for an angle, the system's linear unit for a length, none otherwise.
const char* parameter_unit(const qo_parameter* p, const char* angunit, const char* linunit)
{
    const qo_parmlist_entry* row = qo_parmlist_from_code(qo_object_code(p));
    if (!row)
        return nullptr;
    if (row->unit_type == QO_PARM_UNIT_ANGULAR)
        return angunit;
    if (row->unit_type == QO_PARM_UNIT_LINEAR)
        return linunit;
    return nullptr;
}

// CONVERSION["<projection name>",METHOD[...],PARAMETER[...]...] into buf (kCsBuf).
void conversion_text(const qo_projcs* pcs, const char* auth, int flags, const char* angunit,
                     const char* linunit, char* buf)
{
    const qo_projection* prj = qo_projcs_projection(pcs);
    const char* orig = qo_header_get_orig_name(prj);
    const char* conv = orig && *orig ? orig : qo_header_get_name(prj);
    char method[qo_wkt2::kSmallBuf];
    qo_wkt2_projection_to_str(prj, auth, flags, sizeof method, method);
    char parms[24][qo_wkt2::kSmallBuf];
    const char* pieces[25];
    int n = 0;
    pieces[n++] = method;
    qo_parameter** slots = qo_projcs_parameters_ptr(pcs);
    for (int k = 0; k < 24; ++k) {
        parms[k][0] = '\0';
        if (slots && slots[k])
            qo_wkt2::parameter_text(slots[k], auth, flags, parameter_unit(slots[k], angunit, linunit),
                                    qo_wkt2::kSmallBuf, parms[k]);
        pieces[n++] = parms[k];
    }
    char head[qo_wkt::kHeadBuf];
    qo_wkt2_header(head, "CONVERSION", conv);
    if (qo_wkt::compose(buf, qo_wkt2::kCsBuf, head, pieces, n, false) != 0)
        buf[0] = '\0';
}

}  // namespace qo_wkt2_projcs_impl

using namespace qo_wkt2_projcs_impl;

extern "C" int qo_wkt2_projcs_check(const char* token)
{
    return qo_wkt::keyword_is(token, {"projcrs", "projectedcrs"}) ? 1 : 0;
}

extern "C" void* qo_wkt2_projcs_from_tokens(const qo_wkt_tokens* t, const char* auth, int start,
                                           int* next, qo_errext* err)
{
    const int end = qo_wkt::begin(t, start, next, 2, {"projcrs", "projectedcrs"}, "projcrs", "projcrs", err);
    if (end < 0)
        return nullptr;
    const char* name = t->tokens[start + 1].text;
    ReadState st;
    Own id;
    Parts parts;
    qo_wkt2::AxisOwn axes[2];
    for (int i = start + 2; i < end && st.go_on(err);) {
        const char* k = t->tokens[i].text;
        if (qo_wkt2::read_id(t, i, end, id, name, err, st))
            continue;
        if (!qo_wkt::is_element(t, i, end))
            i = qo_wkt::skip(t, i, end);
        else if (qo_wkt2_base_geodcrs_check(k))
            qo_wkt2::read_child(t, i, end, parts.gcs, 406, name, qo_wkt2_base_geodcrs_from_tokens, auth, err, st,
                                true);
        else if (qo_strcmp_ci(k, "conversion") == 0)
            read_conversion(t, i, end, parts, name, auth, err, st);
        else if (qo_wkt2_axis_check(k))
            qo_wkt2::read_axis(t, i, end, axes, 2, name, auth, err, st);
        else if (qo_wkt2_linunit_check(k))
            qo_wkt2::read_child(t, i, end, parts.unit, 409, name, qo_wkt2_linunit_from_tokens, auth, err, st,
                                true);
        else
            i = qo_wkt::skip(t, i, end);
    }
    const bool ended = !st.go_on(err);
    if (const qo_unit* u = qo_wkt2::axes_unit(axes, name, err, st); u && !parts.unit)
        parts.unit.reset(qo_linunit_clone(u));
    if (!ended) {
        if (!parts.gcs)
            qo_wkt2::fail(err, st, 433, name);
        else if (!parts.projection)
            qo_wkt2::fail(err, st, 441, name);
        else if (!parts.unit)
            qo_wkt2::fail(err, st, 438, name);
    }
    Own md(qo_wkt2::read_extents(t, start, end, false, auth, err, st));
    if (st.any())
        return nullptr;
    convert_parameters(parts);
    char orig[80], empty[80] = "";
    const char* mapped = qo_wkt::map_name(0x2, name, auth, orig, empty);
    qo_projcs* pcs = qo_projcs_new_errext(mapped, static_cast<qo_geogcs*>(parts.gcs.get()),
                                          static_cast<qo_projection*>(parts.projection.get()), parts.slots.get(),
                                          static_cast<qo_linunit*>(parts.unit.get()), err);
    if (!pcs)
        return nullptr;
    parts.gcs.release(), parts.projection.release(), parts.unit.release();
    parts.slots.release();
    qo_wkt2::finish(pcs, orig, id);
    if (md)
        qo_projcs_metadata_set(pcs, static_cast<qo_metadata*>(md.release()));
    return pcs;
}

extern "C" void* qo_wkt2_projcs_from_str(const char* text, const char* auth, qo_errext* err)
{
    return qo_wkt2::from_text(text, auth, err, "projcrs", "projectedcrs", "projcrs", qo_wkt2_projcs_from_tokens);
}

extern "C" int qo_wkt2_projcs_to_str(const void* obj, const char* auth, int flags, int size, char* dst)
{
    int result;
    if (!qo_wkt::start_write(obj, qo_projcs_p(obj) != 0, flags, size, dst, &result))
        return result;
    const qo_projcs* pcs = static_cast<const qo_projcs*>(obj);
    char nbuf[80];
    const char* name = qo_wkt2::written_name(obj, 0x2, auth, flags, nbuf);
    char id[qo_wkt2::kSmallBuf];
    const int nested = qo_wkt2::id_text(obj, flags, id);
    const qo_geogcs* gcs = qo_projcs_geogcs(pcs);
    char base[qo_wkt2::kCsBuf], conv[qo_wkt2::kCsBuf], unit[qo_wkt2::kSmallBuf], angunit[qo_wkt2::kSmallBuf],
        md[qo_wkt2::kSmallBuf];
    qo_wkt2_base_geodcrs_to_str(gcs, auth, nested, sizeof base, base);
    qo_wkt2_linunit_to_str(qo_projcs_unit(pcs), auth, nested, sizeof unit, unit);
    qo_wkt2_angunit_to_str(qo_geogcs_unit(gcs), auth, nested, sizeof angunit, angunit);
    conversion_text(pcs, auth, nested, angunit, unit, conv);
    qo_wkt2::metadata_text(qo_projcs_metadata(pcs), auth, nested, md);
    char head[qo_wkt::kHeadBuf];
    qo_wkt2_header(head, "PROJCRS", name);
    return qo_wkt::compose(dst, size, head, {base, conv, kAxes, unit, md, id}, qo_wkt::hidden_mark(obj, flags));
}

extern "C" int qo_wkt2_coordsys_check(const char* token)
{
    return qo_wkt2_geogcs_check(token) || qo_wkt2_projcs_check(token) ? 1 : 0;
}

// Any other keyword gives null without a report, and next is not set.
extern "C" void* qo_wkt2_coordsys_from_tokens(const qo_wkt_tokens* t, const char* auth, int start,
                                             int* next, qo_errext* err)
{
    if (start < 0 || start >= t->count)
        return nullptr;
    if (qo_wkt2_geogcs_check(t->tokens[start].text))
        return qo_wkt2_geogcs_from_tokens(t, auth, start, next, err);
    if (qo_wkt2_projcs_check(t->tokens[start].text))
        return qo_wkt2_projcs_from_tokens(t, auth, start, next, err);
    return nullptr;
}

// The projected keyword is looked for first: a PROJCRS holds a BASEGEODCRS.
extern "C" void* qo_wkt2_coordsys_from_str(const char* text, const char* auth, qo_errext* err)
{
    if (!text || !*text)
        return nullptr;
    if (qo_strstr_ci(text, "projcrs"))
        return qo_wkt2_projcs_from_str(text, auth, err);
    if (qo_strstr_ci(text, "geodcrs"))
        return qo_wkt2_geogcs_from_str(text, auth, err);
    return nullptr;
}

extern "C" int qo_wkt2_coordsys_to_str(const void* obj, const char* auth, int flags, int size, char* dst)
{
    if (!dst)
        return -1;
    if (size > 0)
        dst[0] = '\0';
    if (qo_projcs_p(obj))
        return qo_wkt2_projcs_to_str(obj, auth, flags, size, dst);
    if (qo_geogcs_p(obj))
        return qo_wkt2_geogcs_to_str(obj, auth, flags, size, dst);
    return 0;
}
