// Parameter objects: codes, slots and unit types found from the name, equality (names
// matter only between data-file parameters), renaming, clone through the operations
// table, and the validity and default-value entry points over the method lists.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>

#include "crs/core/qo_object.h"
#include "crs/core/qo_parameter.h"
#include "crs/core/qo_projection.h"

namespace {

struct ParmDeleter {
    void operator()(qo_parameter* p) const { qo_parameter_del(p); }
};
using ParmPtr = std::unique_ptr<qo_parameter, ParmDeleter>;

ParmPtr make(const char* name, double value)
{
    return ParmPtr(qo_parameter_new(name, value));
}

}  // namespace

TEST(Parameter, CodeSlotAndUnitTypeComeFromTheName)
{
    // A listed name is found in lower case or with a space in it too. A data-file name with a path
    // after Dataset_ gets the data-file code and slot, while the object keeps the full name. An
    // unlisted or null name still makes an object, with code and slot -1.
    struct Case {
        const char* name;
        int code;
        int index;
        int unit_type;
    } cases[] = {
        {"central_meridian", 100010, 2, QO_PARM_UNIT_ANGULAR},
        {"Dataset_ntv2/ntf_r93", 100047, 15, QO_PARM_UNIT_NONE},
        {"Scale Factor", 100003, 5, QO_PARM_UNIT_SCALE},
        {"My_Own_Parameter", -1, -1, QO_PARM_UNIT_NONE},
        {nullptr, -1, -1, QO_PARM_UNIT_NONE},
    };
    for (const Case& c : cases) {
        ParmPtr p = make(c.name, 1.5);
        ASSERT_TRUE(p) << (c.name ? c.name : "(null)");
        EXPECT_EQ(p->header.code, c.code) << (c.name ? c.name : "(null)");
        EXPECT_EQ(qo_parameter_index(p.get()), c.index);
        EXPECT_EQ(qo_parameter_unit_type(p.get()), c.unit_type);
        EXPECT_EQ(qo_parameter_value(p.get()), 1.5);
    }
    ParmPtr dataset = make("Dataset_ntv2/ntf_r93", 0);
    EXPECT_STREQ(dataset->header.name, "Dataset_ntv2/ntf_r93");
}

TEST(Parameter, AccessorsOnOtherObjectsAnswerDefaults)
{
    // -2 means that the object is not a parameter; -1 is kept for a name or code that is not
    // listed.
    EXPECT_EQ(qo_parameter_index(nullptr), -2);
    EXPECT_EQ(qo_parameter_value(nullptr), 0.0);
    EXPECT_EQ(qo_parameter_value_set(nullptr, 1.0), 0);
    EXPECT_EQ(qo_parameter_unit_type(nullptr), 0);
    EXPECT_EQ(qo_parameter_name_set(nullptr, "Azimuth"), 0);
    qo_projection* proj = qo_projection_new("Albers");
    // The cast works only because the accessor checks the object's type before it reads any field
    // that a projection does not have.
    EXPECT_EQ(qo_parameter_index(reinterpret_cast<qo_parameter*>(proj)), -2);
    qo_projection_del(proj);
    EXPECT_EQ(qo_parameter_index_from_code(100025), 3);
    EXPECT_EQ(qo_parameter_index_from_code(99), -1);
}

TEST(Parameter, LongNameIsCutWithoutWarning)
{
    std::string name(100, 'x');
    qo_errext err;
    ParmPtr p(qo_parameter_new_errext(name.c_str(), 2.0, &err));
    ASSERT_TRUE(p);
    EXPECT_EQ(std::strlen(p->header.name), 79u);
    EXPECT_EQ(err.level, 0);
}

TEST(Parameter, Equality)
{
    // Values are compared by relative size: a gap of about 1e-9 separates 0 from 1e-9 but not 1e6
    // from 1e6 * (1 + 1e-15). Between data files the part after the last slash counts, or the part
    // after Dataset_ if there is no slash, and case is ignored, so CONUS under one directory
    // equals conus under another.
    struct Case {
        const char* a;
        double va;
        const char* b;
        double vb;
        int eq;
    } cases[] = {
        {"Central_Meridian", 0, "Longitude_Of_Origin", 0, 1},   // names aside
        {"Central_Meridian", 0, "Central_Meridian", 1e-9, 0},
        {"Central_Meridian", 1e6, "Central_Meridian", 1e6 * (1 + 1e-15), 1},
        {"Dataset_NTV2/CONUS", 0, "dataset_other/dir/conus", 0, 1},
        {"Dataset_ntv2/conus", 0, "Dataset_ntv2/alaska", 0, 0},
        {"Dataset_a-b", 0, "Dataset_x/a_b", 0, 1},               // '-' counts as '_'
        {"Dataset_ntv2/conus", 0, "Dataset_ntv2/alaska", 1, 1},  // values differ: equal
        {"Dataset_x", 1, "False_Easting", 0, 1},
        {"False_Easting", 1, "False_Easting", 0, 0},
    };
    for (const Case& c : cases) {
        ParmPtr a = make(c.a, c.va);
        ParmPtr b = make(c.b, c.vb);
        // Both orders are tried, as the answer must not depend on which object comes first.
        EXPECT_EQ(qo_parameter_eq(a.get(), b.get()), c.eq) << c.a << " / " << c.b;
        EXPECT_EQ(qo_parameter_eq(b.get(), a.get()), c.eq) << c.b << " / " << c.a;
    }
    ParmPtr p = make("Azimuth", 1);
    EXPECT_EQ(qo_parameter_eq(p.get(), nullptr), 0);
}

