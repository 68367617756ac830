/* Shapes written as well-known text on a coordinate reference whose system units equal plane
 * units shifted by 1000 (x, y, z and m), so that a tolerance or a step of the kernel reads the
 * same in both, and the text of a result for comparing. */
#pragma once

#include <memory>
#include <string>

#include "shape/model/sg_coordref.h"
#include "shape/model/sg_shape.h"
#include "shape/model/wkt.h"

namespace k1test {

struct LineShapeFree {
    void operator()(SgShape* s) const { SgShapeFree(s); }
};
using LineShapePtr = std::unique_ptr<SgShape, LineShapeFree>;

/* An empty shape on the shifted unit reference; m_units scales measures only. */
inline LineShapePtr unit_shape(double m_units = 1)
{
    SgCoordRef* cr = nullptr;
    SgCoordRefCreate(&cr);
    cr->falsex = cr->falsey = cr->falsez = cr->falsem = -1000;
    cr->xyunits = cr->zunits = 1;
    cr->munits = m_units;
    SgShape* s = nullptr;
    SgShapeCreate(cr, &s);
    SgCoordRefFree(cr);
    return LineShapePtr(s);
}

/* A measure written as this stands for a point without measure, which text cannot say. */
constexpr double kNoMeasure = -999;

/* The shape of a text; null when the text does not read. */
inline LineShapePtr text_shape(const char* text, double m_units = 1)
{
    LineShapePtr s = unit_shape(m_units);
    int32_t found = 0;
    if (SgShapeFromText(0, text, &found, s.get()) != SG_SUCCESS) return nullptr;
    const auto none = static_cast<int64_t>((kNoMeasure + 1000) * m_units + 0.5);
    for (int32_t i = 0; s->mvalues && i < s->numpts; ++i) {
        if (s->mvalues[i] == none) s->mvalues[i] = -1;
    }
    return s;
}

/* Text of a shape, multipoints as flat point lists; "EMPTY" for an empty shape. */
inline std::string text_of(SgShape* s)
{
    if (s->numpts == 0) return "EMPTY";
    char out[8192];
    if (SgShapeToTextEx(s, 0, sizeof out, SG_TEXT_FLAT_MULTIPOINT, out) != SG_SUCCESS) return "unwritable";
    return out;
}

} // namespace k1test
