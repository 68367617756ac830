// WKT2 unit elements, one grammar for six kinds: KEYWORD["name",factor,ID[...]] with the
// factor in the kind's base unit (radian, metre, second, unity). PARAMETRICUNIT,
// SCALEUNIT, TIMEUNIT and ANGLEUNIT are written under their own keyword, a linear and a
// generic unit as UNIT; every kind also reads the bare UNIT, so the element holding a unit
// decides its kind. Angular and linear factors are snapped to the known unit of that name.
#include <cstdio>

#include "crs/core/qo_header.h"
#include "crs/core/qo_known.h"
#include "crs/core/qo_synonym.h"
#include "crs/core/qo_unit.h"
#include "crs/wkt/qo_wkt2_utils.h"

namespace qo_wkt2_unit_impl {

using UnitCtor = qo_unit* (*)(const char*, double, qo_errext*);
using UnitSnap = double (*)(const char*, double);
using UnitTest = int (*)(const void*);

struct UnitKind {
    const char* first_kw;  // first keyword read and searched; object name of structural reports
    const char* written;   // keyword written
    int type;              // type bit and synonym kind
    const char* msg466;
    UnitSnap snap;         // snapping to the kind's known units, or null
    bool stops;            // a bad factor ends the read at once (else noted, children read)
    UnitCtor ctor;
    UnitTest test;
};

constexpr int kAng = 0x200, kLin = 0x100, kParam = 0x200000, kScale = 0x400000, kTime = 0x8000000,
              kGeneric = 0x8600300;

const UnitKind kParamKind{"parametricunit", "PARAMETRICUNIT", kParam, "parametricunit", nullptr, false,
                          qo_paramunit_new_errext, qo_paramunit_p};
const UnitKind kScaleKind{"scaleunit", "SCALEUNIT", kScale, "scaleunit", nullptr, false,
                          qo_scaleunit_new_errext, qo_scaleunit_p};
const UnitKind kTimeKind{"timeunit", "TIMEUNIT", kTime, "timeunit", nullptr, false,
                         qo_timeunit_new_errext, qo_timeunit_p};
const UnitKind kAngKind{"angleunit", "ANGLEUNIT", kAng, "angleunit/unit", qo_angunit_validate, true,
                        qo_angunit_new_errext, qo_angunit_p};
const UnitKind kLinKind{"lengthunit", "UNIT", kLin, "lengthunit/unit", qo_linunit_validate, true,
                        qo_linunit_new_errext, qo_linunit_p};
const UnitKind kGenericKind{"unit", "UNIT", kGeneric, "unit", nullptr, false, qo_unit_new_errext,
                            qo_unit_p};

bool is_generic(const UnitKind& k) { return k.type == kGeneric; }

bool check(const UnitKind& k, const char* token)
{
    return is_generic(k) ? qo_wkt::keyword_is(token, {"unit"})
                         : qo_wkt::keyword_is(token, {k.first_kw, "unit"});
}

// A generic unit's name goes through the synonyms of every kind in turn, each lookup
// taking the previous one's answer, until one reports the name as first given.
// The mapped name may be written into BUFFER (80 bytes, the caller's: the answer can point into
// it, so it must outlive the call).
const char* map_unit_name(const UnitKind& k, const char* name, const char* auth, char* orig, char* buffer)
{
    char* empty = buffer;
    empty[0] = '\0';
    if (!is_generic(k))
        return qo_wkt::map_name(k.type, name, auth, orig, empty);
    orig[0] = '\0';
    const char* mapped = name;
    for (int type : {kAng, kLin, kTime, kParam, kScale}) {
        const char* r = qo_synonym_lookup_by_syn(type, mapped, auth, empty, orig);
        if (r && *r)
            mapped = r;
        if (orig[0])
            break;
    }
    return mapped;
}

// Reports a factor that is not a number (475) or not above 0 (422); false when it is bad.
bool factor_ok(const UnitKind& k, const char* name, const char* ftext, double factor, bool number,
               qo_errext* err)
{
    if (!number) {
        if (k.stops)
            qo_err_fmt(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_STRING, 475, name, "%s: %s", name, ftext);
        else
            qo_wkt::report(err, 475, name, ftext);
        return false;
    }
    if (factor <= 0.0) {
        qo_err_fmt(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_STRING, 422, name, "%s: %f", name, factor);
        return false;
    }
    return true;
}

void* read_unit(const UnitKind& k, const qo_wkt_tokens* t, const char* auth, int start, int* next,
                qo_errext* err)
{
    const int end = is_generic(k) ? qo_wkt::begin(t, start, next, 3, {"unit"}, k.first_kw, k.msg466, err)
                                  : qo_wkt::begin(t, start, next, 3, {k.first_kw, "unit"}, k.first_kw,
                                                  k.msg466, err);
    if (end < 0)
        return nullptr;
    const int depth = t->tokens[start].depth;
    const char* name = t->tokens[start + 1].text;
    if (qo_wkt2::deeper(t, start + 2, end, depth)) {
        qo_wkt::report(err, 455, name, name);
        return nullptr;
    }
    qo_wkt2::ReadState st;
    const char* ftext = t->tokens[start + 2].text;
    bool number = false;
    double factor = qo_wkt::number(ftext, &number);
    if (!factor_ok(k, name, ftext, factor, number, err)) {
        if (k.stops)
            return nullptr;
        st.noted = true;
    }
    if (k.snap)
        factor = k.snap(name, factor);
    qo_wkt2::Own id;
    for (int i = start + 3; i < end && st.go_on(err);) {
        if (!qo_wkt2::read_id(t, i, end, id, name, err, st))
            i = qo_wkt::skip(t, i, end);
    }
    if (st.any())
        return nullptr;
    char orig[80];
    char mapped_buffer[80];
    const char* mapped = map_unit_name(k, name, auth, orig, mapped_buffer);
    qo_unit* u = k.ctor(mapped, factor, err);
    if (!u)
        return nullptr;
    qo_wkt2::finish(u, orig, id);
    return u;
}

// The generic unit writes the synonym that the lookup copies out, trying the kinds in turn.
const char* generic_written_name(const void* obj, const char* auth, int flags, char* buf)
{
    const char* name = qo_header_get_name(obj);
    if (flags & 0x80)
        return name;
    if (!auth || !*auth) {
        const char* orig = qo_header_get_orig_name(obj);
        return *orig ? orig : name;
    }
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
    if (!qo_wkt::start_write(obj, k.test(obj) != 0, flags, size, dst, &result))
        return result;
    char nbuf[80];
    const char* name = is_generic(k) ? generic_written_name(obj, auth, flags, nbuf)
                                     : qo_wkt2::written_name(obj, k.type, auth, flags, nbuf);
    char id[qo_wkt2::kSmallBuf];
    qo_wkt2::id_text(obj, flags, id);
    char head[qo_wkt::kHeadBuf], factor[40];
    qo_wkt2_header(head, k.written, name);
    qo_dtoa(factor, 16, static_cast<const qo_unit*>(obj)->factor);
    return qo_wkt::compose(dst, size, head, {factor, id}, qo_wkt::hidden_mark(obj, flags));
}

}  // namespace qo_wkt2_unit_impl

