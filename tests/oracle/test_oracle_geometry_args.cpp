// Geometry arguments and results of morvane, through the loaded library's own routines: SQL
// type codes, coordinate references from the spatial-reference numbers and text, shapes from
// points BLOBs (point counts checked against the bytes), result attributes with their
// compressed points, and the writing of a result to the output numbers, indicators and BLOB.
#include "geometry_fixtures.h"
#include "oracle/geometry_args.h"

namespace {

using namespace mvgeom;

using MakeShapeFn = int (*)(ExtProcInfo*, int32_t, const void*, int64_t, int, int, int, comp_feature*);
using ParamsFn = int (*)(ExtProcInfo*, comp_feature*, int, ShapeParams*, void**, int32_t*);
using SetGeometryFn = int (*)(ExtProcInfo*, const ShapeParams*, const JxsGeometryOut*, const void*, int32_t);

// Points the output struct at r's own members and copies nothing, so r must outlive it and a later
// assignment to r shows through it. The initializer is positional: a value that has an indicator
// is followed by it, and two members of the same type could be swapped without a compile error.
JxsGeometryOut OutOf(AgentResult& r)
{
    return JxsGeometryOut{&r.numpts, &r.numpts_ind, &r.entity,   &r.minx,     &r.miny, &r.maxx,
                          &r.maxy,   &r.minz,       &r.minz_ind, &r.maxz,     &r.maxz_ind, &r.minm,
                          &r.minm_ind, &r.maxm,     &r.maxm_ind, &r.area,     &r.length, &r.points,
                          &r.points_ind};
}

// In the rows that succeed, the code is a base for the entity plus 2 for z and 1 for m. The base
// is 4 for entities 0 and 1, 8 for 257, 12 for 2 and 4, 16 for 8, 20 for 260 and 24 for 264, so
// 260 with both gives 20 + 2 + 1 = 23.
TEST(MorvaneGeometryArgs, SqlTypeCodesOfEntitiesAndBack)
{
    InFreshProcess([] {
        auto sql_type = Sym<int (*)(int32_t, int, int, int32_t*)>("KivGetSqlType");
        auto to_entity = Sym<int (*)(int32_t, int32_t*)>("JXS_map_shapetype_to_entity");
        const struct {
            int entity, z, m, rc, code;
        } cases[] = {{0, 0, 0, 0, 4},   {1, 1, 1, 0, 7},     {257, 0, 1, 0, 9},  {4, 1, 0, 0, 14},
                     {2, 0, 0, 0, 12},  {8, 1, 0, 0, 18},    {260, 1, 1, 0, 23}, {264, 0, 1, 0, 25},
                     {3, 0, 0, 38999, -5}, {-1, 0, 0, 38999, -5}, {256, 0, 0, 38999, -5}};
        for (const auto& c : cases) {
            // The -5 shows whether the routine wrote its output: entities 3, -1 and 256 return
            // 38999 and must leave it as it was.
            int32_t code = -5;
            EXPECT_EQ(sql_type(c.entity, c.z, c.m, &code), c.rc) << c.entity;
            EXPECT_EQ(code, c.code) << c.entity;
        }
        // The way back drops z and m and is not an exact inverse: code 4 gives entity 1, never 0,
        // and 14 gives 4. Codes just outside the range, 3 and 28, still return 0 but yield 1000,
        // so a caller has to look at the entity, not the return code.
        const std::pair<int, int> entities[] = {{3, 1000}, {4, 1}, {11, 257}, {14, 4}, {19, 8},
                                                {20, 260}, {27, 264}, {28, 1000}};
        for (const auto& [code, entity] : entities) {
            int32_t e = -5;
            EXPECT_EQ(to_entity(code, &e), 0);
            EXPECT_EQ(e, entity) << code;
        }
    });
}

TEST(MorvaneGeometryArgs, SpatialReferenceFromNumbersAndText)
{
    SgCoordRef* known = nullptr;
    SgCoordRefCreate(&known);
    ASSERT_EQ(SgCoordRefSetById(known, 3857), 0);
    std::string wkt(SG_COORDREF_DESCRIPTION_SIZE, '\0');
    ASSERT_EQ(SgCoordRefGetDescription(known, wkt.data()), 0);
    // The description was written into a buffer of the full fixed size; cutting at the first NUL
    // leaves only the text.
    wkt.resize(std::strlen(wkt.c_str()));
    SgCoordRefFree(known);
    InFreshProcess([wkt] {
        auto make = Sym<int (*)(const char*, SgCoordRef*, double, double, double, double, double, double, double)>(
            "KivMakeSpatialRef");
        auto read = Sym<int (*)(ExtProcInfo*, const OCINumber*, const OCINumber*, const OCINumber*, const OCINumber*,
                                const OCINumber*, const OCINumber*, const OCINumber*, const OCINumber*, const char*,
                                sb2, int32_t, SpatialRefArgs*)>("JXS_get_pls_spref");
        // One reference serves all the rows, so their order matters: the third row leaves a
        // coordinate system in it, and the fourth, refused with 20806 for its xyunits of 0.5, must
        // not still show that system.
        SgCoordRef cr{};
        const struct {
            const char* text;
            double xyunits;
            int rc;
            bool has_system;
        } cases[] = {{"", 1000, 0, false},
                     {nullptr, 1000, 0, false},
                     {wkt.c_str(), 1000, 0, true},
                     {"", 0.5, 20806, false},
                     {"PROJCS[unreadable", 1000, 20809, false}};
        ExtProcInfo* ctx = Begin();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.text ? c.text : "(null)");
            EXPECT_EQ(make(c.text, &cr, -100, -200, c.xyunits, 0, 1, 0, 1), c.rc);
            EXPECT_EQ(cr.coordsys != nullptr, c.has_system);
            // The numbers are compared only after success; for a refused row just the return code
            // and the absence of a system are checked.
            if (c.rc == 0) {
                EXPECT_EQ(cr.falsex, -100);
                EXPECT_EQ(cr.xyunits, c.xyunits);
            }
        }
        Spref sp;
        // The text pointer is valid but its indicator says NULL, so the empty string expected
        // below proves that the indicator wins over the characters.
        sp.text = "ignored";
        sp.null_text = true;
        AgentSpref a = sp.Args();
        SpatialRefArgs out{};
        EXPECT_EQ(read(ctx, &a.srid, &a.falsex, &a.falsey, &a.xyunits, &a.falsez, &a.zunits, &a.falsem, &a.munits,
                       a.text, a.text_ind, a.text_len, &out),
                  0);
        EXPECT_STREQ(out.text, "");  // a NULL text is no coordinate system
        EXPECT_EQ(out.srid, 7);
        EXPECT_EQ(out.falsez, -1000);
        // Only the last of the eight numbers is spoiled, so the reader has to check every
        // conversion up to munits before it may report success.
        H().number_set_bad(&a.munits);
        EXPECT_EQ(read(ctx, &a.srid, &a.falsex, &a.falsey, &a.xyunits, &a.falsez, &a.zunits, &a.falsem, &a.munits,
                       a.text, a.text_ind, a.text_len, &out),
                  -1);
        H().call_end();
        EXPECT_EQ(Errors(), (Raised{{20001, "number not convertible"}}));
    });
}

