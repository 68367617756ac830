// XML form: the elements of the objects that systems and transformations are built from.
// Seven unit elements (factor in the kind's base unit per unit; display, plural and abbr
// texts written under flag 0x40), PRIMEM (longitude in degrees), SPHEROID (axis in metres,
// flattening holding the inverse flattening, 0 for a sphere), PARAMETER (value as written),
// the list entries PROJECTION, METHOD, HTMETHOD and VTMETHOD (by name), DATUM with its
// SPHEROID, and VDATUM.
//   <SPHEROID name="WGS_1984" axis="6378137.0" flattening="298.257223563"/>
#include <cmath>

#include "crs/core/qo_datum.h"
#include "crs/core/qo_deflists.h"
#include "crs/core/qo_header.h"
#include "crs/core/qo_htmethod.h"
#include "crs/core/qo_method.h"
#include "crs/core/qo_parameter.h"
#include "crs/core/qo_primem.h"
#include "crs/core/qo_projection.h"
#include "crs/core/qo_spheroid.h"
#include "crs/core/qo_unicode.h"
#include "crs/core/qo_unit.h"
#include "crs/core/qo_vdatum.h"
#include "crs/core/qo_vtmethod.h"
#include "crs/xmlproj4/qo_pxml_utils.h"

using namespace qo_pxml;

