// WKT1 unit elements of every kind: angular and linear units (written UNIT), area,
// parameter, scale and time units, and the generic unit whose kind is left open. One
// grammar: UNIT["Degree",0.0174532925199433,"degree","degrees","deg",AUTHORITY[...]],
// the factor in base units (radian, metre, square metre, unity, second) per unit.
#include <cstdio>
#include <cstring>

#include "crs/core/qo_header.h"
#include "crs/core/qo_known.h"
#include "crs/core/qo_synonym.h"
#include "crs/core/qo_unicode.h"
#include "crs/core/qo_unit.h"
#include "crs/wkt/qo_wkt_utils.h"

using namespace qo_wkt;

namespace {

using UnitCtor = qo_unit* (*)(const char*, const char*, const char*, const char*, double, qo_errext*);
using UnitSnap = double (*)(const char*, double);
using UnitTest = int (*)(const void*);

// Describes one kind of unit to read_unit, unit_from_text and write_unit, which hold the shared
// grammar. The kinds differ in keywords, in how strictly a bad factor is handled, and in whether
// the factor is snapped.
struct UnitKind {
    const char* type_kw;   // object name of reports, first keyword read
    const char* alt_kw;    // second keyword read and tried by the text reader, or null
    const char* written;   // keyword written
    int type;              // type bit and synonym kind
    // Second text handed to begin; it names both keywords, as in angunit/unit, where the kind
    // accepts two.
    const char* msg466;
    UnitSnap snap;         // factor snapping against the kind's table, or null
    bool stops;            // a bad factor ends the read at once
    // Takes the name, the three optional texts, the factor and the error record, in that order.
    UnitCtor ctor;
    UnitTest test;
};

// kGeneric is the union of the angular, linear, parameter, scale and time bits: 0x200 + 0x100 +
// 0x200000 + 0x400000 + 0x8000000 = 0x8600300. The area bit is not part of it.
constexpr int kAng = 0x200, kLin = 0x100, kArea = 0x4000000, kParam = 0x200000,
              kScale = 0x400000, kTime = 0x8000000, kGeneric = 0x8600300;

// The angular and linear kinds both accept UNIT and both write it, so the keyword alone does not
// tell them apart. The caller chooses by context: the PROJCS reader takes its UNIT child as
// linear.
const UnitKind kAngular{"angunit", "unit", "UNIT", kAng, "angunit/unit", qo_angunit_validate, true,
                        qo_angunit_ext_utf8_new_errext, qo_angunit_p};
const UnitKind kLinear{"linunit", "unit", "UNIT", kLin, "linunit/unit", qo_linunit_validate, true,
                       qo_linunit_ext_utf8_new_errext, qo_linunit_p};
// Stops at a bad factor like the two kinds above, but has no snapping table.
const UnitKind kAreaKind{"areaunit", nullptr, "AREAUNIT", kArea, "areaunit", nullptr, true,
                         qo_areaunit_ext_utf8_new_errext, qo_areaunit_p};
const UnitKind kParamKind{"paramunit", nullptr, "PARAMUNIT", kParam, "paramunit", nullptr, false,
                          qo_paramunit_ext_utf8_new_errext, qo_paramunit_p};
const UnitKind kScaleKind{"scaleunit", nullptr, "SCALEUNIT", kScale, "scaleunit", nullptr, false,
                          qo_scaleunit_ext_utf8_new_errext, qo_scaleunit_p};
const UnitKind kTimeKind{"timeunit", nullptr, "TIMEUNIT", kTime, "timeunit", nullptr, false,
                         qo_timeunit_ext_utf8_new_errext, qo_timeunit_p};
const UnitKind kGenericKind{"unit", nullptr, "UNIT", kGeneric, "unit", nullptr, false,
                            qo_unit_ext_utf8_new_errext, qo_unit_p};

// The generic unit looks its name up in these synonym tables in turn.
constexpr int kGenericChain[] = {kAng, kLin, kTime, kParam, kScale};

// The mapped name may be written into BUFFER (80 bytes, the caller's: the answer can point into
// it, so it must outlive the call).
const char* map_unit_name(const UnitKind& k, const char* name, const char* auth, char* orig, char* buffer)
{
    char* empty = buffer;
    empty[0] = '\0';
    // A kind with a table of its own needs a single lookup. Only the generic unit goes through the
    // chain below.
    if (k.type != kGeneric)
        return map_name(k.type, name, auth, orig, empty);
    orig[0] = '\0';
    const char* mapped = name;
    // The search ends once a lookup has filled orig. Until then a nonempty answer replaces the
    // name that the next table is asked for, and if no table answers, the name comes back
    // unchanged. The order of the chain decides when a name is in more than one table.
    for (int type : kGenericChain) {
        if (orig[0])
            break;
        const char* r = qo_synonym_lookup_by_syn(type, mapped, auth, empty, orig);
        if (r && *r)
            mapped = r;
    }
    return mapped;
}

// Reads name and factor, then up to three texts mixed with common children, and builds the unit
// through the constructor of the kind. The factor is checked and snapped before the children are
// read, and the name is mapped only after they have all passed.
void* read_unit(const UnitKind& k, const qo_wkt_tokens* t, const char* auth, int start, int* next,
                qo_errext* err)
{
    // Two calls because the keyword list is a braced list of fixed length, and a null alt_kw must
    // not get into it.
    const int end = k.alt_kw ? begin(t, start, next, 3, {k.type_kw, k.alt_kw}, k.type_kw, k.msg466, err)
                             : begin(t, start, next, 3, {k.type_kw}, k.type_kw, k.msg466, err);
    if (end < 0)
        return nullptr;
    const int depth = t->tokens[start].depth;
    const char* name = t->tokens[start + 1].text;
    if (is_element(t, start + 1, end) || !is_value(t, start + 2, end, depth)) {
        report(err, 455, name, name);
        return nullptr;
    }
    bool failed = false;
    const char* ftext = t->tokens[start + 2].text;
    bool ok = false;
    double factor = number(ftext, &ok);
    if (!ok) {
        // Both branches report 475. Kinds that stop format the name and the text here themselves,
        // while the others go through report.
        if (k.stops)
            qo_err_fmt(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_STRING, 475, name, "%s: %s", name, ftext);
        else
            report(err, 475, name, ftext);
        failed = true;
    } else if (factor <= 0.0) {
        // Zero is refused as well as negative factors, since a unit of no size cannot be converted
        // back.
        qo_err_fmt(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_STRING, 422, name, "%s: %f", name, factor);
        failed = true;
    }
    // The kinds that do not stop go on to the loop, where a null err lets them walk the children.
    // The result is null in either case.
    if (failed && k.stops)
        return nullptr;
    // Uses the name as it stands in the text, since the mapping comes later, and skips a factor
    // that has already failed.
    if (k.snap && !failed)
        factor = k.snap(name, factor);
    const char* texts[3] = {"", "", ""};
    int ntexts = 0;
    Common common;
    int i = start + 3;
    while (i < end && !(failed && err)) {
        if (common.read(t, i, name, false, err, failed))
            continue;
        // Unknown elements must be skipped before the lines below, or their keyword would be
        // stored as one of the unit's texts.
        if (is_element(t, i, end)) {
            i = skip(t, i, end);
            continue;
        }
        // The first three texts fill the places in order, and each later one overwrites the third.
        // Five texts a, b, c, d, e leave a, b, e, since the index runs 0, 1, 2, 2, 2.
        texts[ntexts < 3 ? ntexts : 2] = t->tokens[i].text;
        ++ntexts;
        ++i;
    }
    if (failed)
        return nullptr;
    char orig[80];
    // Declared here and not inside map_unit_name because mapped may point into it until the
    // constructor has run.
    char mapped_buffer[80];
    const char* mapped = map_unit_name(k, name, auth, orig, mapped_buffer);
    // Hands the constructor null for an empty text, so a text left out and one written as empty
    // quotes come to the same.
    auto opt = [](const char* s) { return *s ? s : nullptr; };
    qo_unit* u = k.ctor(mapped, opt(texts[0]), opt(texts[1]), opt(texts[2]), factor, err);
    if (!u)
        return nullptr;
    finish_header(u, orig);
    common.hand_over(u);
    return u;
}

// Tokenizes the text with the first keyword, then with the second if the kind has one and the
// first left a nonzero level. The reader passed in is the token reader of the same kind; it starts
// at token 0 and gets a null next, as no enclosing element follows.
void* unit_from_text(const UnitKind& k, TokenReader reader, const char* text, const char* auth,
                     qo_errext* err)
{
    if (!text || !*text)
        return nullptr;
    qo_wkt_tokens rec;
    int rc = qo_wkt_str_to_tokens(&rec, text, k.type_kw);
    if (k.alt_kw && rec.level != 0)
        rc = qo_wkt_str_to_tokens(&rec, text, k.alt_kw);
    if (rec.level != 0)
        report_tokens(rec, k.type_kw, err, false);
    if (rc != 0)
        return nullptr;
    return reader(&rec, auth, 0, nullptr, err);
}

// Picks the name in three steps: the unit's own name if bit 0x80 is set, the original name if no
// authority is asked for and one is stored, and otherwise the first synonym found for that
// authority. The answer may point into buf, so the caller must keep buf alive while using it.
const char* generic_written_name(const void* obj, const char* auth, int flags, char* buf)
{
    const char* name = qo_header_get_name(obj);
    if (flags & 0x80)
        return name;
    if (!auth || !*auth) {
        const char* orig = qo_header_get_orig_name(obj);
        return orig && *orig ? orig : name;
    }
    // The first table with an answer wins. Linear comes before angular here, the reverse of the
    // order used for reading.
    for (int type : {kLin, kAng, kTime, kParam, kScale}) {
        char empty[80] = "";
        qo_synonym_lookup_by_act(type, name, auth, empty, buf);
        if (buf[0])
            return buf;
    }
    return name;
}

int write_unit(const UnitKind& k, const void* obj, const char* auth, int flags, int size, char* dst)
{
    int result;
    // For the generic kind the type must equal the whole mask. An angular unit, type 0x200, is
    // therefore not written as a generic one, although its bit is part of the mask.
    const bool type_ok = k.type == kGeneric ? qo_object_type(obj) == kGeneric : k.test(obj) != 0;
    if (!start_write(obj, type_ok, flags, size, dst, &result))
        return result;
    const qo_unit* u = static_cast<const qo_unit*>(obj);
    char nbuf[80];
    const char* name = k.type == kGeneric ? generic_written_name(obj, auth, flags, nbuf)
                                          : written_name(obj, k.type, auth, flags, nbuf);
    char auth_buf[kSmallBuf], disp_buf[kCsBuf];
    // The adjusted flags govern the text test and the hidden mark below, so this must come before
    // both.
    flags = prepare_common(obj, flags, auth_buf, disp_buf);
    char header[kHeadBuf];
    qo_wkt_header(header, k.written, name);
    char factor[40];
    format_number(factor, u->factor);
    // The extra bytes make room for the two quotes around a text that fills its UTF-8 buffer.
    char texts[3][QO_UNIT_UTF8_TEXT_SIZE + 3] = {"", "", ""};
    // Without bit 0x40 the three texts stay empty strings. With it all three are written, an empty
    // one as a bare pair of quotes, so that the later ones keep their positions for the reader.
    if (flags & 0x40) {
        const qo_uchar* src[3] = {u->display, u->plural, u->abbr};
        for (int j = 0; j < 3; ++j) {
            char utf8[QO_UNIT_UTF8_TEXT_SIZE];
            qo_str_uni_to_utf8(utf8, src[j], sizeof utf8);
            std::snprintf(texts[j], sizeof texts[j], "\"%s\"", utf8);
        }
    }
    return compose(dst, size, header, {factor, texts[0], texts[1], texts[2], disp_buf, auth_buf},
                   hidden_mark(obj, flags));
}

}  // namespace

