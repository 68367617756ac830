// A seeded random differential run against GEOS through the SQL layer, with the generator and
// checks of geos_differential.h: messy operands (near-coincident vertices, spikes, self-touching
// loops, holes touching shells, touching parts, thin bands, lines turning back; shifted and
// jittered copies) on the user grids of 1, 1e-3 and 1e-7 units and on 4326, through the four
// overlays, buffers of both signs, ST_Relate and the predicates, and the checks of the stored
// operands. A failure of a class listed in kExcused passes and is counted; any other fails the
// test, minimized into a statement. tools/geos_differential runs the same for longer.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <iostream>
#include <iterator>
#include <map>
#include <string>

#include "sqlite/geos_differential.h"

namespace {

using namespace gdiff;

// The run. Change the seed or the count here, or for one run with the environment variables
// QUILLET_DIFF_SEED and QUILLET_DIFF_CASES (cases per system).
constexpr uint64_t kSeed = 75;
const long kCasesPerSystem = qtest_sanitized() ? 250 : 3000; // the sanitizer build runs some twenty times slower

// Failure classes excused, each with its reason: the relations' rounding to the grid, which the
// README states, and the classes this test found that are still open. A failure that one of them
// covers passes (counted and reported). Remove an entry once its class is mended: the test then
// holds the mended behaviour.
struct Excuse {
    const char* reason;
    bool (*covers)(const Case& c, const Failure& f);
};

const Excuse kExcused[] = {
    {"relations where features come within a cell of each other without meeting, or an operand is thinner than a "
     "cell: the relations round a vertex onto a segment and a crossing to the grid (README, \"Behaviour to know\")",
     [](const Case&, const Failure& f) { return f.category == "relate" && f.near_miss; }},
};

const Excuse* excuse_of(const Case& c, const Failure& f)
{
    for (const Excuse& e : kExcused)
        if (e.covers(c, f)) return &e;
    return nullptr;
}

long setting(const char* name, long fallback)
{
    const char* v = getenv(name);
    return v && *v ? strtol(v, nullptr, 10) : fallback;
}

// One test per system, so that ctest runs the systems side by side (tests/CMakeLists.txt).
class GeosDifferential : public ::testing::TestWithParam<size_t> {};

TEST_P(GeosDifferential, RandomOperandsAgreeWithGeos)
{
    Runner r(QUILLET_LIB_PATH);
    ASSERT_TRUE(r.ready()) << r.error();
    const uint64_t seed = static_cast<uint64_t>(setting("QUILLET_DIFF_SEED", static_cast<long>(kSeed)));
    const long cases = setting("QUILLET_DIFF_CASES", kCasesPerSystem);
    const size_t k = GetParam();
    const System& s = kSystems[k];
    std::map<std::string, long> excused;
    for (long n = 0; n < cases; ++n) {
        const Case c = make_case(s, seed, static_cast<uint64_t>(n));
        for (const Failure& f : r.run(c)) {
            if (const Excuse* e = excuse_of(c, f)) {
                ++excused[e->reason];
                continue;
            }
            const Failure m = minimized(r, c, f);
            ADD_FAILURE() << s.name << ", seed " << seed << ", case " << n << " (" << c.a_class << " / " << c.b_class
                          << "): " << m.category << ", " << m.check << "\n  " << m.sql << "\n  ours: " << m.ours
                          << "\n  GEOS: " << m.geos << "\n  again: build/tools/geos_differential --seed " << seed
                          << " --first " << n * static_cast<long>(std::size(kSystems)) + static_cast<long>(k) << " --cases 1";
        }
    }
    // The system compared every kind of answer.
    for (const char* category : kCategories) {
        const Tally& t = r.tallies()[s.name][category];
        EXPECT_GE(t.compared, cases / 3) << s.name << ", " << category;
    }
    for (const auto& [reason, count] : excused) std::cout << s.name << ": excused " << count << ": " << reason << "\n";
}

// The touching family on its own: areas whose parts and holes meet at single points or pass a
// cell or a few apart, holes chained at points, near-copies with holes a cell off
// (make_touching_case), through the overlays, the relations and the area identities. Its own
// count, QUILLET_DIFF_FAMILY_CASES, for longer runs.
const long kFamilyCasesPerSystem = qtest_sanitized() ? 12 : 300;
const long kTiledCasesPerSystem = qtest_sanitized() ? 1 : 6;

TEST_P(GeosDifferential, TouchingFamilyAgreesWithGeosAndIdentities)
{
    Runner r(QUILLET_LIB_PATH);
    ASSERT_TRUE(r.ready()) << r.error();
    const uint64_t seed = static_cast<uint64_t>(setting("QUILLET_DIFF_SEED", static_cast<long>(kSeed)));
    const long cases = setting("QUILLET_DIFF_FAMILY_CASES", kFamilyCasesPerSystem);
    const System& s = kSystems[GetParam()];
    std::map<std::string, long> excused;
    // Runs one case; again: the settings that run the cases up to this one.
    const auto check = [&](const Case& c, const char* kind, long n, const std::string& again) {
        for (const Failure& f : r.run(c, kAll & ~(kBufferOut | kBufferIn))) {
            if (const Excuse* e = excuse_of(c, f)) {
                ++excused[e->reason];
                continue;
            }
            const Failure m = minimized(r, c, f);
            ADD_FAILURE() << s.name << ", seed " << seed << ", " << kind << " case " << n << " (" << c.a_class << " / " << c.b_class
                          << "): " << m.category << ", " << m.check << "\n  " << m.sql << "\n  ours: " << m.ours
                          << "\n  GEOS: " << m.geos << "\n  again: QUILLET_DIFF_SEED=" << seed << " " << again
                          << " build/tests/test_sqlite --gtest_filter='Systems/GeosDifferential.Touching*'";
        }
    };
    for (long n = 0; n < cases; ++n)
        check(make_touching_case(s, seed, static_cast<uint64_t>(n)), "touching", n,
              "QUILLET_DIFF_FAMILY_CASES=" + std::to_string(n + 1));
    for (const char* category : {"union", "intersection", "difference", "symdifference", "identity"}) {
        const Tally& t = r.tallies()[s.name][category];
        EXPECT_GE(t.compared, cases / 3) << s.name << ", " << category;
    }
    // Large multipolygons of the family (make_tiled_case): many parts of many vertices meeting
    // at lattice points or a few cells apart, thousands of cells across. Fewer of them, as each
    // costs some twenty small cases; QUILLET_DIFF_TILED_CASES for longer runs.
    const long tiled = setting("QUILLET_DIFF_TILED_CASES", kTiledCasesPerSystem);
    for (long n = 0; n < tiled; ++n)
        check(make_tiled_case(s, seed, static_cast<uint64_t>(n)), "tiled", n,
              "QUILLET_DIFF_FAMILY_CASES=0 QUILLET_DIFF_TILED_CASES=" + std::to_string(n + 1));
    for (const auto& [reason, count] : excused) std::cout << s.name << ": excused " << count << ": " << reason << "\n";
}

std::string system_label(const ::testing::TestParamInfo<size_t>& info)
{
    std::string label;
    for (char ch : std::string(kSystems[info.param].name)) label += isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return "srs_" + label;
}

INSTANTIATE_TEST_SUITE_P(Systems, GeosDifferential, ::testing::Range<size_t>(0, std::size(kSystems)), system_label);

}  // namespace
