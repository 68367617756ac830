// Maps between entity types, ShapeSqlType, WKB types, OgcGeometryType and compress flags.
// Each map is a small table or arithmetic on the base code plus its Z/M offset.
#include "sqlite/geometry_types.h"

#include "shape/model/sg_shape.h"

namespace {

// ShapeSqlType base per WKB base type 1..7 (index 0 unused).
constexpr int kSqlBaseOfWkb[] = {0, 4, 12, 16, 8, 20, 24, 28};

// WKB base per ShapeSqlType base / 4 (4 point .. 24 multipolygon).
constexpr int kWkbOfSqlBase[] = {0, 1, 4, 2, 3, 5, 6};

int S_sql_base_of_entity(int entity)
{
    switch (entity) {
    case 1: return 4;
    case 2:
    case 4: return 12;
    case 8: return 16;
    case 257: return 8;
    case 258:
    case 260: return 20;
    case 264: return 24;
    default: return 0;
    }
}

}  // namespace

extern "C" int S_WkbTypeToShapeSqlType(int wkb_type)
{
    if (wkb_type < 1 || wkb_type > 3007) return 0;
    const int base = wkb_type % 1000, range = wkb_type / 1000;
    if (base < 1 || base > 7) return 0;
    if (base == 7) {
        // The collection row: 1007 gives 29 and 2007 gives 30, unlike the other rows.
        constexpr int kCollection[] = {28, 29, 30, 31};
        return kCollection[range];
    }
    constexpr int kOffset[] = {0, 2, 1, 3};  // plain, Z, M, ZM
    return kSqlBaseOfWkb[base] + kOffset[range];
}

extern "C" int S_ShapeSqlTypeToWkbType(int sql_type)
{
    if (sql_type < 5 || sql_type > 27) return 1;
    const int base = kWkbOfSqlBase[sql_type / 4];
    constexpr int kRange[] = {0, 2000, 1000, 3000};  // offset 0 plain, 1 M, 2 Z, 3 ZM
    return base + kRange[sql_type % 4];
}

extern "C" int S_EntityTypeToShapeSqlType(int entity, int z_flag, int m_flag)
{
    const int base = S_sql_base_of_entity(entity);
    if (!base) return 0;
    return base + (z_flag ? 2 : 0) + (m_flag ? 1 : 0);
}

extern "C" int S_EflagsFromShapeSqlType(int sql_type)
{
    if (sql_type < 0 || sql_type > 27) return 0;
    constexpr int kFlags[] = {0, GEO_EFLAG_M, GEO_EFLAG_Z, GEO_EFLAG_Z | GEO_EFLAG_M};
    return kFlags[sql_type % 4];
}

extern "C" int db_ogc_to_shape_sql_type(int ogc_type, int z_flag, int m_flag)
{
    int base;
    switch (ogc_type) {
    case 1: base = 4; break;
    case 3: base = 12; break;
    case 5: base = 16; break;
    case 7: base = 8; break;
    case 9: base = 20; break;
    case 11: base = 24; break;
    default: return 0;
    }
    return base + (z_flag ? 2 : 0) + (m_flag ? 1 : 0);
}

extern "C" void db_new_geo_type_to_old(int catalog_type, int* ogc_type, int* coord_dimension)
{
    constexpr int kOgc[] = {0, 1, 3, 5, 7, 9, 11};
    constexpr int kDimension[] = {2, 3, 5, 4};  // plain, 1000 Z, 2000 M, 3000 ZM
    const int base = catalog_type % 1000, range = catalog_type / 1000;
    const bool known = catalog_type >= 0 && catalog_type <= 3006 && base <= 6;
    if (ogc_type) *ogc_type = known ? kOgc[base] : 0;
    if (coord_dimension) *coord_dimension = known ? kDimension[range] : 4;
}

extern "C" int S_column_flags(int coord_dimension, int own_flags)
{
    const int d = coord_dimension & 0xFF;
    const int z = coord_dimension & GEO_COLUMN_Z_OPTIONAL ? own_flags & GEO_EFLAG_Z : (d == 3 || d == 4 ? GEO_EFLAG_Z : 0);
    const int m = coord_dimension & GEO_COLUMN_M_OPTIONAL ? own_flags & GEO_EFLAG_M : (d == 4 || d == 5 ? GEO_EFLAG_M : 0);
    return z | m;
}

extern "C" int S_FindHighestShapeDimension(int goal, int count, SgShape* const* shapes, int* status)
{
    *status = 0;
    if (count < 1 || goal < 0) return -1;
    int best = -1, best_dimension = -1;
    for (int i = 0; i < count; ++i) {
        int32_t entity = 0;
        if (int st = SgShapeGetType(shapes[i], &entity)) {
            *status = st;
            return -2;
        }
        int dimension;
        switch (entity & 0xFF) {
        case 1: dimension = 0; break;
        case 2:
        case 4: dimension = 1; break;
        case 8: dimension = 2; break;
        default: continue;
        }
        if (dimension > best_dimension) {
            best = i;
            best_dimension = dimension;
        }
        if (best_dimension >= goal) break;
    }
    return best;
}
