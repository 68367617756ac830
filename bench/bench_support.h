// What several benchmarks share: the process's resident set, and a polygon shape made from one
// closed ring.
#pragma once

#include <stdint.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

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

}  // namespace bench_support
