// Shared steps of the object constructors and deleters: the "Name too long" warning,
// allocation of a record through the memory hooks with the "No memory" report, and
// freeing a record.
#pragma once

#include <cstring>
#include <new>

#include "crs/core/qo_error.h"
#include "crs/core/qo_header.h"
#include "crs/core/qo_memory.h"

namespace qo {

constexpr int kNameTooLong = 354;
constexpr int kNoMemory = 1;
constexpr size_t kNameMax = QO_HEADER_NAME_SIZE - 1;

// Reports warning 354 with text as argument when text is longer than max bytes.
inline bool warn_if_too_long(qo_errext* err, const char* fn, const char* text, size_t max = kNameMax)
{
    if (std::strlen(text) <= max)
        return false;
    qo_err_arg(err, QO_ERR_LEVEL_WARNING, QO_ERR_CAT_ARGUMENT, kNameTooLong, fn, 's', text);
    return true;
}

// A zero-filled record from the memory hooks; on failure reports error 1 (with arg as
// argument when given) and answers null.
template <typename T>
T* alloc_record(qo_errext* err, const char* fn, const char* arg)
{
    void* p = qo_allocate_rtn(sizeof(T), 0, 0);
    if (!p) {
        if (arg)
            qo_err_arg(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_MEMORY, kNoMemory, fn, 's', arg);
        else
            qo_err_set(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_MEMORY, kNoMemory, fn);
        return nullptr;
    }
    std::memset(p, 0, sizeof(T));
    return static_cast<T*>(p);
}

inline void free_record(void* p)
{
    qo_deallocate_rtn(p, 0, 0);
}

}  // namespace qo
