// The known-unit tables of the six table kinds and the functions over them. Searches
// run from the first row, so a later row repeating an earlier name or factor is reached
// only by its code. In morvane Yard_Clarke carries its older factor.
#include "crs/core/qo_known.h"

#include "crs/core/qo_header.h"
#include "crs/core/qo_string.h"
#include "crs/math/qo_tolerance.h"
#include "crs/core/qo_unicode.h"

extern "C" {

// Factors are in radians: Degree is pi/180, Gon and Grad are both pi/200. As those two share a
// factor, a search by value alone answers Gon, while a search that also has the name Grad passes
// over Gon and finds its own row. The extern declaration in qo_known.h gives this const array
// external linkage, which C++ would otherwise withhold.
const qo_unit_entry qo_angunit_tbl[] = {
    {9103, "Arcminute", 0.0002908882086657216},
    {9104, "Arcsecond", 4.84813681109536e-6},
    {9102, "Degree", 0.017453292519943295},
    {9106, "Gon", 0.015707963267948967},
    {9105, "Grad", 0.015707963267948967},
    {9109, "Microradian", 1e-6},
    {9114, "Mil_6400", 0.0009817477042468104},
    {1031, "Milliarcsecond", 4.84813681109536e-9},
    {9112, "Minute_Centesimal", 0.00015707963267948965},
    {9101, "Radian", 1.0},
    {9113, "Second_Centesimal", 1.5707963267948967e-6},
    {0, nullptr, 0.0},
};

// Factors are in metres. Row order matters: the rows after Yard_US repeat names and factors found
// higher up, so Yard resolves to 9096 and 109001 is reached only by its code. Moving those rows up
// would change which row a search by name or value stops at. Related units keep their ratios, for
// instance Chain is 66 times Foot: 66 * 0.3048 = 20.1168, and Link is a hundredth of that.
const qo_unit_entry qo_linunit_tbl[] = {
    {109031, "150_Kilometers", 150000.0},
    {109030, "50_Kilometers", 50000.0},
    {1033, "Centimeter", 0.01},
    {9097, "Chain", 20.1168},
    {9052, "Chain_Benoit_1895_A", 20.1167824},
    {9062, "Chain_Benoit_1895_B", 20.116782494375872},
    {9038, "Chain_Clarke", 20.1166195164},
    {9042, "Chain_Sears", 20.116765121552632},
    {9301, "Chain_Sears_1922_Truncated", 20.116756},
    {9033, "Chain_US", 20.11684023368047},
    {109005, "Decimeter", 0.1},
    {9014, "Fathom", 1.8288},
    {9002, "Foot", 0.3048},
    {9070, "Foot_1865", 0.30480083333333335},
    {9051, "Foot_Benoit_1895_A", 0.3047997333333333},
    {9061, "Foot_Benoit_1895_B", 0.30479973476327077},
    {9095, "Foot_British_1936", 0.3048007491},
    {9005, "Foot_Clarke", 0.3047972654},
    {9094, "Foot_Gold_Coast", 0.3047997101815088},
    {9080, "Foot_Indian", 0.30479951024814694},
    {9081, "Foot_Indian_1937", 0.30479841},
    {9082, "Foot_Indian_1962", 0.3047996},
    {9083, "Foot_Indian_1975", 0.3047995},
    {9041, "Foot_Sears", 0.3047994715386762},
    {9300, "Foot_Sears_1922_Truncated", 0.30479933333333337},
    {9003, "Foot_US", 0.30480060960121924},
    {109008, "Inch", 0.0254},
    {109009, "Inch_US", 0.025400050800101603},
    {9036, "Kilometer", 1000.0},
    {9098, "Link", 0.201168},
    {9053, "Link_Benoit_1895_A", 0.201167824},
    {9063, "Link_Benoit_1895_B", 0.2011678249437587},
    {9039, "Link_Clarke", 0.201166195164},
    {9043, "Link_Sears", 0.2011676512155263},
    {9302, "Link_Sears_1922_Truncated", 0.20116756},
    {9034, "Link_US", 0.2011684023368047},
    {9001, "Meter", 1.0},
    {9031, "Meter_German", 1.0000135965},
    {109017, "Micrometer", 1e-6},
    {9035, "Mile_US", 1609.3472186944375},
    {1025, "Millimeter", 0.001},
    {109018, "Nanometer", 1e-9},
    {9030, "Nautical_Mile", 1852.0},
    {109013, "Nautical_Mile_UK", 1853.184},
    {109012, "Nautical_Mile_US", 1853.248},
    {109016, "Point", 0.00035277777777777776},
    {109010, "Rod", 5.0292},
    {109011, "Rod_US", 5.029210058420118},
    {109014, "Smoot", 1.7018},
    {9093, "Statute_Mile", 1609.344},
    {109015, "Vara_TX", 0.8466683600033867},
    {9096, "Yard", 0.9144},
    {9050, "Yard_Benoit_1895_A", 0.9143992},
    {9060, "Yard_Benoit_1895_B", 0.9143992042898124},
#ifdef QUILLET_MORVANE_REVISION
    {9037, "Yard_Clarke", 0.9143917962000001},
#else
    {9037, "Yard_Clarke", 0.9143917962},
#endif
    {9084, "Yard_Indian", 0.9143985307444408},
    {9085, "Yard_Indian_1937", 0.91439523},
    {9086, "Yard_Indian_1962", 0.9143988},
    {9087, "Yard_Indian_1975", 0.9143985},
    {9040, "Yard_Sears", 0.9143984146160287},
    {9099, "Yard_Sears_1922_Truncated", 0.914398},
    {109002, "Yard_US", 0.9144018288036576},
    {109001, "Yard", 0.9144},
    {109003, "Chain", 20.1168},
    {109004, "Link", 0.201168},
    {109006, "Centimeter", 0.01},
    {109007, "Millimeter", 0.001},
    {0, nullptr, 0.0},
};

// Factors are in square metres. Most rows are written as the product of the linear factor with
// itself, so Square_Foot is 0.3048 * 0.3048 = 0.09290304 and stays in step with the linear table
// only if both literals are edited together. Acre is ten square chains: 10 * 404.68564224 =
// 4046.8564224. Square_Yard_Clarke is a plain literal and, unlike the linear Yard_Clarke, is the
// same in both builds.
const qo_unit_entry qo_areaunit_tbl[] = {
    {109402, "Acre", 4046.8564224},
    {109403, "Acre_US", 4046.872609874252},
    {109463, "Are", 100.0},
    {109401, "Hectare", 10000.0},
    {109461, "Square_150_Kilometers", 150000.0 * 150000.0},
    {109460, "Square_50_Kilometers", 50000.0 * 50000.0},
    {109451, "Square_Centimeter", 0.01 * 0.01},
    {109444, "Square_Chain", 20.1168 * 20.1168},
    {109424, "Square_Chain_Benoit_1895_A", 20.1167824 * 20.1167824},
    {109428, "Square_Chain_Benoit_1895_B", 20.116782494375872 * 20.116782494375872},
    {109416, "Square_Chain_Clarke", 20.1166195164 * 20.1166195164},
    {109420, "Square_Chain_Sears", 20.116765121552632 * 20.116765121552632},
    {109448, "Square_Chain_Sears_1922_Truncated", 20.116756 * 20.116756},
    {109411, "Square_Chain_US", 20.11684023368047 * 20.11684023368047},
    {109450, "Square_Decimeter", 0.1 * 0.1},
    {109408, "Square_Fathom", 1.8288 * 1.8288},
    {109405, "Square_Foot", 0.3048 * 0.3048},
    {109430, "Square_Foot_1865", 0.30480083333333335 * 0.30480083333333335},
    {109423, "Square_Foot_Benoit_1895_A", 0.3047997333333333 * 0.3047997333333333},
    {109427, "Square_Foot_Benoit_1895_B", 0.30479973476327077 * 0.30479973476327077},
    {109441, "Square_Foot_British_1936", 0.3048007491 * 0.3048007491},
    {109407, "Square_Foot_Clarke", 0.3047972654 * 0.3047972654},
    {109440, "Square_Foot_Gold_Coast", 0.3047997101815088 * 0.3047997101815088},
    {109431, "Square_Foot_Indian", 0.30479951024814694 * 0.30479951024814694},
    {109432, "Square_Foot_Indian_1937", 0.30479841 * 0.30479841},
    {109433, "Square_Foot_Indian_1962", 0.3047996 * 0.3047996},
    {109434, "Square_Foot_Indian_1975", 0.3047995 * 0.3047995},
    {109419, "Square_Foot_Sears", 0.3047994715386762 * 0.3047994715386762},
    {109447, "Square_Foot_Sears_1922_Truncated", 0.30479933333333337 * 0.30479933333333337},
    {109406, "Square_Foot_US", 0.30480060960121924 * 0.30480060960121924},
    {109453, "Square_Inch", 0.0254 * 0.0254},
    {109454, "Square_Inch_US", 0.025400050800101603 * 0.025400050800101603},
    {109414, "Square_Kilometer", 1000.0 * 1000.0},
    {109445, "Square_Link", 0.201168 * 0.201168},
    {109425, "Square_Link_Benoit_1895_A", 0.201167824 * 0.201167824},
    {109429, "Square_Link_Benoit_1895_B", 0.2011678249437587 * 0.2011678249437587},
    {109417, "Square_Link_Clarke", 0.201166195164 * 0.201166195164},
    {109421, "Square_Link_Sears", 0.2011676512155263 * 0.2011676512155263},
    {109449, "Square_Link_Sears_1922_Truncated", 0.20116756 * 0.20116756},
    {109412, "Square_Link_US", 0.2011684023368047 * 0.2011684023368047},
    {109404, "Square_Meter", 1.0 * 1.0},
    {109410, "Square_Meter_German", 1.0000135965 * 1.0000135965},
    {109465, "Square_Micrometer", 1e-6 * 1e-6},
    {109413, "Square_Mile_US", 1609.3472186944375 * 1609.3472186944375},
    {109452, "Square_Millimeter", 0.001 * 0.001},
    {109466, "Square_Nanometer", 1e-9 * 1e-9},
    {109409, "Square_Nautical_Mile", 1852.0 * 1852.0},
    {109458, "Square_Nautical_Mile_UK", 1853.184 * 1853.184},
    {109457, "Square_Nautical_Mile_US", 1853.248 * 1853.248},
    {109464, "Square_Point", 0.00035277777777777776 * 0.00035277777777777776},
    {109455, "Square_Rod", 5.0292 * 5.0292},
    {109456, "Square_Rod_US", 5.029210058420118 * 5.029210058420118},
    {109459, "Square_Smoot", 1.7018 * 1.7018},
    {109439, "Square_Statute_Mile", 1609.344 * 1609.344},
    {109462, "Square_Vara_TX", 0.8466683600033867 * 0.8466683600033867},
    {109442, "Square_Yard", 0.9144 * 0.9144},
    {109422, "Square_Yard_Benoit_1895_A", 0.9143992 * 0.9143992},
    {109426, "Square_Yard_Benoit_1895_B", 0.9143992042898124 * 0.9143992042898124},
    {109415, "Square_Yard_Clarke", 0.8361123569578626},
    {109435, "Square_Yard_Indian", 0.9143985307444408 * 0.9143985307444408},
    {109436, "Square_Yard_Indian_1937", 0.91439523 * 0.91439523},
    {109437, "Square_Yard_Indian_1962", 0.9143988 * 0.9143988},
    {109438, "Square_Yard_Indian_1975", 0.9143985 * 0.9143985},
    {109418, "Square_Yard_Sears", 0.9143984146160287 * 0.9143984146160287},
    {109446, "Square_Yard_Sears_1922_Truncated", 0.914398 * 0.914398},
    {109443, "Square_Yard_US", 0.9144018288036576 * 0.9144018288036576},
    {0, nullptr, 0.0},
};
const qo_unit_entry qo_paramunit_tbl[] = {
    {109701, "Unity", 1.0},
    {0, nullptr, 0.0},
};

// Unity stands in the parameter table too, with the same factor. qo_anyunit_validate tries that
// table first, so there Unity is typed as a parameter unit and this row is never reached.
const qo_unit_entry qo_scaleunit_tbl[] = {
    {9202, "Parts_Per_Million", 1e-6},
    {9201, "Unity", 1.0},
    {0, nullptr, 0.0},
};

// Factors are in seconds; Year comes to about 365.2422 days of 86400 seconds. qo_anyunit_validate
// does not search this table, nor the area table.
const qo_unit_entry qo_timeunit_tbl[] = {
    {1040, "Second", 1.0},
    {1029, "Year", 31556925.445},
    {0, nullptr, 0.0},
};

}  // extern "C"

