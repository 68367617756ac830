// Runs the projection case files of tests/data/projections: each file holds cases of one or
// more methods, each case a projected system (method, spheroid, parameters) with points whose
// expected coordinates come from PROJ (an equivalent PROJ string given with the case) or from a
// published example. For every point the runner checks, through the conversion drivers:
//   forward against the expectation, the record's forward without constants against the one
//   with loaded constants, and the inverse back to the input (round trip); inverse points are
//   checked against PROJ's inverse.
//
// File format, one directive per line, '#' starts a comment:
//   case <label>                      starts a case
//   method <projection name>
//   ellipsoid <a> <inverse flattening>  (0 for a sphere of radius a)
//   parm <Parameter_Name> <value>     angles in degrees, lengths in metres
//   proj <PROJ string>                without the figure of the earth (the runner adds it)
//   tolerance <metres> <degrees>      forward and inverse bounds (default 1e-6 m, 1e-9 degrees)
//   only quillet                      the method exists only in quillet
//   fwd <lon> <lat>                   forward compared with PROJ, then round trip
//   fwd <lon> <lat> <x> <y>           forward compared with the given values, then round trip
//   oneway <lon> <lat> [<x> <y>]      forward only (the inverse is not unique there)
//   inv <x> <y>                       inverse compared with PROJ's inverse
//   inv <x> <y> <lon> <lat>           inverse compared with the given values
//   refuse <x> <y>                    the inverse refuses the point: answers 0, NaN in both
//   nan <lon> <lat>                   forward gives NaN in both coordinates
#include <gtest/gtest.h>
#include <proj.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "crs/core/qo_constants.h"
#include "crs/core/qo_convert.h"
#include "crs/core/qo_datum.h"
#include "crs/core/qo_deflists.h"
#include "crs/core/qo_geogcs.h"
#include "crs/core/qo_object.h"
#include "crs/core/qo_parameter.h"
#include "crs/core/qo_projcs.h"
#include "crs/core/qo_spheroid.h"

