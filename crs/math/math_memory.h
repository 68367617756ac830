// Internal to crs/math: working memory of the math routines comes from the library's
// memory hooks, like every other allocation of the coordinate-system library.
#ifndef QO_MATH_MEMORY_H
#define QO_MATH_MEMORY_H

#include <cstddef>

#include "crs/core/qo_memory.h"

namespace qo_math {

inline void *math_alloc(std::size_t bytes) { return qo_allocate_rtn(bytes, 0, 0); }
inline void math_free(void *block) { qo_deallocate_rtn(block, 0, 0); }

}  // namespace qo_math

#endif
