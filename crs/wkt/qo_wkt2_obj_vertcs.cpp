// WKT2 vertical system VERTCRS (also read as VERTICALCRS) on a vertical or geodetic datum,
// with its linear unit and parameters Vertical_Shift and Direction: VERTCRS["v",VDATUM[...],
// CS[vertical,1],AXIS["gravity-related height",up],UNIT["Meter",1.0]]. The axis gives the
// direction (down: -1) and, when the system has none, the unit. A shift that is not 0 is
// written as PARAMETER["Vertical_Shift",v] and read back from it.
#include <cmath>

#include "crs/core/qo_axis.h"
#include "crs/core/qo_deflists.h"
#include "crs/core/qo_header.h"
#include "crs/core/qo_parameter.h"
#include "crs/core/qo_vertcs.h"
#include "crs/wkt/qo_wkt2_utils.h"

namespace qo_wkt2_vertcs_impl {

using qo_wkt2::Own;
using qo_wkt2::ReadState;

// The reader creates the two parameters by these codes and the writer finds them again by the same
// codes, so both sides must change together.
constexpr int kShiftCode = 100006;
constexpr int kDirectionCode = 100007;

// The Vertical_Shift PARAMETER at token i, read into shift; any other PARAMETER of a
// vertical system is passed over, the axis giving the direction.
void read_shift(const qo_wkt_tokens* t, int& i, int end, Own& shift, const char* name, const char* auth,
                qo_errext* err, ReadState& st)
{
    // The bound is tested first because a keyword at the very end has no name token after it. The
    // skip also moves i on, which the calling loop relies on.
    if (i + 1 >= end || qo_strcmp_ci(t->tokens[i + 1].text, "Vertical_Shift") != 0) {
        i = qo_wkt::skip(t, i, end);
        return;
    }
    qo_wkt2::read_child(t, i, end, shift, 411, name, qo_wkt2_parameter_from_tokens, auth, err, st);
}

// +1 for an axis pointing up (also without an axis or direction), -1 for any other.
double direction_of(const qo_wkt2::AxisOwn& axis)
{
    char dir[QO_AXIS_TEXT_SIZE] = "";
    if (axis)
        qo_axis_direction(static_cast<const qo_axis*>(axis.get()), dir);
    // The conditional binds looser than ||, so an empty direction and "up" both give 1.0. The
    // buffer starts empty to cover a missing axis.
    return !dir[0] || qo_strcmp_i(dir, "up") == 0 ? 1.0 : -1.0;
}

}  // namespace qo_wkt2_vertcs_impl

using namespace qo_wkt2_vertcs_impl;

extern "C" int qo_wkt2_vertcs_check(const char* token)
{
    return qo_wkt::keyword_is(token, {"vertcrs", "verticalcrs"}) ? 1 : 0;
}

extern "C" void* qo_wkt2_vertcs_from_tokens(const qo_wkt_tokens* t, const char* auth, int start,
                                           int* next, qo_errext* err)
{
    const int end = qo_wkt::begin(t, start, next, 2, {"vertcrs", "verticalcrs"}, "vertcrs", "vertcrs", err);
    if (end < 0)
        return nullptr;
    const char* name = t->tokens[start + 1].text;
    ReadState st;
    Own id, datum, unit, shift;
    qo_wkt2::AxisOwn axis[1];
    // The identifier is tried first, then anything that isn't an element is skipped, so the checks
    // below see only keywords that open one. Each branch has to advance i.
    for (int i = start + 2; i < end && st.go_on(err);) {
        const char* k = t->tokens[i].text;
        if (qo_wkt2::read_id(t, i, end, id, name, err, st))
            continue;
        if (!qo_wkt::is_element(t, i, end))
            i = qo_wkt::skip(t, i, end);
        else if (qo_wkt2_hvdatum_check(k))
            qo_wkt2::read_child(t, i, end, datum, 408, name, qo_wkt2_hvdatum_from_tokens, auth, err, st, true);
        else if (qo_wkt2_axis_check(k))
            qo_wkt2::read_axis(t, i, end, axis, 1, name, auth, err, st);
        else if (qo_wkt2_linunit_check(k))
            qo_wkt2::read_child(t, i, end, unit, 409, name, qo_wkt2_linunit_from_tokens, auth, err, st, true);
        else if (qo_wkt2_parameter_check(k))
            read_shift(t, i, end, shift, name, auth, err, st);
        else
            i = qo_wkt::skip(t, i, end);
    }
    // Taken before the checks below can add errors of their own. A read that broke off may simply
    // not have reached the datum or unit, so these aren't reported as missing then.
    const bool ended = !st.go_on(err);
    // The axis keeps its own unit, so the system gets a clone and each has its own owner. When
    // both units are given they must agree: a metre on the axis beside a foot on the system is
    // reported as 477.
    if (const qo_unit* u = qo_wkt2::axis_unit(axis[0])) {
        if (!unit)
            unit.reset(qo_linunit_clone(u));
        else if (!qo_unit_eq(u, static_cast<const qo_unit*>(unit.get())))
            qo_wkt2::fail(err, st, 477, name);
    }
    // The datum is tested first, so a system lacking both reports 437 and not 438.
    if (!ended && !datum)
        qo_wkt2::fail(err, st, 437, name);
    else if (!ended && !unit)
        qo_wkt2::fail(err, st, 438, name);
    qo_wkt2::Slots slots;
    const double shift_value = shift ? qo_parameter_value(static_cast<const qo_parameter*>(shift.get())) : 0.0;
    // Both parameters are made even after an earlier error; st.any() tells keep_first whether
    // there was one. The lambda's result isn't used, as the parameters go straight into slots.
    qo_wkt::keep_first(err, st.any(), [&]() -> void* {
        // Slot 0 takes the shift, 0.0 when no PARAMETER gave one, and slot 1 the direction from
        // the axis.
        slots.p[0] = qo_parmlist_parameter_from_code_value(kShiftCode, err, shift_value);
        slots.p[1] = qo_parmlist_parameter_from_code_value(kDirectionCode, err, direction_of(axis[0]));
        return nullptr;
    });
    // A second pass over the whole element, for the metadata that the loop above doesn't collect.
    // It can note errors too, so it has to come before the final st.any() test.
    Own md(qo_wkt2::read_extents(t, start, end, false, auth, err, st));
    if (st.any() || !slots.p[0] || !slots.p[1])
        return nullptr;
    char orig[80], empty[80] = "";
    const char* mapped = qo_wkt::map_name(0x8, name, auth, orig, empty);
    qo_vertcs* vcs = qo_vertcs_new_errext(mapped, static_cast<qo_hvdatum*>(datum.get()), slots.get(),
                                          static_cast<qo_linunit*>(unit.get()), err);
    if (!vcs)
        return nullptr;
    // From here the new system owns datum, unit and parameters. Releasing them only after the
    // constructor succeeded leaves them with their owners, to be freed, when it returns null.
    datum.release(), unit.release();
    slots.release();
    qo_wkt2::finish(vcs, orig, id);
    if (md)
        qo_vertcs_metadata_set(vcs, static_cast<qo_metadata*>(md.release()));
    return vcs;
}