// Defines only the two readers of a kind. The writers are spelled out below because
// qo_wkt_unit_to_str chooses its kind from the object and does not fit the pattern.
#define QO_WKT_UNIT_DEFINE(T, KIND)                                                              \
    extern "C" void* qo_wkt_##T##_from_tokens(const qo_wkt_tokens* t, const char* auth, int start, \
                                              int* next, qo_errext* err)                         \
    {                                                                                            \
        return read_unit(KIND, t, auth, start, next, err);                                      \
    }                                                                                            \
    extern "C" void* qo_wkt_##T##_from_str(const char* text, const char* auth, qo_errext* err)   \
    {                                                                                            \
        return unit_from_text(KIND, qo_wkt_##T##_from_tokens, text, auth, err);                 \
    }

// The PROJCS reader depends on the linunit function generated in this group for its LINUNIT or
// UNIT child.
QO_WKT_UNIT_DEFINE(angunit, kAngular)
QO_WKT_UNIT_DEFINE(linunit, kLinear)
QO_WKT_UNIT_DEFINE(areaunit, kAreaKind)
QO_WKT_UNIT_DEFINE(paramunit, kParamKind)
QO_WKT_UNIT_DEFINE(scaleunit, kScaleKind)
QO_WKT_UNIT_DEFINE(timeunit, kTimeKind)
QO_WKT_UNIT_DEFINE(unit, kGenericKind)

extern "C" int qo_wkt_angunit_to_str(const void* obj, const char* auth, int flags, int size, char* dst)
{
    return write_unit(kAngular, obj, auth, flags, size, dst);
}
extern "C" int qo_wkt_linunit_to_str(const void* obj, const char* auth, int flags, int size, char* dst)
{
    return write_unit(kLinear, obj, auth, flags, size, dst);
}
extern "C" int qo_wkt_areaunit_to_str(const void* obj, const char* auth, int flags, int size, char* dst)
{
    return write_unit(kAreaKind, obj, auth, flags, size, dst);
}
extern "C" int qo_wkt_paramunit_to_str(const void* obj, const char* auth, int flags, int size, char* dst)
{
    return write_unit(kParamKind, obj, auth, flags, size, dst);
}
extern "C" int qo_wkt_scaleunit_to_str(const void* obj, const char* auth, int flags, int size, char* dst)
{
    return write_unit(kScaleKind, obj, auth, flags, size, dst);
}
extern "C" int qo_wkt_timeunit_to_str(const void* obj, const char* auth, int flags, int size, char* dst)
{
    return write_unit(kTimeKind, obj, auth, flags, size, dst);
}

// Any unit but an area unit: the own writer of its kind, UNIT for a generic unit.
extern "C" int qo_wkt_unit_to_str(const void* obj, const char* auth, int flags, int size, char* dst)
{
    int result;
    // Passes true for the type test because the switch below decides by type. The write_unit call
    // it leads to runs start_write again with the real test.
    if (!start_write(obj, true, flags, size, dst, &result))
        return result;
    switch (qo_object_type(obj)) {
    case kAng: return write_unit(kAngular, obj, auth, flags, size, dst);
    case kLin: return write_unit(kLinear, obj, auth, flags, size, dst);
    case kParam: return write_unit(kParamKind, obj, auth, flags, size, dst);
    case kScale: return write_unit(kScaleKind, obj, auth, flags, size, dst);
    case kTime: return write_unit(kTimeKind, obj, auth, flags, size, dst);
    case kGeneric: return write_unit(kGenericKind, obj, auth, flags, size, dst);
    // An area unit, type 0x4000000, ends here with 0, as does any object whose type is not one of
    // the cases.
    default: return 0;
    }
}
