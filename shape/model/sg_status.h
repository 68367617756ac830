/* Status codes of the shape library. Every shape operation that can fail answers one of
 * these ints: 0 for success, a negative code otherwise. The database layers turn them into
 * their own error numbers with JXS_map_shape_error_to_kiv (sg_status_map.h). */
#pragma once

typedef int SgStatus;

enum {
    SG_SUCCESS = 0,
    SG_NO_RESULT = -2000,
    SG_INVALID_SHAPE_OBJECT = -2001,
    SG_INVALID_POINTER = -2002,
    SG_INVALID_PARAM_VALUE = -2003,
    SG_INVALID_SHAPE = -2004,
    SG_INVALID_PART_NUMBER = -2005,
    SG_INVALID_ENTITY_TYPE = -2006,
    SG_INCOMPATIBLE_SHAPES = -2007,
    SG_SHAPE_INTEGRITY_ERROR = -2008,
    SG_INVALID_SEARCH_METHOD = -2009,
    SG_INVALID_END_POINT = -2010,
    SG_INVALID_RADIUS = -2011,
    SG_TOO_MANY_POINTS = -2012,
    SG_OVERLAY_ALL_SLIVERS = -2013,
    SG_POINT_NOT_FOUND = -2014,
    SG_CORRIDOR_OUT_OF_RANGE = -2015,
    SG_INVALID_SYSTEM_UNITS = -2016,
    SG_PATH_NOT_FOUND = -2017,
    SG_OUT_OF_MEMORY = -2018,
    SG_INVALID_PART_OFFSET = -2019,
    SG_COORDREFS_INCOMPATIBLE = -2020,
    SG_COORD_OUT_OF_RANGE = -2021,
    SG_INVALID_ENVELOPE = -2022,
    SG_INVALID_COORDREF_OBJECT = -2023,
    SG_INVALID_COORDSYS_ID = -2024,
    SG_INVALID_COORDSYS_DESCRIPTION = -2025,
    SG_PROJECTION_ERROR = -2026,
    SG_SHELLS_OVERLAP = -2027,
    SG_TOO_FEW_POINTS = -2028,
    SG_INVALID_PART_SEPARATOR = -2029,
    SG_POLYGON_NOT_CLOSED = -2030,
    SG_SHELL_NOT_ENCLOSING = -2031,
    SG_SHELL_ZERO_AREA = -2032,
    SG_SHELL_VERTICAL_LINE = -2033,
    SG_OVERLAPPING_PARTS = -2034,
    SG_SELF_INTERSECTING = -2035,
    SG_READ_ONLY_SHAPE = -2036,
    SG_INVALID_MEASURE_COUNT = -2037,
    SG_INVALID_PART_COUNT = -2038,
    SG_BUFFER_TOO_SMALL = -2039,
    SG_WKB_INVALID_BYTE_ORDER = -2040,
    SG_INVALID_GEOMETRY_TYPE = -2041,
    SG_TEXT_TOO_LONG = -2042,
    SG_NIL_SHAPE_NO_SQL_TYPE = -2043,
    SG_SQL_TYPE_MISMATCH = -2044,
    SG_TEXT_PAREN_MISMATCH = -2045,
    SG_TEXT_SYNTAX_ERROR = -2046,
    SG_TEXT_TOO_MANY_PARTS = -2047,
    SG_WKB_NIL_SHAPE = -2048,
    SG_DAZ_SYNTAX_ERROR = -2049,
    SG_PRECISION_NOT_OK = -2050,
    SG_NO_CLUSTER_TOLERANCE = -2051,
    SG_DAZ_MULTIPLE_MATRICES = -2052,
    SG_INVALID_LINEAR_UNIT = -2053,
    SG_NOT_IMPLEMENTED = -2999
};

/* Internal statuses passed between the shape operations only; none maps to a database error.
 * The area overlay engines answer the first two when the topology of their edge graph cannot
 * be settled at the current resolution (a node ending a single edge; two edges leaving a node
 * in exactly the same direction), and their callers retry at another resolution.
 * SG_WORLD_ENCLOSED passes from the shape projection to the change of coordinate reference.
 * SG_INTERRUPTED ends an operation whose caller asked it to stop (sg_cancel.h); the caller
 * reports the stop its own way. */
enum {
    SG_OVERLAY_UNMATCHED_EDGE = -666,
    SG_OVERLAY_COINCIDENT_EDGES = -777,
    SG_INTERRUPTED = -8888,
    SG_WORLD_ENCLOSED = -9999
};
