// Vertical transformations and vertical-method objects: methods by name and code, the
// construction checks (horizontal system kind, vertical systems, method), constants loaded
// once with failed loads kept until unloaded (a test-only method record stands in for the
// grid routines), editing one value, equality and copies.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "crs/core/qo_geoxyzcs.h"
#include "crs/core/qo_verttran.h"
#include "cs_fixture.h"

using cs_test::cleared;
using cs_test::Ptr;

namespace {

// 129600 and 129616 are method codes and stand for the two behaviours tested here: the first needs
// a horizontal system and loads constants, the second does neither. 100060 is a parameter code, as
// qo_verttran_parameter_value_set takes it, and is not interchangeable with them.
constexpr int kVtGridFile = 129600;
constexpr int kVerticalOffset = 129616;
constexpr int kVerticalOffsetParm = 100060;

// A load routine whose answer the test chooses, recording what it was given.
struct LoadLog {
    int answer = 1;
    int loads = 0;
    int unloads = 0;
    std::string dataset;
    // No test passes -1 for this or for read_now, so a check that finds 2, 1 or 0 shows that the
    // routine really ran and was given that number.
    int interp = -1;
    int read_now = -1;
    // Holds the caller's pointer and not a copy of the extent, so it may be compared as an address
    // but must not be read once the test that declared the extent has ended.
    const qo_gcs_extent* area = nullptr;
} g_log;

// Leaves the constants object untouched and returns g_log.answer, which the library then keeps as
// the constants status: QO_CONSTANTS_OUTSIDE_GRID shows up there as -2 and QO_CONSTANTS_LOADED as
// 1.
int test_load(qo_constants*, const char* dataset, int interp, int read_now, const qo_gcs_extent* area)
{
    ++g_log.loads;
    g_log.dataset = dataset;
    g_log.interp = interp;
    g_log.read_now = read_now;
    g_log.area = area;
    return g_log.answer;
}

void test_unload(qo_constants*)
{
    // Counting is enough, as test_load allocates nothing that would have to be freed.
    ++g_log.unloads;
}

// The VTGridFile row with the test's load and unload routines.
qo_vtm_vector grid_row()
{
    // Copied by value, so the two replaced routines stay in this record and the library's own row
    // is not changed for other tests. The code must be in the list, since the result is
    // dereferenced straight away.
    qo_vtm_vector row = *qo_vtmethlist_from_code(kVtGridFile);
    row.load = test_load;
    row.unload = test_unload;
    return row;
}

qo_vertcs* vertcs(const char* name)
{
    qo_parameter* slots[QO_PARM_COUNT] = {};
    // One name serves both the system and its datum, so two systems made with different names
    // differ in their datums too.
    return qo_vertcs_new(name, reinterpret_cast<qo_hvdatum*>(qo_vdatum_new(name)), slots,
                         qo_linunit_new("Meter", 1.0));
}

struct Parm {
    const char* name;
    double value;
};

// A transformation owning what it is given; null (and everything freed) when refused.
Ptr<qo_verttran> verttran(const char* name, void* horizontal, qo_vtmethod* method,
                          std::initializer_list<Parm> parms, qo_errext* err = nullptr,
                          const char* from = "NAVD_1988", const char* to = "EGM96_Geoid")
{
    qo_parameter* slots[QO_PARM_COUNT] = {};
    for (const Parm& p : parms) {
        qo_parameter* parm = qo_parameter_new(p.name, p.value);
        // The parameter itself tells its slot, so the order of the list does not matter. A list
        // must not fill one slot twice: the later pointer would replace the earlier one and
        // nothing would free that.
        slots[qo_parameter_index(parm)] = parm;
    }
    // Taken as void* so that one helper serves geographic, projected and geocentric systems, or
    // null for a method that needs none.
    auto* cs = static_cast<qo_coordsys*>(horizontal);
    qo_vertcs* vcs1 = vertcs(from);
    qo_vertcs* vcs2 = vertcs(to);
    qo_verttran* vt = qo_verttran_new_errext(name, cs, vcs1, vcs2, method, slots, err);
    // A successful constructor takes over the parts. After a refusal they still belong to the
    // caller, so they are freed here by hand; the slots that no parameter filled are null.
    if (!vt) {
        qo_object_del(horizontal);
        qo_vertcs_del(vcs1);
        qo_vertcs_del(vcs2);
        qo_vtmethod_del(method);
        for (qo_parameter* p : slots)
            qo_parameter_del(p);
    }
    return Ptr<qo_verttran>(vt);
}

Ptr<qo_verttran> grid_tran(const char* dataset = "Dataset_egm96_15.gtx")
{
    const qo_vtm_vector row = grid_row();
    // The file name travels as the name of a parameter whose value is 0.0 and reaches test_load as
    // its dataset. The interpolation type 2.7 arrives there as 2, so the fraction is cut off and
    // not rounded up to 3.
    return verttran("Grid", cs_test::wgs84(), qo_vtmethod_new_vtmethlist(&row, nullptr),
                    {{dataset, 0.0}, {"Interpolation_Type", 2.7}});
}

Ptr<qo_verttran> offset_tran(double offset = 0.5)
{
    return verttran("Offset", nullptr, qo_vtmethod_new("Vertical_Offset"),
                    {{"Vertical_Offset", offset}});
}

void reset_log(int answer)
{
    // The log is one global shared by the tests of this program, so the whole record is replaced;
    // otherwise counts from an earlier test would spoil the exact load and unload counts checked
    // later. Call it before the first load to be counted.
    g_log = LoadLog{};
    g_log.answer = answer;
}

}  // namespace