namespace {

constexpr double kDegree = 0.017453292519943295;

#ifdef QUILLET_MORVANE_REVISION
constexpr bool kMorvane = true;
#else
constexpr bool kMorvane = false;
#endif

struct Point {
    std::string kind;  // fwd, oneway, inv, refuse, nan
    double u, v;
    bool given;
    double eu, ev;
    int line;
};

struct Case {
    std::string label;
    std::string method;
    double a = 6378137.0;
    double rf = 298.257223563;
    std::vector<std::pair<std::string, double>> parms;
    std::string proj;
    double tol_m = 1e-6;
    double tol_deg = 1e-9;
    bool quillet_only = false;
    std::vector<Point> points;
};

std::vector<Case> read_cases(const std::string& path)
{
    std::vector<Case> cases;
    std::ifstream in(path);
    std::string line;
    int lineno = 0;
    while (std::getline(in, line)) {
        ++lineno;
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string key;
        if (!(words >> key)) continue;
        if (key == "case") {
            cases.emplace_back();
            std::getline(words >> std::ws, cases.back().label);
            continue;
        }
        if (cases.empty()) {
            ADD_FAILURE() << path << ":" << lineno << ": directive before the first case";
            continue;
        }
        Case& c = cases.back();
        if (key == "method") {
            words >> c.method;
        } else if (key == "ellipsoid") {
            words >> c.a >> c.rf;
        } else if (key == "parm") {
            std::string name;
            double value;
            words >> name >> value;
            c.parms.emplace_back(name, value);
        } else if (key == "proj") {
            std::getline(words >> std::ws, c.proj);
        } else if (key == "tolerance") {
            words >> c.tol_m >> c.tol_deg;
        } else if (key == "only") {
            c.quillet_only = true;
        } else if (key == "fwd" || key == "oneway" || key == "inv" || key == "refuse" || key == "nan") {
            Point p{key, 0, 0, false, 0, 0, lineno};
            words >> p.u >> p.v;
            if (words >> p.eu >> p.ev) p.given = true;
            c.points.push_back(p);
        } else {
            ADD_FAILURE() << path << ":" << lineno << ": unknown directive " << key;
        }
    }
    return cases;
}

struct PjDeleter {
    void operator()(PJ* p) const { proj_destroy(p); }
};

// A projected system on a geographic system in degrees over the case's spheroid, in metres.
qo_projcs* build_system(const Case& c)
{
    qo_parameter* slots[QO_PARM_COUNT] = {};
    for (const auto& [name, value] : c.parms) {
        qo_parameter* p = qo_parameter_new(name.c_str(), value);
        if (!p) {
            ADD_FAILURE() << "unknown parameter " << name;
            continue;
        }
        slots[qo_parameter_index(p)] = p;
    }
    const double flattening = c.rf == 0.0 ? 0.0 : 1.0 / c.rf;
    qo_geogcs* gcs = qo_geogcs_new("GCS_Test", qo_datum_new("D_Test", qo_spheroid_new("Test", c.a, flattening)),
                                   qo_primem_new("Greenwich", 0.0), qo_angunit_new("Degree", kDegree));
    return qo_projcs_new("Test", gcs, qo_projection_new(c.method.c_str()), slots, qo_linunit_new("Meter", 1.0));
}

std::string figure_of_earth(const Case& c)
{
    char buf[96];
    if (c.rf == 0.0)
        std::snprintf(buf, sizeof buf, " +R=%.17g", c.a);
    else
        std::snprintf(buf, sizeof buf, " +a=%.17g +rf=%.17g", c.a, c.rf);
    return buf;
}

double lon_diff_deg(double a, double b)
{
    double d = std::fmod(a - b, 360.0);
    if (d > 180.0) d -= 360.0;
    if (d < -180.0) d += 360.0;
    return d;
}

void run_case(const Case& c)
{
    SCOPED_TRACE("case " + c.label);
    if (c.quillet_only && kMorvane) {
        EXPECT_EQ(qo_projlist_from_name(c.method.c_str()), nullptr) << c.method << " is quillet only";
        return;
    }
    const qo_prj_vector* rec = qo_projlist_from_name(c.method.c_str());
    ASSERT_NE(rec, nullptr) << "no projection " << c.method;
    ASSERT_NE(rec->forward, nullptr) << c.method << " has no forward routine";
    qo_projcs* pcs = build_system(c);
    ASSERT_NE(pcs, nullptr) << "system refused";
    std::unique_ptr<qo_projcs, void (*)(qo_projcs*)> owner(pcs, [](qo_projcs* p) { qo_projcs_del(p); });

    std::unique_ptr<PJ, PjDeleter> pj;
    if (!c.proj.empty()) {
        const std::string text = c.proj + figure_of_earth(c);
        pj.reset(proj_create(PJ_DEFAULT_CTX, text.c_str()));
        ASSERT_NE(pj, nullptr) << "PROJ refused " << text;
    }
    double parm[QO_PARM_COUNT];
    qo_projcs_parm_array(pcs, parm);
    const double flattening = c.rf == 0.0 ? 0.0 : 1.0 / c.rf;
    const qo_spheroid_ae sph{c.a, flattening * (2.0 - flattening)};

    for (const Point& p : c.points) {
        SCOPED_TRACE("line " + std::to_string(p.line) + " " + p.kind);
        if (p.kind == "refuse") {
            double ll[2] = {p.u, p.v};
            EXPECT_EQ(qo_proj_to_geog(pcs, 1, ll), 0) << "got " << ll[0] << " " << ll[1];
            EXPECT_TRUE(std::isnan(ll[0]) && std::isnan(ll[1])) << "got " << ll[0] << " " << ll[1];
            continue;
        }
        if (p.kind == "inv") {
            double ll[2] = {p.u, p.v};
            ASSERT_GE(qo_proj_to_geog(pcs, 1, ll), 1);
            double elon = p.eu, elat = p.ev;
            if (!p.given) {
                ASSERT_TRUE(pj) << "no PROJ string for an inverse without expected values";
                PJ_COORD r = proj_trans(pj.get(), PJ_INV, proj_coord(p.u, p.v, 0, 0));
                elon = proj_todeg(r.lp.lam);
                elat = proj_todeg(r.lp.phi);
            }
            EXPECT_NEAR(lon_diff_deg(ll[0], elon), 0.0, c.tol_deg) << "longitude";
            EXPECT_NEAR(ll[1], elat, c.tol_deg) << "latitude";
            EXPECT_GE(ll[0], -180.0);
            EXPECT_LE(ll[0], 180.0);
            continue;
        }
        double xy[2] = {p.u, p.v};
        const int n = qo_geog_to_proj(pcs, 1, xy);
        if (p.kind == "nan") {
            EXPECT_TRUE(n == 0 || (std::isnan(xy[0]) && std::isnan(xy[1])))
                << "got " << xy[0] << " " << xy[1];
            continue;
        }
        ASSERT_GE(n, 1) << "forward failed";
        double ex = p.eu, ey = p.ev;
        if (!p.given) {
            ASSERT_TRUE(pj) << "no PROJ string for a forward without expected values";
            PJ_COORD r = proj_trans(pj.get(), PJ_FWD, proj_coord(proj_torad(p.u), proj_torad(p.v), 0, 0));
            ex = r.xy.x;
            ey = r.xy.y;
        }
        EXPECT_NEAR(xy[0], ex, c.tol_m) << "x";
        EXPECT_NEAR(xy[1], ey, c.tol_m) << "y";

        // Without loaded constants the record computes temporary ones: same answer.
        if (rec->constfunc) {
            double raw[2] = {p.u * kDegree, std::clamp(p.v, -90.0, 90.0) * kDegree};
            ASSERT_GE(rec->forward(&sph, parm, 1, raw, nullptr, nullptr), 1) << "forward without constants";
            EXPECT_NEAR(raw[0] + parm[0], xy[0], 1e-9 + 1e-15 * std::fabs(xy[0])) << "x without constants";
            EXPECT_NEAR(raw[1] + parm[1], xy[1], 1e-9 + 1e-15 * std::fabs(xy[1])) << "y without constants";
        }
        if (p.kind == "oneway") continue;
        double back[2] = {xy[0], xy[1]};
        ASSERT_GE(qo_proj_to_geog(pcs, 1, back), 1) << "inverse failed";
        EXPECT_NEAR(back[1], p.v, c.tol_deg) << "round-trip latitude";
        if (std::fabs(std::fabs(p.v) - 90.0) > 1e-9) {
            EXPECT_NEAR(lon_diff_deg(back[0], p.u), 0.0, c.tol_deg) << "round-trip longitude";
        }
    }
}

std::vector<std::string> case_files()
{
    std::vector<std::string> files;
    const std::filesystem::path dir = std::filesystem::path(QUILLET_TEST_DATA) / "projections";
    if (std::filesystem::is_directory(dir))
        for (const auto& e : std::filesystem::directory_iterator(dir))
            if (e.path().extension() == ".txt") files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    if (files.empty()) files.push_back("");  // keeps the suite instantiated while there are none
    return files;
}

class ProjectionCaseFile : public ::testing::TestWithParam<std::string> {};

TEST_P(ProjectionCaseFile, MatchesExpectations)
{
    if (GetParam().empty()) GTEST_SKIP() << "no case files";
    const std::string path = std::string(QUILLET_TEST_DATA) + "/projections/" + GetParam();
    const std::vector<Case> cases = read_cases(path);
    ASSERT_FALSE(cases.empty()) << path;
    for (const Case& c : cases)
        run_case(c);
}

std::string file_label(const ::testing::TestParamInfo<std::string>& info)
{
    std::string s = info.param.empty() ? "none" : info.param.substr(0, info.param.rfind('.'));
    for (char& ch : s)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return s;
}

INSTANTIATE_TEST_SUITE_P(Files, ProjectionCaseFile, ::testing::ValuesIn(case_files()), file_label);

}  // namespace
