// Geographic transformations and method objects: construction checks, constants loaded
// once (a failed grid load kept until unloaded), editing one value, equality and copies;
// method and horizontal-method objects made by name.
#include <gtest/gtest.h>

#include <string>

#include "crs/core/qo_geogtran.h"
#include "crs/core/qo_htmethod.h"
#include "crs/core/qo_method.h"
#include "tran_fixture.h"

using cs_test::cleared;
using cs_test::Ptr;
using tran_test::gcs;
using tran_test::geogtran;
using tran_test::row_of;

namespace {

// These codes go to row_of, which supplies the method row that a test builds its transformation
// on.
constexpr int kGeocentricTranslation = 9603;
constexpr int kGeographicOffset = 9619;
constexpr int kNtv2 = 9615;

// A load routine whose answer the test chooses, counting its calls and unloads.
int g_load_answer = 1;
// The counters are globals because the two routines are plain function pointers and receive no
// user data. Tests that load through them call reset_counters first, so that no counts are left
// from an earlier test.
int g_load_calls = 0;
int g_unload_calls = 0;
int g_last_whole = -1;

// Leaves its arguments alone and just returns the chosen answer: 1 counts as loaded, -1 as a
// missing grid, and the tests treat other values as failures that may be tried again.
int test_load(qo_constants*, qo_parameter**, int whole, const qo_gcs_extent*)
{
    ++g_load_calls;
    g_last_whole = whole;
    return g_load_answer;
}

void test_unload(qo_constants*)
{
    ++g_unload_calls;
}

// Works on a local copy of the NTv2 row and swaps only the load and unload routines. The method is
// otherwise unchanged, but loading never looks for a grid file.
qo_mth_vector grid_row()
{
    qo_mth_vector row = row_of(kNtv2);
    row.constfunc = test_load;
    row.unloadfunc = test_unload;
    return row;
}

// The dataset is passed as a parameter whose name carries the file name. No such file is expected
// to exist, which the usability test relies on.
Ptr<qo_geogtran> grid_tran(double dataset_value = 0.0)
{
    return geogtran("Grid", gcs("GCS_A"), gcs("GCS_B"), grid_row(),
                    {{"Dataset_missing.gsb", dataset_value}});
}

void reset_counters(int answer)
{
    g_load_answer = answer;
    g_load_calls = g_unload_calls = 0;
    g_last_whole = -1;
}

}  // namespace

TEST(Method, MadeByNameInTheListsSpelling)
{
    qo_errext e = cleared();
    // The name is found although it has a space where the list has an underscore, and the object
    // takes the list's spelling.
    Ptr<qo_method> m(qo_method_new_errext("Position Vector", &e));
    ASSERT_NE(m, nullptr);
    char name[80];
    EXPECT_STREQ(qo_method_name(m.get(), name), "Position_Vector");
    EXPECT_EQ(qo_method_code(m.get()), 9606);
    EXPECT_EQ(e.level, 0);

    // An unknown name is reported as a warning, not an error, so a caller has to test the returned
    // pointer and not just look for an error level.
    EXPECT_EQ(qo_method_new_errext("Bogus", &e), nullptr);
    EXPECT_EQ(e.level, QO_ERR_LEVEL_WARNING);
    EXPECT_EQ(e.code, 305);
    EXPECT_STREQ(e.message, "Bogus");

    Ptr<qo_method> copy(qo_method_clone(m.get()));
    EXPECT_EQ(qo_method_eq(m.get(), copy.get()), 1);
    Ptr<qo_method> other(qo_method_new("Coordinate_Frame"));
    EXPECT_EQ(qo_method_eq(m.get(), other.get()), 0);
    EXPECT_EQ(qo_object_eq(m.get(), copy.get()), 1);  // through the per-type table
}

TEST(Method, ValidityByCode)
{
    qo_parameter* slots[QO_PARM_COUNT] = {};
    qo_errext e = cleared();
    // Code 0 passes even with every slot empty, while an unknown code is refused with 350.
    EXPECT_EQ(qo_method_valid(slots, "T", 0, &e), 1);
    EXPECT_EQ(qo_method_valid(slots, "T", 1234, &e), 0);
    EXPECT_EQ(e.code, 350);
    // The code is a known one, so the 330 comes from the missing parameter array. Further cases
    // should start from a cleared record, because a held report blocks later ones that are not
    // more severe.
    EXPECT_EQ(qo_method_valid(nullptr, "T", 9606, &e), 0);
    EXPECT_EQ(e.code, 330);
}

