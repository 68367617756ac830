// File-path utilities of the database layers: the directory part of a file path, which
// the SQL layer joins with relative data-source names so that they resolve against the
// database file's directory without changing the process's working directory.
#pragma once
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// Writes the directory that holds PATH into DIR (SIZE bytes, terminator included): the text
// before the last '/', "/" for a file in the root directory and "." for a name without a
// directory part. Answers 0, or -1 for a null or empty path or a directory that does not fit
// (DIR is then empty when SIZE allows).
int JXS_pathdir(const char* path, char* dir, size_t size);

#ifdef __cplusplus
}
#endif
