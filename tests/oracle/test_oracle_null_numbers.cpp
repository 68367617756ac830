// Number arguments passed as null pointers: each entry raises the failed conversion and then its
// own conversion error for the argument, as for a number that does not convert, and goes no
// further (a null pointer used to be read as a number).
#include "agent_operations.h"
#include "agent_relations.h"
#include "geometry_fixtures.h"

#include <functional>

namespace mv_null_numbers_test {

using namespace mvgeom;

const std::pair<int, std::string> kNull{20001, "The number argument is a null pointer"};

TEST(MorvaneNullNumbers, EachEntryRaisesItsConversionError)
{
    const Stored square = Make(8, {0, 0, 10, 0, 10, 10, 0, 10, 0, 0});
    InFreshProcess([&] {
        OCINumber one{}, buffer{}, result{};
        H().number_set_int(&one, 1);
        H().number_set_int(&buffer, 16);  // the buffer reads its argument
        sb2 ind = 5;
        const Spref spref;
        AgentSpref sp = spref.Args();
        AgentGeometry g = GeometryOf(square);
        const struct {
            const char* name;
            std::function<void()> call;
            std::pair<int, std::string> raised;  // the entry's own error after it, if it raises one
        } cases[] = {
            {"GetNumValue code", [&] { agent_GetNumValue(nullptr, &sp, &g, &result, &ind); },
             {20003, "Error converting OCI datatype (relation)"}},
            {"Geom_Operation code",
             [&] {
                 AgentOpResult r{};
                 r.points = H().lob_new(0);
                 agent_Geom_Operation(nullptr, &one, &sp, &g, &r);
             },
             {20003, "Error converting OCI Geom_Operation (operation)"}},
            {"Geom_Operation argument",
             [&] {
                 AgentOpResult r{};
                 r.points = H().lob_new(0);
                 agent_Geom_Operation(&buffer, nullptr, &sp, &g, &r);
             },
             {}},
            {"GeomFromShape code",
             [&] {
                 AgentResult r = FreshResult();
                 agent_GeomFromShape(nullptr, BlobOf(std::string(21, '\0')), 0, &sp, &r);
             },
             {}},
            {"SpatialRelations2 code",
             [&] { agent_SpatialRelations2(nullptr, nullptr, -1, &sp, &g, &g, &result, &ind); },
             {20003, "Error converting OCI datatype (relation)"}},
            {"Spatial_Operations2 code",
             [&] {
                 AgentResult r = FreshResult();
                 agent_Spatial_Operations2(nullptr, &sp, &g, &g, &r);
             },
             {20003, "Error converting OCI datatype (operation)"}},
            {"Transform code",
             [&] {
                 AgentResult r = FreshResult();
                 agent_Transform(nullptr, &sp, &g, &sp, &r);
             },
             {}},
            {"Test_Features code",
             [&] {
                 AgentCandidates c{};
                 OCIColl* out = nullptr;
                 agent_Test_Features(nullptr, &sp, &g, &one, -1, &c, &out, &ind, &result);
             },
             {20003, "Error converting OCI datatype (s1_numpts)"}},
        };
        for (const auto& c : cases) {
            c.call();
            const Raised expected = c.raised.first ? Raised{kNull, c.raised} : Raised{kNull};
            EXPECT_EQ(Errors(), expected) << c.name;
        }
    });
}

}  // namespace mv_null_numbers_test
