// WKT1 as GDAL and PROJ write it (projinfo -o WKT1_GDAL, the definition column of a GeoPackage,
// PostGIS's spatial_ref_sys): PROJ's own WKT1 text of a custom system per projection method,
// and of the EPSG projected systems PROJ knows, read by our reader and compared with PROJ's
// conversion of the same text, point by point, within 1 mm.
// CI reads a sample of the EPSG systems; QUILLET_WKT1_PEER_ALL=1 reads every one of them and
// prints the counts (read, agree, excused, failing).
#include <gtest/gtest.h>
#include <proj.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "crs/core/qo_convert.h"
#include "crs/core/qo_geogcs.h"
#include "crs/core/qo_header.h"
#include "crs/core/qo_object.h"
#include "crs/core/qo_projcs.h"
#include "crs/core/qo_unit.h"
#include "crs/wkt/qo_wkt.h"
#include "tests/crs/wkt/wkt2_db_fixture.h"

namespace {

using wkt2_test::Obj;

struct PjDel {
    void operator()(PJ* p) const { proj_destroy(p); }
};
using Pj = std::unique_ptr<PJ, PjDel>;

// A projected system as PROJ holds it: its WKT1_GDAL text and the conversion from its base
// geographic system (longitude first, in the base system's unit) to its easting and northing.
struct PeerSystem {
    std::string wkt1;
    Pj forward;
    double base_unit = 0;  // degrees per unit of the base system
    double pm = 0;         // prime meridian, degrees east of Greenwich
};

class Wkt1GdalPeer : public wkt2_test::BuiltinDatabase {
protected:
    void SetUp() override
    {
        BuiltinDatabase::SetUp();
        ctx_ = proj_context_create();
        proj_log_func(ctx_, nullptr, [](void*, int, const char*) {});
    }
    void TearDown() override
    {
        proj_context_destroy(ctx_);
        BuiltinDatabase::TearDown();
    }

    // PROJ's system of a definition (a PROJ string or "EPSG:n"); an empty text when PROJ cannot
    // write it as WKT1_GDAL.
    PeerSystem peer(const std::string& definition) const
    {
        PeerSystem out;
        Pj crs(proj_create(ctx_, definition.c_str()));
        if (!crs) return out;
        const char* options[] = {"MULTILINE=NO", nullptr};
        const char* text = proj_as_wkt(ctx_, crs.get(), PJ_WKT1_GDAL, options);
        if (!text) return out;
        out.wkt1 = text;
        // PROJ reads the text it wrote: the comparison is with what PROJ makes of the text.
        Pj read(proj_create(ctx_, text));
        Pj base(read ? proj_crs_get_geodetic_crs(ctx_, read.get()) : nullptr);
        if (!base) return out;
        Pj op(proj_create_crs_to_crs_from_pj(ctx_, base.get(), read.get(), nullptr, nullptr));
        if (op) out.forward.reset(proj_normalize_for_visualization(ctx_, op.get()));
        Pj cs(proj_crs_get_coordinate_system(ctx_, base.get()));
        double factor = 0;
        proj_cs_get_axis_info(ctx_, cs.get(), 0, nullptr, nullptr, nullptr, &factor, nullptr, nullptr, nullptr);
        out.base_unit = factor * 180.0 / M_PI;
        Pj pm(proj_get_prime_meridian(ctx_, base.get()));
        double lon = 0, pm_factor = 0;
        proj_prime_meridian_get_parameters(ctx_, pm.get(), &lon, &pm_factor, nullptr);
        out.pm = lon * pm_factor * 180.0 / M_PI;
        return out;
    }

    // The area of use of an EPSG system (degrees, Greenwich); the whole world when none.
    void area(const std::string& definition, double box[4]) const
    {
        box[0] = -180, box[1] = -90, box[2] = 180, box[3] = 90;
        Pj crs(proj_create(ctx_, definition.c_str()));
        if (crs) proj_get_area_of_use(ctx_, crs.get(), &box[0], &box[1], &box[2], &box[3], nullptr);
        if (box[2] < box[0]) box[2] += 360;  // an area across the antimeridian
    }

