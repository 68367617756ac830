// The list of the coordinate systems that the coordinate-reference-system library knows by
// code, as the coordinate-system table and the GeoPackage install enumerate them: every code
// of the static code ranges of a type that has a description, ordered by code.
#pragma once

#define SRS_DESCRIPTION_BYTES 768

// One listed system: object type (1 geographic, 2 projected), code and description.
struct SrsCodeEntry {
    int type;
    int code;
    char description[SRS_DESCRIPTION_BYTES];
};

#ifdef __cplusplus
extern "C" {
#endif

// Adds to *counter the number of codes in the static code ranges of TYPE.
void S_qo_count_entries(int type, int* counter);
// Writes an entry at entries[*counter] for every code of those ranges with a description,
// incrementing *counter; ENTRIES has room for what S_qo_count_entries counted.
void S_qo_add_entries(int type, SrsCodeEntry* entries, int* counter);
// qsort comparison by code (the type is not compared).
int S_qo_compare(const void* a, const void* b);

#ifdef __cplusplus
}
#endif
