// The definition lists: every registry walked for unique codes and names and for
// look-ups that find each row again; the parameter list's look-ups and makers; the
// method-list getters over objects; and the rows morvane leaves out
// (QUILLET_MORVANE_REVISION builds this file into the morvane test program too).
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "crs/core/qo_axis.h"
#include "crs/core/qo_deflists.h"
#include "crs/core/qo_htmethod.h"
#include "crs/core/qo_method.h"
#include "crs/core/qo_parameter.h"
#include "crs/core/qo_projection.h"
#include "crs/core/qo_string.h"

namespace {

// Codes and names of a list, checked for repeats; names compare as qo_strcmp_ci does.
template <typename Record>
void expect_unique_rows(const Record* const* list, int count, const char* what)
{
    // The rows are walked to the null that ends the list, not to count, so the final comparison
    // catches a row added or dropped without the expected number being changed.
    std::set<int> codes;
    std::vector<const char*> names;
    int n = 0;
    for (; list[n]; ++n) {
        const Record* rec = list[n];
        EXPECT_GT(rec->code, 0) << what << " row " << n;
        EXPECT_TRUE(codes.insert(rec->code).second) << what << " repeats code " << rec->code;
        // Must come before the name comparison, which would otherwise be handed a null name. A
        // failed ASSERT leaves this helper only; the calling test goes on to its next list.
        ASSERT_NE(rec->name, nullptr);
        // Each name is compared with all earlier ones, since a set of strings would match exact
        // spellings and miss pairs that qo_strcmp_ci treats as equal. For 98 rows that is 98 * 97
        // / 2 = 4753 comparisons.
        for (const char* other : names)
            EXPECT_NE(qo_strcmp_ci(other, rec->name), 0) << what << " repeats " << rec->name;
        names.push_back(rec->name);
    }
    EXPECT_EQ(n, count) << what;
}

// A bare header standing in for a method object of the given type and code: the getters
// read nothing but the header.
struct FakeObject {
    // Has to stay the first member: the tests cast a FakeObject's address to a method pointer, and
    // the getters then find the header at offset zero.
    qo_header header;
    FakeObject(int type, int code)
    {
        qo_header_init(&header, type, "fake");
        qo_header_set_code(&header, code);
    }
};

// unique_ptr skips the deleter for a null pointer, so a maker that refuses needs no special
// handling.
struct ParmDeleter {
    void operator()(qo_parameter* p) const { qo_parameter_del(p); }
};
using ParmPtr = std::unique_ptr<qo_parameter, ParmDeleter>;

struct ProjDeleter {
    void operator()(qo_projection* p) const { qo_projection_del(p); }
};
using ProjPtr = std::unique_ptr<qo_projection, ProjDeleter>;

#ifdef QUILLET_MORVANE_REVISION
// Two fewer than the 98 below: Equal_Earth (43085) and Peirce_Quincuncial (43086) are left out, as
// QuilletOnlyProjections checks. Adding a projection to both builds means raising both numbers.
constexpr int kProjections = 96;
#else
constexpr int kProjections = 98;
#endif

}  // namespace

