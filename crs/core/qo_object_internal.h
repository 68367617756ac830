// Shared steps of the object constructors and deleters: the "Name too long" warning,
// allocation of a record through the memory hooks with the "No memory" report, and
// freeing a record.
#pragma once

#include <cstring>
#include <new>

#include "crs/core/qo_error.h"
#include "crs/core/qo_header.h"
#include "crs/core/qo_memory.h"
#include "crs/core/qo_metadata.h"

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

// A copy of a live record through the memory hooks, every value as it stands (what a
// rebuild through the constructor and a header copy would give, without the name look-ups
// and checks): the header's authority and display name are copied, every other owned
// pointer still points into the source and is the caller's to replace before the copy is
// used. Null when memory runs out.
template <typename T>
T* copy_record(const T* src)
{
    void* p = qo_allocate_rtn(sizeof(T), 0, 0);
    if (!p)
        return nullptr;
    std::memcpy(p, src, sizeof(T));
    auto* copy = static_cast<T*>(p);
    qo_header& h = copy->header;
    h.magic = QO_MAGIC;
    h.authority = qo_authority_clone(src->header.authority);
    h.dispname = qo_dispname_clone(src->header.dispname);
    return copy;
}

inline void free_record(void* p)
{
    qo_deallocate_rtn(p, 0, 0);
}

}  // namespace qo
