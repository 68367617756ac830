// Look-ups shared by the method-record lists: first record by code, by name under
// qo_strcmp_ci, or by position, over a null-terminated list of record pointers.
#pragma once

#include <array>

#include "crs/core/qo_header.h"
#include "crs/core/qo_string.h"

namespace qo {

template <typename Record>
const Record* find_by_code(const Record* const* list, int code)
{
    if (code < 1)
        return nullptr;
    for (; *list; ++list)
        if ((*list)->code == code)
            return *list;
    return nullptr;
}

template <typename Record>
const Record* find_by_name(const Record* const* list, const char* name)
{
    if (!name)
        return nullptr;
    for (; *list; ++list)
        if (qo_strcmp_ci(name, (*list)->name) == 0)
            return *list;
    return nullptr;
}

template <typename Record>
const Record* find_by_index(const Record* const* list, int count, int index)
{
    return index >= 0 && index < count ? list[index] : nullptr;
}

// Constant-time look-up by code over a list whose codes mostly lie in [Lo, Hi]: a table
// built from the list on first use (first record of a code wins, as in the scan); codes
// outside the range fall back to the scan. Built once, read-only afterwards.
template <typename Record, int Lo, int Hi>
class CodeIndex {
public:
    explicit CodeIndex(const Record* const* list) : list_(list)
    {
        slots_.fill(nullptr);
        for (const Record* const* it = list; *it; ++it) {
            int code = (*it)->code;
            if (code >= Lo && code <= Hi && !slots_[code - Lo])
                slots_[code - Lo] = *it;
        }
    }
    const Record* find(int code) const
    {
        if (code >= Lo && code <= Hi)
            return slots_[code - Lo];
        return find_by_code(list_, code);
    }

private:
    const Record* const* list_;
    std::array<const Record*, Hi - Lo + 1> slots_;
};

// The record of a valid object of the given type, found by the header's code.
template <typename Record>
const Record* find_for_object(const Record* const* list, const void* obj, int type)
{
    if (!qo_header_is_type(obj, type))
        return nullptr;
    return find_by_code(list, qo_header_get_code(obj));
}

}  // namespace qo