TEST(Registries, EveryListHasUniqueCodesAndNamesAndFindsEachRowAgain)
{
    expect_unique_rows(qo_projlist_tbl, kProjections, "projections");
    expect_unique_rows(qo_methlist_tbl, 15, "methods");
    expect_unique_rows(qo_htmethlist_tbl, 2, "htmethods");
    expect_unique_rows(qo_vtmethlist_tbl, 10, "vtmethods");
    // The count function and the two stored counts must agree with the number of rows just walked.
    EXPECT_EQ(qo_projlist_count(), kProjections);
    EXPECT_EQ(qo_projlist_tbl_cnt, kProjections);
    EXPECT_EQ(qo_horzlist_tbl_cnt, kProjections);

    for (int i = 0; i < qo_projlist_count(); ++i) {
        const qo_prj_vector* rec = qo_projlist_from_indx(i);
        // Compares addresses, not contents: a look-up must return the very row in the table. A
        // second row with the same code or a matching name would make one of the two fail here.
        EXPECT_EQ(qo_projlist_from_code(rec->code), rec);
        EXPECT_EQ(qo_projlist_from_name(rec->name), rec);
        EXPECT_EQ(rec->reserved, 0);
        // The horizon list runs in step with the projection list.
        ASSERT_NE(qo_horzlist_tbl[i], nullptr);
        // Position i must hold the same code in both lists, so a projection inserted in one list
        // alone shifts the rest and fails from that row on.
        EXPECT_EQ(qo_horzlist_tbl[i]->code, rec->code) << rec->name;
        EXPECT_EQ(qo_horzlist_from_code(rec->code), qo_horzlist_tbl[i]);
    }
    for (int i = 0; i < qo_methlist_count(); ++i) {
        const qo_mth_vector* rec = qo_methlist_from_indx(i);
        EXPECT_EQ(qo_methlist_from_code(rec->code), rec);
        EXPECT_EQ(qo_methlist_from_name(rec->name), rec);
    }
    for (int i = 0; i < qo_htmethlist_count(); ++i) {
        const qo_htm_vector* rec = qo_htmethlist_from_indx(i);
        EXPECT_EQ(qo_htmethlist_from_code(rec->code), rec);
        EXPECT_EQ(qo_htmethlist_from_name(rec->name), rec);
    }
    for (int i = 0; i < qo_vtmethlist_count(); ++i) {
        const qo_vtm_vector* rec = qo_vtmethlist_from_indx(i);
        EXPECT_EQ(qo_vtmethlist_from_code(rec->code), rec);
        EXPECT_EQ(qo_vtmethlist_from_name(rec->name), rec);
    }
}

TEST(Registries, ParameterListRowsAreUniqueWithSlotsInRange)
{
    // An ASSERT, because the loop and the end-row check below both index the table by this count.
    ASSERT_EQ(qo_parmlist_count(), 45);
    std::set<int> codes;
    for (int i = 0; i < qo_parmlist_count(); ++i) {
        // Taken by reference so that &row is the address inside the table; a copy would make the
        // pointer comparisons below fail.
        const qo_parmlist_entry& row = qo_parmlist_tbl[i];
        EXPECT_TRUE(codes.insert(row.code).second) << row.name;
        // The index places a parameter in an array of QO_PARM_COUNT pointers, so it must lie from
        // 0 to QO_PARM_COUNT - 1. Slots are checked for range but, unlike codes, not for repeats.
        EXPECT_GE(row.index, 0);
        EXPECT_LT(row.index, QO_PARM_COUNT);
        EXPECT_EQ(qo_parmlist_from_code(row.code), &row);
        EXPECT_EQ(qo_parmlist_from_name(row.name), &row) << row.name;
    }
    // This table holds rows by value, so it cannot end in a null pointer as the others do. Its end
    // is a row with code 0 and the name "None", which the count leaves out.
    const qo_parmlist_entry& end = qo_parmlist_tbl[qo_parmlist_count()];
    EXPECT_EQ(end.code, 0);
    EXPECT_STREQ(end.name, "None");
}

TEST(Registries, ListEndsAndPositionsOutsideAnswerNull)
{
    // With rows at 0 to kProjections - 1, this position holds the terminating null.
    EXPECT_EQ(qo_projlist_tbl[kProjections], nullptr);
    EXPECT_EQ(qo_horzlist_tbl[kProjections], nullptr);
    EXPECT_EQ(qo_methlist_tbl[15], nullptr);
    // With 15 methods the positions run from 0 to 14, so 15 is the first one outside and -1 the
    // nearest below.
    EXPECT_EQ(qo_methlist_from_indx(15), nullptr);
    EXPECT_EQ(qo_methlist_from_indx(-1), nullptr);
    // The first and last names pin the order of the rows, which matters to callers that look up by
    // position.
    EXPECT_STREQ(qo_methlist_from_indx(0)->name, "Bursa_Wolf");
    EXPECT_STREQ(qo_htmethlist_from_indx(0)->name, "2D_Projective_Parametric");
    EXPECT_STREQ(qo_vtmethlist_from_indx(9)->name, "Vertical_Offset_and_Slope");
    EXPECT_EQ(qo_projlist_from_indx(kProjections), nullptr);
    EXPECT_EQ(qo_projlist_from_code(0), nullptr);
    // The negative of a listed code, 43007 for Albers, must not match: the sign counts.
    EXPECT_EQ(qo_projlist_from_code(-43007), nullptr);
    EXPECT_EQ(qo_projlist_from_name(nullptr), nullptr);
    EXPECT_EQ(qo_vtmethlist_from_name("Vertical Offset and Slope")->code, 129657);
    EXPECT_EQ(qo_horzlist_from_code(12345), nullptr);
}