TEST(VerticalMethod, MadeByNameOrCodeFromTheList)
{
    Ptr<qo_vtmethod> m(qo_vtmethod_new("vertcon"));
    ASSERT_TRUE(m);
    EXPECT_EQ(qo_vtmethod_code(m.get()), 129658);
    char name[80];
    EXPECT_STREQ(qo_vtmethod_name(m.get(), name), "VERTCON");
    // 0x3 joins the type bits of geographic (0x1) and projected (0x2) systems, so either kind can
    // serve this method.
    EXPECT_EQ(qo_vtmethod_coordsys_type(m.get()), 0x3);
    EXPECT_EQ(qo_vtmethod_needs_coords(m.get()), 1);

    qo_errext e = cleared();
    EXPECT_EQ(qo_vtmethod_new_errext("Bogus", &e), nullptr);
    // The same code 307 comes back as a warning here, but as an error from the list look-up by
    // name further down, so callers that filter by level see the two differently.
    EXPECT_EQ(e.level, QO_ERR_LEVEL_WARNING);
    EXPECT_EQ(e.code, 307);
    EXPECT_STREQ(e.message, "Bogus");

    Ptr<qo_vtmethod> by_code(qo_vtmethlist_vtmethod_from_code(kVerticalOffset, &e));
    ASSERT_TRUE(by_code);
    EXPECT_EQ(qo_vtmethod_status(by_code.get()), QO_STATUS_CODE);
    EXPECT_EQ(qo_vtmethod_coordsys_type(by_code.get()), 0);
    EXPECT_EQ(qo_vtmethod_needs_coords(by_code.get()), 0);
    Ptr<qo_vtmethod> by_name(qo_vtmethlist_vtmethod_from_name("EGM96", &e));
    ASSERT_TRUE(by_name);
    EXPECT_EQ(qo_vtmethod_status(by_name.get()), QO_STATUS_STRING);
    // An unknown code gives 222 with the number as text, whereas an unknown name gives 307. Both
    // return null, so there is nothing to free.
    EXPECT_EQ(qo_vtmethlist_vtmethod_from_code(43004, &e), nullptr);
    EXPECT_EQ(e.code, 222);
    EXPECT_STREQ(e.message, "43004");
    EXPECT_EQ(qo_vtmethlist_vtmethod_from_name("EGM2008", &e), nullptr);
    EXPECT_EQ(e.code, 307);
    EXPECT_EQ(e.level, QO_ERR_LEVEL_ERROR);

    Ptr<qo_vtmethod> copy(static_cast<qo_vtmethod*>(qo_object_clone(by_code.get())));
    EXPECT_EQ(qo_vtmethod_eq(copy.get(), by_code.get()), 1);
    EXPECT_EQ(qo_vtmethod_eq(copy.get(), m.get()), 0);
}

