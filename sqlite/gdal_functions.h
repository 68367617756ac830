// Handlers of the SQL functions that reach GDAL/OGR: the four data-source functions
// (drivers, layers, layer description and extent), the two that read an OGR layer table's
// arguments back, and GML input and output.
#pragma once
#include "sqlite/sqlite_host.h"

#define GDAL_HANDLER(name) void name(sqlite3_context* context, int argc, sqlite3_value** argv)

extern "C" {

GDAL_HANDLER(S_ST_VogrListDrivers_function);
GDAL_HANDLER(S_ST_VogrListLayers_function);
GDAL_HANDLER(S_ST_VogrLayerInfo_function);
GDAL_HANDLER(S_ST_VogrLayerExtent_function);
GDAL_HANDLER(S_ST_VogrTableDataSource_function);
GDAL_HANDLER(S_ST_VogrTableLayer_function);

GDAL_HANDLER(S_ST_AsGML_function);
GDAL_HANDLER(S_ST_GeomFromGML_function);

}  // extern "C"