TEST(ParameterList, LookUpsByCodeAndName)
{
    EXPECT_EQ(qo_parmlist_index_from_name("Standard Parallel 1"), 3);
    // Unknown names answer -1 because 0 is a valid slot.
    EXPECT_EQ(qo_parmlist_index_from_name("Unknown"), -1);
    EXPECT_EQ(qo_parmlist_index_from_name(nullptr), -1);
    EXPECT_EQ(qo_parmlist_from_code(0), nullptr);
    EXPECT_EQ(qo_parmlist_from_code(-5), nullptr);
    EXPECT_EQ(qo_parmlist_from_code(100008), nullptr);  // inside the code range, not listed
    // One above 100070, which is listed, as the slot look-up below shows.
    EXPECT_EQ(qo_parmlist_from_code(100071), nullptr);
    EXPECT_EQ(qo_parmlist_default_from_code(100012), -75.0);
    // An unlisted code answers 0.0, so the default by itself cannot tell an unknown parameter from
    // one whose default is zero.
    EXPECT_EQ(qo_parmlist_default_from_code(7), 0.0);
    EXPECT_EQ(qo_parmlist_index_from_code(100070), 5);
    EXPECT_EQ(qo_parmlist_index_from_code(1), -1);
    EXPECT_EQ(qo_parmlist_unit_type_from_code(100046), QO_PARM_UNIT_ANGULAR);
    EXPECT_EQ(qo_parmlist_unit_type_from_code(100003), QO_PARM_UNIT_SCALE);
    EXPECT_EQ(qo_parmlist_unit_type_from_name("false easting"), QO_PARM_UNIT_LINEAR);
    EXPECT_EQ(qo_parmlist_default_from_name("aspect-ratio"), 0.6);
    EXPECT_EQ(qo_parmlist_default_from_name("nothing"), 0.0);
}

TEST(ParameterList, DataFileNamesFindTheDatasetRow)
{
    // Whatever follows the prefix is taken as a file name, so the look-up finds the dataset row
    // although no row bears this full name. "datase" further down is one letter short and finds
    // nothing.
    const qo_parmlist_entry* row = qo_parmlist_from_name("DATASET_ntv2/CONUS");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->code, QO_PARM_DATASET_CODE);
    EXPECT_EQ(qo_parmlist_index_from_name("dataset-egm96"), 15);  // '-' counts as '_'
    EXPECT_EQ(qo_parmlist_from_name("datase"), nullptr);

    // Passed in without being cleared first; the level of 0 at the end shows that a successful
    // maker leaves a cleared record.
    qo_errext err;
    ParmPtr p(qo_parmlist_parameter_from_name("DATASET_ntv2/CONUS", &err));
    ASSERT_TRUE(p);
    // The parameter keeps the whole name as given rather than the row's own, since the name is
    // what carries the file.
    EXPECT_STREQ(p->header.name, "DATASET_ntv2/CONUS");
    EXPECT_EQ(p->header.code, QO_PARM_DATASET_CODE);
    EXPECT_EQ(p->header.status, QO_STATUS_STRING);
    EXPECT_EQ(err.level, 0);
}

