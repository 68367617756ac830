/* Constructors of simple shapes from plane coordinates: points and multipoints, rectangles
 * from an envelope, lines and simple lines of one or more parts. The Sub forms fill the
 * shape without checking its geometry; the public forms then verify it and leave a nil
 * shape when it fails. The shape keeps the coordinate reference it owns. */
#pragma once

#include <stdint.h>

#include "shape/model/sg_status.h"
#include "shape/model/sg_types.h"

#ifdef __cplusplus
extern "C" {
#endif

SgStatus SgSubShapeGeneratePoint(int32_t count, const SgSimplePoint* points, const double* z,
                                 const double* m, SgShape* shape);
SgStatus SgShapeGeneratePoint(int32_t count, const SgSimplePoint* points, const double* z,
                              const double* m, SgShape* shape);
SgStatus SgSubShapeGenerateRectangle(const SgEnvelope* envelope, SgShape* shape);
SgStatus SgShapeGenerateRectangle(const SgEnvelope* envelope, SgShape* shape);

/* Parts start at the given offsets into points (first 0, ascending); kind 4 makes a simple
 * line, any other value a line. */
SgStatus SgSubGenerateLinearShape(int32_t count, int32_t parts, const int32_t* offsets,
                                  const SgSimplePoint* points, const double* z, const double* m,
                                  int32_t kind, SgShape* shape);
SgStatus S_GenerateLinearShape(int32_t count, int32_t parts, const int32_t* offsets,
                               const SgSimplePoint* points, const double* z, const double* m,
                               int32_t kind, SgShape* shape);
SgStatus SgShapeGenerateSimpleLine(int32_t count, int32_t parts, const int32_t* offsets,
                                   const SgSimplePoint* points, const double* z, const double* m,
                                   SgShape* shape);
SgStatus SgShapeGenerateLine(int32_t count, int32_t parts, const int32_t* offsets,
                             const SgSimplePoint* points, const double* z, const double* m,
                             SgShape* shape);

#ifdef __cplusplus
}
#endif