// Point counts come from the caller and bytes from a BLOB: a count the bytes cannot hold is
// refused before a work array is sized by it, and nothing beyond the bytes is decoded.
TEST(MorvaneGeometryArgs, PointCountsTheBytesCannotHoldAreRefused)
{
    // Four points without z, so the stored count is 4; the rows below vary the claimed count and
    // the length of the bytes independently.
    Stored line = Make(2, {0, 0, 10, 0, 10, 10, 20, 10});
    InFreshProcess([line] {
        auto make = Sym<MakeShapeFn>("KivMakeShapeFromArgs");
        const struct {
            const char* what;
            int32_t numpts;
            size_t bytes;  // of the line's BLOB
            int rc;
        } cases[] = {{"whole BLOB", 4, line.bytes.size(), 0},
                     {"empty BLOB", 4, 0, 20602},
                     {"cut BLOB", 4, line.bytes.size() - 3, 20602},
                     {"header only", 4, 8, 20602},
                     {"negative count", -4, line.bytes.size(), 20602},
                     {"count beyond the bytes", 1000000000, line.bytes.size(), 20602},
                     {"count above the stored one", 5, line.bytes.size(), 20602}};
        ASSERT_NE(Begin(), nullptr);  // the context exists before the counted calls
        H().call_end();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            ExtProcInfo* ctx = Begin();
            // The bytes sit at the end of a block of their own size, so ASan sees any read past them.
            std::vector<char> block(line.bytes.begin(), line.bytes.begin() + static_cast<long>(c.bytes));
            block.shrink_to_fit();
            // With a null record the shape is built in work record 1, which is ctx->work[0]. For
            // the empty BLOB the data pointer may itself be null, with a size of 0.
            EXPECT_EQ(make(ctx, c.numpts, block.data(), static_cast<int64_t>(block.size()), 1, 1, 1, nullptr), c.rc);
            EXPECT_EQ(CountIn("OCIMemoryAlloc"), 0);  // work record 1 kept its arrays
            if (c.rc == 0) {
                const SgShape& s = ctx->work[0].feature_shape;
                EXPECT_EQ(s.numpts, 4);
                EXPECT_EQ(s.points[3].x, 10020000);  // (20 + 10000) * 1000
                EXPECT_EQ(s.zvalues, nullptr);
            }
            H().call_end();
        }
        // A caller's record of entity 0 and no points is made nil without reading anything.
        ExtProcInfo* ctx = Begin();
        // A zeroed record lacks what the shape routines expect, so the magic (three letters and
        // the terminator) and a coordinate reference are filled in by hand. The reference is
        // borrowed from the context's work arrays and must not be freed here.
        comp_feature own{};
        own.feature_shape.coordref = ctx->work_arrays[0].coordref;
        std::memcpy(own.feature_shape.magic, "HiL", 4);
        EXPECT_EQ(make(ctx, 0, nullptr, 0, 1, 1, 0, &own), 0);
        EXPECT_TRUE(SgShapeIsNil(&own.feature_shape));
        H().call_end();
    });
}