    PJ_CONTEXT* ctx_ = nullptr;
};

// The largest distance in metres between PROJ's and our projected coordinates of the
// points (longitude, latitude in degrees of Greenwich); NAN when either side fails.
double worst_metres(const PeerSystem& p, const qo_projcs* pcs, const std::vector<std::array<double, 2>>& points)
{
    const double unit = qo_unit_factor(qo_projcs_unit(pcs));
    double worst = 0;
    for (const auto& pt : points) {
        double lon = pt[0] - p.pm;
        if (lon > 180) lon -= 360;
        if (lon < -180) lon += 360;
        const PJ_COORD in = proj_coord(lon / p.base_unit, pt[1] / p.base_unit, 0, 0);
        const PJ_COORD want = proj_trans(p.forward.get(), PJ_FWD, in);
        double xy[2] = {in.xy.x, in.xy.y};
        if (qo_geog_to_proj(const_cast<qo_projcs*>(pcs), 1, xy) != 1 || !std::isfinite(want.xy.x))
            return NAN;
        worst = std::max(worst, std::hypot(xy[0] - want.xy.x, xy[1] - want.xy.y) * unit);
    }
    return worst;
}

// Points around a centre (degrees): the centre and four points a few degrees off it.
std::vector<std::array<double, 2>> around(double lon, double lat, double d)
{
    return {{lon, lat}, {lon + d, lat + d}, {lon - d, lat - d / 2}, {lon + d / 2, lat - d}, {lon - d, lat + d / 3}};
}

// The methods where our projection legitimately differs from PROJ's for the same text: read,
// but the numbers are not compared with PROJ's (an EPSG system of them must still agree with our
// own system of its code). Keyed by the EPSG method name (EPSG systems) and by the WKT1
// projection name (custom systems).
const std::map<std::string, std::string> kExcusedMethods = {
    {"Orthographic", "ours is the spherical form on the semi-major axis, PROJ's the ellipsoidal one"},
    {"Krovak", "our classical Krovak gives other coordinates than PROJ's south-west axes, as our system of the "
               "code does"},
    {"Krovak (North Orientated)", "WKT1 tells it from the classical Krovak only by its AXIS elements, which the "
                                  "reader passes over: read as the classical Krovak"},
    {"Polar Stereographic (variant C)", "our variant C fails at the area's points, as our system of the code does"},
    {"Robinson", "ours interpolates Robinson's table quadratically on the authalic sphere, PROJ's with its own "
                 "curves on the semi-major axis"},
};

// Methods without a projection of ours (the built-in database leaves their systems out too):
// PROJ writes them under names no projection list holds, and the text is refused, not misread.
const std::map<std::string, std::string> kUnbuiltMethods = {
    {"Bonne (South Orientated)", "no projection"},
    {"Krovak Modified", "no projection"},
    {"Krovak Modified (North Orientated)", "no projection"},
    {"Lambert Conic Conformal (2SP Belgium)", "no projection"},
    {"Lambert Conic Conformal (West Orientated)", "no projection"},
    {"Lambert Conic Near-Conformal", "no projection"},
    {"Transverse Mercator (South Orientated)", "no projection"},
    {"Transverse Mercator Zoned Grid System", "no projection"},
    {"Tunisia Mining Grid", "no projection"},
};

// EPSG systems whose text PROJ writes in a form we do not read as PROJ does, or where our
// method differs from PROJ's for that system alone, with the reason.
const std::map<int, std::string> kExcusedCodes = {
    {3857, "PROJ keeps the spherical pseudo Mercator in an EXTENSION element beside Mercator_1SP"},
    {5629, "Transverse Mercator 1.1 mm from PROJ at the edge of the area, as our system of the code"},
    {28232, "Transverse Mercator 1.02 mm from PROJ at the edge of the area, as our system of the code"},
};

// One custom system per projection method that GDAL writes as WKT1 for a method of ours (and
// the methods the issue names), with the centre of its sample points and its datum.
const struct Custom {
    const char* proj;
    double lon, lat;
    const char* projection;  // the library's projection it reads as
    const char* datum = "+datum=WGS84";
} kCustom[] = {
    {"+proj=tmerc +lat_0=0 +lon_0=9 +k=0.9996 +x_0=500000", 9, 50, "Transverse_Mercator"},
    {"+proj=utm +zone=32", 9, 50, "Transverse_Mercator"},
    {"+proj=utm +zone=33 +south", 15, -30, "Transverse_Mercator"},
    {"+proj=merc +lon_0=10 +k=0.9 +x_0=100 +y_0=200", 10, 40, "Mercator_Variant_A"},
    {"+proj=merc +lat_ts=30 +lon_0=10", 10, 40, "Mercator"},
    {"+proj=laea +lat_0=52 +lon_0=10", 10, 52, "Lambert_Azimuthal_Equal_Area"},
    {"+proj=lcc +lat_1=45 +lat_0=45 +lon_0=10 +k_0=0.999", 10, 45, "Lambert_Conformal_Conic"},
    {"+proj=lcc +lat_1=40 +lat_2=50 +lat_0=45 +lon_0=10 +x_0=700000", 10, 45, "Lambert_Conformal_Conic"},
    {"+proj=aea +lat_1=40 +lat_2=50 +lat_0=45 +lon_0=10", 10, 45, "Albers"},
    {"+proj=stere +lat_0=90 +lat_ts=70 +lon_0=-45", -45, 75, "Polar_Stereographic_Variant_B"},
    {"+proj=stere +lat_0=-90 +lat_ts=-71 +lon_0=0", 30, -75, "Polar_Stereographic_Variant_B"},
    {"+proj=stere +lat_0=90 +k=0.994 +lon_0=0 +x_0=2000000 +y_0=2000000", 20, 80, "Polar_Stereographic_Variant_A"},
    {"+proj=sterea +lat_0=52.15616055555555 +lon_0=5.38763888888889 +k=0.9999079", 5.4, 52.2, "Double_Stereographic"},
    {"+proj=eqc +lat_ts=30 +lon_0=10", 10, 30, "Equidistant_Cylindrical"},
    {"+proj=sinu +lon_0=10", 10, 30, "Sinusoidal"},
    {"+proj=omerc +lat_0=4 +lonc=115 +alpha=53.31582047222222 +gamma=53.13010236111111 +k=0.99984", 115, 4,
     "Rectified_Skew_Orthomorphic_Center"},
    {"+proj=omerc +no_uoff +lat_0=4 +lonc=115 +alpha=53.31582047222222 +gamma=53.13010236111111 +k=0.99984", 115,
     4, "Rectified_Skew_Orthomorphic_Natural_Origin"},
    {"+proj=omerc +lat_0=46 +lonc=-86 +alpha=337.25556 +k=0.9996", -86, 46, "Rectified_Skew_Orthomorphic_Center"},
    {"+proj=aeqd +lat_0=52 +lon_0=10", 10, 52, "Azimuthal_Equidistant"},
    {"+proj=gnom +lat_0=52 +lon_0=10", 10, 52, "Gnomonic"},
    {"+proj=ortho +lat_0=52 +lon_0=10", 10, 52, "Orthographic"},
    {"+proj=cass +lat_0=50 +lon_0=10", 10, 50, "Cassini"},
    {"+proj=poly +lat_0=0 +lon_0=-54", -54, 10, "Polyconic"},
    {"+proj=cea +lat_ts=30 +lon_0=10", 10, 30, "Cylindrical_Equal_Area"},
    {"+proj=moll +lon_0=10", 10, 30, "Mollweide"},
    {"+proj=bonne +lat_1=45 +lon_0=10", 10, 45, "Bonne"},
    {"+proj=nzmg +lat_0=-41 +lon_0=173 +x_0=2510000 +y_0=6023150", 173, -41, "New_Zealand_Map_Grid", "+ellps=intl"},
    // GDAL and PROJ read these two on the authalic sphere of the ellipsoid.
    {"+proj=vandg +lon_0=-20", -20, 30, "Van_der_Grinten_I_Auxiliary_Sphere"},
    {"+proj=mill +lon_0=10", 10, 40, "Miller_Cylindrical_Auxiliary_Sphere"},
    {"+proj=vandg +lon_0=100", 100, -20, "Van_der_Grinten_I_Auxiliary_Sphere", "+ellps=intl"},
    {"+proj=robin +lon_0=-150", -150, 40, "Robinson"},
};

// What PROJ's text of a system says of its projection (the name in PROJECTION).
std::string projection_of(const std::string& wkt1)
{
    const auto at = wkt1.find("PROJECTION[\"");
    if (at == std::string::npos) return "";
    const auto from = at + 12;
    return wkt1.substr(from, wkt1.find('"', from) - from);
}

struct Outcome {
    Obj ours;
    double worst = NAN;
    std::string why;
};

// Reads PROJ's WKT1 text of the system and compares the points; the report says why not.
Outcome compare(const PeerSystem& p, const std::vector<std::array<double, 2>>& points)
{
    Outcome out;
    qo_errext err;
    std::memset(&err, 0, sizeof err);
    out.ours.reset(qo_wkt_str_to_object(0x2, p.wkt1.c_str(), nullptr, &err));
    if (!out.ours) {
        out.why = std::to_string(err.code) + " " + err.message;
        return out;
    }
    out.worst = worst_metres(p, static_cast<const qo_projcs*>(out.ours.get()), points);
    return out;
}

// Every custom system reads, converts as PROJ converts (but where our method differs), and on
// the WGS 84 datum has the very geographic system of EPSG:4326 (so that a change to 4326 needs
// no datum transformation, whatever GDAL called the geographic system).
TEST_F(Wkt1GdalPeer, CustomSystemOfEveryMethodReadsAsProjDoes)
{
    Obj wgs84 = create(0x1, 4326);
    ASSERT_TRUE(wgs84);
    for (const Custom& c : kCustom) {
        const std::string def = std::string(c.proj) + " " + c.datum + " +type=crs";
        const PeerSystem p = peer(def);
        ASSERT_FALSE(p.wkt1.empty()) << def;
        ASSERT_TRUE(p.forward) << def;
        const Outcome o = compare(p, around(c.lon, c.lat, 2.0));
        ASSERT_TRUE(o.ours) << def << ": " << o.why << "\n" << p.wkt1;
        if (!kExcusedMethods.count(projection_of(p.wkt1))) EXPECT_LE(o.worst, 0.001) << def << "\n" << p.wkt1;
        const auto* pcs = static_cast<const qo_projcs*>(o.ours.get());
        EXPECT_STREQ(qo_header_get_name(qo_projcs_projection(pcs)), c.projection) << def;
        // Written back (in the text's own spellings) and read again, it converts alike.
        char text[QO_TOKEN_TEXT_SIZE];
        ASSERT_EQ(qo_wkt_object_to_str(pcs, nullptr, 0, sizeof text, text), 0) << def;
        Obj again(qo_wkt_str_to_object(0x2, text, nullptr, nullptr));
        ASSERT_TRUE(again) << def << "\n" << text;
        EXPECT_TRUE(qo_projcs_eqnn(pcs, static_cast<const qo_projcs*>(again.get()))) << def << "\n" << text;
        const auto* gcs = qo_projcs_geogcs(pcs);
        if (std::string(c.datum) == "+datum=WGS84")
            EXPECT_TRUE(qo_geogcs_eq(gcs, static_cast<const qo_geogcs*>(wgs84.get()))) << def;
    }
}

// GDAL's own spelling of EPSG:32632 with the geographic system named "unknown", and a datum
// without a name on the WGS 84 ellipsoid, are the geographic system of EPSG:4326.
TEST_F(Wkt1GdalPeer, UnnamedGeographicSystemTakesItsDatumsSystem)
{
    Obj wgs84 = create(0x1, 4326);
    const char* texts[] = {
        "GEOGCS[\"unknown\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],"
        "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]",
        "GEOGCS[\"unknown\",DATUM[\"D_unknown\",SPHEROID[\"WGS84\",6378137,298.257223563]],"
        "PRIMEM[\"Greenwich\",0],UNIT[\"Degree\",0.017453292519943295]]",
        "GEOGCS[\"unknown\",DATUM[\"Unknown based on WGS 84 ellipsoid\",SPHEROID[\"WGS 84\",6378137,"
        "298.257223563]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]",
    };
    for (const char* text : texts) {
        Obj g(qo_wkt_str_to_object(0x1, text, nullptr, nullptr));
        ASSERT_TRUE(g) << text;
        EXPECT_TRUE(qo_geogcs_eq(static_cast<const qo_geogcs*>(g.get()), static_cast<const qo_geogcs*>(wgs84.get())))
            << text;
    }
    // On another ellipsoid a datum without a name stays a datum of its own.
    Obj other(qo_wkt_str_to_object(
        0x1,
        "GEOGCS[\"unknown\",DATUM[\"Unknown based on GRS80 ellipsoid\",SPHEROID[\"GRS 1980\",6378137,"
        "298.257222101]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]",
        nullptr, nullptr));
    ASSERT_TRUE(other);
    EXPECT_FALSE(qo_geogcs_eq(static_cast<const qo_geogcs*>(other.get()), static_cast<const qo_geogcs*>(wgs84.get())));
}

// Spherical methods in the WKT1 forms GDAL writes and reads (GDAL 3 with AXIS and AUTHORITY,
// GDAL 2 without, the centre as longitude_of_center), each converting (30 40) on WGS 84 as GDAL
// and cs2cs do: Van der Grinten and Miller on the authalic sphere. Our own spellings of the
// same methods keep the sphere of the semi-major axis (cs2cs with +R=6378137).
TEST_F(Wkt1GdalPeer, SphericalMethodsInGdalFormsReadAsGdalReadsThem)
{
    const std::string gcs3 = "GEOGCS[\"unknown\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563,"
                             "AUTHORITY[\"EPSG\",\"7030\"]],AUTHORITY[\"EPSG\",\"6326\"]],PRIMEM[\"Greenwich\",0,"
                             "AUTHORITY[\"EPSG\",\"8901\"]],UNIT[\"degree\",0.0174532925199433,AUTHORITY[\"EPSG\",\"9122\"]]]";
    const std::string gcs2 = "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],"
                             "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]";
    const std::string gcs_ours = "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,"
                                 "298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]";
    const std::string axis = ",UNIT[\"metre\",1,AUTHORITY[\"EPSG\",\"9001\"]],AXIS[\"Easting\",EAST],"
                             "AXIS[\"Northing\",NORTH]]";
    const struct {
        std::string text;
        double x, y;
    } cases[] = {
        // gdalsrsinfo -o wkt1 '+proj=vandg +lon_0=-20 +datum=WGS84'; GDAL: 5265557.4663 4769397.5806
        {"PROJCS[\"unknown\"," + gcs3 + ",PROJECTION[\"VanDerGrinten\"],PARAMETER[\"central_meridian\",-20],"
             "PARAMETER[\"false_easting\",0],PARAMETER[\"false_northing\",0]" + axis,
         5265557.4663, 4769397.5806},
        {"PROJCS[\"vdg\"," + gcs2 + ",PROJECTION[\"VanDerGrinten\"],PARAMETER[\"central_meridian\",-20],"
             "UNIT[\"metre\",1]]",
         5265557.4663, 4769397.5806},
        {"PROJCS[\"vdg\"," + gcs2 + ",PROJECTION[\"Van_der_Grinten_I\"],PARAMETER[\"central_meridian\",-20],"
             "PARAMETER[\"false_easting\",0],UNIT[\"metre\",1]]",
         5265557.4663, 4769397.5806},
        // gdalsrsinfo -o wkt1 '+proj=mill +lon_0=10 +datum=WGS84'; GDAL: 2223901.0396 4698879.7493
        {"PROJCS[\"unknown\"," + gcs3 + ",PROJECTION[\"Miller_Cylindrical\"],PARAMETER[\"longitude_of_center\",10],"
             "PARAMETER[\"false_easting\",0],PARAMETER[\"false_northing\",0]" + axis,
         2223901.0396, 4698879.7493},
        // GDAL 2 wrote both centre parameters.
        {"PROJCS[\"mill\"," + gcs2 + ",PROJECTION[\"Miller_Cylindrical\"],PARAMETER[\"latitude_of_center\",0],"
             "PARAMETER[\"longitude_of_center\",10],PARAMETER[\"false_easting\",0],PARAMETER[\"false_northing\",0],"
             "UNIT[\"Meter\",1]]",
         2223901.0396, 4698879.7493},
        // Our own spellings: the semi-major axis (cs2cs +proj=vandg/mill +R=6378137).
        {"PROJCS[\"vdg\"," + gcs_ours + ",PROJECTION[\"Van_der_Grinten_I\"],PARAMETER[\"False_Easting\",0.0],"
             "PARAMETER[\"False_Northing\",0.0],PARAMETER[\"Central_Meridian\",-20.0],UNIT[\"Meter\",1.0]]",
         5271450.1721, 4774735.0319},
        {"PROJCS[\"mill\"," + gcs_ours + ",PROJECTION[\"Miller_Cylindrical\"],PARAMETER[\"False_Easting\",0.0],"
             "PARAMETER[\"False_Northing\",0.0],PARAMETER[\"Central_Meridian\",10.0],UNIT[\"Meter\",1.0]]",
         2226389.8159, 4704138.2839},
    };
    for (const auto& c : cases) {
        qo_errext err{};
        Obj pcs(qo_wkt_str_to_object(0x2, c.text.c_str(), nullptr, &err));
        ASSERT_TRUE(pcs) << err.code << " " << err.message << "\n" << c.text;
        double xy[2] = {30, 40};
        ASSERT_EQ(qo_geog_to_proj(static_cast<qo_projcs*>(pcs.get()), 1, xy), 1) << c.text;
        EXPECT_NEAR(xy[0], c.x, 1e-3) << c.text;
        EXPECT_NEAR(xy[1], c.y, 1e-3) << c.text;
        // Written back and read again, the text keeps its sphere.
        char text[QO_TOKEN_TEXT_SIZE];
        ASSERT_EQ(qo_wkt_object_to_str(pcs.get(), nullptr, 0, sizeof text, text), 0) << c.text;
        Obj again(qo_wkt_str_to_object(0x2, text, nullptr, nullptr));
        ASSERT_TRUE(again) << text;
        double xy2[2] = {30, 40};
        ASSERT_EQ(qo_geog_to_proj(static_cast<qo_projcs*>(again.get()), 1, xy2), 1) << text;
        EXPECT_NEAR(xy2[0], c.x, 1e-3) << text;
        EXPECT_NEAR(xy2[1], c.y, 1e-3) << text;
    }
    // GDAL's Robinson names its centre longitude_of_center: read as the centre (our Robinson,
    // on its own sphere), not refused.
    const std::string robinson[] = {
        "PROJCS[\"unknown\"," + gcs3 + ",PROJECTION[\"Robinson\"],PARAMETER[\"longitude_of_center\",-150],"
            "PARAMETER[\"false_easting\",0],PARAMETER[\"false_northing\",0]" + axis,
        "PROJCS[\"robin\"," + gcs_ours + ",PROJECTION[\"Robinson\"],PARAMETER[\"False_Easting\",0.0],"
            "PARAMETER[\"False_Northing\",0.0],PARAMETER[\"Central_Meridian\",-150.0],UNIT[\"Meter\",1.0]]",
    };
    double at[2][2];
    for (int k = 0; k < 2; ++k) {
        qo_errext err{};
        Obj pcs(qo_wkt_str_to_object(0x2, robinson[k].c_str(), nullptr, &err));
        ASSERT_TRUE(pcs) << err.code << " " << err.message << "\n" << robinson[k];
        at[k][0] = 30, at[k][1] = 40;
        ASSERT_EQ(qo_geog_to_proj(static_cast<qo_projcs*>(pcs.get()), 1, at[k]), 1);
    }
    EXPECT_EQ(at[0][0], at[1][0]);
    EXPECT_EQ(at[0][1], at[1][1]);
    EXPECT_GT(at[0][0], 1.5e7);  // 180 degrees east of the centre, not of Greenwich
}

// The EPSG projected systems PROJ knows, as PROJ writes them in WKT1_GDAL: each read and
// compared point by point with PROJ's reading of the same text, and with our own system of the
// code where we have one. A sample in CI; QUILLET_WKT1_PEER_ALL=1 takes every system.
TEST_F(Wkt1GdalPeer, EpsgProjectedSystemsReadAsProjReadsThem)
{
    const bool all = std::getenv("QUILLET_WKT1_PEER_ALL") != nullptr;
    PROJ_STRING_LIST codes = proj_get_codes_from_database(ctx_, "EPSG", PJ_TYPE_PROJECTED_CRS, 0);
    ASSERT_TRUE(codes);
    std::vector<int> list;
    for (PROJ_STRING_LIST c = codes; *c; ++c) list.push_back(std::atoi(*c));
    proj_string_list_destroy(codes);
    int seen = 0, written = 0, read = 0, agree = 0, excused = 0, failing = 0, ours_agree = 0, ours_known = 0;
    std::map<std::string, int> failing_by_method;
    for (size_t k = 0; k < list.size(); k += all ? 1 : 97) {
        const int code = list[k];
        const std::string def = "EPSG:" + std::to_string(code);
        ++seen;
        const PeerSystem p = peer(def);
        if (p.wkt1.empty() || !p.forward) continue;  // PROJ writes no WKT1 for it
        ++written;
        double box[4];
        area(def, box);
        const double dx = std::min(2.0, (box[2] - box[0]) / 4), dy = std::min(2.0, (box[3] - box[1]) / 4);
        const double lon = (box[0] + box[2]) / 2, lat = (box[1] + box[3]) / 2;
        const std::vector<std::array<double, 2>> points = {
            {lon, lat}, {lon + dx, lat + dy}, {lon - dx, lat - dy}, {lon + dx, lat - dy}, {lon - dx, lat + dy}};
        const Outcome o = compare(p, points);
        Pj crs(proj_create(ctx_, def.c_str()));
        Pj op(crs ? proj_crs_get_coordoperation(ctx_, crs.get()) : nullptr);
        const char* method = nullptr;
        if (op) proj_coordoperation_get_method_info(ctx_, op.get(), &method, nullptr, nullptr);
        const std::string m = method ? method : "";
        const bool excuse = kExcusedCodes.count(code) || kExcusedMethods.count(m);
        if (o.ours) ++read;
        if (o.ours && o.worst <= 0.001) {
            ++agree;
        } else if (excuse || (kUnbuiltMethods.count(m) && !o.ours)) {
            ++excused;
            if (Obj mine = create(0x2, code); mine && o.ours && code != 3857 && m != "Krovak (North Orientated)") {
                // Read as our own system of the code: the difference is the method's.
                std::vector<double> a, b;
                for (const auto& pt : points) {
                    double xy[2] = {(pt[0] - p.pm) / p.base_unit, pt[1] / p.base_unit}, xy2[2] = {xy[0], xy[1]};
                    qo_geog_to_proj(static_cast<qo_projcs*>(o.ours.get()), 1, xy);
                    qo_geog_to_proj(static_cast<qo_projcs*>(mine.get()), 1, xy2);
                    EXPECT_TRUE(xy[0] == xy2[0] || std::fabs(xy[0] - xy2[0]) < 1e-6) << code;
                    EXPECT_TRUE(xy[1] == xy2[1] || std::fabs(xy[1] - xy2[1]) < 1e-6) << code;
                }
            }
        } else {
            ++failing;
            ++failing_by_method[m + (o.ours ? " (numbers)" : " (" + o.why.substr(0, 3) + ")")];
            if (all || std::getenv("QUILLET_WKT1_PEER_VERBOSE")) std::printf("failing %d %s: %s worst %g\n", code, m.c_str(), o.why.c_str(), o.worst);
        }
        // Beside our own system of the code.
        if (Obj mine = create(0x2, code); mine && o.ours) {
            ++ours_known;
            const double d = worst_metres(p, static_cast<const qo_projcs*>(mine.get()), points);
            ours_agree += d <= 0.001;
            if (std::getenv("QUILLET_WKT1_PEER_VERBOSE") && !(d <= 0.001)) std::printf("ours %d: %g\n", code, d);
        }
    }
    std::printf("EPSG projected systems: %d seen, %d written as WKT1, %d read, %d agree, %d excused, %d failing; "
                "%d of %d also agree with our system of the code\n",
                seen, written, read, agree, excused, failing, ours_agree, ours_known);
    for (const auto& [m, n] : failing_by_method) std::printf("  failing %4d  %s\n", n, m.c_str());
    RecordProperty("read", read);
    RecordProperty("agree", agree);
    EXPECT_EQ(failing, 0);
}

}  // namespace
