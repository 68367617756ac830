/* Case-insensitive comparisons of the shape library, used to recognise keywords in
 * coordinate-system descriptions and shape text. Both upper-case with the C library's
 * toupper table of the current locale. */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

/* Compares only as far as the shorter string reaches: a prefix of a string, and every
 * string that extends it, compare equal to it (0); an empty string equals everything. */
int SgsStricmp(const char* a, const char* b);
/* Compares at most n characters, the terminating zero included; 0 for n < 1. */
int SgsStrnicmp(const char* a, const char* b, int n);

#ifdef __cplusplus
}
#endif
