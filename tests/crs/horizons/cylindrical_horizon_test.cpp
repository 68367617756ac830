// World-box horizons of the normal cylinders: the projected rectangle of each member
// against PROJ's image of the corner (180, 90) on a unit sphere, its independence of the
// central meridian, the ellipsoidal forms, the auxiliary-sphere types, the defaults and
// the information record.
#include "hzn_fixture.h"

#include "crs/core/qo_parameter.h"
#include "crs/math/qo_ellipsoid.h"

using namespace hzn_test;

namespace {

constexpr double kWgsA = 6378137.0;
constexpr double kWgsE2 = 0.0066943799901413165;

// The returned pointer owns the horizon, so each caller's result is released when it leaves scope.
HorizonPtr pcs_of(int code, double a, double e2, const Parms& p)
{
    const qo_spheroid_ae sph{a, e2};
    return HorizonPtr(qo_horzlist_from_code(code)->horizon_pcs(&sph, p.v));
}

}  // namespace

// The x values carry the cosine of the true-scale latitude: pi * cos 30 = 2.7207 for the
// equidistant rows and pi * cos 45 = 2.2214 for Gall. Latitude 90 is finite on all of these
// cylinders, which is what makes a plain rectangle possible.
TEST(CylindricalWorldBox, RectanglesMatchTheCornerImages)
{
    // Corner (180, 90) on the unit sphere, from PROJ (proj +proj=<name> +R=1).
    const struct {
        int code;
        double x, y;
        // In degrees; converted to radians when stored in slot 3.
        double phi1;
    } cases[] = {{43003, 3.141592653589793, 2.303412543376391, 0},  // mill
                 {43016, 2.221441469079183, 1.707106781186547, 0},  // gall
                 {43079, 3.141592653589793, 1.790857183253272, 0},  // patterson
                 {43002, 2.720699046351327, kHalfPi, 30},           // eqc +lat_ts=30
                 {43061, 2.720699046351327, kHalfPi, 30},
                 {43102, 2.720699046351327, kHalfPi, 30},
                 {43103, 3.141592653589793, 2.303412543376391, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const double a = 1e6;
        Parms p;
        p.at(3, c.phi1 * kDegree);
        auto h = pcs_of(c.code, a, 0.0, p);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->kind, QO_HORIZON_ENVELOPE);
        // Only the sides are drawn in, by 1e-6 m each; top and bottom sit on the corner itself.
        // The tolerance is a hundredth of the inset, so losing the inset would fail here.
        EXPECT_NEAR(x(h.get(), 1), c.x * a - 1e-6, 1e-8);
        EXPECT_NEAR(x(h.get(), 0), -c.x * a + 1e-6, 1e-8);
        EXPECT_NEAR(y(h.get(), 1), c.y * a, 1e-8);
        EXPECT_NEAR(y(h.get(), 0), -c.y * a, 1e-8);
        // The central meridian and false origin play no part.
        p.at(2, 1.0).at(0, 5000.0);
        auto moved = pcs_of(c.code, a, 0.0, p);
        // Exact equality is intended: slots 0 and 2 must not enter the arithmetic at all, not even
        // as a shift that is later undone.
        EXPECT_EQ(x(moved.get(), 1), x(h.get(), 1));
    }
}

TEST(CylindricalWorldBox, EllipsoidalEquidistantReachesTheMeridianQuadrant)
{
    Parms p;
    auto plain = pcs_of(43002, kWgsA, kWgsE2, p);
    auto ell = pcs_of(43061, kWgsA, kWgsE2, p);
    EXPECT_NEAR(x(plain.get(), 1), kPi * kWgsA - 1e-6, 1e-8);
    EXPECT_NEAR(y(plain.get(), 1), kHalfPi * kWgsA, 1e-8);
    EXPECT_NEAR(x(ell.get(), 1), kPi * kWgsA - 1e-6, 1e-8);
    // The two forms share their width and differ in height: 43002 uses a quarter circle of radius
    // a, about 10018754 m, while 43061 uses the meridian arc from equator to pole, about 10001966
    // m.
    EXPECT_NEAR(y(ell.get(), 1), qo_q90(kWgsA, kWgsE2), 1e-6);
    // A standard parallel at the pole leaves only the 1e-6 m inset.
    p.at(3, kHalfPi);
    auto pole = pcs_of(43002, 1.0, 0.0, p);
    // The half-width pi * cos 90 vanishes to rounding, so drawing in each side by 1e-6 carries it
    // across zero. The left x is then the larger one, and code reading this box cannot count on x
    // 0 being below x 1.
    EXPECT_NEAR(x(pole.get(), 0), 1e-6, 1e-9);
    EXPECT_NEAR(x(pole.get(), 1), -1e-6, 1e-9);
}

