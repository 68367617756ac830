// The projection-specific parameter rules seen through projected systems: the Krovak and
// Lambert adjusters of the parameter array, the comparators that let definitions differ
// only in the order of their standard parallels (slot 5 read as 1 when absent), and the
// parameter array built without allocating (counted through the memory hooks), as every
// conversion builds it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdlib>

#include "crs/core/qo_memory.h"
#include "crs/core/qo_prj_parm_rules.h"
#include "crs/core/qo_projcs.h"
#include "cs_fixture.h"

using cs_test::kDegree;
using cs_test::Ptr;

namespace {

// The result can be null when construction fails, so the tests assert it before reading the
// parameters.
Ptr<qo_projcs> make(const char* projection, cs_test::ParmList parms)
{
    return Ptr<qo_projcs>(cs_test::projcs_completed("Rules", projection, parms));
}

// The array is filled with -999 first, so a slot that the routine fails to write shows up instead
// of passing as a zero.
std::array<double, QO_PARM_COUNT> parm_array(const qo_projcs* pcs)
{
    std::array<double, QO_PARM_COUNT> values;
    values.fill(-999.0);
    qo_projcs_parm_array(pcs, values.data());
    return values;
}

}  // namespace

// Slots 12 and 13 hold the X and Y scales. A scale that is absent or zero becomes 1, while -1 is a
// real value that flips an axis and must be kept.
TEST(ProjectionParmRules, KrovakScalesOfZeroBecomeOne)
{
    Ptr<qo_projcs> unset = make("Krovak", {{"Scale_Factor", 0.9999}});
    Ptr<qo_projcs> zero = make("Krovak", {{"X_Scale", 0.0}, {"Y_Scale", -1.0}});
    // Transverse Mercator gets the same zero scale, to show that the replacement belongs to
    // Krovak.
    Ptr<qo_projcs> other = make("Transverse_Mercator", {{"Central_Meridian", 0.0}, {"X_Scale", 0.0}});
    ASSERT_TRUE(unset && zero && other);
    auto v = parm_array(unset.get());
    EXPECT_EQ(v[12], 1.0);
    EXPECT_EQ(v[13], 1.0);
    v = parm_array(zero.get());
    EXPECT_EQ(v[12], 1.0);
    EXPECT_EQ(v[13], -1.0);
    EXPECT_EQ(parm_array(other.get())[12], 0.0);  // no adjuster elsewhere
}

// Slots 3 and 4 hold the standard parallels and slot 6 the latitude of origin, in radians. With
// neither parallel given, both take the origin's 40 degrees.
TEST(ProjectionParmRules, LambertOriginIsTheParallelOnlyWhenBothParallelsAreMissing)
{
    Ptr<qo_projcs> one = make("Lambert_Conformal_Conic", {{"Latitude_Of_Origin", 40.0}});
    // One parallel is enough to keep the origin out: the 33 degrees of the second also fill the
    // first, and the 40 degrees stay in slot 6.
    Ptr<qo_projcs> given = make("Lambert_Conformal_Conic",
                                {{"Latitude_Of_Origin", 40.0}, {"Standard_Parallel_2", 33.0}});
    ASSERT_TRUE(one && given);
    auto v = parm_array(one.get());
    EXPECT_EQ(v[3], 40 * kDegree);
    EXPECT_EQ(v[4], 40 * kDegree);
    EXPECT_EQ(v[6], 40 * kDegree);
    v = parm_array(given.get());
    EXPECT_EQ(v[3], 33 * kDegree);
    EXPECT_EQ(v[4], 33 * kDegree);
    EXPECT_EQ(v[6], 40 * kDegree);
}

