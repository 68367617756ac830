// What several benchmarks share: the process's resident set, a polygon shape made from one
// closed ring, and an empty shape in longitude and latitude.
#pragma once

#include <stdint.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "crs/core/qo_object.h"
#include "crs/db/qo_factory.h"
#include "shape/model/sg_coordref.h"
#include "shape/model/sg_shape.h"

namespace bench_support {

// The process's resident set in kB, current ("VmRSS:") or peak ("VmHWM:"), from /proc/self/status.
inline double resident_kb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string key;
    double value = 0;
    while (status >> key) {
        if (key == field) {
            status >> value;
            return value;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

// Resets the peak resident set to the current one.
inline void reset_peak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

// The polygon of one closed ring, as the SQL layer keeps it once verified (no coordinate
// reference), its envelope set.
inline SgShape* area_from_ring(const std::vector<SgSimpleIntPoint>& pts)
{
    SgShape* s = nullptr;
    SgShapeCreate(nullptr, &s);
    SgsShapeAllocate(s, static_cast<int32_t>(pts.size()), 0, 0);
    std::copy(pts.begin(), pts.end(), s->points);
    s->numpts = static_cast<int32_t>(pts.size());
    s->entity = SG_ENTITY_AREA;
    SgIntEnvelope e = {INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
    for (const auto& p : pts) {
        e.minx = std::min(e.minx, p.x), e.miny = std::min(e.miny, p.y);
        e.maxx = std::max(e.maxx, p.x), e.maxy = std::max(e.maxy, p.y);
    }
    s->envelope = e;
    s->flags = SG_FLAG_EXTENT_VALID;
    return s;
}

// An empty shape in 4326 at the SQL layer's default resolution (10^-9 degree from -400), or
// null; the caller frees it.
inline SgShape* new_geographic_shape()
{
    SgCoordRef* cr = nullptr;
    SgCoordRefCreate(&cr);
    SgCoordRefSetXY(cr, -400, -400, 1e9);
    void* cs = qo_factory_coordsys(4326);
    SgCoordRefSetCoordSys(cr, static_cast<qo_coordsys*>(cs));
    qo_object_del(cs);
    SgShape* s = nullptr;
    SgShapeCreate(cr, &s);
    SgCoordRefFree(cr);
    return s;
}

}  // namespace bench_support