TEST(ParameterList, MakersByCodeValueAndNameReportUnknownEntries)
{
    qo_errext err;
    // Made from a code alone, the parameter takes the row's default, here the -75.0 also seen in
    // the look-up test.
    ParmPtr dflt(qo_parmlist_parameter_from_code(100012, &err));
    ASSERT_TRUE(dflt);
    EXPECT_STREQ(dflt->header.name, "Longitude_Of_Center");
    EXPECT_EQ(dflt->value, -75.0);
    EXPECT_EQ(dflt->header.status, QO_STATUS_CODE);

    ParmPtr valued(qo_parmlist_parameter_from_code_value(100003, &err, 0.9996));
    ASSERT_TRUE(valued);
    EXPECT_EQ(valued->value, 0.9996);
    // Supplying a value gives the status STRING although the entry was found by code; CODE goes
    // with the maker that uses the default.
    EXPECT_EQ(valued->header.status, QO_STATUS_STRING);

    // The two failures are told apart by how the entry was asked for: an unknown code gives 218 in
    // the factory category with the number as text, an unknown name gives 308 in the argument
    // category with the name itself.
    EXPECT_EQ(qo_parmlist_parameter_from_code(4242, &err), nullptr);
    EXPECT_EQ(err.code, 218);
    EXPECT_EQ(err.level, QO_ERR_LEVEL_ERROR);
    EXPECT_EQ(err.category, QO_ERR_CAT_FACTORY);
    EXPECT_STREQ(err.message, "4242");

    EXPECT_EQ(qo_parmlist_parameter_from_name("Bogus", &err), nullptr);
    EXPECT_EQ(err.code, 308);
    EXPECT_EQ(err.category, QO_ERR_CAT_ARGUMENT);
    EXPECT_STREQ(err.message, "Bogus");
}

TEST(ProjectionList, NamesMatchIgnoringCaseBlanksAndUnderscores)
{
    const qo_prj_vector* tm = qo_projlist_from_name("Transverse Mercator");
    ASSERT_NE(tm, nullptr);
    EXPECT_EQ(tm->code, 43006);
    EXPECT_STREQ(tm->name, "Transverse_Mercator");
    // A match in another case finds the row, whose own spelling, "Albers", is what objects made
    // from it carry.
    EXPECT_EQ(qo_projlist_from_name("ALBERS")->code, 43007);
    EXPECT_EQ(qo_projlist_from_name("No_Such_Projection"), nullptr);
}

TEST(ProjectionList, MakersByCodeAndNameSetStatusOrReport)
{
    qo_errext err;
    ProjPtr albers(qo_projlist_projection_from_code(43007, &err));
    ASSERT_TRUE(albers);
    EXPECT_STREQ(albers->header.name, "Albers");
    EXPECT_EQ(albers->header.status, QO_STATUS_CODE);
    EXPECT_EQ(err.level, 0);

    ProjPtr by_name(qo_projlist_projection_from_name("gauss kruger", &err));
    ASSERT_TRUE(by_name);
    // Gauss_Kruger has its own code, 43005, next to 43006 for Transverse_Mercator, although
    // systems built on the two can compare equal.
    EXPECT_EQ(by_name->header.code, 43005);
    EXPECT_EQ(by_name->header.status, QO_STATUS_STRING);

    // Same split as for parameters, with other codes: 217 for an unknown code and 309 for an
    // unknown name.
    EXPECT_EQ(qo_projlist_projection_from_code(12345, &err), nullptr);
    EXPECT_EQ(err.code, 217);
    EXPECT_EQ(err.category, QO_ERR_CAT_FACTORY);
    EXPECT_STREQ(err.message, "12345");
    EXPECT_EQ(qo_projlist_projection_from_name("Nowhere", &err), nullptr);
    EXPECT_EQ(err.code, 309);
    EXPECT_EQ(err.category, QO_ERR_CAT_ARGUMENT);
}

