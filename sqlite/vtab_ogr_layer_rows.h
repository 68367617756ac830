// The query side of the ST_VOGR module in four files: vtab_ogr_layer_rows.cpp plans, runs the
// cursor and holds the module's methods; vtab_ogr_layer_values.cpp converts a feature's fields
// and geometry into column values; vtab_ogr_layer_writes.cpp builds the feature of an insert or
// update; vtab_ogr_layer_match.cpp reads the envelope of a MATCH value and makes OGR's spatial
// filter of it. This header holds what one of them calls in another.
#pragma once
#include "shape/model/sg_types.h"
#include "sqlite/vtab_ogr_layer.h"

namespace vogr_rows {

inline bool S_has_geometry(const VogrTable* t) { return t->srid != VOGR_NO_SRID; }

inline int S_field_type(const VogrTable* t, int i)
{
    OGRFieldDefnH field = GDAL_CALL(t->info, OGR_FD_GetFieldDefn)(t->definition, i);
    return field ? GDAL_CALL(t->info, OGR_Fld_GetType)(field) : -1;
}

// Column values (vtab_ogr_layer_values.cpp).
int S_geometry_value(VogrTable* t, OGRFeatureH feature, sqlite3_context* context);
int S_attribute_value(VogrTable* t, OGRFeatureH feature, int i, sqlite3_context* context);

// Writes (vtab_ogr_layer_writes.cpp).
OGRFeatureH S_OGR_feature_from_values(VogrTable* t, int argc, sqlite3_value** argv);

// MATCH (vtab_ogr_layer_match.cpp).
int S_GeometryArgGetExtent(VogrTable* t, sqlite3_value** argv, int index, SgEnvelope* env);
int S_spatial_filter(VogrTable* t, sqlite3_value** argv, int index, OGRGeometryH* filter);

}  // namespace vogr_rows
