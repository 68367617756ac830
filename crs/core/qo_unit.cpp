// Unit objects of all seven kinds. One implementation, parametrised by the kind's type
// bit, its kind-test mask and the name it reports under; the exported functions of each
// kind are thin wrappers generated at the bottom of the file.
#include "crs/core/qo_unit.h"

#include <cmath>

#include "crs/core/qo_object_internal.h"
#include "crs/math/qo_tolerance.h"
#include "crs/core/qo_unicode.h"

namespace {

// Error code shared by factors that are zero, negative, infinite or NaN; the message text tells
// them apart by printing the factor itself.
constexpr int kFactorNotPositive = 304;

// Everything that differs between the seven kinds. The helpers below take a Kind first and hold no
// state of their own, so a change in one of them reaches every exported prefix at once.
struct Kind {
    int type;          // type word of new units
    // Sharing one bit is enough, so a type word with several bits passes the test of more than one
    // kind.
    int test;          // kind test: the type word shares a bit with this mask
    // All constructors of a kind report under this one name, including the _ext_new_errext and
    // _ext_utf8_new_errext forms.
    const char* name;  // function name the constructors report under
};

constexpr Kind kAng{QO_TYPE_ANGUNIT, QO_TYPE_ANGUNIT, "qo_angunit_new_errext"};
constexpr Kind kLin{QO_TYPE_LINUNIT, QO_TYPE_LINUNIT, "qo_linunit_new_errext"};
constexpr Kind kArea{QO_TYPE_AREAUNIT, QO_TYPE_AREAUNIT, "qo_areaunit_new_errext"};
constexpr Kind kParam{QO_TYPE_PARAMUNIT, QO_TYPE_PARAMUNIT, "qo_paramunit_new_errext"};
constexpr Kind kScale{QO_TYPE_SCALEUNIT, QO_TYPE_SCALEUNIT, "qo_scaleunit_new_errext"};
constexpr Kind kTime{QO_TYPE_TIMEUNIT, QO_TYPE_TIMEUNIT, "qo_timeunit_new_errext"};
// The generic type word joins the angular, linear, parameter, scale and time bits, so the qo_unit
// functions accept units of those kinds, and a generic unit passes the test of each of them. The
// area bit is not in the union.
constexpr Kind kGeneric{QO_TYPE_UNIT, QO_TYPE_UNIT, "qo_unit_new_errext"};

// Gate in front of every operation on an existing unit. The functions below read a unit's fields
// only after this test has passed, and each has its own answer for a unit that fails.
bool valid(const Kind& k, const void* obj)
{
    return qo_header_is_type(obj, k.test) != 0;
}

// Stands in for a null UTF-16 text, so that the length check and the copy in new_utf16 have a
// terminated string to read.
const qo_uchar kEmpty[1] = {0};

// Returns true when the factor must not be used, after reporting it. Keeping zero out matters as
// much as keeping out the sign, because conversion divides by a unit's factor.
bool factor_refused(const Kind& k, qo_errext* err, const char* name, double factor)
{
    // A factor that is not a finite number is refused with the non-positive ones: it would
    // make every conversion through the unit meaningless.
    if (std::isfinite(factor) && factor > 0)
        return false;
    qo_err_fmt(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_ARGUMENT, kFactorNotPositive, k.name, "%s: %f",
               name, factor);
    return true;
}

// Last step shared by both constructors, run once the factor has been accepted. It sets the
// header, the factor and the reference code, and leaves the three texts for the caller to fill,
// since their encodings differ.
qo_unit* init_unit(const Kind& k, qo_errext* err, const char* name, double factor)
{
    auto* u = qo::alloc_record<qo_unit>(err, k.name, name);
    if (!u)
        return nullptr;
    qo_header_init(u, k.type, name);
    u->factor = factor;
    // Zero means that no related unit has been set; only set_refcode gives it another value.
    u->refcode = 0;
    return u;
}

// Lenient constructor: a name or text that is too long is reported as a warning and the unit is
// still made. Only a refused factor or a failed allocation gives null.
qo_unit* new_utf16(const Kind& k, const char* name, const qo_uchar* display, const qo_uchar* plural,
                   const qo_uchar* abbr, double factor, qo_errext* err)
{
    qo_err_clear(err);
    if (!name)
        name = "";
    // The result is ignored here on purpose of leniency; new_utf8 gives up on the same answer.
    qo::warn_if_too_long(err, k.name, name);
    // The order display, plural, abbreviation must match that of the limits below and of the three
    // copies at the end.
    const qo_uchar* texts[] = {display ? display : kEmpty, plural ? plural : kEmpty, abbr ? abbr : kEmpty};
    const int limits[] = {QO_UNIT_TEXT_SIZE - 1, QO_UNIT_TEXT_SIZE - 1, QO_UNIT_ABBR_SIZE - 1};
    for (int i = 0; i < 3; ++i) {
        // The limits leave room for the terminator: 79, 79 and 15 units. A display text of 85
        // units raises the warning and is then cut by the bounded copy. The loop goes on, so each
        // text that is too long is reported, always with the unit's name as the argument.
        if (qo_strlen_u(texts[i]) > limits[i])
            qo_err_arg(err, QO_ERR_LEVEL_WARNING, QO_ERR_CAT_ARGUMENT, qo::kNameTooLong, k.name, 's', name);
    }
    // Checked before anything is allocated, so a refusal has nothing to release.
    if (factor_refused(k, err, name, factor))
        return nullptr;
    qo_unit* u = init_unit(k, err, name, factor);
    if (!u)
        return nullptr;
    qo_strncpy_u(u->display, texts[0], QO_UNIT_TEXT_SIZE);
    qo_strncpy_u(u->plural, texts[1], QO_UNIT_TEXT_SIZE);
    qo_strncpy_u(u->abbr, texts[2], QO_UNIT_ABBR_SIZE);
    return u;
}

// Strict counterpart of new_utf16: a name or text that is too long gives null instead of a
// shortened unit. The plain PREFIX_new forms come here too, with three null texts, which makes a
// unit whose display, plural and abbreviation are empty.
qo_unit* new_utf8(const Kind& k, const char* name, const char* display, const char* plural,
                  const char* abbr, double factor, qo_errext* err)
{
    qo_err_clear(err);
    if (!name)
        name = "";
    const char* texts[] = {display ? display : "", plural ? plural : "", abbr ? abbr : ""};
    const int limits[] = {QO_UNIT_TEXT_SIZE - 1, QO_UNIT_TEXT_SIZE - 1, QO_UNIT_ABBR_SIZE - 1};
    // The report is only a warning although no unit is made, so callers must detect failure by the
    // null result and not by the level of the error record.
    if (qo::warn_if_too_long(err, k.name, name))
        return nullptr;
    for (int i = 0; i < 3; ++i) {
        // The limit applies to the converted length in UTF-16 units, not to the bytes given: 79
        // letters é take 158 bytes but 79 units, and so fit the display field.
        if (qo_str_utf8_to_uni_len(texts[i]) > limits[i]) {
            // The offending text itself is the argument here, and the first one found ends the
            // construction.
            qo_err_arg(err, QO_ERR_LEVEL_WARNING, QO_ERR_CAT_ARGUMENT, qo::kNameTooLong, k.name, 's',
                       texts[i]);
            return nullptr;
        }
    }
    if (factor_refused(k, err, name, factor))
        return nullptr;
    qo_unit* u = init_unit(k, err, name, factor);
    if (!u)
        return nullptr;
    // The lengths were checked above, so these conversions fit their fields whole.
    qo_str_utf8_to_uni(u->display, texts[0], QO_UNIT_TEXT_SIZE);
    qo_str_utf8_to_uni(u->plural, texts[1], QO_UNIT_TEXT_SIZE);
    qo_str_utf8_to_uni(u->abbr, texts[2], QO_UNIT_ABBR_SIZE);
    return u;
}

// An invalid unit answers 1.0, which leaves a value unchanged when multiplied by it. A caller that
// must tell this from a real factor of 1 has to test the unit first.
double factor_of(const Kind& k, const qo_unit* u)
{
    return valid(k, u) ? u->factor : 1.0;
}

// Number by which a value in a is multiplied to get it in b. With a kilometre of factor 1000 and a
// metre of factor 1 it is 1000, so 5 km become 5000 m; the other way round it is 0.001.
double conversion(const Kind& k, const qo_unit* a, const qo_unit* b)
{
    // Unlike factor_of, this yields NaN, so a wrong unit shows in every result computed from it.
    // Each unit is tested alone: under the generic kind, the caller must see that both measure the
    // same quantity.
    if (!valid(k, a) || !valid(k, b))
        return qo_double_nan();
    return a->factor / b->factor;
}

// Copies a UTF-16 field whole into buf (which holds size units); empty when invalid.
qo_uchar* copy_utf16(const Kind& k, const qo_unit* u, const qo_uchar* field, int size, qo_uchar* buf)
{
    if (!buf)
        return nullptr;
    // Ended first, so that the caller finds an empty string and not old contents when the unit is
    // invalid.
    buf[0] = 0;
    // The wrappers pass a null field for a null unit; it is not read unless the unit has passed
    // the test.
    if (valid(k, u))
        qo_strncpy_u(buf, field, size);
    return buf;
}

// Here size counts bytes of the caller's buffer, which must hold them all. The wrappers pass 240
// and 48, three bytes for each of the 80 or 16 units of a field, the most one UTF-16 unit can need
// in UTF-8.
char* copy_utf8(const Kind& k, const qo_unit* u, const qo_uchar* field, int size, char* buf)
{
    if (!buf)
        return nullptr;
    buf[0] = '\0';
    if (valid(k, u))
        qo_str_uni_to_utf8(buf, field, size);
    return buf;
}

// Only name and factor decide. Units that differ just in their texts, abbreviation or reference
// code are equal, and an invalid unit equals nothing, not even itself.
int eq(const Kind& k, const qo_unit* a, const qo_unit* b)
{
    if (!valid(k, a) || !valid(k, b))
        return 0;
    return qo_strcmp_ci(a->header.name, b->header.name) == 0 && qo_eq(a->factor, b->factor) ? 1 : 0;
}

// Copies the record as a whole, texts and reference code included, so no constructor check runs
// again. The caller must delete the copy separately.
qo_unit* clone(const Kind& k, const qo_unit* u)
{
    if (!valid(k, u))
        return nullptr;
    return qo::copy_record(u);
}

// A unit that fails the kind's test is left alone, so deleting it under the wrong prefix does not
// release it.
void del(const Kind& k, qo_unit* u)
{
    if (!valid(k, u))
        return;
    // The header is part of the record and must be cleaned up while the record still exists.
    qo_header_del(u);
    qo::free_record(u);
}

// Answers the code and copies out the unit's own texts. Each buffer may be null to skip it; the
// others must hold 80, 80 and 16 units. For an invalid unit the buffers stay untouched, unlike
// those of the text accessors, and the result is 0, the same as for a unit without a code.
int get_refcode(const Kind& k, const qo_unit* u, qo_uchar* display, qo_uchar* plural, qo_uchar* abbr)
{
    if (!valid(k, u))
        return 0;
    if (display)
        qo_strncpy_u(display, u->display, QO_UNIT_TEXT_SIZE);
    if (plural)
        qo_strncpy_u(plural, u->plural, QO_UNIT_TEXT_SIZE);
    if (abbr)
        qo_strncpy_u(abbr, u->abbr, QO_UNIT_ABBR_SIZE);
    return u->refcode;
}

// Texts longer than their fields are cut to fit, as the constructors do.
void set_refcode(const Kind& k, qo_unit* u, int refcode, const qo_uchar* display, const qo_uchar* plural,
                 const qo_uchar* abbr)
{
    if (!valid(k, u))
        return;
    // Stored as given, without a check that such a unit exists.
    u->refcode = refcode;
    // A null text keeps the present one; clearing a field takes an empty string.
    if (display)
        qo_strncpy_u(u->display, display, QO_UNIT_TEXT_SIZE);
    if (plural)
        qo_strncpy_u(u->plural, plural, QO_UNIT_TEXT_SIZE);
    if (abbr)
        qo_strncpy_u(u->abbr, abbr, QO_UNIT_ABBR_SIZE);
}

}  // namespace