TEST(Method, FileNamesEmptiedWithoutARoutine)
{
    Ptr<qo_method> m(qo_method_new("Geocentric_Translation"));  // no grid files
    // The buffers start with old text to show that they are overwritten even when the call returns
    // 0, so a caller never reads leftover names.
    char p1[16] = "stale", p2[16] = "stale";
    qo_parameter* slots[QO_PARM_COUNT] = {};
    EXPECT_EQ(qo_method_filenames(m.get(), slots, p1, p2), 0);
    EXPECT_STREQ(p1, "");
    EXPECT_STREQ(p2, "");
}

TEST(Htmethod, MadeByNameComparedByCode)
{
    qo_errext e = cleared();
    // Case is ignored here as well as the space, and the object again carries the list's own
    // spelling.
    Ptr<qo_htmethod> m(qo_htmethod_new_errext("affine parametric", &e));
    ASSERT_NE(m, nullptr);
    char name[80];
    EXPECT_STREQ(qo_htmethod_name(m.get(), name), "Affine_Parametric");
    Ptr<qo_htmethod> copy(qo_htmethod_clone(m.get()));
    EXPECT_EQ(qo_htmethod_eq(m.get(), copy.get()), 1);
    EXPECT_EQ(qo_htmethod_new_errext("Bogus", &e), nullptr);
    EXPECT_EQ(e.level, QO_ERR_LEVEL_WARNING);
    // Horizontal methods have their own code for an unknown name, 306 where ordinary methods give
    // 305.
    EXPECT_EQ(e.code, 306);
}

TEST(Geogtran, ConstructorChecksArgumentsAndLeavesThemToTheCaller)
{
    Ptr<qo_geogcs> g1(gcs("GCS_A"));
    Ptr<qo_geogcs> g2(gcs("GCS_B"));
    Ptr<qo_method> m(qo_method_new("Geocentric_Translation"));
    qo_parameter* slots[QO_PARM_COUNT] = {};
    // As void pointers, the members can carry an object of the wrong type, such as a method in the
    // place of a coordinate system.
    struct Case {
        void* g1;
        void* g2;
        void* m;
        qo_parameter** parms;
        int code;
    };
    // Each row spoils exactly one argument, so each code belongs to one check: first system 332,
    // second system 333, method 335, parameter array 330.
    const Case cases[] = {
        {m.get(), g2.get(), m.get(), slots, 332},
        {g1.get(), nullptr, m.get(), slots, 333},
        {g1.get(), g2.get(), g1.get(), slots, 335},
        {g1.get(), g2.get(), m.get(), nullptr, 330},
    };
    for (const Case& c : cases) {
        qo_errext e = cleared();
        EXPECT_EQ(qo_geogtran_new_errext("T", static_cast<qo_geogcs*>(c.g1), static_cast<qo_geogcs*>(c.g2),
                                         static_cast<qo_method*>(c.m), c.parms, &e),
                  nullptr);
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(e.level, QO_ERR_LEVEL_ERROR);
        EXPECT_STREQ(e.message, "T");
    }
    // The arguments are still alive and still the caller's.
    EXPECT_EQ(qo_geogcs_p(g1.get()), 1);
    // The same objects served every failing call, so a constructor that deleted its arguments on
    // failure would already have broken the later rows.
    EXPECT_EQ(qo_method_p(m.get()), 1);
}

TEST(Geogtran, LongNameWarnsAndIsCut)
{
    const std::string name(90, 'n');
    qo_errext e = cleared();
    qo_parameter* slots[QO_PARM_COUNT] = {};
    // The parts are passed as bare pointers because the finished transformation owns them.
    Ptr<qo_geogtran> gt(qo_geogtran_new_errext(name.c_str(), gcs("GCS_A"), gcs("GCS_B"),
                                               qo_method_new("Null"), slots, &e));
    ASSERT_NE(gt, nullptr);
    EXPECT_EQ(e.code, 354);
    char buf[80];
    // Of 90 characters 79 are kept, which with the terminator just fills the 80-byte buffer. The
    // long name only warns, and the object is still made.
    EXPECT_EQ(std::string(qo_geogtran_name(gt.get(), buf)), name.substr(0, 79));
}