TEST(VerticalMethod, EntryPointsOnBadArguments)
{
    // The buffers start out filled, so finding them empty proves that the call writes both even
    // when it has no method and returns 0.
    char p1[8] = "x", p2[8] = "y";
    EXPECT_EQ(qo_vtmethod_filenames(nullptr, nullptr, p1, p2), 0);
    EXPECT_STREQ(p1, "");
    EXPECT_STREQ(p2, "");
    EXPECT_EQ(qo_vtmethod_coordsys_type(nullptr), 0);
    EXPECT_EQ(qo_vtmethod_constfunc(nullptr), nullptr);

    qo_parameter* slots[QO_PARM_COUNT] = {};
    qo_errext e = cleared();
    EXPECT_EQ(qo_vtmethod_valid(nullptr, "T", kVtGridFile, &e), 0);
    EXPECT_EQ(e.code, 330);
    EXPECT_STREQ(e.name, "qo_vtmethod_valid");
    // Method code 0 passes with empty slots, while a non-zero code that is not a vertical method
    // is refused with 351 and the name of the transformation as message.
    EXPECT_EQ(qo_vtmethod_valid(slots, "T", 0, &e), 1);
    EXPECT_EQ(qo_vtmethod_valid(slots, "T", 43004, &e), 0);
    EXPECT_EQ(e.code, 351);
    EXPECT_STREQ(e.message, "T");
}

TEST(VerticalTransformation, OffsetNeedsNoHorizontalSystemAndNothingToLoad)
{
    Ptr<qo_verttran> vt(offset_tran());
    ASSERT_TRUE(vt);
    EXPECT_EQ(qo_verttran_coordsys(vt.get()), nullptr);
    EXPECT_EQ(qo_verttran_needs_coords(vt.get()), 0);
    EXPECT_EQ(qo_verttran_usable(vt.get()), 1);
    // Loading reports success although there was nothing to load, and isconstloaded still answers
    // 0. A caller must therefore judge by the result of the load call, not by isconstloaded.
    EXPECT_EQ(qo_verttran_load_constants(vt.get(), 1), 1);
    EXPECT_EQ(qo_verttran_constants_status(vt.get()), QO_CONSTANTS_NOTHING);
    EXPECT_EQ(qo_verttran_isconstloaded(vt.get()), 0);
}

TEST(VerticalTransformation, GridMethodTakesAProjectedButNotAGeocentricSystem)
{
    const qo_vtm_vector row = grid_row();
    qo_errext e = cleared();
    Ptr<qo_verttran> on_pcs(verttran("Grid", cs_test::projcs("UTM", "Transverse_Mercator",
                                                             {{"Scale_Factor", 0.9996}}),
                                     qo_vtmethod_new_vtmethlist(&row, nullptr),
                                     {{"Dataset_egm96_15.gtx", 0.0}, {"Interpolation_Type", 2.0}}, &e));
    EXPECT_TRUE(on_pcs) << e.code;
    EXPECT_EQ(qo_verttran_needs_coords(on_pcs.get()), 1);

    qo_geoxyzcs* xyz = qo_geoxyzcs_new("Geocentric", cs_test::wgs84(), qo_linunit_new("Meter", 1.0));
    ASSERT_TRUE(xyz);
    e = cleared();
    // The helper frees the geocentric system when the constructor refuses it, so xyz must not be
    // used after this line. No parameters are given either, yet the code reported is the one for
    // the kind of system.
    EXPECT_FALSE(verttran("Grid", xyz, qo_vtmethod_new_vtmethlist(&row, nullptr), {}, &e));
    EXPECT_EQ(e.code, 338);
    EXPECT_EQ(e.level, QO_ERR_LEVEL_ERROR);
    EXPECT_STREQ(e.name, "qo_verttran_new_errext");
    EXPECT_STREQ(e.message, "Grid");
}

TEST(VerticalTransformation, ConstructorRefusesBadPartsAndLeavesThemToTheCaller)
{
    Ptr<qo_vertcs> vcs(vertcs("V"));
    Ptr<qo_vtmethod> method(qo_vtmethod_new("Vertical_Offset"));
    Ptr<qo_unit> unit(qo_linunit_new("Meter", 1.0));
    // A live object of the wrong type: a check for null alone would let it through, so the
    // constructor has to look at what kind of object it was given.
    qo_vertcs* not_vcs = reinterpret_cast<qo_vertcs*>(unit.get());
    qo_parameter* slots[QO_PARM_COUNT] = {};
    struct Case {
        qo_vertcs* from;
        qo_vertcs* to;
        qo_vtmethod* method;
        qo_parameter** parms;
        int code;
    };
    // Each row spoils one part and keeps the others good, so the code points at that part. Using
    // one system as both source and target works only because no row is accepted; an accepted one
    // would own it twice.
    const Case cases[] = {
        {nullptr, vcs.get(), method.get(), slots, 341},
        {vcs.get(), not_vcs, method.get(), slots, 342},
        {vcs.get(), vcs.get(), method.get(), nullptr, 330},
        {vcs.get(), vcs.get(), nullptr, slots, 343},
        {vcs.get(), vcs.get(), reinterpret_cast<qo_vtmethod*>(unit.get()), slots, 343},
    };
    for (const Case& c : cases) {
        qo_errext e = cleared();
        EXPECT_EQ(qo_verttran_new_errext("T", nullptr, c.from, c.to, c.method, c.parms, &e), nullptr);
        EXPECT_EQ(e.code, c.code);
        EXPECT_STREQ(e.message, "T");
    }
    // The same system and method went through the refused calls above and are still live objects,
    // which would not hold if a refusal had freed them. Their Ptr holders free them at the end.
    EXPECT_EQ(qo_vertcs_p(vcs.get()), 1);
    EXPECT_EQ(qo_vtmethod_p(method.get()), 1);
}

