// Maps between entity types, ShapeSqlType, WKB types, OgcGeometryType and compress flags.
// Each map is a small table or arithmetic on the base code plus its Z/M offset.
#include "sqlite/geometry_types.h"

#include <strings.h>

#include "shape/model/sg_shape.h"

namespace {

// ShapeSqlType base per WKB base type 1..7 (index 0 unused).
constexpr int kSqlBaseOfWkb[] = {0, GEO_KIND_POINT, GEO_KIND_LINESTRING, GEO_KIND_POLYGON, GEO_KIND_MULTIPOINT,
                                 GEO_KIND_MULTILINESTRING, GEO_KIND_MULTIPOLYGON, GEO_KIND_COLLECTION};

// WKB base per ShapeSqlType ordinal (1 point .. 6 multipolygon).
constexpr int kWkbOfSqlBase[] = {0, 1, 4, 2, 3, 5, 6};

// Kinds come in groups of four, one each for plain, Z, M and ZM, so all four share a bit: 28 to 31
// divide to 7 and give 128.
constexpr unsigned S_bit(int kind) { return 1u << (kind / 4); }  // the kind ordinal
constexpr unsigned kMultiKinds = S_bit(GEO_KIND_MULTIPOINT) | S_bit(GEO_KIND_MULTILINESTRING) | S_bit(GEO_KIND_MULTIPOLYGON);
// A collection column takes the multi kinds as well, and GEOMETRY includes this set.
constexpr unsigned kCollectionKinds = S_bit(GEO_KIND_COLLECTION) | kMultiKinds;

// The declared geometry types and the kinds each takes.
constexpr struct {
    const char* name;
    // 0 marks a known type that takes no kind, which callers can tell from the -1 for an unknown
    // name.
    unsigned kinds;
} kDeclaredTypes[] = {
    {"GEOMETRY", S_bit(GEO_KIND_POINT) | S_bit(GEO_KIND_LINESTRING) | S_bit(GEO_KIND_POLYGON) | kCollectionKinds},
    {"POINT", S_bit(GEO_KIND_POINT)},
    {"LINESTRING", S_bit(GEO_KIND_LINESTRING)},
    {"CURVE", S_bit(GEO_KIND_LINESTRING)},
    {"POLYGON", S_bit(GEO_KIND_POLYGON)},
    {"CURVEPOLYGON", S_bit(GEO_KIND_POLYGON)},
    {"SURFACE", S_bit(GEO_KIND_POLYGON)},
    {"GEOMETRYCOLLECTION", kCollectionKinds},
    {"GEOMCOLLECTION", kCollectionKinds},
    {"MULTIPOINT", S_bit(GEO_KIND_MULTIPOINT)},
    {"MULTILINESTRING", S_bit(GEO_KIND_MULTILINESTRING)},
    {"MULTICURVE", S_bit(GEO_KIND_MULTILINESTRING)},
    {"MULTIPOLYGON", S_bit(GEO_KIND_MULTIPOLYGON)},
    {"MULTISURFACE", S_bit(GEO_KIND_MULTIPOLYGON)},
    {"CIRCULARSTRING", 0},
    {"COMPOUNDCURVE", 0},
};

}  // namespace

extern "C" int S_declared_type_kinds(const char* name)
{
    if (!name) return -1;
    // The whole name must match: "point" is found, but "POINT Z" gives -1.
    for (const auto& d : kDeclaredTypes)
        if (!strcasecmp(name, d.name)) return static_cast<int>(d.kinds);
    return -1;
}

extern "C" int S_IsoWkbType(int wkb_type)
{
    const auto bits = static_cast<uint32_t>(wkb_type);
    // A word without the two flags comes back unchecked, even if it names no kind, so callers test
    // the range themselves.
    if (!(bits & 0xC0000000u)) return wkb_type;
    const uint32_t base = bits & 0x3FFFFFFFu;
    // Flags on a word that also has a thousands range name no kind.
    if (base < 1 || base > 7) return 0;
    // 0x80000003 gives 3 + 1000 = 1003, and with both flags 0xC0000003 gives 3003.
    return static_cast<int>(base) + (bits & 0x80000000u ? 1000 : 0) + (bits & 0x40000000u ? 2000 : 0);
}

