// The directory part of a file path (JXS_pathdir): pure text work on the path as given,
// no file-system access, so it answers the same for files that do not exist yet.
#include "shape/model/support/jxs_path.h"

#include <string.h>

extern "C" int JXS_pathdir(const char* path, char* dir, size_t size)
{
    if (dir && size > 0) dir[0] = '\0';
    if (!path || !*path || !dir || size == 0) return -1;
    const char* slash = strrchr(path, '/');
    const char* text = ".";
    size_t length = 1;
    if (slash) {
        // Repeated slashes before the name belong to the separator, not to the directory.
        while (slash > path && slash[-1] == '/') --slash;
        text = path;
        length = slash == path ? 1 : static_cast<size_t>(slash - path);
    }
    if (length + 1 > size) return -1;
    memcpy(dir, text, length);
    dir[length] = '\0';
    return 0;
}