TEST(Parameter, RenamingKeepsTheCodeForAnUnlistedName)
{
    ParmPtr p = make("Central_Meridian", 10);
    // An unlisted name changes the text but leaves the old code, so the parameter keeps its
    // meaning; a listed one brings its own code. Null is refused.
    EXPECT_EQ(qo_parameter_name_set(p.get(), "Something_Else"), 1);
    EXPECT_STREQ(p->header.name, "Something_Else");
    EXPECT_EQ(p->header.code, 100010);
    EXPECT_EQ(qo_parameter_name_set(p.get(), "Azimuth"), 1);
    EXPECT_EQ(p->header.code, 100004);
    EXPECT_EQ(qo_parameter_name_set(p.get(), nullptr), 0);
}

TEST(Parameter, CloneCopiesTheHeaderAndDispatchesThroughTheTable)
{
    ParmPtr p = make("Something_Else", 3);
    // The code is set by hand because the name is not listed and would give -1. A clone that
    // looked the code up from its name would lose 100010, and slot 2 with it.
    qo_header_set_code(p.get(), 100010);
    qo_header_set_status(p.get(), QO_STATUS_USER);
    void* copy = qo_object_clone(p.get());
    ASSERT_NE(copy, nullptr);
    auto* c = static_cast<qo_parameter*>(copy);
    EXPECT_EQ(c->header.code, 100010);
    EXPECT_EQ(c->header.status, QO_STATUS_USER);
    EXPECT_EQ(c->value, 3.0);
    EXPECT_EQ(qo_object_eq(p.get(), copy), 1);
    EXPECT_EQ(qo_parameter_index(c), 2);
    qo_object_del(copy);
}

TEST(Parameter, ValidityEntryPoints)
{
    std::array<qo_parameter*, QO_PARM_COUNT> parms{};
    qo_errext err;
    using Valid = int (*)(qo_parameter**, const char*, int, qo_errext*);
    // Each entry point reports under its own name, even where two share a code, as the two
    // projection checks share 349.
    struct Case {
        Valid fn;
        const char* fn_name;
        int unknown_code;
    } cases[] = {
        {qo_parameter_projection_valid, "qo_parameter_projection_valid", 349},
        {qo_projection_valid, "qo_projection_valid", 349},
        {qo_parameter_method_valid, "qo_parameter_method_valid", 350},
        {qo_parameter_vtmethod_valid, "qo_parameter_vtmethod_valid", 351},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.fn(nullptr, "Sys", 43007, &err), 0);
        EXPECT_EQ(err.code, 330);
        EXPECT_EQ(err.level, QO_ERR_LEVEL_ERROR);
        EXPECT_STREQ(err.name, c.fn_name);
        EXPECT_STREQ(err.message, "Sys");

        // Code 0 passes even with no parameter given, and the call also resets the error level
        // left by the failure above.
        EXPECT_EQ(c.fn(parms.data(), "Sys", 0, &err), 1);
        EXPECT_EQ(err.level, 0);

        EXPECT_EQ(c.fn(parms.data(), "Sys", 1, &err), 0);
        EXPECT_EQ(err.code, c.unknown_code);
        EXPECT_STREQ(err.name, c.fn_name);
    }
}

TEST(Parameter, DefaultsWithoutRoutineLeaveEveryEntryNull)
{
    std::array<qo_parameter*, QO_PARM_COUNT> parms;
    parms.fill(reinterpret_cast<qo_parameter*>(&parms));  // junk the call must clear
    // A projection whose horizon record has no default-parameter routine in this build.
    const qo_prj_vector* row = nullptr;
    for (int i = 0; qo_projlist_tbl[i] && !row; ++i) {
        // h can be null for a projection without a horizon record. Such a row is passed over,
        // because the test needs a record that lacks only the routine.
        const qo_hzn_vector* h = qo_horzlist_from_code(qo_projlist_tbl[i]->code);
        if (h && !h->dflts)
            row = qo_projlist_tbl[i];
    }
    if (!row)
        GTEST_SKIP() << "every projection has a default-parameter routine";
    qo_projection* proj = qo_projection_new(row->name);
    ASSERT_NE(proj, nullptr);
    // Without a routine the call returns 0, yet it must still overwrite every entry, or a caller
    // would take the junk for parameters.
    EXPECT_EQ(qo_projection_defaults(proj, parms.data()), 0);
    for (qo_parameter* p : parms)
        EXPECT_EQ(p, nullptr);
    EXPECT_EQ(qo_parameter_projection_defaults(nullptr, parms.data()), 0);
    EXPECT_EQ(qo_parameter_projection_defaults(proj, nullptr), 0);
    qo_projection_del(proj);
}
