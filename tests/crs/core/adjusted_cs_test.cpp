// Adjusted horizontal coordinate systems: the order of the argument checks and who keeps
// the arguments on failure, the unit kinds accepted, equality by definition, deep copies
// that keep the header, and the generic operations reaching the type.
#include <gtest/gtest.h>

#include <string>

#include "crs/core/qo_adjhcs.h"
#include "crs/core/qo_metadata.h"
#include "cs_fixture.h"

namespace {

using cs_test::Ptr;

// The shared definition behind the coefficients in this file. Only the first value can be
// replaced, so two systems built from it can differ in exactly one number.
constexpr double kCoeffs[6] = {10.0, 1.0, 0.0, -20.0, 0.0, 1.0};

// The constructor takes its base as the general qo_coordsys, hence the cast. The caller owns the
// returned system until a constructor accepts it.
qo_coordsys* base_geogcs()
{
    return reinterpret_cast<qo_coordsys*>(cs_test::wgs84());
}

// The argument replaces only the first coefficient: coefficients(10.5) gives {10.5, 1, 0, -20, 0,
// 1}.
qo_array* coefficients(double first = kCoeffs[0])
{
    double values[6] = {first, kCoeffs[1], kCoeffs[2], kCoeffs[3], kCoeffs[4], kCoeffs[5]};
    return qo_array_new("Coefficients", 6, values);
}

// A complete adjusted system on WGS 84 with an affine method and a metre unit.
Ptr<qo_adjhcs> adjusted(const char* name = "Adjusted", double first = kCoeffs[0])
{
    // The four parts are made inline and held by nobody here, because a successful constructor
    // takes them over and the returned Ptr then releases them all. A refused call would leave them
    // with the caller, so use this helper only with arguments that are accepted.
    return Ptr<qo_adjhcs>(qo_adjhcs_new(name, base_geogcs(), qo_htmethod_new("Affine_Parametric"),
                                        coefficients(first), qo_linunit_new("Meter", 1.0)));
}

TEST(AdjustedCs, RefusedArgumentsReportTheFirstFailingCheckAndStayTheCallers)
{
    // A header with the geocentric type bit stands for a geocentric system: only the type
    // decides whether the base is acceptable.
    qo_header geocentric{};
    // Only the header is filled in, and the object lives on the stack. It must therefore never be
    // owned by a Ptr or by an adjusted system.
    qo_header_init(&geocentric, QO_TYPE_GEOXYZCS, "GCS_Geocentric");
    // One set of parts serves all the rows below. That works only because a refused constructor
    // leaves its arguments alone; if a row were accepted, the new system and these Ptrs would both
    // own the same objects.
    Ptr<qo_geogcs> gcs(cs_test::wgs84());
    Ptr<qo_htmethod> method(qo_htmethod_new("Affine_Parametric"));
    Ptr<qo_array> array(coefficients());
    Ptr<qo_unit> metre(qo_linunit_new("Meter", 1.0));
    Ptr<qo_unit> area(qo_areaunit_new("Square_Meter", 1.0));
    Ptr<qo_datum> datum(cs_test::wgs84_datum());
    auto* base = reinterpret_cast<qo_coordsys*>(gcs.get());

    // The pointers in a row are borrowed from the Ptrs above. The row with both array and method
    // null expects 325, not 336, which fixes the array check before the method check. The casts
    // pass real objects of the wrong type, so the check has to look at the object's type and not
    // just for null.
    struct Case {
        const char* what;
        qo_coordsys* base;
        qo_htmethod* method;
        qo_array* array;
        qo_unit* unit;
        int code;
    } cases[] = {
        {"geocentric base", reinterpret_cast<qo_coordsys*>(&geocentric), method.get(), array.get(), metre.get(), 338},
        {"datum as base", reinterpret_cast<qo_coordsys*>(datum.get()), method.get(), array.get(), metre.get(), 338},
        {"null base", nullptr, method.get(), array.get(), metre.get(), 338},
        {"null array and method", base, nullptr, nullptr, metre.get(), 325},
        {"unit as array", base, method.get(), reinterpret_cast<qo_array*>(metre.get()), metre.get(), 325},
        {"null method", base, nullptr, array.get(), metre.get(), 336},
        {"area unit", base, method.get(), array.get(), area.get(), 324},
        {"null unit", base, method.get(), array.get(), nullptr, 324},
    };
    for (const Case& c : cases) {
        // Each row gets its own error record, so a code reported for the previous row cannot
        // satisfy this one.
        qo_errext e = cs_test::cleared();
        EXPECT_EQ(qo_adjhcs_new_errext("Adj", c.base, c.method, c.array, c.unit, &e), nullptr) << c.what;
        EXPECT_EQ(e.code, c.code) << c.what;
        EXPECT_EQ(e.level, QO_ERR_LEVEL_ERROR) << c.what;
        EXPECT_EQ(e.category, QO_ERR_CAT_ARGUMENT) << c.what;
        // The record names the function that refused, while the message carries the name of the
        // system that was to be built.
        EXPECT_STREQ(e.name, "qo_adjhcs_new_errext") << c.what;
        EXPECT_STREQ(e.message, "Adj") << c.what;
    }
    // Nothing was taken: the caller's objects are all still alive.
    EXPECT_TRUE(qo_geogcs_p(gcs.get()) && qo_htmethod_p(method.get()) && qo_array_p(array.get()) &&
                qo_linunit_p(metre.get()) && qo_areaunit_p(area.get()));
}

TEST(AdjustedCs, AcceptsEveryUnitKindButAreaAndTakesItsParts)
{
    struct {
        const char* what;
        // The makers share one signature, so a row can carry the function itself. The area unit is
        // left out because the constructor refuses it with 324.
        qo_unit* (*make)(const char*, double);
    } kinds[] = {
        {"linear", qo_linunit_new}, {"angular", qo_angunit_new}, {"parameter", qo_paramunit_new},
        {"scale", qo_scaleunit_new}, {"time", qo_timeunit_new}, {"generic", qo_unit_new},
    };
    for (const auto& k : kinds) {
        // These stay raw pointers because the constructor takes them over; a Ptr here would delete
        // them a second time. They are kept in variables only for the comparisons below.
        qo_unit* unit = k.make("Unit", 1.0);
        qo_coordsys* base = base_geogcs();
        qo_htmethod* method = qo_htmethod_new("Affine_Parametric");
        qo_array* array = coefficients();
        Ptr<qo_adjhcs> adj(qo_adjhcs_new("Adj", base, method, array, unit));
        ASSERT_NE(adj, nullptr) << k.what;
        // The getters must return the very pointers passed in: the constructor stores its parts
        // and does not copy them.
        EXPECT_EQ(qo_adjhcs_coordsys(adj.get()), base) << k.what;
        EXPECT_EQ(qo_adjhcs_htmethod(adj.get()), method) << k.what;
        EXPECT_EQ(qo_adjhcs_array(adj.get()), array) << k.what;
        EXPECT_EQ(qo_adjhcs_unit(adj.get()), unit) << k.what;
        EXPECT_EQ(qo_adjhcs_type(adj.get()), QO_TYPE_ADJHCS);
    }
}

TEST(AdjustedCs, ProjectedBaseAndLongNameCutWithWarning)
{
    // The limit is 79 characters, so 100 is well past it and the last 21 are dropped.
    const std::string long_name(100, 'n');
    qo_errext e = cs_test::cleared();
    auto* base = reinterpret_cast<qo_coordsys*>(
        cs_test::projcs("Merc", "Mercator", {{"Central_Meridian", 0.0}, {"Standard_Parallel_1", 0.0}}));
    // Without this stop a failed fixture would show up as a refused null base and hide the real
    // cause.
    ASSERT_NE(base, nullptr);
    Ptr<qo_adjhcs> adj(qo_adjhcs_new_errext(long_name.c_str(), base, qo_htmethod_new("2D_Projective_Parametric"),
                                            coefficients(), qo_scaleunit_new("Unity", 1.0), &e));
    ASSERT_NE(adj, nullptr);
    // Unlike the argument errors, 354 comes together with a usable object, so a caller cannot take
    // a nonzero code alone as failure.
    EXPECT_EQ(e.code, 354);
    EXPECT_EQ(e.level, QO_ERR_LEVEL_WARNING);
    // The buffer holds the longest stored name, 79 characters, and its terminator.
    char name[80];
    EXPECT_EQ(std::string(qo_adjhcs_name(adj.get(), name)), long_name.substr(0, 79));
    EXPECT_TRUE(qo_projcs_p(qo_adjhcs_coordsys(adj.get())));
}

TEST(AdjustedCs, EqualityComparesDefinitionsOnly)
{
    Ptr<qo_adjhcs> a = adjusted();
    // Differs from the first system only in letter case, which equality ignores.
    Ptr<qo_adjhcs> same = adjusted("ADJUSTED");
    Ptr<qo_adjhcs> other_coefficient = adjusted("Adjusted", 10.5);
    Ptr<qo_adjhcs> other_name = adjusted("Other");
    Ptr<qo_adjhcs> other_method(qo_adjhcs_new("Adjusted", base_geogcs(), qo_htmethod_new("2D_Projective_Parametric"),
                                              coefficients(), qo_linunit_new("Meter", 1.0)));
    // The unit keeps the name "Meter" and changes only its factor, so comparing unit names alone
    // would not tell the two apart.
    Ptr<qo_adjhcs> other_unit(qo_adjhcs_new("Adjusted", base_geogcs(), qo_htmethod_new("Affine_Parametric"),
                                            coefficients(), qo_linunit_new("Meter", 0.3048)));
    Ptr<qo_adjhcs> other_base(qo_adjhcs_new("Adjusted", reinterpret_cast<qo_coordsys*>(cs_test::wgs84("GCS_Other")),
                                            qo_htmethod_new("Affine_Parametric"), coefficients(),
                                            qo_linunit_new("Meter", 1.0)));
    // Comparing with null also answers 0, so a system that failed to build would pass for an
    // unequal one in the loop below.
    ASSERT_TRUE(a && same && other_coefficient && other_name && other_method && other_unit && other_base);

    // The display name and authority code are attached to one side only. Neither is part of the
    // definition, so both comparisons must still answer 1.
    ASSERT_EQ(qo_adjhcs_dispname_set(same.get(), qo_dispname_new("Shown differently")), 1);
    qo_object_code_set(same.get(), 12345, 0, 1, "EPSG", "9.9");
    EXPECT_EQ(qo_adjhcs_eq(a.get(), same.get()), 1);
    EXPECT_EQ(qo_object_eq(a.get(), same.get()), 1);
    for (const qo_adjhcs* unequal :
         {other_coefficient.get(), other_name.get(), other_method.get(), other_unit.get(), other_base.get()})
        EXPECT_EQ(qo_adjhcs_eq(a.get(), unequal), 0) << qo_header_get_name(unequal);
    EXPECT_EQ(qo_adjhcs_eq(a.get(), nullptr), 0);
}

TEST(AdjustedCs, CloneIsDeepAndKeepsTheHeader)
{
    Ptr<qo_adjhcs> a = adjusted();
    // The fourth argument, 2, is the value read back from the copy as its dbid.
    qo_object_code_set(a.get(), 4321, 0, 2, "EPSG", "10.0");
    qo_object_status_set(a.get(), QO_STATUS_USER);
    Ptr<qo_adjhcs> copy(qo_adjhcs_clone(a.get()));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(qo_adjhcs_eq(a.get(), copy.get()), 1);
    EXPECT_EQ(qo_object_code(copy.get()), 4321);
    EXPECT_EQ(qo_adjhcs_status(copy.get()), QO_STATUS_USER);
    EXPECT_EQ(qo_adjhcs_dbid(copy.get()), 2);
    EXPECT_STREQ(qo_header_get_auth_name(copy.get()), "EPSG");
    // Equality above showed that the values match; different pointers show that the parts are not
    // shared with the source.
    EXPECT_NE(qo_adjhcs_coordsys(copy.get()), qo_adjhcs_coordsys(a.get()));
    EXPECT_NE(qo_adjhcs_array(copy.get()), qo_adjhcs_array(a.get()));
    EXPECT_NE(qo_adjhcs_unit(copy.get()), qo_adjhcs_unit(a.get()));
    // The copy outlives its source with all its parts.
    a.reset();
    // With the source deleted, a part shared with it would now be dangling, so reading the array
    // and base here checks the copy's ownership.
    EXPECT_EQ(qo_array_num_values(qo_adjhcs_array(copy.get())), 6);
    EXPECT_TRUE(qo_geogcs_p(qo_adjhcs_coordsys(copy.get())));

    // The generic clone returns an untyped pointer. The cast back is valid because the object
    // cloned is an adjusted system.
    Ptr<void> generic(qo_object_clone(copy.get()));
    EXPECT_EQ(qo_adjhcs_eq(copy.get(), static_cast<qo_adjhcs*>(generic.get())), 1);
}

TEST(AdjustedCs, OperationsOnOtherObjectsAnswerNothing)
{
    Ptr<qo_geogcs> gcs(cs_test::wgs84());
    // The cast only satisfies the parameter types. The functions must recognise the foreign object
    // from its header before touching any field of an adjusted system.
    const auto* not_adj = reinterpret_cast<const qo_adjhcs*>(gcs.get());
    EXPECT_EQ(qo_adjhcs_p(gcs.get()), 0);
    EXPECT_EQ(qo_adjhcs_coordsys(not_adj), nullptr);
    EXPECT_EQ(qo_adjhcs_htmethod(nullptr), nullptr);
    EXPECT_EQ(qo_adjhcs_array(not_adj), nullptr);
    EXPECT_EQ(qo_adjhcs_unit(not_adj), nullptr);
    EXPECT_EQ(qo_adjhcs_clone(not_adj), nullptr);
    qo_adjhcs_del(const_cast<qo_adjhcs*>(not_adj));  // not an adjusted system: left alone
    // The geographic system still belongs to its Ptr, so a deletion through the wrong type would
    // lead to a second one at the end of the test.
    EXPECT_TRUE(qo_geogcs_p(gcs.get()));
    qo_adjhcs_del(nullptr);
}

}  // namespace