TEST(ProjectionList, GettersFollowTheObjectsCode)
{
    ProjPtr lcc(qo_projection_new("Lambert_Conformal_Conic"));
    ProjPtr tm(qo_projection_new("Transverse_Mercator"));
    ASSERT_TRUE(lcc && tm);
    EXPECT_NE(qo_projlist_get_parmfunc(lcc.get()), nullptr);
    EXPECT_NE(qo_projlist_get_compfunc(lcc.get()), nullptr);
    // Null here does not mean that the projection is unknown: Transverse_Mercator is listed, but
    // its row has no such routine, while Lambert_Conformal_Conic has one.
    EXPECT_EQ(qo_projlist_get_compfunc(tm.get()), nullptr);
    EXPECT_EQ(qo_projlist_get_parmfunc(nullptr), nullptr);
    // An object whose code is not listed has no routines.
    qo_header_set_code(tm.get(), 1);
    // The object is still named Transverse_Mercator, so a null answer shows that the getters
    // search by code and ignore the name.
    EXPECT_EQ(qo_horzlist_get_dfltsfunc(tm.get()), nullptr);
    EXPECT_EQ(qo_projlist_get_validfunc(tm.get()), nullptr);
}

TEST(MethodLists, GettersReadTheRecordOfTheObjectsCode)
{
    FakeObject ntv2(QO_TYPE_METHOD, 9615);
    FakeObject null_method(QO_TYPE_METHOD, 109600);
    FakeObject unlisted(QO_TYPE_METHOD, 1);
    FakeObject bursa(QO_TYPE_METHOD, 109607);
    // Valid only for getters that read nothing past the header, because a FakeObject has no
    // further method fields.
    auto m = [](FakeObject& f) { return reinterpret_cast<qo_method*>(&f); };
    // Three answers to keep apart: the unit in the record, a 0.0 that the record itself holds, and
    // 1.0 as the fallback for an unlisted or null method.
    EXPECT_EQ(qo_methlist_get_angunit(m(ntv2)), 0.017453292519943295);
    EXPECT_EQ(qo_methlist_get_angunit(m(null_method)), 0.0);
    EXPECT_EQ(qo_methlist_get_angunit(m(unlisted)), 1.0);
    EXPECT_EQ(qo_methlist_get_angunit(nullptr), 1.0);
    EXPECT_EQ(qo_methlist_get_height_aware(m(bursa)), 1);
    EXPECT_EQ(qo_methlist_get_height_aware(m(ntv2)), 0);
    // Unlisted methods answer 0, the same as NTv2, which is listed but not height-aware.
    EXPECT_EQ(qo_methlist_get_height_aware(m(unlisted)), 0);

    // A header of another type is not a method.
    FakeObject wrong_type(QO_TYPE_VTMETHOD, 9615);
    // The code 9615 is a listed one, so the fallback of 1.0 proves that the type is checked before
    // the code is used.
    EXPECT_EQ(qo_methlist_get_angunit(m(wrong_type)), 1.0);

    FakeObject offset(QO_TYPE_VTMETHOD, 129616);
    FakeObject slope(QO_TYPE_VTMETHOD, 129657);
    auto v = [](FakeObject& f) { return reinterpret_cast<qo_vtmethod*>(&f); };
    // The slope method needs coordinates and the plain offset does not; null answers 0, as if none
    // were needed.
    EXPECT_EQ(qo_vtmethlist_needs_coords(v(offset)), 0);
    EXPECT_EQ(qo_vtmethlist_needs_coords(v(slope)), 1);
    EXPECT_EQ(qo_vtmethlist_needs_coords(nullptr), 0);

    FakeObject affine(QO_TYPE_HTMETHOD, 119624);
    // The std::string makes this a comparison of text; two const char* values would be compared by
    // address.
    EXPECT_EQ(qo_htmethlist_from_code(119624)->name, std::string("Affine_Parametric"));
    // The default coefficients come from the method's record, owned by the caller.
    qo_array* dflt = qo_array_htmethod_default(reinterpret_cast<qo_htmethod*>(&affine));
    ASSERT_NE(dflt, nullptr);
    // An affine method has six coefficients. The array is a fresh object for the caller, hence the
    // delete right after.
    EXPECT_EQ(qo_array_num_values(dflt), 6);
    qo_array_del(dflt);
    EXPECT_EQ(qo_array_htmethod_default(nullptr), nullptr);
}

