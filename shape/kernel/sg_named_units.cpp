// Length, area and distance in named linear units. The unit text is resolved here by kind: a unit
// name or definition macro through the definition databases, a number as a linear-unit code; other
// definition strings (well-known text, XML, PROJ.4) are refused, since their readers may open files
// named in the text.
// Measures on a projected system are the plane measures times the system's unit factor; geodetic
// measures on a geographic system wait for the geodesic routines (answer: not implemented).
#include "shape/kernel/sg_named_units.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "crs/core/qo_geogcs.h"
#include "crs/core/qo_object.h"
#include "crs/core/qo_projcs.h"
#include "crs/core/qo_string.h"
#include "crs/core/qo_unit.h"
#include "crs/db/qo_factory.h"
#include "crs/db/qo_factory_string.h"
#include "shape/kernel/sg_distance.h"
#include "shape/model/sg_accessors.h"
#include "shape/model/sg_coordref.h"
#include "shape/model/sg_parametric.h"
#include "shape/model/sg_shape.h"
#include "shape/model/sg_units.h"

namespace {

enum StringKind { kName = 1, kNumber = 2, kMacro = 3 };

struct ObjDel {
    void operator()(void* p) const { qo_object_del(p); }
};
using Owned = std::unique_ptr<void, ObjDel>;

const char* skip_space(const char* s)
{
    while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r' || *s == '\f' || *s == '\v') ++s;
    return s;
}

// The linear unit of a unit name or definition macro, through the definition-string entry (only
// these two kinds of text are handed to it).
void* unit_by_name_or_macro(const char* text)
{
    return qo_factory_object_from_string_by_type(QO_TYPE_LINUNIT, text);
}

// The linear unit of a decimal code; null when the text is no code within int range.
void* unit_by_number(const char* text)
{
    errno = 0;
    char* end = nullptr;
    const long long code = std::strtoll(text, &end, 10);
    if (errno != 0 || end == text || *skip_space(end) != 0 || code < INT_MIN || code > INT_MAX) return nullptr;
    return qo_factory_linunit(static_cast<int>(code));
}

// Metres per named unit into factor; SG_INVALID_LINEAR_UNIT for anything that is not the name,
// code or macro of a linear unit.
SgStatus named_unit_factor(const char* text, double* factor)
{
    const char* s = skip_space(text);
    Owned unit;
    switch (qo_string_type(s)) {
        case kName:
        case kMacro: unit.reset(unit_by_name_or_macro(s)); break;
        case kNumber: unit.reset(unit_by_number(s)); break;
        default: break;  // well-known text, XML, PROJ.4: never handed to their readers
    }
    if (!qo_linunit_p(unit.get())) return SG_INVALID_LINEAR_UNIT;
    *factor = qo_linunit_factor(static_cast<const qo_unit*>(unit.get()));
    return *factor > 0 ? SG_SUCCESS : SG_INVALID_LINEAR_UNIT;
}

// Common start of the measures: unit factor (1 without a name), out cleared.
SgStatus start(SgShape* shape, const char* unit, double* out, double* unit_factor)
{
    if (!SgsShapeIsActive(shape)) return SG_INVALID_SHAPE_OBJECT;
    if (!out) return SG_INVALID_POINTER;
    *unit_factor = 1.0;
    if (unit) {
        if (SgStatus st = named_unit_factor(unit, unit_factor)) return st;
    }
    *out = 0;
    return SG_SUCCESS;
}

int base_type(const SgShape* shape) { return shape->entity & 0xFF; }

// Metres per unit of the shape's projected system; the status for any other coordinate system.
SgStatus projected_factor(const SgShape* shape, double* factor)
{
    const qo_coordsys* cs = shape->coordref->coordsys;
    if (!qo_coordsys_p(cs)) return SG_INVALID_COORDREF_OBJECT;
    if (qo_projcs_p(cs)) {
        *factor = qo_linunit_factor(qo_projcs_unit(reinterpret_cast<const qo_projcs*>(cs)));
        return SG_SUCCESS;
    }
    // Geodetic lengths, areas and distances need the geodesic routines, not in this library yet.
    if (qo_geogcs_p(cs)) return SG_NOT_IMPLEMENTED;
    return SG_INVALID_COORDREF_OBJECT;
}

enum class Measure { kLength, kArea };

SgStatus measure(SgShape* shape, const char* unit, double* out, Measure what)
{
    double uf = 1.0;
    if (SgStatus st = start(shape, unit, out, &uf)) return st;
    const int type = base_type(shape);
    const bool measured = what == Measure::kLength
                              ? (type == SG_ENTITY_LINE || type == SG_ENTITY_SIMPLE_LINE || type == SG_ENTITY_AREA)
                              : type == SG_ENTITY_AREA;
    const bool zero = what == Measure::kLength
                          ? (type == SG_ENTITY_NIL || type == SG_ENTITY_POINT)
                          : (type == SG_ENTITY_NIL || type == SG_ENTITY_POINT || type == SG_ENTITY_LINE ||
                             type == SG_ENTITY_SIMPLE_LINE);
    if (zero) return SG_SUCCESS;
    if (!measured) return SG_INVALID_ENTITY_TYPE;
    double f = 0;
    if (SgStatus st = projected_factor(shape, &f)) return st;
    double v = 0;
    if (what == Measure::kLength) {
        if (SgStatus st = SgShapeGetLength(shape, 0, &v)) return st;
        *out = v * f / uf;
    } else {
        if (SgStatus st = SgShapeGetArea(shape, 0, &v)) return st;
        *out = v * (f * f) / (uf * uf);
    }
    return SG_SUCCESS;
}

}  // namespace