TEST(VerticalTransformation, LoadOutsideTheGridIsKeptUntilUnloaded)
{
    Ptr<qo_verttran> vt(grid_tran());
    ASSERT_TRUE(vt);
    const qo_gcs_extent far_away = {170.0, -80.0, 175.0, -75.0, 0.0, cs_test::kDegree};

    reset_log(QO_CONSTANTS_OUTSIDE_GRID);
    EXPECT_EQ(qo_verttran_load_constants_with_extent(vt.get(), 1, &far_away), 0);
    EXPECT_EQ(qo_verttran_constants_status(vt.get()), -2);
    EXPECT_EQ(g_log.loads, 1);
    EXPECT_EQ(g_log.dataset, "Dataset_egm96_15.gtx");
    EXPECT_EQ(g_log.interp, 2);
    EXPECT_EQ(g_log.read_now, 1);
    EXPECT_EQ(g_log.area, &far_away);
    EXPECT_EQ(qo_verttran_isconstloaded(vt.get()), 0);

    // Not tried again, with or without an extent, until unloaded.
    EXPECT_EQ(qo_verttran_load_constants(vt.get(), 1), 0);
    // The count stays at 1: the second call was answered from the kept status without reaching the
    // load routine.
    EXPECT_EQ(g_log.loads, 1);

    // The unload routine runs even though the load had failed, and the status goes back to 0,
    // which is what allows the next attempt.
    qo_verttran_unload_constants(vt.get());
    EXPECT_EQ(qo_verttran_constants_status(vt.get()), 0);
    EXPECT_EQ(g_log.unloads, 1);
    // Just the answer changes; the log is not reset, so the counts run on and the next load is
    // number 2.
    g_log.answer = QO_CONSTANTS_LOADED;
    EXPECT_EQ(qo_verttran_load_constants(vt.get(), 0), 1);
    EXPECT_EQ(g_log.loads, 2);
    EXPECT_EQ(g_log.area, nullptr);
    EXPECT_EQ(g_log.read_now, 0);
    EXPECT_EQ(qo_verttran_constants_status(vt.get()), 1);
    EXPECT_EQ(qo_verttran_isconstloaded(vt.get()), 1);
    // Once loaded, a further call returns 1 without loading again, even though it asks for
    // read_now 1 where the first one passed 0.
    EXPECT_EQ(qo_verttran_load_constants(vt.get(), 1), 1);
    EXPECT_EQ(g_log.loads, 2);
}

TEST(VerticalTransformation, FailedLoadIsFinalButANoAnswerIsRetried)
{
    struct Case {
        int answer;
        int loads_after_second_try;
    };
    // Both answers make the load call return 0, so the status alone tells them apart.
    // QO_CONSTANTS_FAILED is kept and blocks the second try, while 0 equals the status before any
    // load, so the routine is called twice.
    const Case cases[] = {{QO_CONSTANTS_FAILED, 1}, {0, 2}};
    for (const Case& c : cases) {
        Ptr<qo_verttran> vt(grid_tran("Dataset_missing.gtx"));
        reset_log(c.answer);
        EXPECT_EQ(qo_verttran_load_constants(vt.get(), 1), 0);
        EXPECT_EQ(qo_verttran_constants_status(vt.get()), c.answer);
        EXPECT_EQ(qo_verttran_load_constants(vt.get(), 1), 0);
        EXPECT_EQ(g_log.loads, c.loads_after_second_try) << c.answer;
    }
}