using namespace qo_wkt2_unit_impl;

#define QO_WKT2_UNIT_DEFINE(T, KIND, ALT)                                                          \
    extern "C" int qo_wkt2_##T##_check(const char* token) { return check(KIND, token) ? 1 : 0; }   \
    extern "C" void* qo_wkt2_##T##_from_tokens(const qo_wkt_tokens* t, const char* auth, int start, \
                                               int* next, qo_errext* err)                          \
    {                                                                                              \
        return read_unit(KIND, t, auth, start, next, err);                                        \
    }                                                                                              \
    extern "C" void* qo_wkt2_##T##_from_str(const char* text, const char* auth, qo_errext* err)    \
    {                                                                                              \
        return qo_wkt2::from_text(text, auth, err, KIND.first_kw, ALT, KIND.first_kw,              \
                                  qo_wkt2_##T##_from_tokens);                                      \
    }

QO_WKT2_UNIT_DEFINE(paramunit, kParamKind, "unit")
QO_WKT2_UNIT_DEFINE(scaleunit, kScaleKind, "unit")
QO_WKT2_UNIT_DEFINE(timeunit, kTimeKind, "unit")
QO_WKT2_UNIT_DEFINE(angunit, kAngKind, "unit")
QO_WKT2_UNIT_DEFINE(linunit, kLinKind, "unit")
QO_WKT2_UNIT_DEFINE(unit, kGenericKind, nullptr)

extern "C" int qo_wkt2_paramunit_to_str(const void* obj, const char* auth, int flags, int size, char* dst)
{
    return write_unit(kParamKind, obj, auth, flags, size, dst);
}
extern "C" int qo_wkt2_scaleunit_to_str(const void* obj, const char* auth, int flags, int size, char* dst)
{
    return write_unit(kScaleKind, obj, auth, flags, size, dst);
}
extern "C" int qo_wkt2_timeunit_to_str(const void* obj, const char* auth, int flags, int size, char* dst)
{
    return write_unit(kTimeKind, obj, auth, flags, size, dst);
}
extern "C" int qo_wkt2_angunit_to_str(const void* obj, const char* auth, int flags, int size, char* dst)
{
    return write_unit(kAngKind, obj, auth, flags, size, dst);
}
extern "C" int qo_wkt2_linunit_to_str(const void* obj, const char* auth, int flags, int size, char* dst)
{
    return write_unit(kLinKind, obj, auth, flags, size, dst);
}

// Any unit but an area unit: a unit of one kind under its kind's keyword, a generic unit
// as UNIT.
extern "C" int qo_wkt2_unit_to_str(const void* obj, const char* auth, int flags, int size, char* dst)
{
    int result;
    if (!qo_wkt::start_write(obj, qo_unit_p(obj) != 0, flags, size, dst, &result))
        return result;
    switch (qo_object_type(obj)) {
    case kLin: return write_unit(kLinKind, obj, auth, flags, size, dst);
    case kAng: return write_unit(kAngKind, obj, auth, flags, size, dst);
    case kParam: return write_unit(kParamKind, obj, auth, flags, size, dst);
    case kScale: return write_unit(kScaleKind, obj, auth, flags, size, dst);
    case kTime: return write_unit(kTimeKind, obj, auth, flags, size, dst);
    default: return write_unit(kGenericKind, obj, auth, flags, size, dst);
    }
}
