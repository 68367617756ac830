// WKT2 AXIS element: a name text holding the name and, in parentheses, the abbreviation,
// a direction word and the axis unit. AXIS["geodetic latitude (Lat)",north,ORDER[1],
// ANGLEUNIT["degree",0.0174532925199433]]. A unit under any unit keyword is read by the
// reader of its kind, the bare UNIT as a generic unit. The axis refers to its unit without
// owning it: whoever reads an axis frees its unit with it.
#include <cstring>

#include "crs/core/qo_axis.h"
#include "crs/core/qo_header.h"
#include "crs/core/qo_unit.h"
#include "crs/wkt/qo_wkt2_utils.h"

namespace qo_wkt2_axis_impl {

// A direction of one word of letters is written bare, as ISO 19162 has it; any other
// (empty, several words, digits) is quoted.
void direction_text(char* dst, const char* direction)
{
    bool word = *direction != '\0';
    for (const char* p = direction; *p && word; ++p)
        word = qo_isalpha(static_cast<unsigned char>(*p)) != 0;
    if (word)
        qo_strcpy(dst, direction);
    else
        qo_wkt::quote(dst, direction);
}

}  // namespace qo_wkt2_axis_impl

using namespace qo_wkt2_axis_impl;

extern "C" int qo_wkt2_axis_check(const char* token)
{
    return qo_wkt::keyword_is(token, {"axis"}) ? 1 : 0;
}

// Without an error record a unit that fails to read leaves the axis without a unit.
extern "C" void* qo_wkt2_axis_from_tokens(const qo_wkt_tokens* t, const char* auth, int start,
                                         int* next, qo_errext* err)
{
    const int end = qo_wkt::begin(t, start, next, 3, {"axis"}, "axis", "axis", err);
    if (end < 0)
        return nullptr;
    const char* name = t->tokens[start + 1].text;
    const char* direction = t->tokens[start + 2].text;
    if (t->tokens[start + 2].depth != t->tokens[start + 1].depth) {
        qo_wkt::report(err, 465, name, name);
        return nullptr;
    }
    qo_wkt2::ReadState st;
    qo_wkt2::Own unit;
    for (int i = start + 3; i < end && st.go_on(err);) {
        qo_wkt::TokenReader reader = qo_wkt2::unit_reader(t->tokens[i].text);
        if (reader && qo_wkt::is_element(t, i, end))
            qo_wkt2::read_child(t, i, end, unit, 416, name, reader, auth, err, st, true);
        else
            i = qo_wkt::skip(t, i, end);
    }
    if (st.any())
        return nullptr;
    qo_axis* axis = qo_axis_new_errext(name, direction, static_cast<qo_unit*>(unit.get()), err);
    if (!axis)
        return nullptr;
    unit.release();
    qo_header_set_status(axis, 2);
    qo_header_set_str_type(axis, qo_wkt2::kStrWkt2);
    return axis;
}

extern "C" void* qo_wkt2_axis_from_str(const char* text, const char* auth, qo_errext* err)
{
    return qo_wkt2::from_text(text, auth, err, "axis", nullptr, "axis", qo_wkt2_axis_from_tokens);
}

extern "C" int qo_wkt2_axis_to_str(const void* obj, const char* auth, int flags, int size, char* dst)
{
    int result;
    if (!qo_wkt::start_write(obj, qo_axis_p(obj) != 0, flags, size, dst, &result))
        return result;
    const qo_axis* axis = static_cast<const qo_axis*>(obj);
    char name[2 * QO_AXIS_TEXT_SIZE + 4], abbrev[QO_AXIS_TEXT_SIZE], dir[QO_AXIS_TEXT_SIZE];
    qo_axis_name(axis, name);
    qo_axis_abbrev(axis, abbrev);
    if (abbrev[0]) {
        size_t n = std::strlen(name);
        if (n)
            name[n++] = ' ';
        name[n++] = '(';
        n += qo_strcpy(name + n, abbrev);
        name[n++] = ')';
        name[n] = '\0';
    }
    char head[qo_wkt::kHeadBuf], direction[2 * QO_AXIS_TEXT_SIZE + 3], unit[qo_wkt2::kSmallBuf];
    qo_wkt2_header(head, "AXIS", name);
    direction_text(direction, qo_axis_direction(axis, dir));
    qo_wkt2_unit_to_str(qo_axis_unit(axis), auth, flags, sizeof unit, unit);
    return qo_wkt::compose(dst, size, head, {direction, unit}, qo_wkt::hidden_mark(obj, flags));
}
