// Light normalisation of trusted shapes: one walk over the point array that sets the envelope
// and the z and measure ranges and checks part sizes and separators, nothing more.
#include <algorithm>
#include <cstdint>

#include "shape/model/trusted_polygon_internal.h"

namespace sgtrusted {

namespace {

// Fewest points a part may have: 4 for a ring, since its last point repeats the first, so a
// triangle takes 4 entries.
int32_t least_points(int base)
{
    if (base == SG_ENTITY_AREA) return 4;
    if (base == SG_ENTITY_LINE || base == SG_ENTITY_SIMPLE_LINE) return 2;
    return 1;
}

void widen(SgShape* s, int32_t i)
{
    const SgSimpleIntPoint& p = s->points[i];
    s->envelope.minx = std::min(s->envelope.minx, p.x);
    s->envelope.miny = std::min(s->envelope.miny, p.y);
    s->envelope.maxx = std::max(s->envelope.maxx, p.x);
    s->envelope.maxy = std::max(s->envelope.maxy, p.y);
    if (s->zvalues) {
        s->zmin = std::min(s->zmin, s->zvalues[i]);
        s->zmax = std::max(s->zmax, s->zvalues[i]);
    }
    // A negative measure stands for none and stays out of the range. While mmin is negative no
    // measure has been seen, so the first real one replaces both ends: -1, 7, 3 gives 7..7, then
    // 3..7.
    if (s->mvalues && s->mvalues[i] >= 0) {
        if (s->mmin < 0) s->mmin = s->mmax = s->mvalues[i];
        s->mmin = std::min(s->mmin, s->mvalues[i]);
        s->mmax = std::max(s->mmax, s->mvalues[i]);
    }
}

// Seeds the ranges from entry 0, so the caller must first have ruled out an empty array and a
// leading separator.
void start_ranges(SgShape* s)
{
    const SgSimpleIntPoint& p = s->points[0];
    s->envelope = SgIntEnvelope{p.x, p.y, p.x, p.y};
    s->zmin = s->zmax = s->zvalues ? s->zvalues[0] : 0;
    s->mmin = s->mmax = s->mvalues ? s->mvalues[0] : -1;
}

SgStatus make_nil(SgShape* s)
{
    s->entity = SG_ENTITY_NIL;
    s->numpts = 0;
    s->envelope = SgIntEnvelope{INT64_MAX, INT64_MAX, 0, 0};
    return SG_SUCCESS;
}

}  // namespace

SgStatus light_normalise(SgShape* s)
{
    const int base = s->entity & 0xFF;
    if (base > 8 || base == 3 || base == 5 || base == 6 || base == 7) return SG_INVALID_ENTITY_TYPE;
    if (base == SG_ENTITY_NIL) return make_nil(s);
    if (s->numpts < 1) return SG_TOO_FEW_POINTS;
    if (!s->points) return SG_INVALID_POINTER;
    if (SgIsPartSeparator(s->points[0])) return SG_INVALID_PART_SEPARATOR;
    start_ranges(s);
    if (base == SG_ENTITY_POINT && s->numpts == 1) {
        s->entity = SG_ENTITY_POINT;
    } else {
        const int32_t least = least_points(base);
        bool separated = false;
        int32_t in_part = 1;
        // Runs one step past the last entry so that the final part gets the same size check as
        // parts ended by a separator. With 9 entries and a separator at 4, in_part is 4 at i = 4
        // and again at i = 9.
        for (int32_t i = 1; i <= s->numpts; ++i) {
            const bool end = i == s->numpts;
            if (!end && !SgIsPartSeparator(s->points[i])) {
                widen(s, i);
                ++in_part;
                continue;
            }
            if (base == SG_ENTITY_POINT && !end) return SG_INVALID_PART_SEPARATOR;
            // Adjacent or trailing separators leave in_part at 0 and fail here too.
            if (in_part < least) return SG_TOO_FEW_POINTS;
            if (end) break;
            if (s->zvalues) s->zvalues[i] = 0;
            if (s->mvalues) s->mvalues[i] = 0;
            separated = true;
            in_part = 0;
        }
        // Multipoints carry no separators, so their entry count decides.
        const bool multi = base == SG_ENTITY_POINT ? s->numpts >= 2 : separated;
        s->entity = static_cast<int16_t>(base | (multi ? SG_ENTITY_MULTIPART : 0));
    }
    // Separators never reach widen, so their x of -1 cannot trigger this.
    return s->envelope.minx < 0 || s->envelope.miny < 0 ? SG_COORD_OUT_OF_RANGE : SG_SUCCESS;
}

}  // namespace sgtrusted
