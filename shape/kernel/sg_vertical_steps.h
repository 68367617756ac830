/* Vertical steps in areas: consecutive points of a ring with the same x and y, told apart only by
 * their heights, are one vertex of the area's outline. Verification and the area readers merge
 * each such run into one point before the rings are looked at, so the outcome does not depend on
 * where a ring's run of points starts. */
#pragma once

#include "shape/model/sg_status.h"
#include "shape/model/sg_types.h"

namespace sgk {

/* Merges, in an area, each run of consecutive points with equal x and y into one point: the
 * point of the run with the greatest z (the earliest of equal ones) gives the z and m kept. A
 * ring's first and closing points and the runs next to them are one vertex when the two points
 * are equal in z as well; a ring whose closing point differs from its first point in z is left
 * open in z. Without the inclusions-are-rings flag only runs with heights that differ are
 * merged (normalisation drops the others); with it every run within a ring is, for
 * normalisation keeps them there. 0, or -2018 when memory runs out (the shape unchanged). */
SgStatus merge_vertical_steps(SgShape* shape);

}  // namespace sgk
