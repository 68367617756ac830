// PROJ.4 keyword tables of ellipsoids, linear units, prime meridians and datums, with their
// look-ups: by PROJ.4 name or the library's name (letter case and separators ignored), and by
// value within the library's tolerance. Readers go from a keyword to values and names of the
// library; writers from an object's name, or failing that its values, to a keyword.
#include <cmath>

#include "crs/core/qo_string.h"
#include "crs/xmlproj4/qo_proj4.h"

extern "C" {

// Holds the constant arrays behind the PROJ.4 keywords and finds rows in them. Each array ends
// with a row whose name is null, and each look-up walks from the top to that row, so row order
// decides between two rows that both match. A hit is a pointer into the array, which the caller
// must neither free nor change; a miss is null. The name look-ups also answer null for a null
// name, while the value look-ups compare through qo_proj4_eq.
const pj_ellipse_row pj_ellipses[] = {
    {"MERIT", 6378137.0, 298.257, nullptr},
    {"SGS85", 6378136.0, 298.257, nullptr},
    {"GRS80", 6378137.0, 298.257222101, "GRS_1980"},
    {"IAU76", 6378140.0, 298.257, "Xian_1980"},
    {"airy", 6377563.396, 299.3249753150345, nullptr},
    {"APL4.9", 6378137.0, 298.25, nullptr},
    {"NWL9D", 6378145.0, 298.25, nullptr},
    {"mod_airy", 6377340.189, 299.3249373654824, "Airy_Modified"},
    {"andrae", 6377104.43, 300.0, nullptr},
    {"aust_SA", 6378160.0, 298.25, nullptr},
    {"GRS67", 6378160.0, 298.247167427, "GRS_1967"},
    {"bessel", 6377397.155, 299.1528128, "Bessel_1841"},
    {"bess_nam", 6377483.865, 299.1528128, "Bessel_Namibia"},
    {"clrk66", 6378206.4, 294.9786982138982, "Clarke_1866"},
    {"clrk80", 6378249.145, 293.4663, "Clarke_1880"},
    {"clrk80ign", 6378249.2, 293.4660212936269, "Clarke_1880_IGN"},
    {"CPM", 6375738.7, 334.29, nullptr},
    {"delmbr", 6376428.0, 311.5, nullptr},
    {"engelis", 6378136.05, 298.2566, nullptr},
    {"evrst30", 6377276.345, 300.8017, "Everest_1830"},
    {"evrst48", 6377304.063, 300.8017, "Everest_1830_Modified"},
    {"evrst56", 6377301.243, 300.8017, "Everest_Definition_1962"},
    {"evrst69", 6377295.664, 300.8017, "Everest_Modified_1969"},
    {"evrstSS", 6377298.556, 300.8017, "Everest_Definition_1967"},
    {"fschr60", 6378166.0, 298.3, "Fischer_1960"},
    {"fschr60m", 6378155.0, 298.3, "Fischer_Modified"},
    {"fschr68", 6378150.0, 298.3, "Fischer_1968"},
    {"helmert", 6378200.0, 298.3, "Helmert_1906"},
    {"hough", 6378270.0, 297.0, "Hough_1960"},
    {"intl", 6378388.0, 297.0, "International_1924"},
    {"krass", 6378245.0, 298.3, "Krasovsky_1940"},
    {"kaula", 6378163.0, 298.24, nullptr},
    {"lerch", 6378139.0, 298.257, nullptr},
    {"mprts", 6397300.0, 191.0, nullptr},
    {"new_intl", 6378157.5, 298.2496153900135, nullptr},
    {"plessis", 6376523.0, 308.64099709583735, "Plessis_1817"},
    {"SEasia", 6378155.0, 298.3000002408657, nullptr},
    {"walbeck", 6376896.0, 302.78000018165636, "Walbeck"},
    {"WGS60", 6378165.0, 298.3, nullptr},
    {"WGS66", 6378145.0, 298.25, "WGS_1966"},
    {"WGS72", 6378135.0, 298.26, "WGS_1972"},
    {"WGS84", 6378137.0, 298.257223563, "WGS_1984"},
    {"sphere", 6370997.0, 0.0, "Sphere"},
    {nullptr, 0.0, 0.0, nullptr},
};

// The second column is metres per unit, so a length times it gives metres: 10 us-ft are
// 3.04800609601219 m. A null library name, as for ind-ch, leaves the PROJ.4 keyword as the row's
// only name.
const pj_linunit_row pj_linunits[] = {
    {"km", 1000.0, "Kilometer"},
    {"m", 1.0, "Meter"},
    {"dm", 0.1, "Decimeter"},
    {"cm", 0.01, "Centimeter"},
    {"mm", 0.001, "Millimeter"},
    {"kmi", 1852.0, "Nautical_Mile"},
    {"in", 0.0254, "Inch"},
    {"ft", 0.3048, "Foot"},
    {"yd", 0.9144, "Yard"},
    {"mi", 1609.344, "Statute_Mile"},
    {"fath", 1.8288, "Fathom"},
    {"ch", 20.1168, "Chain"},
    {"link", 0.201168, "Link"},
    {"us-in", 0.025400050800101603, "Inch_US"},
    {"us-ft", 0.304800609601219, "Foot_US"},
    {"us-yd", 0.914401828803658, "Yard_US"},
    {"us-ch", 20.11684023368047, "Chain_US"},
    {"us-mi", 1609.347218694437, "Mile_US"},
    {"ind-yd", 0.91439523, "Yard_Indian_1937"},
    {"ind-ft", 0.30479841, "Foot_Indian_1937"},
    {"ind-ch", 20.11669506, nullptr},
    {nullptr, 0.0, nullptr},
};

// Degrees from Greenwich, east positive and west negative: jakarta is about 106.81, bogota about
// -74.08. There is no library-name column, so a row is found by its PROJ.4 name or its degrees.
const pj_primem_row pj_primems[] = {
    {"greenwich", 0.0},
    {"lisbon", -9.131906111111112},
    {"paris", 2.337229166666667},
    {"bogota", -74.08091666666667},
    {"madrid", -3.687938888888889},
    {"rome", 12.452333333333332},
    {"bern", 7.439583333333333},
    {"jakarta", 106.80771944444444},
    {"ferro", -17.666666666666668},
    {"brussels", 4.3679749999999995},
    {"stockholm", 18.05827777777778},
    {"athens", 23.716337499999998},
    {"oslo", 10.722916666666666},
    {nullptr, 0.0},
};

// The second column is a keyword of pj_ellipses, and each one used here has a row there. The third
// is a PROJ.4 parameter without its plus sign: towgs84 with three or seven numbers, or a grid
// file. WGS84 and NAD83 share towgs84=0,0,0, so that text alone does not identify a datum.
const pj_datum_row pj_datums[] = {
    {"WGS84", "WGS84", "towgs84=0,0,0", "D_WGS_1984"},
    {"GGRS87", "GRS80", "towgs84=-199.87,74.79,246.62", "D_GGRS_1987"},
    {"NAD83", "GRS80", "towgs84=0,0,0", "D_North_American_1983"},
    {"NAD27", "clrk66", "nadgrids=@ntv2_0.gsb", "D_North_American_1927"},
    {"potsdam", "bessel", "towgs84=598.1,73.7,418.2,0.202,0.045,-2.455,6.7", "D_Potsdam_1983"},
    {"carthage", "clrk80ign", "towgs84=-263.0,6.0,431.0", "D_Carthage"},
    {"hermannskogel", "bessel", "towgs84=577.326,90.129,463.919,5.137,1.474,5.297,2.4232", "D_MGI_1901"},
    {"ire65", "mod_airy", "towgs84=482.530,-130.596,564.557,-1.042,-0.214,-0.631,8.15", "D_TM65"},
    {"nzgd49", "intl", "towgs84=59.47,-5.04,187.44,0.47,-0.1,1.024,-4.5993", "D_New_Zealand_1949"},
    {"OSGB36", "airy", "towgs84=446.448,-125.157,542.060,0.1502,0.2470,0.8421,-20.4894", "D_OSGB_1936"},
    {nullptr, nullptr, nullptr, nullptr},
};

// The tolerance grows with the mean size of the two numbers, and the 1.0 keeps it from vanishing
// near zero. It is about 2.3e-8 for axes of 6378137 and 7.1e-15 for factors near 1.
int qo_proj4_eq(double x, double y)
{
    // The plain equality covers two equal infinities, whose difference is NaN and would fail the
    // second test. A NaN argument equals nothing.
    return x == y || std::fabs(x - y) <= (1.0 + (std::fabs(x) + std::fabs(y)) / 2.0) * 3.552713678800501e-15;
}

const pj_ellipse_row* qo_proj4_tbl_lookup_ellipse(const char* name)
{
    if (!name)
        return nullptr;
    for (const pj_ellipse_row* r = pj_ellipses; r->name; ++r) {
        // Rows such as MERIT have a null lib_name, so it is tested before it is compared.
        if (qo_strcmp_ci(r->name, name) == 0 || (r->lib_name && qo_strcmp_ci(r->lib_name, name) == 0))
            return r;
    }
    return nullptr;
}

const pj_linunit_row* qo_proj4_tbl_lookup_linunit(const char* name)
{
    if (!name)
        return nullptr;
    for (const pj_linunit_row* r = pj_linunits; r->name; ++r) {
        if (qo_strcmp_ci(r->name, name) == 0 || (r->lib_name && qo_strcmp_ci(r->lib_name, name) == 0))
            return r;
    }
    return nullptr;
}

const pj_datum_row* qo_proj4_tbl_lookup_datum(const char* name)
{
    if (!name)
        return nullptr;
    for (const pj_datum_row* r = pj_datums; r->name; ++r) {
        if (qo_strcmp_ci(r->name, name) == 0 || (r->lib_name && qo_strcmp_ci(r->lib_name, name) == 0))
            return r;
    }
    return nullptr;
}

const pj_primem_row* qo_proj4_tbl_lookup_primem(const char* name)
{
    if (!name)
        return nullptr;
    for (const pj_primem_row* r = pj_primems; r->name; ++r) {
        if (qo_strcmp_ci(r->name, name) == 0)
            return r;
    }
    return nullptr;
}

// NWL9D and WGS66 hold the same numbers, 6378145 and 298.25, so these values give NWL9D, the
// earlier row, which has no library name. A sphere is looked up with rf 0, as its row stores it.
const pj_ellipse_row* qo_proj4_tbl_lookup_ellipse_val(double a, double rf)
{
    for (const pj_ellipse_row* r = pj_ellipses; r->name; ++r) {
        // Both numbers must match: GRS80 and WGS84 share the axis 6378137, and their rf differ by
        // about 1.5e-6 against a tolerance of about 1.1e-12, so they stay apart.
        if (qo_proj4_eq(r->a, a) && qo_proj4_eq(r->rf, rf))
            return r;
    }
    return nullptr;
}

const pj_linunit_row* qo_proj4_tbl_lookup_linunit_val(double metres)
{
    for (const pj_linunit_row* r = pj_linunits; r->name; ++r) {
        // The foot, 0.3048, and us-ft, 0.304800609601219, differ by 6.1e-7, far more than the
        // tolerance of about 4.6e-15, so neither is taken for the other.
        if (qo_proj4_eq(r->metres, metres))
            return r;
    }
    return nullptr;
}

// Expects degrees at full precision: 2.33722917, rounded to eight decimals, misses paris, where
// the tolerance is about 1.2e-14.
const pj_primem_row* qo_proj4_tbl_lookup_primem_val(double degrees)
{
    for (const pj_primem_row* r = pj_primems; r->name; ++r) {
        if (qo_proj4_eq(r->degrees, degrees))
            return r;
    }
    return nullptr;
}

}  // extern "C"
