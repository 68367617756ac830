// Projection objects: made by name through the projection list (the list writes the
// name), equality by code with Gauss_Kruger and Transverse_Mercator as one, clone and
// delete through the operations table, and names outside the list.
#include <gtest/gtest.h>

#include <memory>

#include "crs/core/qo_object.h"
#include "crs/core/qo_projection.h"

namespace {

// Makes projection objects by name and compares their header fields, equality and routine pointers
// with the rows of the projection list. Objects made by name go into an owning pointer that calls
// qo_projection_del at the end of the scope; a rejected name yields null, and the generic clone is
// deleted by hand.
struct ProjDeleter {
    void operator()(qo_projection* p) const { qo_projection_del(p); }
};
using ProjPtr = std::unique_ptr<qo_projection, ProjDeleter>;

}  // namespace

TEST(Projection, NameIsFoundIgnoringCaseAndBlanksAndWrittenAsTheListHasIt)
{
    for (const char* name : {"transverse_mercator", "Transverse Mercator", "TRANSVERSE-MERCATOR"}) {
        ProjPtr p(qo_projection_new(name));
        ASSERT_TRUE(p) << name;
        EXPECT_STREQ(p->header.name, "Transverse_Mercator");
        EXPECT_EQ(p->header.code, 43006);
        EXPECT_EQ(p->header.type, QO_TYPE_PROJECTION);
        EXPECT_EQ(qo_projection_p(p.get()), 1);
    }
}

TEST(Projection, EqualityByCodeWithTheTransverseMercatorPair)
{
    ProjPtr tm(qo_projection_new("transverse mercator"));
    ProjPtr gk(qo_projection_new("Gauss_Kruger"));
    ProjPtr albers(qo_projection_new("Albers"));
    ASSERT_TRUE(tm && gk && albers);
    EXPECT_EQ(gk->header.code, 43005);
    // The codes differ, 43006 against 43005, so the pair is a special case of the comparison; both
    // argument orders are checked because it must hold from either side.
    EXPECT_EQ(qo_projection_eq(tm.get(), gk.get()), 1);
    EXPECT_EQ(qo_projection_eq(gk.get(), tm.get()), 1);
    EXPECT_EQ(qo_projection_eq(tm.get(), albers.get()), 0);
    EXPECT_EQ(qo_projection_eq(tm.get(), nullptr), 0);
    // Names take no part.
    qo_header_set_name(albers.get(), "Renamed");
    // The new object carries the list name again, so the two headers differ in name and agree in
    // code.
    ProjPtr other(qo_projection_new("Albers"));
    EXPECT_EQ(qo_projection_eq(albers.get(), other.get()), 1);
}

TEST(Projection, NameOutsideTheListIsAWarningAndNoObject)
{
    qo_errext err;
    EXPECT_EQ(qo_projection_new_errext("Flat_Earth", &err), nullptr);
    EXPECT_EQ(err.code, 309);
    // The level is only a warning although no object was made, so a caller must test the returned
    // pointer and not wait for an error level.
    EXPECT_EQ(err.level, QO_ERR_LEVEL_WARNING);
    EXPECT_EQ(err.category, QO_ERR_CAT_ARGUMENT);
    EXPECT_STREQ(err.name, "qo_projection_new_errext");
    EXPECT_STREQ(err.message, "Flat_Earth");
    EXPECT_EQ(qo_projection_new(nullptr), nullptr);
    EXPECT_EQ(qo_projection_new_projlist(nullptr, &err), nullptr);
}

TEST(Projection, RoutinesAreCopiedFromTheRow)
{
    ProjPtr p(qo_projection_new("Albers"));
    const qo_prj_vector* row = qo_projlist_from_code(43007);
    EXPECT_EQ(qo_projection_forward(p.get()), row->forward);
    EXPECT_EQ(qo_projection_inverse(p.get()), row->inverse);
    EXPECT_EQ(qo_projection_constfunc(p.get()), row->constfunc);
    EXPECT_EQ(qo_projection_forward(nullptr), nullptr);
    EXPECT_EQ(qo_projection_horizon_gcs(nullptr), nullptr);
}

TEST(Projection, CloneThroughTheTableKeepsTheHeader)
{
    ProjPtr p(qo_projection_new("Mercator"));
    // The header code is moved away from the list's own, so the 9804 read from the copy must come
    // from the source header and not from a row looked up by name.
    qo_object_code_set(p.get(), 9804, 0, 0, "EPSG", "");
    void* copy = qo_object_clone(p.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(qo_object_code(copy), 9804);
    EXPECT_EQ(qo_object_eq(p.get(), copy), 1);
    qo_object_del(copy);

    // A header name that is no longer a list name cannot be cloned.
    qo_header_set_name(p.get(), "Not_A_Projection");
    EXPECT_EQ(qo_projection_clone(p.get()), nullptr);
}