TEST(CylindricalWorldBox, AuxiliarySphereTypes)
{
    const double rq = qo_auth_r(kWgsA, kWgsE2), b = kWgsA * std::sqrt(1 - kWgsE2);
    const double phi = 30 * kDegree;
    // The type is a real number cut to an integer after a small allowance: 2.998 still acts as 2,
    // while 2.9995 acts as 3. Types 2 and 3 share the radius rq, and 3 also converts the parallel
    // before taking its cosine. Values outside 0 to 3, such as -0.5 and 7, give the type 0 result.
    const struct {
        double type;
        double r, cos_phi;
    } cases[] = {{0, kWgsA, std::cos(phi)},
                 {1, b, std::cos(phi)},
                 {2.998, rq, std::cos(phi)},
                 {2.9995, rq, std::cos(qo_phi_to_beta(kWgsE2, phi))},
                 {-0.5, kWgsA, std::cos(phi)},
                 {7, kWgsA, std::cos(phi)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        Parms p;
        p.at(3, phi).at(12, c.type);
        auto eqc = pcs_of(43102, kWgsA, kWgsE2, p);
        EXPECT_NEAR(x(eqc.get(), 1), kPi * c.r * c.cos_phi - 1e-6, 1e-6);
        // The parallel narrows the width only; the height follows the radius alone.
        EXPECT_NEAR(y(eqc.get(), 1), kHalfPi * c.r, 1e-6);
        auto mill = pcs_of(43103, kWgsA, kWgsE2, p);
        // Slot 3 still holds 30 degrees here, but the Miller width takes no cosine, so only the
        // radius chosen by the type matters.
        const double miller_r = c.r;
        EXPECT_NEAR(x(mill.get(), 1), kPi * miller_r - 1e-6, 1e-6);
    }
    // On a sphere the type is ignored.
    Parms p;
    p.at(12, 1.0);
    auto s = pcs_of(43103, 1e6, 0.0, p);
    EXPECT_NEAR(x(s.get(), 1), kPi * 1e6 - 1e-6, 1e-8);
}

TEST(CylindricalWorldBox, DefaultsAndInformation)
{
    const struct {
        const char* name;
        int count;
        int slot12;
    } cases[] = {{"Miller_Cylindrical_Auxiliary_Sphere", 4, 1}, {"Equidistant_Cylindrical", 4, 0},
                 {"Equidistant_Cylindrical_Auxiliary_Sphere", 5, 1}, {"Patterson", 3, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ptr<qo_projection> prj(qo_projection_new(c.name));
        // Left uninitialised, so qo_projection_defaults has to write the entries itself, with null
        // where the projection has no parameter. The null checks and the deletion below depend on
        // that.
        qo_parameter* slots[QO_PARM_COUNT];
        ASSERT_EQ(qo_projection_defaults(prj.get(), slots), c.count);
        EXPECT_NE(slots[2], nullptr);
        EXPECT_EQ(slots[12] != nullptr, c.slot12 == 1);
        for (int i = 4; i < 12; ++i)
            EXPECT_EQ(slots[i], nullptr) << i;
        // The caller owns the returned parameters. Null entries are passed to the delete function
        // as well, so it has to accept them.
        for (qo_parameter* p : slots)
            qo_parameter_del(p);
    }
    for (const char* name : {"Equidistant_Cylindrical", "Equidistant_Cylindrical_Ellipsoidal", "Gall_Stereographic",
                             "Miller_Cylindrical", "Miller_Cylindrical_Auxiliary_Sphere", "Patterson",
                             "Equidistant_Cylindrical_Auxiliary_Sphere"}) {
        SCOPED_TRACE(name);
        // One parameter list serves all the names, including Patterson, which has no slot 12 among
        // its defaults.
        auto pcs = system(name, {{"Central_Meridian", 12.0}, {"Standard_Parallel_1", 0.0}, {"Auxiliary_Sphere_Type", 0.0}});
        ASSERT_NE(pcs, nullptr);
        InfoPtr info(qo_pcsinfo_generate_extended(pcs.get(), 0));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->pole_codes, 0x99);
        EXPECT_EQ(info->flags, 0x16);
        EXPECT_EQ(info->flags2, 0x01);
        EXPECT_DOUBLE_EQ(info->central_meridian, 12.0);
    }
}

TEST(CylindricalWorldBox, ExtentIsTheProjectedWorldBoxInFeet)
{
    HZN_NEEDS_FORWARD(43003);
    auto pcs = system("Miller_Cylindrical", {{"Central_Meridian", 50.0}, {"False_Easting", 1000.0}}, kFoot, kDegree,
                      0.0);
    ASSERT_NE(pcs, nullptr);
    double mn[2], mx[2];
    ASSERT_EQ(qo_horizon_world_box_pcsminmax(pcs.get(), mn, mx), 1);
    const double a = cs_test::kWgs84Axis;
    // The extent is centred on the false easting, not displaced by the central meridian of 50. The
    // false easting is already in feet, so only the metre term is divided by kFoot.
    EXPECT_NEAR(mx[0], 1000.0 + kPi * a / kFoot, 1e-3);
    EXPECT_NEAR(mn[0], 1000.0 - kPi * a / kFoot, 1e-3);
    // No false northing was given, so the top edge has no offset.
    EXPECT_NEAR(mx[1], 2.303412543376391 * a / kFoot, 1e-3);
    // The system itself keeps its central meridian.
    EXPECT_DOUBLE_EQ(qo_parameter_value(qo_projcs_parameters_ptr(pcs.get())[2]), 50.0);
}
