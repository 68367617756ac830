// The message table of the database error numbers. Numbers this system produces have their
// own text; the other numbers of the two ranges belong to the client-server layer this
// interface also serves and share one neutral text, so every number in range has a row.
#include "sqlite/db_messages.h"

#include <string.h>
#include <algorithm>
#include <iterator>

namespace {

// Turns a database error number into its fixed message text. The texts sit in one constant array
// ordered by number, which a compile-time check verifies before the lookup relies on it: the order
// makes a binary search possible, and the length limit makes an unmeasured copy fit the caller's
// buffer. The lookup refuses a null buffer or a number outside the two ranges, then searches, and
// falls back to one shared text for a number without its own row. Nothing here changes at run
// time, so calls share no mutable state.
struct DbMessage {
    // Search key: zero or negative, and unique in the table.
    int number;
    const char* text;
};

// Sorted by number, descending (0 first).
constexpr DbMessage kMessages[] = {
    {0, "Success"},
    {-1, "Operation Failed"},
    {-12, "Out of server memory"},
    {-27, "Invalid shape"},
    {DB_TRUNCATED_BLOB, "Geometry blob is truncated"},
    {-29, "Invalid entity type"},
    {-30, "Invalid search method"},
    {DB_MIXED_COLLECTION, "Geometry collection of mixed kinds: take its members with ST_GeometryN"},
    {-35, "Shapes of this entity type not allowed in this layer"},
    {-36, "Shape has too many points"},
    {-58, "Invalid envelope (NULL or inside-out)"},
    {-65, "Invalid pointer argument to function"},
    {-66, "Invalid parameter value passed to function"},
    {-67, "Overlay results are all slivers"},
    {-72, "Specified point doesn't exist in shape"},
    {-75, "Invalid end point"},
    {-76, "Invalid radius"},
    {-81, "Resulting corridor would exceed valid coordinate range"},
    {-82, "Shape integrity error"},
    {-83, "Function or option not implemented yet"},
    {-94, "Coordinate path not found in shape"},
    {-123, "Invalid system units (< 1 or > 2147483647)"},
    {-124, "Invalid linear unit name"},
    {-128, "Operation is invalid for this stream"},
    {-134, "The given shape object handle is invalid"},
    {-135, "The specified shape part number does not exist"},
    {-136, "The given shapes are of incompatible types"},
    {-137, "The specified part offset is invalid"},
    {-138, "The given coordinate references are incompatible"},
    {-139, "The specified coordinate exceeds the valid coordinate range"},
    {-141, "The given coordinate reference object handle is invalid"},
    {-142, "The coordinate system identifier is invalid"},
    {-143, "The coordinate system description is invalid"},
    {-145, "Error projecting shape points"},
    {-147, "Two donuts or two outer shells overlap"},
    {-148, "The number of points is less than required for feature"},
    {-149, "Part separator in the wrong position"},
    {-150, "Polygon does not close properly"},
    {-151, "A polygon outer shell does not completely enclose all donuts for the part"},
    {-152, "Polygon shell has no area"},
    {-153, "Polygon shell contains a vertical line"},
    {-154, "Multipart area has overlapping parts"},
    {-155, "Linestring or poly boundary is self-intersecting"},
    {-157, "Attempted to modify or free a read-only shape from an stable"},
    {-197, "No SQL type provided when converting NIL shape to text"},
    {-198, "Invalid byte order for OGC Well-Known Binary shape"},
    {-199, "Shape type in the given shape is not a valid geometry type"},
    {-200, "Number of measures in shape must be zero or equal to number of points"},
    {-201, "Number of parts in shape is incorrect for its geometry type"},
    {-202, "Memory allocated for TOLV binary shape is too small"},
    {-203, "Shape text exceeds the supplied maximum string length"},
    {-204, "Found syntax error in the supplied shape text"},
    {-205, "Number of parts in shape is more than expected for the given shape text"},
    {-206, "Shape's SQL type is not as expected when constructing shape from text"},
    {-207, "Found parentheses mismatch when parsing shape text"},
    {-208, "NIL shape is not allowed for Well-Known Binary representation"},
    {-217, "DAZ Compiler Syntax Error"},
    {-255, "Spatial reference entry does not exist"},
    {-268, "Geometry entry does not exist"},
    {-269, "The file path does not exist, or is too long (> 512 chars), or has invalid characters."},
    {-342, "Invalid date value"},
    {-375, "Coordref or Layer precision not OK for requested operation"},
    {-393, "The destination string buffer is too small"},
    {-394, "Codepage conversion error"},
    {-469, "Spatial column data contains multiple spatial references"},
    {-495, "The DAZ Relate operation cannot be applied to this pair of geometries because more than one "
           "9dem matrix is required"},
    {-1008, "DBMS does NOT support this function"},
    {-1017, "No cluster tolerance properties persisted in this spatial reference schema"},
};

// The soundness check walks only the table, so this text must be kept below DB_MESSAGE_BYTES by
// hand.
constexpr const char* kServerOnlyText = "Error of the database server layer, not raised by SQLite";

// Evaluated only by the static_assert below, so a bad row stops the build instead of surfacing in
// a lookup.
constexpr bool S_table_is_sound()
{
    for (size_t i = 0; i < std::size(kMessages); ++i) {
        // Equal numbers fail too: the search would only ever reach the first of two such rows. The
        // test on i skips row 0, which has no predecessor.
        if (i && kMessages[i].number >= kMessages[i - 1].number) return false;
        int n = kMessages[i].number;
        // Must stay the same test as in db_jx_error_get_string, which turns away other numbers
        // before searching. -582 and -1000 pass; -583 and -999 fall in the gap and fail.
        bool in_range = (n <= 0 && n >= DB_ERROR_LAST) || (n <= DB_WARNING_FIRST && n >= DB_WARNING_LAST);
        if (!in_range) return false;
        // Counted by hand because strlen is not guaranteed to work in a constant expression.
        size_t length = 0;
        while (kMessages[i].text[length]) ++length;
        // The terminator needs a byte as well, so with 192 bytes the longest text allowed has 191.
        if (length >= DB_MESSAGE_BYTES) return false;
    }
    return true;
}
static_assert(S_table_is_sound(), "message table: numbers descending, in range, texts fit the buffer");

}  // namespace

extern "C" int db_jx_error_get_string(int number, char* buffer)
{
    // Tested before the number, so a null buffer gives -65 even when the number is out of range
    // too.
    if (!buffer) return DB_INVALID_POINTER;
    bool in_range = (number <= 0 && number >= DB_ERROR_LAST) ||
                    (number <= DB_WARNING_FIRST && number >= DB_WARNING_LAST);
    if (!in_range) return DB_INVALID_PARAMETER;
    // With descending numbers the comparison is "greater than", which finds the first row whose
    // number is not above the one asked for. For -28 that is its own row; for -2 it is the row of
    // -12.
    auto it = std::lower_bound(std::begin(kMessages), std::end(kMessages), number,
                               [](const DbMessage& m, int n) { return m.number > n; });
    // The end test must come first: -1021 lies below the last row, -1017, so the search answers
    // the end, which must not be dereferenced. A row with a different number, such as -12 for -2,
    // also leads to the shared text.
    const char* text = it != std::end(kMessages) && it->number == number ? it->text : kServerOnlyText;
    // No size is passed in, so the caller's promise of DB_MESSAGE_BYTES is the only bound.
    strcpy(buffer, text);
    return 0;
}