TEST(Geogtran, MethodWithoutLoadRoutineHasNothingToLoad)
{
    Ptr<qo_geogtran> gt = geogtran("T", gcs("GCS_A"), gcs("GCS_B"), row_of(kGeographicOffset),
                                   {{"Longitude_Offset", 1.0}, {"Latitude_Offset", 2.0}});
    ASSERT_NE(gt, nullptr);
    // With no load routine both calls succeed and the status settles at 2. The loaded flag stays
    // 0, so success here does not mean that constants are present.
    EXPECT_EQ(qo_geogtran_load_constants(gt.get()), 1);
    EXPECT_EQ(qo_geogtran_load_constants(gt.get()), 1);
    EXPECT_EQ(qo_geogtran_constants_status(gt.get()), 2);
    EXPECT_EQ(qo_geogtran_isconstloaded(gt.get()), 0);
}

TEST(Geogtran, MissingGridFailsOnceAndIsNotRetriedUntilUnloaded)
{
    reset_counters(-1);
    Ptr<qo_geogtran> gt = grid_tran();
    ASSERT_NE(gt, nullptr);
    EXPECT_EQ(qo_geogtran_load_constants(gt.get()), 0);
    EXPECT_EQ(qo_geogtran_constants_status(gt.get()), -1);
    // The variant with an extent respects the stored -1 too: the call count stays at 1, so the
    // routine was not asked again.
    EXPECT_EQ(qo_geogtran_load_constants_with_extent(gt.get(), 0, nullptr), 0);
    EXPECT_EQ(g_load_calls, 1);
    EXPECT_EQ(qo_geogtran_isconstloaded(gt.get()), 0);

    // Unloading clears the stored failure. The method's unload routine is not called for it,
    // because the failed load attached nothing; the single unload counted at the end comes from
    // the second call.
    qo_geogtran_unload_constants(gt.get());
    EXPECT_EQ(qo_geogtran_constants_status(gt.get()), 0);
    // Stands for the grid having turned up in the meantime. Without the unload above, this new
    // answer would never be asked for.
    g_load_answer = 1;
    EXPECT_EQ(qo_geogtran_load_constants(gt.get()), 1);
    EXPECT_EQ(g_load_calls, 2);
    EXPECT_EQ(qo_geogtran_isconstloaded(gt.get()), 1);
    qo_geogtran_unload_constants(gt.get());
    EXPECT_EQ(g_unload_calls, 1);
}

TEST(Geogtran, OtherLoadFailuresAreRetried)
{
    // Only -1 is remembered as final. The status keeps each of these answers, yet the next load
    // asks the routine again, so two loads make two calls. Even the positive 3 counts as a
    // failure.
    for (int answer : {-3, 0, 3}) {
        reset_counters(answer);
        Ptr<qo_geogtran> gt = grid_tran();
        EXPECT_EQ(qo_geogtran_load_constants(gt.get()), 0);
        EXPECT_EQ(qo_geogtran_constants_status(gt.get()), answer);
        EXPECT_EQ(qo_geogtran_load_constants(gt.get()), 0);
        EXPECT_EQ(g_load_calls, 2) << answer;
        EXPECT_EQ(g_unload_calls, 0);  // nothing was attached
    }
}

TEST(Geogtran, ParameterEditUnloadsAndClearsTheCode)
{
    reset_counters(1);
    Ptr<qo_geogtran> gt = geogtran("T", gcs("GCS_A"), gcs("GCS_B"), grid_row(),
                                   {{"Dataset_x.gsb", 0.0}, {"X_Axis_Translation", 1.0}});
    // The code is set first so that its removal by the edit can be seen.
    qo_object_code_set(gt.get(), 1234, 0, 0, "EPSG", "");
    ASSERT_EQ(qo_geogtran_load_constants(gt.get()), 1);

    // Parameter code 100040 addresses slot 0, the X translation, and 0 means success. Constants
    // loaded under the old value no longer fit, so the edit unloads them, and it drops the code
    // because the definition is no longer the published one.
    EXPECT_EQ(qo_geogtran_parameter_value_set(gt.get(), 100040, 5.0), 0);
    EXPECT_EQ(qo_parameter_value(qo_geogtran_parameters_ptr(gt.get())[0]), 5.0);
    EXPECT_EQ(qo_geogtran_constants_status(gt.get()), 0);
    EXPECT_EQ(g_unload_calls, 1);
    EXPECT_EQ(qo_geogtran_code(gt.get()), -1);

    EXPECT_EQ(qo_geogtran_parameter_value_set(gt.get(), 100001, 5.0), -1);  // a projection parameter
    EXPECT_EQ(qo_geogtran_parameter_value_set(gt.get(), 100041, 5.0), -1);  // slot empty
    EXPECT_EQ(qo_geogtran_parameter_value_set(nullptr, 100040, 5.0), -1);
}

