// Axis objects: name and abbreviation parsed from "Name (Abbrev)", a direction word and
// a borrowed unit. Texts longer than their 79-byte fields are reported and cut to fit.
#include "crs/core/qo_axis.h"

#include <algorithm>
#include <cstring>

#include "crs/core/qo_object_internal.h"

namespace {

constexpr char kNew[] = "qo_axis_new_errext";

// Copies [begin, end) trimmed of white space at both ends into a field of
// QO_AXIS_TEXT_SIZE bytes, cut to fit.
void copy_trimmed(char* field, const char* begin, const char* end)
{
    while (begin < end && qo_isspace(static_cast<unsigned char>(*begin)))
        ++begin;
    while (end > begin && qo_isspace(static_cast<unsigned char>(end[-1])))
        --end;
    const size_t n = std::min(static_cast<size_t>(end - begin), static_cast<size_t>(QO_AXIS_TEXT_SIZE - 1));
    std::memcpy(field, begin, n);
    field[n] = '\0';
}

// Splits "Name (Abbrev)" into a trimmed name and abbreviation; without '(' the name
// is the whole text, untrimmed, and the abbreviation is empty. Fields hold 79 bytes.
void split_name(const char* text, char* name, char* abbrev)
{
    const char* open = std::strchr(text, '(');
    if (!open) {
        qo_strncpy(name, text, QO_AXIS_TEXT_SIZE);
        abbrev[0] = '\0';
        return;
    }
    const char* close = std::strchr(open + 1, ')');
    copy_trimmed(name, text, open);
    copy_trimmed(abbrev, open + 1, close ? close : open + std::strlen(open));
}

}  // namespace

extern "C" {

int qo_axis_p(const void* obj)
{
    return qo_header_is_type(obj, QO_TYPE_AXIS);
}

qo_axis* qo_axis_new_errext(const char* name_text, const char* direction, qo_unit* unit, qo_errext* err)
{
    qo_err_clear(err);
    if (!name_text)
        name_text = "";
    qo::warn_if_too_long(err, kNew, name_text);
    char name[QO_AXIS_TEXT_SIZE], abbrev[QO_AXIS_TEXT_SIZE];
    split_name(name_text, name, abbrev);
    if (!direction)
        direction = "";
    qo::warn_if_too_long(err, kNew, direction);
    auto* axis = qo::alloc_record<qo_axis>(err, kNew, name_text);
    if (!axis)
        return nullptr;
    qo_header_init(axis, QO_TYPE_AXIS, name);
    qo_strncpy(axis->abbrev, abbrev, QO_AXIS_TEXT_SIZE);
    qo_strncpy(axis->direction, direction, QO_AXIS_TEXT_SIZE);
    axis->unit = unit;
    return axis;
}

qo_axis* qo_axis_new(const char* name_text, const char* direction, qo_unit* unit)
{
    return qo_axis_new_errext(name_text, direction, unit, nullptr);
}

qo_unit* qo_axis_unit(const qo_axis* axis)
{
    return qo_axis_p(axis) ? axis->unit : nullptr;
}

char* qo_axis_direction(const qo_axis* axis, char* buf)
{
    if (!buf)
        return nullptr;
    buf[0] = '\0';
    if (qo_axis_p(axis))
        qo_strncpy(buf, axis->direction, QO_AXIS_TEXT_SIZE);
    return buf;
}

char* qo_axis_abbrev(const qo_axis* axis, char* buf)
{
    if (!buf)
        return nullptr;
    buf[0] = '\0';
    if (qo_axis_p(axis))
        qo_strncpy(buf, axis->abbrev, QO_AXIS_TEXT_SIZE);
    return buf;
}

int qo_axis_eq(const qo_axis* a, const qo_axis* b)
{
    if (!qo_axis_p(a) || !qo_axis_p(b))
        return 0;
    return qo_strcmp_ci(a->header.name, b->header.name) == 0 && qo_strcmp_ci(a->abbrev, b->abbrev) == 0 &&
                   qo_strcmp_ci(a->direction, b->direction) == 0 && qo_unit_eq(a->unit, b->unit)
               ? 1
               : 0;
}

// The clone is built field by field: its name and abbreviation must not be parsed again.
qo_axis* qo_axis_clone(const qo_axis* axis)
{
    if (!qo_axis_p(axis))
        return nullptr;
    auto* copy = qo::alloc_record<qo_axis>(nullptr, kNew, axis->header.name);
    if (!copy)
        return nullptr;
    qo_header_init(copy, QO_TYPE_AXIS, axis->header.name);
    qo_strncpy(copy->abbrev, axis->abbrev, QO_AXIS_TEXT_SIZE);
    qo_strncpy(copy->direction, axis->direction, QO_AXIS_TEXT_SIZE);
    copy->unit = axis->unit;
    qo_header_copy(copy, axis);
    return copy;
}

void qo_axis_del(qo_axis* axis)
{
    if (!qo_axis_p(axis))
        return;
    qo_header_del(axis);
    qo::free_record(axis);
}

QO_OBJECT_FAMILY_DEFINE(qo_axis, qo_axis, QO_TYPE_AXIS)
QO_OBJVEC_DEFINE(qo_axis, qo_axis, QO_TYPE_AXIS)

}  // extern "C"