TEST(MethodLists, HeightAwareMethodsAreTheEightListed)
{
    // Collected into a set, so the order of the rows is irrelevant, while a flag gained or lost on
    // any method changes the set and fails.
    std::set<std::string> aware;
    for (int i = 0; i < qo_methlist_count(); ++i)
        if (qo_methlist_tbl[i]->height_aware)
            aware.insert(qo_methlist_tbl[i]->name);
    EXPECT_EQ(aware, (std::set<std::string>{"Bursa_Wolf", "Coordinate_Frame", "GEOCON",
                                            "Geocentric_Translation", "Molodensky",
                                            "Molodensky_Abridged", "Molodensky_Badekas",
                                            "Position_Vector"}));
}

TEST(ProjectionList, QuilletOnlyProjections)
{
#ifdef QUILLET_MORVANE_REVISION
    // Absence is checked along each route: by code, by name, in the horizon list and through the
    // constructor, which must refuse the name as well.
    EXPECT_EQ(qo_projlist_from_code(43085), nullptr);
    EXPECT_EQ(qo_projlist_from_name("Peirce_Quincuncial"), nullptr);
    EXPECT_EQ(qo_horzlist_from_code(43086), nullptr);
    EXPECT_EQ(qo_projection_new("Equal_Earth"), nullptr);
#else
    EXPECT_EQ(qo_projlist_from_code(43085)->name, std::string("Equal_Earth"));
    EXPECT_EQ(qo_projlist_from_name("Peirce_Quincuncial")->code, 43086);
    EXPECT_NE(qo_horzlist_from_code(43086), nullptr);
#endif
}

TEST(MethodLists, MakersByCodeAndNameSetStatusOrReport)
{
    qo_errext err;
    qo_method* ntv2 = qo_methlist_method_from_code(9615, &err);
    ASSERT_NE(ntv2, nullptr);
    EXPECT_STREQ(ntv2->header.name, "NTv2");
    EXPECT_EQ(ntv2->header.status, QO_STATUS_CODE);
    // Repeats the check made earlier on a FakeObject, now with a real method, which confirms that
    // the bare header gave the same answer.
    EXPECT_EQ(qo_methlist_get_angunit(ntv2), 0.017453292519943295);
    // Methods are held by raw pointers in this test, so each one made needs its own delete.
    qo_method_del(ntv2);

    qo_method* pv = qo_methlist_method_from_name("position vector", &err);
    ASSERT_NE(pv, nullptr);
    EXPECT_EQ(pv->header.code, 9606);
    EXPECT_EQ(pv->header.status, QO_STATUS_STRING);
    qo_method_del(pv);

    // The numbering runs in step across the lists: by code 215 for methods and 216 for htmethods,
    // by name 305 and 306. The category, factory or argument, again tells which look-up failed.
    EXPECT_EQ(qo_methlist_method_from_code(1, &err), nullptr);
    EXPECT_EQ(err.code, 215);
    EXPECT_EQ(err.category, QO_ERR_CAT_FACTORY);
    EXPECT_STREQ(err.message, "1");
    EXPECT_EQ(qo_methlist_method_from_name("Teleport", &err), nullptr);
    EXPECT_EQ(err.code, 305);
    EXPECT_EQ(err.category, QO_ERR_CAT_ARGUMENT);
    EXPECT_STREQ(err.message, "Teleport");

    qo_htmethod* affine = qo_htmethlist_htmethod_from_code(119624, &err);
    ASSERT_NE(affine, nullptr);
    EXPECT_STREQ(affine->header.name, "Affine_Parametric");
    EXPECT_EQ(affine->header.status, QO_STATUS_CODE);
    qo_htmethod_del(affine);
    qo_htmethod* projective = qo_htmethlist_htmethod_from_name("2d projective parametric", &err);
    ASSERT_NE(projective, nullptr);
    EXPECT_EQ(projective->header.status, QO_STATUS_STRING);
    qo_htmethod_del(projective);
    // Code 0 is treated as an unknown code, and the null name below as an unknown name: each is
    // reported through err and answered with null.
    EXPECT_EQ(qo_htmethlist_htmethod_from_code(0, &err), nullptr);
    EXPECT_EQ(err.code, 216);
    EXPECT_EQ(qo_htmethlist_htmethod_from_name(nullptr, &err), nullptr);
    EXPECT_EQ(err.code, 306);
}
