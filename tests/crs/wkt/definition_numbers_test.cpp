// Values that are not finite numbers in a definition: the WKT1, WKT2 and XML readers refuse a
// parameter, axis, unit factor or prime meridian of infinity or NaN (or beyond the double
// range), as do the constructors they build with, so no method ever sees one.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "crs/core/qo_error.h"
#include "crs/core/qo_formatter.h"
#include "crs/core/qo_object.h"
#include "crs/core/qo_parameter.h"
#include "crs/core/qo_spheroid.h"
#include "crs/core/qo_unit.h"

namespace {

// Polar stereographic B with a standard parallel and an axis easy to find in every form.
const std::string kSystem =
    "PROJCS[\"x\",GEOGCS[\"g\",DATUM[\"D_WGS_1984\",SPHEROID[\"s\",6378137.25,298.257223563]],"
    "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Polar_Stereographic_Variant_B\"],"
    "PARAMETER[\"False_Easting\",0.0],PARAMETER[\"False_Northing\",0.0],PARAMETER[\"Central_Meridian\",12.375],"
    "PARAMETER[\"Standard_Parallel_1\",-71.125],UNIT[\"Meter\",1.0]]";

// Replaces the first occurrence only. An empty result means that the text does not hold the
// number, which the caller checks before it trusts a refusal.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    if (at == std::string::npos) return "";
    return text.replace(at, from.size(), to);
}

std::string written(const void* obj, int kind)
{
    std::string buf(16384, '\0');
    if (qo_formatter_object_to_str(obj, nullptr, kind, static_cast<int>(buf.size()), buf.data()) != 0) return "";
    // Going through c_str() ends the string at the terminator; returning buf itself would keep all
    // 16384 characters, padding included.
    return buf.c_str();
}

struct Deleter {
    void operator()(void* p) const { qo_object_del(p); }
};
using Obj = std::unique_ptr<void, Deleter>;

// Puts each bad value in place of one number at a time, in each of the three forms, and expects no
// object and an error level report.
TEST(DefinitionNumbers, NonFiniteValuesAreRefusedInEveryForm)
{
    qo_errext err{};
    Obj base(qo_formatter_str_to_object(0, kSystem.c_str(), nullptr, &err));
    ASSERT_TRUE(base) << err.message;
    const struct {
        const char* form;
        int kind;
    } forms[] = {{"WKT1", QO_STR_WKT1}, {"WKT2", QO_STR_WKT2}, {"XML", QO_STR_XML}};
    const char* values[] = {"inf", "-inf", "nan", "1e999", "Infinity"};
    for (const auto& form : forms) {
        // WKT1 is read from the constant itself, the other two forms from what our own writer
        // makes of the base object.
        const std::string text = form.kind == QO_STR_WKT1 ? kSystem : written(base.get(), form.kind);
        ASSERT_FALSE(text.empty()) << form.form;
        // The standard parallel, the central meridian and the semi-major axis. Their fractions
        // (.125, .375, .25) are exact in binary, so a writer can give back the same digits for the
        // search to find.
        for (const char* number : {"-71.125", "12.375", "6378137.25"}) {
            // Replacing a number by itself leaves the text as it was, or gives an empty one if the
            // number is absent. The control read then proves that the text is good, so a refusal
            // below is due to the value alone.
            const std::string same = replaced(text, number, number);
            ASSERT_FALSE(same.empty()) << form.form << " has no " << number << ": " << text;
            Obj control(qo_formatter_str_to_object(0, same.c_str(), nullptr, &err));
            EXPECT_TRUE(control) << form.form << " " << number << ": " << err.message;
            for (const char* value : values) {
                // 1e999 is an ordinary number in syntax but beyond the range of a double, so a
                // plain conversion would turn it into infinity.
                const std::string bad = replaced(text, number, value);
                Obj obj(qo_formatter_str_to_object(0, bad.c_str(), nullptr, &err));
                EXPECT_FALSE(obj) << form.form << ": " << number << " -> " << value;
                EXPECT_EQ(err.level, QO_ERR_LEVEL_ERROR) << form.form << ": " << number << " -> " << value;
            }
        }
    }
}

TEST(DefinitionNumbers, ConstructorsRefuseNonFiniteValues)
{
    const double bad[] = {HUGE_VAL, -HUGE_VAL, NAN};
    for (double value : bad) {
        qo_errext err{};
        EXPECT_EQ(qo_parameter_new_errext("Central_Meridian", value, &err), nullptr) << value;
        EXPECT_EQ(err.level, QO_ERR_LEVEL_ERROR);
        // The other number, 0.003, is finite, so only the first one can cause the refusal.
        EXPECT_EQ(qo_spheroid_new_errext("s", value, 0.003, &err), nullptr) << value;
        EXPECT_EQ(qo_linunit_new_errext("u", value, &err), nullptr) << value;
        EXPECT_EQ(qo_angunit_new_errext("u", value, &err), nullptr) << value;
    }
    qo_errext err{};
    // Size alone is no reason to refuse: 1e300 is still finite, unlike the 1e999 of the test
    // above.
    Obj fine(qo_parameter_new_errext("Central_Meridian", 1e300, &err));
    EXPECT_TRUE(fine);
}

}  // namespace
