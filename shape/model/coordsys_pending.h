/* The coordinate-system library as the shape model sees it: the real headers of crs/core and
 * crs/db (database codes of objects come from the factory header) and the line types of
 * crs/geodesic (the direct geodesic problem). */
#pragma once

#include "crs/core/qo_coordsys.h"
#include "crs/core/qo_projcs.h"
#include "crs/core/qo_vertcs.h"
#include "crs/core/qo_hvcoordsys.h"
#include "crs/core/qo_pcsinfo.h"
#include "crs/db/qo_factory.h"
#include "crs/geodesic/qo_math_linetype.h"