TEST(ProjectionParmRules, ComparatorsDecideWhenSlotsDiffer)
{
    // The swapped rows pair the parallels 20/60 with 60/20 and leave the rest alike, so the
    // comparator must call them equal; a further difference, such as an origin of 1 against none,
    // must break that. Bonne shows that without a comparator the same swap counts as a difference.
    struct Case {
        const char* label;
        const char* projection;
        cs_test::ParmList a;
        cs_test::ParmList b;
        int eq;
    } cases[] = {
        {"Albers swapped", "Albers",
         {{"Central_Meridian", 0}, {"Standard_Parallel_1", 20}, {"Standard_Parallel_2", 60}},
         {{"Central_Meridian", 0}, {"Standard_Parallel_1", 60}, {"Standard_Parallel_2", 20}}, 1},
        {"Albers swapped, origin differs", "Albers",
         {{"Central_Meridian", 0}, {"Standard_Parallel_1", 20}, {"Standard_Parallel_2", 60}, {"Latitude_Of_Origin", 1}},
         {{"Central_Meridian", 0}, {"Standard_Parallel_1", 60}, {"Standard_Parallel_2", 20}}, 0},
        {"Equidistant conic swapped", "Equidistant_Conic",
         {{"Central_Meridian", 0}, {"Standard_Parallel_1", 20}, {"Standard_Parallel_2", 60}},
         {{"Central_Meridian", 0}, {"Standard_Parallel_1", 60}, {"Standard_Parallel_2", 20}}, 1},
        {"Lambert swapped, scale 1 against none", "Lambert_Conformal_Conic",
         {{"Central_Meridian", 0}, {"Standard_Parallel_1", 20}, {"Standard_Parallel_2", 60}, {"Scale_Factor", 1}},
         {{"Central_Meridian", 0}, {"Standard_Parallel_1", 60}, {"Standard_Parallel_2", 20}}, 1},
        {"Lambert swapped, scales differ", "Lambert_Conformal_Conic",
         {{"Central_Meridian", 0}, {"Standard_Parallel_1", 20}, {"Standard_Parallel_2", 60}, {"Scale_Factor", 0.5}},
         {{"Central_Meridian", 0}, {"Standard_Parallel_1", 60}, {"Standard_Parallel_2", 20}}, 0},
        {"Ney swapped", "Ney_Modified_Conic",
         {{"Standard_Parallel_1", 20}, {"Standard_Parallel_2", 60}},
         {{"Standard_Parallel_1", 60}, {"Standard_Parallel_2", 20}}, 1},
        {"Bonne has no comparator", "Bonne",
         {{"Central_Meridian", 0}, {"Standard_Parallel_1", 20}, {"Standard_Parallel_2", 60}},
         {{"Central_Meridian", 0}, {"Standard_Parallel_1", 60}, {"Standard_Parallel_2", 20}}, 0},
        {"auxiliary-sphere Mercator type differs", "Mercator_Auxiliary_Sphere",
         {{"Central_Meridian", 0}, {"Auxiliary_Sphere_Type", 0}},
         {{"Central_Meridian", 0}, {"Auxiliary_Sphere_Type", 2}}, 0},
        {"auxiliary-sphere Mercator type 0 against none", "Mercator_Auxiliary_Sphere",
         {{"Central_Meridian", 0}, {"Auxiliary_Sphere_Type", 0}}, {{"Central_Meridian", 0}}, 1},
    };
    // Both argument orders are tried, because a comparator that treated its two arrays differently
    // could give the right answer in one order and the wrong one in the other.
    for (const Case& c : cases) {
        Ptr<qo_projcs> a = make(c.projection, c.a);
        Ptr<qo_projcs> b = make(c.projection, c.b);
        ASSERT_TRUE(a && b) << c.label;
        EXPECT_EQ(qo_projcs_eqnn(a.get(), b.get()), c.eq) << c.label;
        EXPECT_EQ(qo_projcs_eqnn(b.get(), a.get()), c.eq) << c.label;
    }
}

TEST(ProjectionParmRules, ComparatorsTestExactValues)
{
    double a[QO_PARM_COUNT] = {};
    double b[QO_PARM_COUNT] = {};
    // The arrays hold the same pair crosswise: slots 3 and 4 are 0.5 and 1.0 in a, and 1.0 and 0.5
    // in b.
    a[3] = b[4] = 0.5;
    a[4] = b[3] = 1.0;
    EXPECT_EQ(qo_prj_albers_comp(a, b), 1);
    // The other array has exactly 0 in this slot, so the tiny value shows that no tolerance is
    // applied.
    b[2] = 1e-300;  // central meridian differs by a hair
    EXPECT_EQ(qo_prj_albers_comp(a, b), 0);
    // A null array on either side answers 0 and must not be read.
    EXPECT_EQ(qo_prj_albers_comp(a, nullptr), 0);
    EXPECT_EQ(qo_prj_mercator_auxs_comp(nullptr, b), 0);
}

namespace {

// Allocations through the library's hooks; the hooks are one-shot process state, so the
// count runs in a fresh child process (death-test machinery, "threadsafe" re-executes).
int g_allocations = 0;
// The first parameter is the context given to qo_memsetfunc, which is null here; the count lives
// in a global instead.
void* counting_alloc(void*, size_t n)
{
    ++g_allocations;
    return std::malloc(n);
}
// Growing a block counts as well, so a buffer reused through realloc could not hide from the test.
void* counting_realloc(void*, void* p, size_t n)
{
    ++g_allocations;
    return std::realloc(p, n);
}
// Must pair with the malloc and realloc above. Frees are not counted, because the test is about
// new memory.
void plain_free(void*, void* p)
{
    std::free(p);
}

void parm_array_without_allocation()
{
    // The hooks go in before the first library object is made, so that blocks are obtained and
    // released through the same set of functions.
    qo_memsetfunc(nullptr, counting_alloc, counting_realloc, plain_free);
    qo_projcs* pcs = cs_test::projcs("Rules", "Lambert_Conformal_Conic",
                                     {{"Central_Meridian", 10.0}, {"Latitude_Of_Origin", 40.0}});
    // A null system would leave nothing to measure. Status 2 keeps this case apart from status 1,
    // which means an extra allocation or a wrong value.
    if (!pcs || g_allocations == 0)
        _exit(2);  // the hooks did not take: nothing would be measured
    // The baseline is taken after construction, which is allowed to allocate.
    const int before = g_allocations;
    double values[QO_PARM_COUNT];
    for (int i = 0; i < 100; ++i)
        qo_projcs_parm_array(pcs, values);
    // The value check proves that the array was really computed: with no parallels given, Lambert
    // takes the origin's 40 degrees into slot 3.
    _exit(g_allocations == before && values[3] == 40 * kDegree ? 0 : 1);
}

}  // namespace

TEST(ProjectionParmRulesDeathTest, ParameterArrayAllocatesNothing)
{
    // The child starts as a new process, and the replaced hooks end with it instead of affecting
    // other tests in this binary.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(parm_array_without_allocation(), testing::ExitedWithCode(0), "");
}