extern "C" void* qo_wkt2_vertcs_from_str(const char* text, const char* auth, qo_errext* err)
{
    return qo_wkt2::from_text(text, auth, err, "vertcrs", "verticalcrs", "vertcrs", qo_wkt2_vertcs_from_tokens);
}

// The axis is written from the Direction parameter, truncated toward zero: below 0 a depth.
extern "C" int qo_wkt2_vertcs_to_str(const void* obj, const char* auth, int flags, int size, char* dst)
{
    int result;
    if (!qo_wkt::start_write(obj, qo_vertcs_p(obj) != 0, flags, size, dst, &result))
        return result;
    const qo_vertcs* vcs = static_cast<const qo_vertcs*>(obj);
    char nbuf[80];
    const char* name = qo_wkt2::written_name(obj, 0x8, auth, flags, nbuf);
    char id[qo_wkt2::kSmallBuf];
    // Besides writing the identifier, id_text returns the flags for the nested elements, so it has
    // to run before the datum, unit, metadata and shift are written.
    const int nested = qo_wkt2::id_text(obj, flags, id);
    char datum[qo_wkt2::kCsBuf], unit[qo_wkt2::kSmallBuf], md[qo_wkt2::kSmallBuf], shift[qo_wkt2::kSmallBuf] = "";
    qo_wkt2_hvdatum_to_str(qo_vertcs_hvdatum(vcs), auth, nested, sizeof datum, datum);
    qo_wkt2_linunit_to_str(qo_vertcs_unit(vcs), auth, nested, sizeof unit, unit);
    qo_wkt2::metadata_text(qo_vertcs_metadata(vcs), auth, nested, md);
    double direction = 1.0;
    qo_parameter** parms = qo_vertcs_parameters_ptr(vcs);
    // The 24 slots may have gaps, so a null entry is passed over and doesn't end the search.
    // Without a Direction parameter, or without an array, the direction stays 1.0 and the axis
    // points up.
    for (int k = 0; parms && k < 24; ++k) {
        if (!parms[k])
            continue;
        const int code = qo_object_code(parms[k]);
        if (code == kDirectionCode)
            direction = qo_parameter_value(parms[k]);
        else if (code == kShiftCode && qo_parameter_value(parms[k]) != 0.0)
            qo_wkt2_parameter_to_str(parms[k], auth, nested, sizeof shift, shift);
    }
    // A direction of -1 gives the depth axis, which the reader turns back into -1. A value of -0.5
    // truncates to zero, which isn't below 0, and so counts as up.
    const char* axis = std::trunc(direction) < 0 ? "CS[vertical,1],AXIS[\"depth\",down]"
                                                  : "CS[vertical,1],AXIS[\"gravity-related height\",up]";
    char head[qo_wkt::kHeadBuf];
    qo_wkt2_header(head, "VERTCRS", name);
    return qo_wkt::compose(dst, size, head, {datum, axis, unit, shift, md, id}, qo_wkt::hidden_mark(obj, flags));
}