TEST(VerticalTransformation, EditingAValueUnloadsAndClearsTheCode)
{
    Ptr<qo_verttran> vt(grid_tran());
    reset_log(QO_CONSTANTS_LOADED);
    ASSERT_EQ(qo_verttran_load_constants(vt.get(), 1), 1);
    qo_object_code_set(vt.get(), 5773, 0, 1, "EPSG", "");
    // Both refused edits must leave code and constants alone, which is why the code is set and the
    // constants are loaded beforehand.
    EXPECT_EQ(qo_verttran_parameter_value_set(vt.get(), 100001, 1.0), -1);  // False_Easting
    EXPECT_EQ(qo_verttran_parameter_value_set(vt.get(), kVerticalOffsetParm, 1.0), -1);  // empty slot
    EXPECT_EQ(qo_verttran_code(vt.get()), 5773);
    EXPECT_EQ(qo_verttran_isconstloaded(vt.get()), 1);
    // This parameter is present, so the edit succeeds. Constants loaded for the old value and the
    // code of the old definition no longer fit, and both are dropped.
    EXPECT_EQ(qo_verttran_parameter_value_set(vt.get(), 100065, 1.0), 0);
    EXPECT_EQ(qo_verttran_code(vt.get()), -1);
    EXPECT_EQ(qo_verttran_isconstloaded(vt.get()), 0);
    EXPECT_EQ(qo_verttran_constants_status(vt.get()), 0);
    // Exactly one unload, so the two refused edits above did not cause any.
    EXPECT_EQ(g_log.unloads, 1);

    Ptr<qo_verttran> offset(offset_tran());
    EXPECT_EQ(qo_verttran_parameter_value_set(offset.get(), kVerticalOffsetParm, 2.0), 0);
    EXPECT_EQ(qo_parameter_value(qo_verttran_parameters_ptr(offset.get())[0]), 2.0);
}

TEST(VerticalTransformation, EqualityAndCopies)
{
    Ptr<qo_verttran> a(offset_tran());
    Ptr<qo_verttran> b(offset_tran());
    const qo_gcs_extent us = {-125.0, 24.0, -66.0, 50.0, 0.0, cs_test::kDegree};
    // Just one of the two gets an area of use, and they still compare equal: metadata takes no
    // part in equality.
    qo_verttran_metadata_set(b.get(), qo_metadata_new("US", &us, 1323, 0.1));
    EXPECT_EQ(qo_verttran_eq(a.get(), b.get()), 1);

    // Same method and value with source and target exchanged, so direction counts in the
    // comparison.
    Ptr<qo_verttran> swapped(verttran("Offset", nullptr, qo_vtmethod_new("Vertical_Offset"),
                                      {{"Vertical_Offset", 0.5}}, nullptr, "EGM96_Geoid", "NAVD_1988"));
    EXPECT_EQ(qo_verttran_eq(a.get(), swapped.get()), 0);
    Ptr<qo_verttran> other_value(offset_tran(0.25));
    EXPECT_EQ(qo_verttran_eq(a.get(), other_value.get()), 0);
    Ptr<qo_verttran> no_value(verttran("Offset", nullptr, qo_vtmethod_new("Vertical_Offset"), {}));
    EXPECT_EQ(qo_verttran_eq(a.get(), no_value.get()), 0);
    Ptr<qo_verttran> with_horizontal(verttran("Offset", cs_test::wgs84(),
                                              qo_vtmethod_new("Vertical_Offset"),
                                              {{"Vertical_Offset", 0.5}}));
    EXPECT_EQ(qo_verttran_eq(a.get(), with_horizontal.get()), 0);

    Ptr<qo_verttran> grid(grid_tran());
    reset_log(QO_CONSTANTS_LOADED);
    ASSERT_EQ(qo_verttran_load_constants(grid.get(), 1), 1);
    qo_object_code_set(grid.get(), 5773, 0, 1, "EPSG", "");
    // The clone keeps the definition and its code but not the loaded constants: its status is 0
    // while the original stays loaded. Its horizontal system is a separate object, so each
    // transformation can free its own.
    Ptr<qo_verttran> copy(static_cast<qo_verttran*>(qo_object_clone(grid.get())));
    ASSERT_TRUE(copy);
    EXPECT_EQ(qo_verttran_eq(copy.get(), grid.get()), 1);
    EXPECT_EQ(qo_verttran_code(copy.get()), 5773);
    EXPECT_EQ(qo_verttran_isconstloaded(copy.get()), 0);
    EXPECT_EQ(qo_verttran_constants_status(copy.get()), 0);
    EXPECT_NE(qo_verttran_coordsys(copy.get()), qo_verttran_coordsys(grid.get()));
}