TEST(Geogtran, EqualityComparesDefinitionsNotIdentities)
{
    // Everything but the X translation and the target system is fixed, so each unequal pair below
    // differs in a single point.
    auto make = [](double dx, const char* gcs2 = "GCS_B") {
        return geogtran("T", gcs("GCS_A"), gcs(gcs2), row_of(kGeocentricTranslation),
                        {{"X_Axis_Translation", dx}, {"Y_Axis_Translation", 0.0}, {"Z_Axis_Translation", 0.0},
                         {"Scale_Difference", 0.0}});
    };
    Ptr<qo_geogtran> a = make(1.0);
    Ptr<qo_geogtran> b = make(1.0);
    // Only the display name and the code change here, and neither is part of the definition being
    // compared.
    qo_geogtran_uname_set(b.get(), u"Shown differently");
    qo_object_code_set(b.get(), 1234, 0, 0, "EPSG", "");
    EXPECT_EQ(qo_geogtran_eq(a.get(), b.get()), 1);
    EXPECT_EQ(qo_geogtran_eq(a.get(), make(2.0).get()), 0);
    EXPECT_EQ(qo_geogtran_eq(a.get(), make(1.0, "GCS_C").get()), 0);
    // A parameter present on one side only.
    Ptr<qo_geogtran> bare = geogtran("T", gcs("GCS_A"), gcs("GCS_B"), row_of(kGeocentricTranslation),
                                     {{"X_Axis_Translation", 1.0}, {"Y_Axis_Translation", 0.0},
                                      {"Z_Axis_Translation", 0.0}});
    // The extra Scale_Difference is 0.0, yet an absent parameter is not taken as zero. Both
    // directions are checked so that a comparison walking only one side's parameters would be
    // caught.
    EXPECT_EQ(qo_geogtran_eq(a.get(), bare.get()), 0);
    EXPECT_EQ(qo_geogtran_eq(bare.get(), a.get()), 0);
}

TEST(Geogtran, CloneCopiesHeaderAndMetadataButNotConstants)
{
    reset_counters(1);
    Ptr<qo_geogtran> gt = grid_tran();
    qo_object_code_set(gt.get(), 1241, 0, 0, "EPSG", "");
    qo_gcs_extent extent = {-10, -10, 10, 10, 0, cs_test::kDegree};
    qo_geogtran_metadata_set(gt.get(), qo_metadata_new("M", &extent, 0, 1.0));
    // Loading before the clone gives the status of 0 on the copy its meaning: the constants were
    // there and were left behind.
    ASSERT_EQ(qo_geogtran_load_constants(gt.get()), 1);

    Ptr<qo_geogtran> copy(static_cast<qo_geogtran*>(qo_object_clone(gt.get())));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(qo_geogtran_eq(gt.get(), copy.get()), 1);
    EXPECT_EQ(qo_geogtran_code(copy.get()), 1241);
    EXPECT_NE(qo_geogtran_metadata(copy.get()), nullptr);
    // The metadata and the coordinate systems get new addresses, so the copy can be deleted or
    // edited without touching the original.
    EXPECT_NE(qo_geogtran_metadata(copy.get()), qo_geogtran_metadata(gt.get()));
    EXPECT_EQ(qo_geogtran_constants_status(copy.get()), 0);
    EXPECT_NE(qo_geogtran_geogcs1(copy.get()), qo_geogtran_geogcs1(gt.get()));
}

TEST(Geogtran, UsableAsksTheMethodAboutTheDataset)
{
    EXPECT_EQ(qo_geogtran_usable(nullptr), 0);
    Ptr<qo_geogtran> gt = grid_tran();
    EXPECT_EQ(qo_geogtran_usable(gt.get()), 0);  // its grid is not in the data home

    qo_parameter* parms[QO_PARM_COUNT];
    // The caller's array receives the transformation's own parameter pointers, not copies, so they
    // must not be deleted through it.
    qo_geogtran_parameters(gt.get(), parms);
    EXPECT_EQ(parms[QO_PARM_DATASET_SLOT], qo_geogtran_parameters_ptr(gt.get())[QO_PARM_DATASET_SLOT]);
    // A null transformation still writes the array, replacing the pointers left there by the call
    // before with nulls.
    qo_geogtran_parameters(nullptr, parms);
    EXPECT_EQ(parms[QO_PARM_DATASET_SLOT], nullptr);
}
