// Map from shape-library statuses to the database error numbers of the SQL layers. One row
// per error status; anything not listed (the internal "no result" included) maps to -1.
#include <array>

#include "shape/model/sg_status.h"
#include "shape/model/sg_status_map.h"

namespace {

// Translates shape-library statuses into database error numbers. JXS_map_shape_error_to_kiv
// answers success itself, then scans kStatusMap from the top and returns the error paired with the
// first matching status. The table is constant, so calls share no changing state.
struct StatusRow {
    int status;
    int error;
};

// The count must match the rows: too many rows do not compile, while a count set too high leaves
// trailing {0, 0} rows. No formula links the two columns (-2001 gives -134, -2004 gives -27), so a
// new status needs its own row.
constexpr std::array<StatusRow, 54> kStatusMap = {{
    {SG_INVALID_SHAPE_OBJECT, -134},
    {SG_INVALID_POINTER, -65},
    {SG_INVALID_PARAM_VALUE, -66},
    {SG_INVALID_SHAPE, -27},
    {SG_INVALID_PART_NUMBER, -135},
    {SG_INVALID_ENTITY_TYPE, -29},
    {SG_INCOMPATIBLE_SHAPES, -136},
    {SG_SHAPE_INTEGRITY_ERROR, -82},
    {SG_INVALID_SEARCH_METHOD, -30},
    {SG_INVALID_END_POINT, -75},
    {SG_INVALID_RADIUS, -76},
    {SG_TOO_MANY_POINTS, -36},
    {SG_OVERLAY_ALL_SLIVERS, -67},
    {SG_POINT_NOT_FOUND, -72},
    {SG_CORRIDOR_OUT_OF_RANGE, -81},
    {SG_INVALID_SYSTEM_UNITS, -123},
    {SG_PATH_NOT_FOUND, -94},
    {SG_OUT_OF_MEMORY, -999},
    {SG_INVALID_PART_OFFSET, -137},
    {SG_COORDREFS_INCOMPATIBLE, -138},
    {SG_COORD_OUT_OF_RANGE, -139},
    {SG_INVALID_ENVELOPE, -58},
    {SG_INVALID_COORDREF_OBJECT, -141},
    {SG_INVALID_COORDSYS_ID, -142},
    {SG_INVALID_COORDSYS_DESCRIPTION, -143},
    {SG_PROJECTION_ERROR, -145},
    {SG_SHELLS_OVERLAP, -147},
    {SG_TOO_FEW_POINTS, -148},
    {SG_INVALID_PART_SEPARATOR, -149},
    {SG_POLYGON_NOT_CLOSED, -150},
    {SG_SHELL_NOT_ENCLOSING, -151},
    {SG_SHELL_ZERO_AREA, -152},
    {SG_SHELL_VERTICAL_LINE, -153},
    {SG_OVERLAPPING_PARTS, -154},
    {SG_SELF_INTERSECTING, -155},
    {SG_READ_ONLY_SHAPE, -157},
    {SG_INVALID_MEASURE_COUNT, -200},
    {SG_INVALID_PART_COUNT, -201},
    {SG_BUFFER_TOO_SMALL, -202},
    {SG_WKB_INVALID_BYTE_ORDER, -198},
    {SG_INVALID_GEOMETRY_TYPE, -199},
    {SG_TEXT_TOO_LONG, -203},
    {SG_NIL_SHAPE_NO_SQL_TYPE, -197},
    {SG_SQL_TYPE_MISMATCH, -206},
    {SG_TEXT_PAREN_MISMATCH, -207},
    {SG_TEXT_SYNTAX_ERROR, -204},
    {SG_TEXT_TOO_MANY_PARTS, -205},
    {SG_WKB_NIL_SHAPE, -208},
    {SG_DAZ_SYNTAX_ERROR, -217},
    {SG_PRECISION_NOT_OK, -375},
    {SG_NO_CLUSTER_TOLERANCE, -1017}, // a warning number
    {SG_DAZ_MULTIPLE_MATRICES, -495},
    {SG_INVALID_LINEAR_UNIT, -124},
    {SG_NOT_IMPLEMENTED, -83},
}};

}  // namespace

extern "C" int JXS_map_shape_error_to_kiv(int status)
{
    // Success has no row, so without this test 0 would fall through to -1.
    if (status == SG_SUCCESS) return 0;
    for (const StatusRow& row : kStatusMap) {
        if (row.status == status) return row.error;
    }
    // Internal statuses such as SG_INTERRUPTED also end here, so -1 alone does not tell a caller
    // which status came in.
    return -1;
}