// Generates the full set of functions for one prefix. KIND must name a Kind constant, because
// KIND.type is also handed to the object and vector macros. Forms without _errext pass a null
// error record, so their callers learn of a failure only from the null result. The text accessors
// test u before naming a field, as that happens before the kind test runs.
#define QO_UNIT_KIND_DEFINE(PREFIX, KIND)                                                                   \
    qo_unit* PREFIX##_ext_new_errext(const char* name, const qo_uchar* display, const qo_uchar* plural,    \
                                     const qo_uchar* abbr, double factor, qo_errext* err)                  \
    {                                                                                                      \
        return new_utf16(KIND, name, display, plural, abbr, factor, err);                                  \
    }                                                                                                      \
    qo_unit* PREFIX##_ext_new(const char* name, const qo_uchar* display, const qo_uchar* plural,           \
                              const qo_uchar* abbr, double factor)                                         \
    {                                                                                                      \
        return new_utf16(KIND, name, display, plural, abbr, factor, nullptr);                              \
    }                                                                                                      \
    qo_unit* PREFIX##_ext_utf8_new_errext(const char* name, const char* display, const char* plural,       \
                                          const char* abbr, double factor, qo_errext* err)                 \
    {                                                                                                      \
        return new_utf8(KIND, name, display, plural, abbr, factor, err);                                   \
    }                                                                                                      \
    qo_unit* PREFIX##_ext_utf8_new(const char* name, const char* display, const char* plural,              \
                                   const char* abbr, double factor)                                        \
    {                                                                                                      \
        return new_utf8(KIND, name, display, plural, abbr, factor, nullptr);                               \
    }                                                                                                      \
    qo_unit* PREFIX##_new_errext(const char* name, double factor, qo_errext* err)                          \
    {                                                                                                      \
        return new_utf8(KIND, name, nullptr, nullptr, nullptr, factor, err);                               \
    }                                                                                                      \
    qo_unit* PREFIX##_new(const char* name, double factor)                                                 \
    {                                                                                                      \
        return new_utf8(KIND, name, nullptr, nullptr, nullptr, factor, nullptr);                           \
    }                                                                                                      \
    int PREFIX##_p(const void* obj) { return valid(KIND, obj) ? 1 : 0; }                                   \
    double PREFIX##_factor(const qo_unit* u) { return factor_of(KIND, u); }                                \
    double PREFIX##_conversion_factor(const qo_unit* a, const qo_unit* b) { return conversion(KIND, a, b); } \
    qo_uchar* PREFIX##_udisplay(const qo_unit* u, qo_uchar* buf)                                           \
    {                                                                                                      \
        return copy_utf16(KIND, u, u ? u->display : nullptr, QO_UNIT_TEXT_SIZE, buf);                      \
    }                                                                                                      \
    qo_uchar* PREFIX##_uplural(const qo_unit* u, qo_uchar* buf)                                            \
    {                                                                                                      \
        return copy_utf16(KIND, u, u ? u->plural : nullptr, QO_UNIT_TEXT_SIZE, buf);                       \
    }                                                                                                      \
    qo_uchar* PREFIX##_uabbr(const qo_unit* u, qo_uchar* buf)                                              \
    {                                                                                                      \
        return copy_utf16(KIND, u, u ? u->abbr : nullptr, QO_UNIT_ABBR_SIZE, buf);                         \
    }                                                                                                      \
    char* PREFIX##_display(const qo_unit* u, char* buf)                                                    \
    {                                                                                                      \
        return copy_utf8(KIND, u, u ? u->display : nullptr, QO_UNIT_UTF8_TEXT_SIZE, buf);                  \
    }                                                                                                      \
    char* PREFIX##_plural(const qo_unit* u, char* buf)                                                     \
    {                                                                                                      \
        return copy_utf8(KIND, u, u ? u->plural : nullptr, QO_UNIT_UTF8_TEXT_SIZE, buf);                   \
    }                                                                                                      \
    char* PREFIX##_abbr(const qo_unit* u, char* buf)                                                       \
    {                                                                                                      \
        return copy_utf8(KIND, u, u ? u->abbr : nullptr, QO_UNIT_UTF8_ABBR_SIZE, buf);                     \
    }                                                                                                      \
    int PREFIX##_eq(const qo_unit* a, const qo_unit* b) { return eq(KIND, a, b); }                         \
    qo_unit* PREFIX##_clone(const qo_unit* u) { return clone(KIND, u); }                                   \
    void PREFIX##_del(qo_unit* u) { del(KIND, u); }                                                        \
    QO_OBJECT_FAMILY_DEFINE(PREFIX, qo_unit, KIND.type)                                                    \
    QO_OBJVEC_DEFINE(PREFIX, qo_unit, KIND.type)

