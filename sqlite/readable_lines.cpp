// A line part on one place of the grid refused where the SQL layer reads a line (see the header).
#include "sqlite/readable_lines.h"

namespace {

bool separator(const SgSimpleIntPoint& p) { return p.x == -1 && p.y == 0; }

}  // namespace

SgStatus S_refuse_line_on_one_place(const SgShape* shape, SgStatus st)
{
    if (st != SG_SUCCESS || !shape) return st;
    const int kind = shape->entity & 0xff;
    if (kind != SG_ENTITY_LINE && kind != SG_ENTITY_SIMPLE_LINE) return st;
    int32_t first = 0;
    for (int32_t i = 0; i <= shape->numpts; ++i) {
        if (i < shape->numpts && !separator(shape->points[i])) continue;
        bool apart = false;
        for (int32_t j = first + 1; j < i && !apart; ++j)
            apart = shape->points[j].x != shape->points[first].x || shape->points[j].y != shape->points[first].y;
        if (i > first && !apart) return SG_TOO_FEW_POINTS;
        first = i + 1;
    }
    return st;
}
