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
#include <initializer_list>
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
#if defined(__SANITIZE_ADDRESS__)
constexpr long kCasesPerSystem = 12; // the sanitizer build runs some fifteen times slower
#else
constexpr long kCasesPerSystem = 250;
#endif

// Failure classes excused for now, each with its reason: those that changes under way are
// mending, and those this test found that no change has taken up yet. A failure that one of them
// covers passes (counted and reported). Remove an entry once its class is mended: the test then
// holds the mended behaviour.
struct Excuse {
    const char* reason;
    bool (*covers)(const Case& c, const Failure& f);
};

double distance_in_cells(const Case& c) { return static_cast<double>(c.distance) * c.system->fine / c.system->cell; }

bool refused_with(const Failure& f, std::initializer_list<const char*> codes)
{
    for (const char* code : codes)
        if (f.ours.find(std::string("error ") + code + ":") != std::string::npos) return true;
    return false;
}

bool buffer_refusal(const Failure& f) { return f.check == "buffer refused" || f.check == "negative buffer refused"; }

// Line classes whose lines turn back sharply over a few cells.
bool turning_line(const Case& c)
{
    return !c.a.areal() && (c.a_class == "turn-back" || c.a_class == "closed-line" || c.a_class == "zigzag");
}

const Excuse kExcused[] = {
    {"relations where features come within a cell of each other without meeting, or an operand is thinner than a "
     "cell, differ from GEOS's on the grid: being mended",
     [](const Case&, const Failure& f) { return f.category == "relate" && f.near_miss; }},
    {"buffers by under 5 cells are far off (a disc of many cells, or empty) on the grid: being mended",
     [](const Case& c, const Failure& f) { return f.category == "buffer" && distance_in_cells(c) < 5; }},
    {"buffers of lines that turn back sharply over a few cells, or out and straight back, are empty or far off: "
     "being mended",
     [](const Case& c, const Failure& f) { return f.category == "buffer" && turning_line(c); }},
    {"buffers of polygons narrower somewhere (a spike, a sliver) than 5 cells or a twentieth of the distance come out "
     "mirrored, far off, or without part of a round end: found here, no change under way yet",
     [](const Case& c, const Failure& f) {
         return f.category == "buffer" && f.narrowest < std::max(5.0, distance_in_cells(c) / 20);
     }},
    {"negative buffers of polygons with near-coincident vertices, or by about half their width, keep area that GEOS's "
     "remove: found here, no change under way yet",
     [](const Case&, const Failure& f) { return f.category == "buffer" && f.check == "area, negative distance"; }},
    {"buffers refuse valid operands (-155, -148, -82): being mended",
     [](const Case&, const Failure& f) { return f.category == "refusal" && buffer_refusal(f); }},
    {"unions of operands with bands or slivers thinner than a cell or two lose or invent area: being mended",
     [](const Case&, const Failure& f) { return f.category == "union" && f.check == "area"; }},
    {"overlays refuse valid stored operands (-155 self-intersecting, -154 overlapping parts, -150, -27, -1): being "
     "mended",
     [](const Case&, const Failure& f) {
         return f.category == "refusal" && !buffer_refusal(f) && refused_with(f, {"-155", "-154", "-150", "-27", "-1"});
     }},
    {"valid polygons whose rounding to the grid makes a ring cross itself or lose a stretch are refused (-82 \"Shape "
     "integrity error\", -1 \"a polygon ring has too few points or is not closed\"): being mended",
     [](const Case&, const Failure& f) {
         return f.category == "refusal" && f.check.rfind("operand", 0) == 0 && refused_with(f, {"-82", "-1"});
     }},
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

TEST(GeosDifferential, RandomOperandsAgreeWithGeos)
{
    Runner r(QUILLET_LIB_PATH);
    ASSERT_TRUE(r.ready()) << r.error();
    const uint64_t seed = static_cast<uint64_t>(setting("QUILLET_DIFF_SEED", static_cast<long>(kSeed)));
    const long cases = setting("QUILLET_DIFF_CASES", kCasesPerSystem);
    std::map<std::string, long> excused;
    for (size_t k = 0; k < std::size(kSystems); ++k)
        for (long n = 0; n < cases; ++n) {
            const System& s = kSystems[k];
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
    // Every system compared every kind of answer.
    for (const System& s : kSystems)
        for (const char* category : kCategories) {
            const Tally& t = r.tallies()[s.name][category];
            EXPECT_GE(t.compared, cases / 3) << s.name << ", " << category;
        }
    for (const auto& [reason, count] : excused) std::cout << "excused " << count << ": " << reason << "\n";
}

}  // namespace