namespace {

// Each reader here follows the same path: it checks the required attributes, walks the children,
// maps the name, constructs the object, and only then finishes the header and hands over what the
// children gave. Whatever was read before a failure stays with local holders, which delete it on
// the way out. The units share one reader and one writer steered by a table row, and the named
// list entries share another pair steered by a lookup function. The writers mirror the readers, so
// an attribute has the same meaning in both directions.
const char* name_of(const qo_xd* e)
{
    const char* n = attr(e, "name");
    return n ? n : "";
}

// Reads AUTHORITY and DISPNAME children; the elements that stop at their first duplicate
// leave the walk there.
bool read_common(Walk& w, Common& common, const qo_xd* e, bool stop_at_duplicate, const char* auth)
{
    // With stop_at_duplicate the walk ends at the first failure, and without it the remaining
    // children are still read. The result is the same false in both cases; only how far the
    // reading goes differs. The false passed to read contrasts with the containers, which pass
    // true and then collect metadata.
    for (const qo_xd* c = e->child; c; c = c->next) {
        common.read(w, c, child_type(c), false, auth);
        if (stop_at_duplicate && w.failed())
            break;
    }
    return !w.failed();
}

// ---- Units ----------------------------------------------------------------------------------

using UnitCtor = qo_unit* (*)(const char*, const char*, const char*, const char*, double, qo_errext*);

// One row per unit kind: the type, the constructor, and the test the writer uses to accept an
// object. The constructors share one signature, which lets read_unit call any of them through the
// row.
struct UnitKind {
    int type;
    UnitCtor ctor;
    int (*test)(const void*);
};

constexpr int kGeneric = QO_TYPE_UNIT;

// The generic row must stay last, because unit_kind falls back to it by its index, 6.
const UnitKind kUnitKinds[] = {
    {QO_TYPE_ANGUNIT, qo_angunit_ext_utf8_new_errext, qo_angunit_p},
    {QO_TYPE_LINUNIT, qo_linunit_ext_utf8_new_errext, qo_linunit_p},
    {QO_TYPE_AREAUNIT, qo_areaunit_ext_utf8_new_errext, qo_areaunit_p},
    {QO_TYPE_PARAMUNIT, qo_paramunit_ext_utf8_new_errext, qo_paramunit_p},
    {QO_TYPE_SCALEUNIT, qo_scaleunit_ext_utf8_new_errext, qo_scaleunit_p},
    {QO_TYPE_TIMEUNIT, qo_timeunit_ext_utf8_new_errext, qo_timeunit_p},
    {kGeneric, qo_unit_ext_utf8_new_errext, qo_unit_p},
};

// Gives the row for an exact type value; a type with no row of its own is handled as a generic
// unit, so the result is always a valid reference.
const UnitKind& unit_kind(int type)
{
    for (const UnitKind& k : kUnitKinds)
        if (k.type == type)
            return k;
    return kUnitKinds[6];
}

// The factor is checked before the children are walked, so an element without one fails with 455
// before any child is read. The factor itself goes to the constructor as written, without
// conversion: a foot given as "0.3048" arrives as 0.3048.
void* read_unit(const UnitKind& k, const qo_xd* e, const char* auth, qo_errext* err)
{
    qo_err_clear(err);
    if (!e)
        return nullptr;
    const char* name = name_of(e);
    const char* texts[3] = {attr(e, "display"), attr(e, "plural"), attr(e, "abbr")};
    const char* factor_text = attr(e, "factor");
    if (!factor_text) {
        report(err, 455, name);
        return nullptr;
    }
    double factor = 0.0;
    if (!number(factor_text, "factor", name, &factor, err))
        return nullptr;
    Walk w(name, err);
    Common common;
    if (!read_common(w, common, e, true, auth))
        return nullptr;
    // orig starts empty because the generic kind skips map_name, the call that would fill it, and
    // finish_header still reads it below.
    char orig[80] = "", empty[80] = "";
    // The generic unit keeps the name as written.
    const char* mapped = k.type == kGeneric ? name : map_name(k.type, name, auth, orig, empty);
    // The loop variable is a reference, so this changes the array itself: a text given as ""
    // becomes null, just like one that is absent.
    for (const char*& t : texts)
        if (t && !*t)
            t = nullptr;
    qo_unit* u = k.ctor(mapped, texts[0], texts[1], texts[2], factor, err);
    if (!u)
        return nullptr;
    finish_header(u, orig);
    // The display name and authority are attached last, once there is a unit to own them; before
    // that, common keeps them and frees them on an early return.
    common.hand_over(u);
    return u;
}

// The row decides which objects are accepted, but the element is named after the object's own
// type. A linear unit that comes through the generic row is therefore still written as a linear
// unit.
qo_xd* write_unit(const UnitKind& k, const void* obj, const char* auth, int flags)
{
    const int type = qo_object_type(obj);
    // The generic row accepts any object whose type shares a bit with the generic type; the other
    // rows insist on their own kind.
    if (!writable(obj, k.type == kGeneric ? (type & kGeneric) != 0 : k.test(obj) != 0, flags))
        return nullptr;
    const auto* u = static_cast<const qo_unit*>(obj);
    char nbuf[80];
    // A generic unit written for a given authority keeps its header name, which matches the
    // reader, where generic names are not mapped. In the remaining cases written_name chooses the
    // name and may use nbuf, so nbuf has to live until the attribute is added.
    const char* name = type == kGeneric && auth && *auth ? qo_header_get_name(obj)
                                                         : written_name(obj, type, auth, flags, nbuf);
    Element el(obj, qo_type_to_name(type), flags);
    el.attr("name", name);
    if (flags & 0x40) {
        const qo_uchar* src[3] = {u->display, u->plural, u->abbr};
        const char* attrs[3] = {"display", "plural", "abbr"};
        for (int j = 0; j < 3; ++j) {
            char utf8[QO_UNIT_UTF8_TEXT_SIZE];
            qo_str_uni_to_utf8(utf8, src[j], sizeof utf8);
            // An empty text is left out, and the reader treats a missing attribute and an empty
            // one alike, so nothing is lost.
            if (utf8[0])
                el.attr(attrs[j], utf8);
        }
    }
    el.number("factor", u->factor);
    return el.finish();
}

// ---- Entries of the library's lists ---------------------------------------------------------

using ListLookup = void* (*)(const char*, qo_errext*);

// These wrappers give the four list functions the common ListLookup signature, turning their typed
// results into void pointers.
void* projection_lookup(const char* n, qo_errext* e) { return qo_projlist_projection_from_name(n, e); }
void* method_lookup(const char* n, qo_errext* e) { return qo_methlist_method_from_name(n, e); }
void* htmethod_lookup(const char* n, qo_errext* e) { return qo_htmethlist_htmethod_from_name(n, e); }
void* vtmethod_lookup(const char* n, qo_errext* e) { return qo_vtmethlist_vtmethod_from_name(n, e); }

// An entry is found by name and not built from attributes, so the element needs nothing but a
// name. A missing name becomes "" and goes through the same lookup.
void* read_entry(int type, ListLookup lookup, const qo_xd* e, const char* auth, qo_errext* err)
{
    qo_err_clear(err);
    if (!e)
        return nullptr;
    const char* name = name_of(e);
    Walk w(name, err);
    Common common;
    if (!read_common(w, common, e, false, auth))
        return nullptr;
    char orig[80], empty[80] = "";
    // The lookup uses the mapped name, while orig keeps the name as it was given for the header.
    void* obj = lookup(map_name(type, name, auth, orig, empty), err);
    if (!obj)
        return nullptr;
    // The header is changed here and the caller gets the object to keep, so the lookup has to
    // deliver an object that belongs to the caller, not a shared list entry.
    finish_header(obj, orig);
    common.hand_over(obj);
    return obj;
}

// Serves the four list entries and VDATUM, whose elements carry no value besides the name. The
// caller passes the result of its own type test in type_ok, as type alone only selects the element
// name.
qo_xd* write_entry(int type, bool type_ok, const void* obj, const char* auth, int flags)
{
    if (!writable(obj, type_ok, flags))
        return nullptr;
    char nbuf[80];
    Element el(obj, qo_type_to_name(type), flags);
    el.attr("name", written_name(obj, type, auth, flags, nbuf));
    return el.finish();
}

}  // namespace