namespace {

const qo_unit_entry* by_code(const qo_unit_entry* tbl, int code)
{
    // Code 0 ends the table, so asking for code 0 finds nothing, and the null name in the last row
    // is never handed out.
    for (const qo_unit_entry* row = tbl; row->code != 0; ++row)
        if (row->code == code)
            return row;
    return nullptr;
}

double factor_from_code(const qo_unit_entry* tbl, int code)
{
    const qo_unit_entry* row = by_code(tbl, code);
    // An unknown code answers NaN instead of 0 or 1, so it carries through later arithmetic. NaN
    // compares unequal even to itself, so callers cannot detect it with ==.
    return row ? row->factor : qo_double_nan();
}

double conversion_from_codes(const qo_unit_entry* tbl, int a, int b)
{
    const qo_unit_entry* ra = by_code(tbl, a);
    const qo_unit_entry* rb = by_code(tbl, b);
    // Multiplying a value in unit a by the result gives it in unit b: from 9036 (Kilometer) to
    // 9001 (Meter) the factor is 1000.0 / 1.0, so 5 becomes 5000. Both codes must be in the same
    // table; if either is missing the answer is NaN.
    return ra && rb ? ra->factor / rb->factor : qo_double_nan();
}

// No buffer size is passed, so buf must hold the longest name of the table and its terminator. For
// the area table that is Square_Chain_Sears_1922_Truncated, 33 characters, hence 34 bytes.
char* value_to_str(const qo_unit_entry* tbl, char* buf, double value)
{
    if (!buf)
        return nullptr;
    // Clearing the buffer first makes an unmatched value answer an empty string, not whatever buf
    // held before.
    buf[0] = '\0';
    for (const qo_unit_entry* row = tbl; row->code != 0; ++row) {
        // The first row within tolerance wins, not the nearest one, so table order settles ties:
        // 0.9144 gives Yard from row 9096.
        if (qo_eq(value, row->factor)) {
            qo_strcpy(buf, row->name);
            break;
        }
    }
    return buf;
}

double str_to_value(const qo_unit_entry* tbl, const char* text)
{
    // Null and empty text both answer 0.0, so a caller cannot tell them from a written zero.
    if (!text || !*text)
        return 0.0;
    // Only leading blanks are dropped. Trailing ones stay in the text and keep a name from
    // matching.
    while (*text && qo_isspace(static_cast<unsigned char>(*text)))
        ++text;
    // A leading letter marks a name: "foot" answers 0.3048 since case is ignored. A name not in
    // the table falls through to the number conversion below, as does text such as "0.3048".
    if (qo_isalpha(static_cast<unsigned char>(*text))) {
        for (const qo_unit_entry* row = tbl; row->code != 0; ++row)
            if (qo_strcmp_ci(text, row->name) == 0)
                return row->factor;
    }
    return qo_atod(text);
}

// The first row whose factor is within tolerance of value and, when name_required or a
// name is given, whose name matches.
const qo_unit_entry* match(const qo_unit_entry* tbl, const char* name, double value, bool name_required)
{
    for (const qo_unit_entry* row = tbl; row->code != 0; ++row) {
        if (!qo_eq(value, row->factor))
            continue;
        // With neither a name nor name_required the factor alone decides. A null name that is
        // required is compared as "", which no row carries, so nothing matches.
        if ((name || name_required) && qo_strcmp_ci(name ? name : "", row->name) != 0)
            continue;
        return row;
    }
    return nullptr;
}

double validate(const qo_unit_entry* tbl, const char* name, double value)
{
    // A row counts only when name and factor both agree, so a known name with a distant factor
    // keeps the value it came with. Foot_US read as 0.3048006096 becomes 0.30480060960121924 if
    // qo_eq accepts the difference. With a null name the factor alone is enough to snap.
    const qo_unit_entry* row = match(tbl, name, value, false);
    return row ? row->factor : value;
}

}  // namespace