// Kept apart from the main macro because only the angular, linear and area kinds export these two
// functions.
#define QO_UNIT_REFCODE_DEFINE(PREFIX, KIND)                                                         \
    int PREFIX##_get_refcode(const qo_unit* u, qo_uchar* display, qo_uchar* plural, qo_uchar* abbr) \
    {                                                                                               \
        return get_refcode(KIND, u, display, plural, abbr);                                         \
    }                                                                                               \
    void PREFIX##_set_refcode(qo_unit* u, int refcode, const qo_uchar* display,                     \
                              const qo_uchar* plural, const qo_uchar* abbr)                         \
    {                                                                                               \
        set_refcode(KIND, u, refcode, display, plural, abbr);                                       \
    }

extern "C" {

// The prefixes and constants must be paired correctly here: a mismatch would still compile, as all
// kinds share the record qo_unit.
QO_UNIT_KIND_DEFINE(qo_angunit, kAng)
QO_UNIT_KIND_DEFINE(qo_linunit, kLin)
QO_UNIT_KIND_DEFINE(qo_areaunit, kArea)
QO_UNIT_KIND_DEFINE(qo_paramunit, kParam)
QO_UNIT_KIND_DEFINE(qo_scaleunit, kScale)
QO_UNIT_KIND_DEFINE(qo_timeunit, kTime)
QO_UNIT_KIND_DEFINE(qo_unit, kGeneric)

QO_UNIT_REFCODE_DEFINE(qo_angunit, kAng)
QO_UNIT_REFCODE_DEFINE(qo_linunit, kLin)
QO_UNIT_REFCODE_DEFINE(qo_areaunit, kArea)

int qo_linunit_refcode(const qo_unit* u) { return valid(kLin, u) ? u->refcode : 0; }
// Gives the code alone, for callers that do not want the texts copied by the get_refcode form.
int qo_areaunit_refcode(const qo_unit* u) { return valid(kArea, u) ? u->refcode : 0; }

}  // extern "C"