extern "C" {

// Defines the reader and writer of one unit kind, both bound to the same table row so that the two
// cannot drift apart. The generic unit is not defined this way because its pair has to look at the
// element or object first.
#define QO_PXML_UNIT_DEFINE(T, TYPE)                                               \
    void* qo_pxml_xd_to_##T(const qo_xd* e, const char* auth, qo_errext* err)      \
    {                                                                              \
        return read_unit(unit_kind(TYPE), e, auth, err);                           \
    }                                                                              \
    qo_xd* qo_pxml_xd_from_##T(const void* obj, const char* auth, int flags)       \
    {                                                                              \
        return write_unit(unit_kind(TYPE), obj, auth, flags);                      \
    }

QO_PXML_UNIT_DEFINE(angunit, QO_TYPE_ANGUNIT)
QO_PXML_UNIT_DEFINE(linunit, QO_TYPE_LINUNIT)
QO_PXML_UNIT_DEFINE(areaunit, QO_TYPE_AREAUNIT)
QO_PXML_UNIT_DEFINE(paramunit, QO_TYPE_PARAMUNIT)
QO_PXML_UNIT_DEFINE(scaleunit, QO_TYPE_SCALEUNIT)
QO_PXML_UNIT_DEFINE(timeunit, QO_TYPE_TIMEUNIT)

// Any unit: the kind by the element's own name; UNIT (or any other name) makes a generic
// unit under the name as written.
void* qo_pxml_xd_to_unit(const qo_xd* e, const char* auth, qo_errext* err)
{
    if (!e) {
        qo_err_clear(err);
        return nullptr;
    }
    const int type = child_type(e);
    // UNIT itself reaches the default branch and becomes a generic unit. An AREAUNIT element does
    // too, as it has no case here; its own reader keeps the kind.
    switch (type) {
    case QO_TYPE_LINUNIT:
    case QO_TYPE_ANGUNIT:
    case QO_TYPE_PARAMUNIT:
    case QO_TYPE_SCALEUNIT:
    case QO_TYPE_TIMEUNIT: return read_unit(unit_kind(type), e, auth, err);
    default: return read_unit(unit_kind(kGeneric), e, auth, err);
    }
}

qo_xd* qo_pxml_xd_from_unit(const void* obj, const char* auth, int flags)
{
    const int type = qo_object_type(obj);
    // Area units are refused although they are units; they are written through their own function.
    // Other unit types go to the row for their exact type.
    if (!(type & kGeneric) || type == QO_TYPE_AREAUNIT)
        return nullptr;
    return write_unit(unit_kind(type), obj, auth, flags);
}

void* qo_pxml_xd_to_primem(const qo_xd* e, const char* auth, qo_errext* err)
{
    qo_err_clear(err);
    if (!e)
        return nullptr;
    const char* name = name_of(e);
    // The longitude is required even when it is zero, so Greenwich needs longitude="0.0"; without
    // the attribute the read fails with 449.
    const char* lon_text = attr(e, "longitude");
    if (!lon_text) {
        report(err, 449, name);
        return nullptr;
    }
    double lon = 0.0;
    if (!number(lon_text, "longitude", name, &lon, err))
        return nullptr;
    Walk w(name, err);
    Common common;
    if (!read_common(w, common, e, true, auth))
        return nullptr;
    char orig[80], empty[80] = "";
    // The mapped name is used for the new object, and orig goes to finish_header so that the name
    // as given is not lost.
    qo_primem* pm = qo_primem_new_errext(map_name(QO_TYPE_PRIMEM, name, auth, orig, empty), lon, err);
    if (!pm)
        return nullptr;
    finish_header(pm, orig);
    common.hand_over(pm);
    return pm;
}

qo_xd* qo_pxml_xd_from_primem(const void* obj, const char* auth, int flags)
{
    if (!writable(obj, qo_primem_p(obj), flags))
        return nullptr;
    char nbuf[80];
    Element el(obj, "primem", flags);
    el.attr("name", written_name(obj, QO_TYPE_PRIMEM, auth, flags, nbuf));
    // The longitude is written as the object holds it, with no change of unit, just as the reader
    // stores it.
    el.number("longitude", qo_primem_longitude(static_cast<const qo_primem*>(obj)));
    return el.finish();
}

void* qo_pxml_xd_to_spheroid(const qo_xd* e, const char* auth, qo_errext* err)
{
    qo_err_clear(err);
    if (!e)
        return nullptr;
    const char* name = name_of(e);
    const char* axis_text = attr(e, "axis");
    const char* flat_text = attr(e, "flattening");
    // Both attributes are tested before returning, so an element lacking both reports 451 and then
    // 452. Their numbers are parsed one after the other, and a bad axis means that the flattening
    // is not parsed.
    if (!axis_text)
        report(err, 451, name);
    if (!flat_text)
        report(err, 452, name);
    if (!axis_text || !flat_text)
        return nullptr;
    double axis = 0.0, inverse = 0.0;
    if (!number(axis_text, "axis", name, &axis, err) ||
        !number(flat_text, "flattening", name, &inverse, err))
        return nullptr;
    // The attribute holds the inverse, the object the flattening itself: 298.257223563 becomes
    // about 0.00335281. Values up to 2 to the power -48, about 3.6e-15, are kept as they are, so
    // the 0 of a sphere does not lead to a division by zero.
    const double flattening = std::fabs(inverse) > std::ldexp(1.0, -48) ? 1.0 / inverse : inverse;
    Walk w(name, err);
    Common common;
    if (!read_common(w, common, e, true, auth))
        return nullptr;
    char orig[80], empty[80] = "";
    qo_spheroid* s =
        qo_spheroid_new_errext(map_name(QO_TYPE_SPHEROID, name, auth, orig, empty), axis, flattening, err);
    if (!s)
        return nullptr;
    finish_header(s, orig);
    common.hand_over(s);
    return s;
}

qo_xd* qo_pxml_xd_from_spheroid(const void* obj, const char* auth, int flags)
{
    if (!writable(obj, qo_spheroid_p(obj), flags))
        return nullptr;
    const auto* s = static_cast<const qo_spheroid*>(obj);
    char nbuf[80];
    Element el(obj, "spheroid", flags);
    el.attr("name", written_name(obj, QO_TYPE_SPHEROID, auth, flags, nbuf));
    el.number("axis", qo_spheroid_axis(s));
    // The reverse of the reader's step with the same limit: about 0.00335281 is written as
    // 298.257223563, and the 0 of a sphere stays 0. The two limits have to change together.
    const double f = qo_spheroid_flattening(s);
    el.number("flattening", std::fabs(f) > std::ldexp(1.0, -48) ? 1.0 / f : f);
    return el.finish();
}

void* qo_pxml_xd_to_parameter(const qo_xd* e, const char* auth, qo_errext* err)
{
    qo_err_clear(err);
    if (!e)
        return nullptr;
    const char* name = name_of(e);
    // A PARAMETER without a value fails with 450. There is no default, because the reader cannot
    // know what a parameter of this name should hold.
    const char* value_text = attr(e, "value");
    if (!value_text) {
        report(err, 450, name);
        return nullptr;
    }
    double value = 0.0;
    if (!number(value_text, "value", name, &value, err))
        return nullptr;
    Walk w(name, err);
    Common common;
    if (!read_common(w, common, e, true, auth))
        return nullptr;
    char orig[80], empty[80] = "";
    // The value carries no unit of its own, so it passes through unchanged: "500000.0" is stored
    // as 500000.0.
    qo_parameter* p =
        qo_parameter_new_errext(map_name(QO_TYPE_PARAMETER, name, auth, orig, empty), value, err);
    if (!p)
        return nullptr;
    finish_header(p, orig);
    common.hand_over(p);
    return p;
}

qo_xd* qo_pxml_xd_from_parameter(const void* obj, const char* auth, int flags)
{
    if (!writable(obj, qo_parameter_p(obj), flags))
        return nullptr;
    char nbuf[80];
    Element el(obj, "parameter", flags);
    el.attr("name", written_name(obj, QO_TYPE_PARAMETER, auth, flags, nbuf));
    el.number("value", qo_parameter_value(static_cast<const qo_parameter*>(obj)));
    return el.finish();
}

// Binds one entry type to its lookup and type test. T is pasted into the names of both functions
// and of the test, so qo_T_p must exist for each T used below.
#define QO_PXML_ENTRY_DEFINE(T, TYPE, LOOKUP)                                      \
    void* qo_pxml_xd_to_##T(const qo_xd* e, const char* auth, qo_errext* err)      \
    {                                                                              \
        return read_entry(TYPE, LOOKUP, e, auth, err);                             \
    }                                                                              \
    qo_xd* qo_pxml_xd_from_##T(const void* obj, const char* auth, int flags)       \
    {                                                                              \
        return write_entry(TYPE, qo_##T##_p(obj) != 0, obj, auth, flags);          \
    }

QO_PXML_ENTRY_DEFINE(projection, QO_TYPE_PROJECTION, projection_lookup)
QO_PXML_ENTRY_DEFINE(method, QO_TYPE_METHOD, method_lookup)
QO_PXML_ENTRY_DEFINE(htmethod, QO_TYPE_HTMETHOD, htmethod_lookup)
QO_PXML_ENTRY_DEFINE(vtmethod, QO_TYPE_VTMETHOD, vtmethod_lookup)

void* qo_pxml_xd_to_datum(const qo_xd* e, const char* auth, qo_errext* err)
{
    qo_err_clear(err);
    if (!e)
        return nullptr;
    const char* name = name_of(e);
    Walk w(name, err);
    Common common;
    Own spheroid;
    // A SPHEROID goes to its own holder and other children to common. The walk runs to the end
    // even after a failure, which is judged once below.
    for (const qo_xd* c = e->child; c; c = c->next) {
        const int type = child_type(c);
        if (type == QO_TYPE_SPHEROID)
            w.read(c, spheroid, 415, qo_pxml_xd_to_spheroid, auth);
        else
            common.read(w, c, type, false, auth);
    }
    if (w.failed())
        return nullptr;
    char orig[80], empty[80] = "";
    // A DATUM without a SPHEROID arrives here with a null pointer; this reader does not report it
    // and leaves the answer to the constructor.
    qo_datum* d = qo_datum_new_errext(map_name(QO_TYPE_DATUM, name, auth, orig, empty),
                                      static_cast<qo_spheroid*>(spheroid.get()), err);
    if (!d)
        return nullptr;
    // The datum owns the spheroid from here on. Releasing earlier would leak it if the constructor
    // failed, and not releasing at all would delete it twice.
    spheroid.release();
    finish_header(d, orig);
    common.hand_over(d);
    return d;
}

qo_xd* qo_pxml_xd_from_datum(const void* obj, const char* auth, int flags)
{
    if (!writable(obj, qo_datum_p(obj), flags))
        return nullptr;
    char nbuf[80];
    Element el(obj, "datum", flags);
    el.attr("name", written_name(obj, QO_TYPE_DATUM, auth, flags, nbuf));
    // The spheroid is written as an inner object, with the flags that the element passes down in
    // place of the caller's.
    el.child(qo_pxml_xd_from_spheroid(qo_datum_spheroid(static_cast<const qo_datum*>(obj)), auth,
                                      el.flags()));
    return el.finish();
}

void* qo_pxml_xd_to_vdatum(const qo_xd* e, const char* auth, qo_errext* err)
{
    qo_err_clear(err);
    if (!e)
        return nullptr;
    const char* name = name_of(e);
    Walk w(name, err);
    Common common;
    if (!read_common(w, common, e, false, auth))
        return nullptr;
    char orig[80], empty[80] = "";
    // Unlike the list entries, a vertical datum is constructed from its name, so no lookup has to
    // find it.
    qo_vdatum* vd = qo_vdatum_new_errext(map_name(QO_TYPE_VDATUM, name, auth, orig, empty), err);
    if (!vd)
        return nullptr;
    finish_header(vd, orig);
    common.hand_over(vd);
    return vd;
}

qo_xd* qo_pxml_xd_from_vdatum(const void* obj, const char* auth, int flags)
{
    // The element carries the same data as a list entry, so the shared writer does the work with
    // the type test for VDATUM.
    return write_entry(QO_TYPE_VDATUM, qo_vdatum_p(obj) != 0, obj, auth, flags);
}

// Reads a datum of either sort by the element's name. The result is a void pointer to one of two
// types, so a caller that needs to know which must ask the object.
void* qo_pxml_xd_to_hvdatum(const qo_xd* e, const char* auth, qo_errext* err)
{
    qo_err_clear(err);
    if (!e)
        return nullptr;
    switch (child_type(e)) {
    case QO_TYPE_DATUM: return qo_pxml_xd_to_datum(e, auth, err);
    case QO_TYPE_VDATUM: return qo_pxml_xd_to_vdatum(e, auth, err);
    // Another element name is reported under 426 with the name that was found.
    default: report(err, 426, e->name); return nullptr;
    }
}

// Chooses by the object's real type, so VERTCS can write its datum without knowing the sort. A
// null result means that it was neither sort or that the chosen writer gave nothing.
qo_xd* qo_pxml_xd_from_hvdatum(const void* obj, const char* auth, int flags)
{
    if (qo_datum_p(obj))
        return qo_pxml_xd_from_datum(obj, auth, flags);
    if (qo_vdatum_p(obj))
        return qo_pxml_xd_from_vdatum(obj, auth, flags);
    return nullptr;
}

}  // extern "C"
