// Missing-parameter reports of the world, azimuthal-perspective and polar-conic projections:
// every absent parameter a method reads is reported with message 347 at its level, in order, and
// only a missing required parameter makes the parameters invalid.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crs/core/qo_deflists.h"
#include "crs/core/qo_error.h"
#include "crs/core/qo_parameter.h"

namespace {

// validate() installs collect() as the message callback for the length of one validation call, and
// collect() turns the messages into Report values in the order they arrive. The tests then compare
// that list, the routine's result and the error record with what they expect. The callback is
// process-wide, so validations must not overlap, and the previous callback is put back before
// validate() returns.
struct Report {
    int level;
    std::string parameter;
    bool operator==(const Report&) const = default;
};

// GoogleTest uses this to print a failed comparison, for example False_Easting@2.
std::ostream& operator<<(std::ostream& os, const Report& r) { return os << r.parameter << "@" << r.level; }

int collect(void* user, qo_errext* report)
{
    // For code 347 the message text is the parameter's name alone. Other codes are dropped, so
    // they cannot disturb the ordered comparison.
    if (report->code == 347) static_cast<std::vector<Report>*>(user)->push_back({report->level, report->message});
    return 0;
}

// Runs the method's validation over the given parameter slots, collecting the reports.
struct Validation {
    // 1 for valid and 0 for invalid parameters; validate() sets -1 when the method or its
    // validation routine does not exist.
    int result;
    std::vector<Report> reports;
    qo_errext err;
};

Validation validate(const char* method, qo_parameter** slots)
{
    // Value initialisation clears the error record, so a level seen afterwards was set by the
    // validation.
    Validation v{};
    void* old_user;
    int old_level, old_category;
    qo_msg_rtn old_rtn;
    qo_msg_getrtn(&old_user, &old_level, &old_category, &old_rtn);
    // The callback's user pointer is the address of the local vector, so it may stay registered
    // only while this function runs.
    qo_msg_setrtn(&v.reports, QO_ERR_LEVEL_INFO | QO_ERR_LEVEL_WARNING | QO_ERR_LEVEL_ERROR, 0xff, collect);
    const qo_prj_vector* rec = qo_projlist_from_name(method);
    v.result = rec && rec->validfunc ? rec->validfunc(slots, "Test_System", &v.err) : -1;
    qo_msg_setrtn(old_user, old_level, old_category, old_rtn);
    return v;
}

// Level 2 leaves the parameters valid and level 4 makes them invalid. These objects must stay
// above kCentreOnly, which copies them during static initialisation.
const Report FE{2, "False_Easting"}, FN{2, "False_Northing"}, CM{4, "Central_Meridian"};

struct EmptyCase {
    const char* method;
    std::vector<Report> reports;
};

class MissingEverything : public ::testing::TestWithParam<EmptyCase> {};

TEST_P(MissingEverything, ReportsEachParameterInOrder)
{
    const EmptyCase& c = GetParam();
    if (!qo_projlist_from_name(c.method)) GTEST_SKIP() << c.method << " is not in this deliverable";
    qo_parameter* slots[QO_PARM_COUNT] = {};
    const Validation v = validate(c.method, slots);
    EXPECT_EQ(v.reports, c.reports);
    EXPECT_EQ(v.result, 0);
    // The error record keeps the first report of the highest level.
    EXPECT_EQ(v.err.level, 4);
    // For Sinusoidal the levels arrive as 2, 2, 4, so the record ends up describing the third
    // report and not the first.
    EXPECT_EQ(v.err.code, 347);
    EXPECT_STREQ(v.err.name, "Test_System");
}

const std::vector<Report> kCentreOnly = {FE, FN, CM};

// The lists are compared in order, so a row has to follow the sequence in which the routine
// checks. Ney's two parallels share one joined entry because either is enough, and
// Latitude_Of_Origin is level 4 for Peirce but level 2 in the other rows that have it.
INSTANTIATE_TEST_SUITE_P(
    Methods, MissingEverything,
    ::testing::Values(
        EmptyCase{"Sinusoidal", kCentreOnly}, EmptyCase{"Plate_Carree", kCentreOnly}, EmptyCase{"Times", kCentreOnly},
        EmptyCase{"Mollweide", kCentreOnly}, EmptyCase{"Robinson", kCentreOnly},
        EmptyCase{"Robinson_VANTREL", kCentreOnly}, EmptyCase{"Natural_Earth", kCentreOnly},
        EmptyCase{"Natural_Earth_II", kCentreOnly}, EmptyCase{"Patterson", kCentreOnly},
        EmptyCase{"Van_der_Grinten_I", kCentreOnly}, EmptyCase{"Quartic_Authalic", kCentreOnly},
        EmptyCase{"Quartic_Authalic_Ellipsoidal", {FE, FN, CM, {2, "Latitude_Of_Origin"}}},
        EmptyCase{"Wagner_IV", {FE, FN, CM, {2, "Latitude_Of_Origin"}}}, EmptyCase{"Wagner_V", kCentreOnly},
        EmptyCase{"Wagner_VII", {FE, FN, CM, {2, "Latitude_Of_Origin"}}},
        EmptyCase{"Winkel_I", {FE, FN, CM, {4, "Standard_Parallel_1"}}},
        EmptyCase{"Winkel_II", {FE, FN, CM, {4, "Standard_Parallel_1"}}},
        EmptyCase{"Winkel_Tripel", {FE, FN, CM, {4, "Standard_Parallel_1"}}},
        EmptyCase{"Orthographic", {FE, FN, {4, "Longitude_Of_Center"}, {4, "Latitude_Of_Center"}}},
        EmptyCase{"Vertical_Near_Side_Perspective",
                  {FE, FN, {4, "Longitude_Of_Center"}, {4, "Latitude_Of_Center"}, {4, "Height"}}},
        EmptyCase{"Ney_Modified_Conic",
                  {FE, FN, CM, {2, "Latitude_Of_Origin"}, {4, "Standard_Parallel_1/Standard_Parallel_2"}}},
        EmptyCase{"Peirce_Quincuncial",
                  {FE, FN, CM, {2, "Scale_Factor"}, {4, "Latitude_Of_Origin"}, {2, "Option"}}}),
    [](const ::testing::TestParamInfo<EmptyCase>& info) { return std::string(info.param.method); });

// Parameters in their slots by name; owned by the test.
class Slots {
public:
    // The slot comes from the parameter itself, so the order of the pairs does not matter. Give a
    // name only once, as a second one would take over the slot.
    Slots(std::initializer_list<std::pair<const char*, double>> values)
    {
        for (const auto& [name, value] : values) {
            qo_parameter* p = qo_parameter_new(name, value);
            slots_[qo_parameter_index(p)] = p;
        }
    }
    // Validation only borrows the slots, so they are freed here.
    ~Slots()
    {
        for (qo_parameter* p : slots_)
            if (p) qo_parameter_del(p);
    }
    qo_parameter** get() { return slots_; }

private:
    qo_parameter* slots_[QO_PARM_COUNT] = {};
};

TEST(MissingParameters, FalseOriginAloneIsOnlyAWarning)
{
    Slots s{{"Central_Meridian", 10.0}};
    const Validation v = validate("Mollweide", s.get());
    EXPECT_EQ(v.result, 1);
    EXPECT_EQ(v.reports, (std::vector<Report>{FE, FN}));
    EXPECT_EQ(v.err.level, 2);
    // Both reports are level 2, so the record keeps the earlier one, not False_Northing.
    EXPECT_STREQ(v.err.message, "False_Easting");
}

TEST(MissingParameters, CompletePerspectiveReportsNothing)
{
    Slots s{{"False_Easting", 0.0},
            {"False_Northing", 0.0},
            {"Longitude_Of_Center", 10.0},
            {"Latitude_Of_Center", 40.0},
            {"Height", 35786000.0}};
    const Validation v = validate("Vertical_Near_Side_Perspective", s.get());
    EXPECT_EQ(v.result, 1);
    EXPECT_TRUE(v.reports.empty());
}

// Only the second parallel is given, which shows that the first is not required when the other is
// present.
TEST(MissingParameters, NeyAcceptsOneParallelAlone)
{
    Slots s{{"False_Easting", 0.0}, {"False_Northing", 0.0}, {"Central_Meridian", 0.0},
            {"Latitude_Of_Origin", 70.0}, {"Standard_Parallel_2", 75.0}};
    const Validation v = validate("Ney_Modified_Conic", s.get());
    EXPECT_EQ(v.result, 1);
    EXPECT_TRUE(v.reports.empty());
}

}  // namespace