extern "C" int S_WkbTypeToShapeSqlType(int wkb_type)
{
    wkb_type = S_IsoWkbType(wkb_type);
    // The upper bound keeps range within 0 to 3 for the tables below. The base needs its own test,
    // since 1000 and 1008 also lie inside the bound.
    if (wkb_type < 1 || wkb_type > 3007) return 0;
    const int base = wkb_type % 1000, range = wkb_type / 1000;
    if (base < 1 || base > 7) return 0;
    if (base == 7) {
        // The collection row: 1007 gives 29 and 2007 gives 30, unlike the other rows.
        constexpr int kCollection[] = {28, 29, 30, 31};
        return kCollection[range];
    }
    constexpr int kOffset[] = {0, GEO_KIND_Z, GEO_KIND_M, GEO_KIND_Z | GEO_KIND_M};  // plain, Z, M, ZM
    // 1003 splits into base 3 and range 1, giving GEO_KIND_POLYGON + GEO_KIND_Z.
    return kSqlBaseOfWkb[base] + kOffset[range];
}

extern "C" int S_ShapeSqlTypeToWkbType(int sql_type)
{
    // An untyped code answers 1, the WKB point, not an error value.
    if (!S_kind_is_typed(sql_type)) return 1;
    const int base = kWkbOfSqlBase[S_kind_ordinal(sql_type)];
    constexpr int kRange[] = {0, 2000, 1000, 3000};  // plain, M, Z, ZM
    // Ordinal 2 is the multipoint, WKB 4; with Z it gives 4 + 1000 = 1004. Here M comes before Z,
    // the reverse of the order by thousands used above.
    return base + kRange[S_kind_zm(sql_type)];
}

extern "C" int S_EntityTypeToShapeSqlType(int entity, int z_flag, int m_flag)
{
    const int base = S_kind_of_entity(entity);
    // Returns before Z and M are added, so an unknown entity stays 0 whatever the flags.
    if (!base) return 0;
    return S_kind_with_zm(base, z_flag, m_flag);
}

extern "C" int S_EflagsFromShapeSqlType(int sql_type)
{
    // Collections get no flags: their codes put Z before M, while kFlags has M first.
    if (sql_type < 0 || sql_type >= GEO_KIND_COLLECTION) return 0;
    constexpr int kFlags[] = {0, GEO_EFLAG_M, GEO_EFLAG_Z, GEO_EFLAG_Z | GEO_EFLAG_M};
    return kFlags[S_kind_zm(sql_type)];
}

extern "C" int db_ogc_to_shape_sql_type(int ogc_type, int z_flag, int m_flag)
{
    int base;
    // Just the odd codes 1 to 11 have a kind; the even ones between them answer 0.
    switch (ogc_type) {
    case 1: base = GEO_KIND_POINT; break;
    case 3: base = GEO_KIND_LINESTRING; break;
    case 5: base = GEO_KIND_POLYGON; break;
    case 7: base = GEO_KIND_MULTIPOINT; break;
    case 9: base = GEO_KIND_MULTILINESTRING; break;
    case 11: base = GEO_KIND_MULTIPOLYGON; break;
    default: return 0;
    }
    return S_kind_with_zm(base, z_flag, m_flag);
}

extern "C" void db_new_geo_type_to_old(int catalog_type, int* ogc_type, int* coord_dimension)
{
    constexpr int kOgc[] = {0, 1, 3, 5, 7, 9, 11};
    constexpr int kDimension[] = {2, 3, 5, 4};  // plain, 1000 Z, 2000 M, 3000 ZM
    const int base = catalog_type % 1000, range = catalog_type / 1000;
    // Guards both table lookups. 2003 is known and gives type 5 and dimension 5; 2007 has base 7
    // and gives 0 and 4.
    const bool known = catalog_type >= 0 && catalog_type <= 3006 && base <= 6;
    if (ogc_type) *ogc_type = known ? kOgc[base] : 0;
    if (coord_dimension) *coord_dimension = known ? kDimension[range] : 4;
}

extern "C" int S_column_flags(int coord_dimension, int own_flags)
{
    // Drops the optional bits, leaving the plain dimension.
    const int d = coord_dimension & 0xFF;
    // An optional axis follows the result alone: 0x103 with own_flags 0 stores no Z, although
    // dimension 3 by itself would.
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
        // One unreadable shape ends the search, even when a candidate was already found.
        if (int st = SgShapeGetType(shapes[i], &entity)) {
            *status = st;
            return -2;
        }
        int dimension;
        // The low byte leaves out the multipart bit 0x100, so a multipoint (257) counts as a
        // point.
        switch (entity & 0xFF) {
        case SG_ENTITY_POINT: dimension = 0; break;
        case SG_ENTITY_LINE:
        case SG_ENTITY_SIMPLE_LINE: dimension = 1; break;
        case SG_ENTITY_AREA: dimension = 2; break;
        default: continue;
        }
        // Strictly greater, so the first of several equal shapes wins.
        if (dimension > best_dimension) {
            best = i;
            best_dimension = dimension;
        }
        // With goal 1 and a point, a line and an area, the answer is index 1 and the area is not
        // looked at.
        if (best_dimension >= goal) break;
    }
    return best;
}