TEST(MorvaneGeometryArgs, ResultAttributesAndCompressedPoints)
{
    Stored line_z = Make(4, {0, 0, 30, 40, 30, 0}, {0}, {1, 5, 3});
    InFreshProcess([line_z] {
        auto make = Sym<MakeShapeFn>("KivMakeShapeFromArgs");
        auto params = Sym<ParamsFn>("KivShapeGetParams");
        ExtProcInfo* ctx = Begin();
        const Spref sp;
        comp_feature own{};
        std::memcpy(own.feature_shape.magic, "HiL", 4);
        SgCoordRef* cr = sp.Make();
        own.feature_shape.coordref = cr;
        // The call takes no entity argument, so the kind of a caller's record has to be set in it
        // beforehand.
        own.feature_shape.entity = 4;
        ASSERT_EQ(make(ctx, 3, line_z.bytes.data(), static_cast<int64_t>(line_z.bytes.size()), 1, 1, 0, &own), 0);
        ShapeParams p{};
        void* points = nullptr;
        int32_t count = 0;
        ASSERT_EQ(params(ctx, &own, 0, &p, &points, &count), 0);
        EXPECT_EQ(p.numpts, 3);
        EXPECT_EQ(p.entity, 4);
        // The segments are (0,0) to (30,40), which is 50 long, and (30,40) to (30,0), which is 40,
        // together 90; z takes no part in it.
        EXPECT_DOUBLE_EQ(p.length, 90);
        EXPECT_EQ(p.area, 0);
        EXPECT_DOUBLE_EQ(p.maxx, 30);
        EXPECT_DOUBLE_EQ(p.maxy, 40);
        EXPECT_DOUBLE_EQ(p.minz, 1);
        EXPECT_DOUBLE_EQ(p.maxz, 5);
        EXPECT_EQ(p.minz_null, 0);
        EXPECT_EQ(p.minm_null, -1);
        EXPECT_EQ(p.maxm_null, -1);
        // The compressed points lie in a block of the context, not in memory handed to the caller,
        // so they are read before call_end and not freed here.
        ASSERT_EQ(points, ctx->points1.block);
        ASSERT_EQ(count, static_cast<int32_t>(line_z.bytes.size()));
        const unsigned char* b = static_cast<const unsigned char*>(points);
        EXPECT_EQ(b[4], 1);             // high precision (flag 0x80)
        EXPECT_EQ(b[5], JXS_CONTENT_Z);  // z without m (flag 0x10000)
        // Decoding the stored bytes and compressing them again must give the same bytes, not
        // merely equal coordinates.
        EXPECT_EQ(std::string(static_cast<const char*>(points), count), line_z.bytes);
        EXPECT_EQ(own.buffer, nullptr);  // the record keeps no scratch block
        H().call_end();
        // The record only pointed at this reference; the test made it and frees it once the call
        // is over.
        SgCoordRefFree(cr);
    });
}

