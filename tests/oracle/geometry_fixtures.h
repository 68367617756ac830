// Fixtures of the morvane geometry tests: a fresh agent process per test, the raised errors
// of the last call, a coordinate reference of the tests' own (millimetre grid, z and m in
// thousandths) and points BLOBs compressed with the project's codec as morvane stores them.
#pragma once

#include "agent_driver.h"
#include "agent_geometry.h"
#include "oracle/extproc_context.h"
#include "shape/kernel/sg_polygons_from_rings.h"
#include "shape/model/comp_feature.h"
#include "shape/model/sg_coordref.h"
#include "shape/model/sg_generate.h"
#include "shape/model/sg_shape.h"
#include "system_texts.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace mvgeom {

using Raised = std::vector<std::pair<int, std::string>>;

inline const AgentHarness& H() { return *agent_harness(); }

template <typename Fn>
Fn Sym(const char* name)
{
    Fn fn = reinterpret_cast<Fn>(agent_sym(name));
    if (!fn) ADD_FAILURE() << name << " is not exported";
    return fn;
}

// Runs body in a child that has just loaded the library; its failures fail the test here.
template <typename Body>
void InFreshProcess(Body body)
{
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (agent_load(MORVANE_LIB_PATH) != 0) _exit(3);
        body();
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

inline Raised Errors()
{
    Raised r;
    for (int i = 0; i < H().error_count(); ++i) r.emplace_back(H().error_number(i), H().error_text(i));
    return r;
}

inline int CountIn(const std::string& prefix)
{
    int n = 0;
    for (int i = 0; i < H().log_count(); ++i) n += std::string(H().log_entry(i)).rfind(prefix, 0) == 0;
    return n;
}

inline ExtProcInfo* Begin()
{
    auto init = Sym<ExtProcInfo* (*)(OCIExtProcContext*)>("JXS_init_ctx");
    return init ? init(H().call_begin()) : nullptr;
}

inline long long IntOf(const OCINumber& n)
{
    long long v = -99;
    EXPECT_EQ(H().number_get_int(&n, &v), 0);
    return v;
}

inline double RealOf(const OCINumber& n)
{
    double v = -99;
    EXPECT_EQ(H().number_get_real(&n, &v), 0);
    return v;
}

// The spatial reference of the fixtures: origin (-10000, -10000), 1000 units a metre; z and m
// from -1000 with 1000 units.
struct Spref {
    double falsex = -10000, falsey = -10000, xyunits = 1000, falsez = -1000, zunits = 1000, falsem = -1000,
           munits = 1000;
    const char* text = "";  // coordinate-system text, "" for none; outlives the calls
    int srid = 7;
    bool null_text = false;

    AgentSpref Args() const
    {
        AgentSpref a{};
        H().number_set_int(&a.srid, srid);
        H().number_set_real(&a.falsex, falsex);
        H().number_set_real(&a.falsey, falsey);
        H().number_set_real(&a.xyunits, xyunits);
        H().number_set_real(&a.falsez, falsez);
        H().number_set_real(&a.zunits, zunits);
        H().number_set_real(&a.falsem, falsem);
        H().number_set_real(&a.munits, munits);
        a.text = text;
        a.text_ind = null_text ? -1 : 0;
        a.text_len = static_cast<int>(std::strlen(text));
        return a;
    }

    SgCoordRef* Make() const
    {
        SgCoordRef* cr = nullptr;
        SgCoordRefCreate(&cr);
        SgCoordRefSetXY(cr, falsex, falsey, xyunits);
        SgCoordRefSetZ(cr, falsez, zunits);
        SgCoordRefSetM(cr, falsem, munits);
        return cr;
    }
};

using mvtexts::kUtm32;
using mvtexts::kWgs84;

// A stored geometry: the points BLOB's bytes, point count and entity type.
struct Stored {
    std::string bytes;
    int numpts = 0;
    int entity = 0;
};

// Compresses a shape as morvane writes results (high precision, z and m as present).
inline Stored Encode(SgShape* s)
{
    comp_feature f{};
    f.feature_shape = *s;
    int32_t options = JXS_FEATURE_HIGH_PRECISION | (s->zvalues ? JXS_FEATURE_Z : 0) | (s->mvalues ? JXS_FEATURE_M : 0);
    EXPECT_EQ(JXS_comp_feature_alloc(&f, s->numpts, options, 0), 0);
    EXPECT_EQ(JXS_feature_compress(&f, options), 0);
    Stored out;
    out.bytes.assign(reinterpret_cast<const char*>(f.buffer), JXS_get_compressed_buffer_size(&f));
    out.numpts = f.feature_shape.numpts;
    out.entity = f.feature_shape.entity;
    std::free(f.buffer);
    return out;
}

// A geometry from plane coordinates: kind 1 points (multipoint when more than one), 2 line,
// 4 simple line (both without verification, so a crossing line stays as given), 8 area.
inline Stored Make(int kind, const std::vector<double>& xy, const std::vector<int>& offsets = {0},
                   const std::vector<double>& z = {}, const std::vector<double>& m = {}, const Spref& sp = Spref())
{
    SgCoordRef* cr = sp.Make();
    SgShape* s = nullptr;
    SgShapeCreate(cr, &s);
    const int n = static_cast<int>(xy.size() / 2);
    std::vector<SgSimplePoint> pts(n);
    for (int i = 0; i < n; ++i) pts[i] = {xy[2 * i], xy[2 * i + 1]};
    const double* zp = z.empty() ? nullptr : z.data();
    const double* mp = m.empty() ? nullptr : m.data();
    int st = 0;
    if (kind == 1) st = SgSubShapeGeneratePoint(n, pts.data(), zp, mp, s);
    else if (kind == 8)
        st = SgShapeGeneratePolygon(n, static_cast<int>(offsets.size()), offsets.data(), pts.data(), zp, mp, s);
    else
        st = SgSubGenerateLinearShape(n, static_cast<int>(offsets.size()), offsets.data(), pts.data(), zp, mp, kind,
                                      s);
    EXPECT_EQ(st, 0) << "fixture of kind " << kind;
    Stored out = Encode(s);
    SgShapeFree(s);
    SgCoordRefFree(cr);
    return out;
}

inline OCILobLocator* BlobOf(const std::string& bytes)
{
    OCILobLocator* b = H().lob_new(0);
    H().lob_set(b, bytes.data(), bytes.size());
    return b;
}

inline std::string LobText(const OCILobLocator* lob)
{
    size_t n = 0;
    const char* p = static_cast<const char*>(H().lob_data(lob, &n));
    return std::string(p, n);
}

// The input group of one stored geometry.
inline AgentGeometry GeometryOf(const Stored& g)
{
    AgentGeometry a{};
    H().number_set_int(&a.numpts, g.numpts);
    H().number_set_int(&a.entity, g.entity);
    a.points = BlobOf(g.bytes);
    a.points_ind = 0;
    return a;
}

// An output group whose numbers and indicators start as markers, so that untouched outputs show.
inline AgentResult FreshResult()
{
    AgentResult r{};
    OCINumber* numbers[] = {&r.numpts, &r.entity, &r.minx, &r.miny, &r.maxx, &r.maxy, &r.minz,
                            &r.maxz,   &r.minm,   &r.maxm, &r.area, &r.length};
    for (OCINumber* n : numbers) H().number_set_int(n, -777);
    r.numpts_ind = r.minz_ind = r.maxz_ind = r.minm_ind = r.maxm_ind = r.points_ind = 5;
    r.points = H().lob_new(0);
    return r;
}

}  // namespace mvgeom
