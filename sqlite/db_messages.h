// Database error numbers of the SQL layer and their fixed message texts: errors 0 to -582,
// warnings -1000 to -1021. -999 (out of memory) has no text: it always becomes SQLite's
// no-memory error.
#pragma once

#define DB_MESSAGE_BYTES 192  // holds any message text with its terminator
#define DB_ERROR_LAST (-582)
#define DB_WARNING_FIRST (-1000)
#define DB_WARNING_LAST (-1021)
#define DB_NOMEM (-999)
#define DB_INVALID_POINTER (-65)
#define DB_INVALID_PARAMETER (-66)
#define DB_TRUNCATED_BLOB (-28)  // a geometry blob that ends inside its geometry
#define DB_MIXED_COLLECTION (-31)  // a geometry collection of points, lines and areas together

#ifdef __cplusplus
extern "C" {
#endif

// Copies the text of NUMBER into BUFFER (at least DB_MESSAGE_BYTES) and answers 0; -65 for a
// null buffer; -66 for a number outside both ranges, with the buffer left unchanged.
int db_jx_error_get_string(int number, char* buffer);

#ifdef __cplusplus
}
#endif