// Binds the shared helpers to one table under the names that QO_KNOWN_UNIT_DECL declares; a
// function added to one macro needs its counterpart in the other.
#define QO_KNOWN_UNIT_DEFINE(PREFIX, TABLE)                                                        \
    double PREFIX##_factor_from_code(int code) { return factor_from_code(TABLE, code); }           \
    double PREFIX##_conversion_factor_from_codes(int a, int b) { return conversion_from_codes(TABLE, a, b); } \
    char* PREFIX##_value_to_str(char* buf, double value) { return value_to_str(TABLE, buf, value); } \
    double PREFIX##_str_to_value(const char* text) { return str_to_value(TABLE, text); }           \
    double PREFIX##_validate(const char* name, double value) { return validate(TABLE, name, value); }

extern "C" {

QO_KNOWN_UNIT_DEFINE(qo_angunit, qo_angunit_tbl)
QO_KNOWN_UNIT_DEFINE(qo_linunit, qo_linunit_tbl)
QO_KNOWN_UNIT_DEFINE(qo_areaunit, qo_areaunit_tbl)
QO_KNOWN_UNIT_DEFINE(qo_paramunit, qo_paramunit_tbl)
QO_KNOWN_UNIT_DEFINE(qo_scaleunit, qo_scaleunit_tbl)
QO_KNOWN_UNIT_DEFINE(qo_timeunit, qo_timeunit_tbl)

double qo_anyunit_validate(const char* name, int* type, double value)
{
    // Order decides the type when a name and factor occur in more than one table. The name is
    // needed because factors overlap between kinds: 1e-6 is Microradian, Micrometer and
    // Parts_Per_Million, and only the last name leads to QO_TYPE_SCALEUNIT.
    static const struct {
        const qo_unit_entry* table;
        int type;
    } kinds[] = {
        {qo_angunit_tbl, QO_TYPE_ANGUNIT},
        {qo_linunit_tbl, QO_TYPE_LINUNIT},
        {qo_paramunit_tbl, QO_TYPE_PARAMUNIT},
        {qo_scaleunit_tbl, QO_TYPE_SCALEUNIT},
    };
    for (const auto& kind : kinds) {
        if (const qo_unit_entry* row = match(kind.table, name, value, true)) {
            *type = kind.type;
            // The type is written on this path and on the unmatched one, so type must point to a
            // real int, and its earlier content has no influence on the search.
            return row->factor;
        }
    }
    *type = QO_TYPE_UNIT;
    // Without a match the caller's value comes back unchanged, marked with the generic unit mask.
    return value;
}

}  // extern "C"