extern "C" {

SgStatus SgShapeGetLengthLU(SgShape* shape, const char* unit, double* out)
{
    return measure(shape, unit, out, Measure::kLength);
}

SgStatus SgShapeGetAreaLU(SgShape* shape, const char* unit, double* out)
{
    return measure(shape, unit, out, Measure::kArea);
}

SgStatus SgShapeCalculateDistanceLU(SgShape* shape1, SgShape* shape2, const char* unit, double* out, int mode)
{
    if (!SgsShapeIsActive(shape1) || !SgsShapeIsActive(shape2)) return SG_INVALID_SHAPE_OBJECT;
    if (!out) return SG_INVALID_POINTER;
    double uf = 1.0;
    if (unit) {
        if (SgStatus st = named_unit_factor(unit, &uf)) return st;
    }
    if (!SgCoordRefIsEqual(shape1->coordref, shape2->coordref)) return SG_COORDREFS_INCOMPATIBLE;
    *out = 0;
    for (const SgShape* s : {shape1, shape2}) {
        const int type = base_type(s);
        if (type == SG_ENTITY_NIL) return SG_SUCCESS;
        if (type != SG_ENTITY_POINT && type != SG_ENTITY_LINE && type != SG_ENTITY_SIMPLE_LINE &&
            type != SG_ENTITY_AREA)
            return SG_INVALID_ENTITY_TYPE;
    }
    for (SgShape* s : {shape1, shape2}) {
        if (SgStatus st = SgsShapeGenerateParametricPts(s)) return st;
    }
    double f = 0;
    if (SgStatus st = projected_factor(shape1, &f)) return st;
    double d = 0;
    if (SgStatus st = SgsProximity(shape1, shape2, &d, mode)) return st;
    const SgCoordRef* cr = shape1->coordref;
    double plane = 0;
    if (SgStatus st = SgsLFloatValueToPlane(&plane, 0, cr->xyunits, cr->xycround, cr->xyhalfsu, d)) return st;
    *out = plane * f / uf;
    return SG_SUCCESS;
}

}  // extern "C"