TEST(MorvaneGeometryArgs, ResultsReachTheOutputs)
{
    InFreshProcess([] {
        auto set_geometry = Sym<SetGeometryFn>("JXS_set_geometry");
        // No points and entity 0: the entity and five NULL indicators, nothing else.
        AgentResult r = FreshResult();
        JxsGeometryOut out = OutOf(r);
        ShapeParams nil{};
        // A nonzero minx makes a stray write visible: the output must keep the -777 that
        // FreshResult put there, just as points_ind keeps its 5.
        nil.minx = 5;
        ExtProcInfo* ctx = Begin();
        EXPECT_EQ(set_geometry(ctx, &nil, &out, nullptr, 0), 0);
        H().call_end();
        EXPECT_EQ(IntOf(r.entity), 0);
        EXPECT_EQ(r.numpts_ind, -1);
        EXPECT_EQ(r.minz_ind + r.maxz_ind + r.minm_ind + r.maxm_ind, -4);
        EXPECT_EQ(IntOf(r.minx), -777);
        EXPECT_EQ(IntOf(r.area), -777);
        EXPECT_EQ(r.points_ind, 5);

        // 64,000 bytes go through the temporary BLOB; 63,999 are written directly.
        for (int32_t bytes : {63999, 64000}) {
            // Resetting r brings back the preset values, so the second size cannot pass on what
            // the first one wrote.
            r = FreshResult();
            out = OutOf(r);
            ShapeParams p{};
            p.numpts = 5;
            p.entity = 2;
            p.maxx = 2.5;
            // Only the m limits are marked NULL; the z flags stay 0 from the zeroed struct, hence
            // indicator 0 for minz and -1 for maxm below.
            p.minm_null = p.maxm_null = -1;
            p.length = 9;
            std::string data(static_cast<size_t>(bytes), 'p');
            ctx = Begin();
            EXPECT_EQ(set_geometry(ctx, &p, &out, data.data(), bytes), 0);
            EXPECT_EQ(CountIn("OCILobCopy2"), bytes == 64000 ? 1 : 0);
            H().call_end();
            EXPECT_EQ(LobText(r.points), data);
            EXPECT_EQ(r.points_ind, 0);
            EXPECT_EQ(IntOf(r.numpts), 5);
            EXPECT_EQ(r.numpts_ind, 0);
            EXPECT_DOUBLE_EQ(RealOf(r.maxx), 2.5);
            EXPECT_DOUBLE_EQ(RealOf(r.length), 9);
            EXPECT_EQ(r.minz_ind, 0);
            EXPECT_EQ(r.maxm_ind, -1);
        }
        ctx = Begin();
        // Makes the first number conversion fail. The caller must then get -1 and the library's
        // own message under 20003, not the injected text.
        H().fail("OCINumberFromReal", 1, "refused");
        ShapeParams p{};
        p.numpts = 1;
        p.entity = 1;
        EXPECT_EQ(set_geometry(ctx, &p, &out, nullptr, 0), -1);
        H().call_end();
        EXPECT_EQ(Errors(), (Raised{{20003, "Error converting to OCINumber"}}));
    });
}

}  // namespace
