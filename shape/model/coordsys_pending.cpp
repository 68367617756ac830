// Stand-ins for the coordinate-system library functions of coordsys_pending.h, so the shape
// model links before that library exists: no pointer is a valid object, constructors and
// the factory answer null, accessors answer their documented neutral values. This file goes
// away when the coordinate-system library is built into the tree; the coordinate-system
// handle and the geographic, projected, datum and spheroid accessors are already defined
// there (crs/core).
#include "shape/model/coordsys_pending.h"

#include <cstddef>

extern "C" {

int qo_vertcs_p(const void*) { return 0; }

qo_vertcs* qo_vertcs_clone(const qo_vertcs*) { return nullptr; }
void qo_vertcs_del(qo_vertcs*) {}
int qo_vertcs_eq(const qo_vertcs*, const qo_vertcs*) { return 0; }
qo_vertcs* qo_vertcs_from_string(const char*) { return nullptr; }

qo_coordsys* qo_factory_coordsys(int) { return nullptr; }
qo_vertcs* qo_factory_vertcs(int) { return nullptr; }
int qo_factory_code(const void*) { return -1; }

qo_hvcoordsys* qo_hvcoordsys_new(qo_coordsys*, qo_vertcs*) { return nullptr; }
void qo_hvcoordsys_del(qo_hvcoordsys*) {}
char* qo_hvcoordsys_to_string(const qo_hvcoordsys*, char* buffer)
{
    if (buffer) buffer[0] = '\0';
    return buffer;
}
char* qo_hvcoordsys_to_string_ext(const qo_hvcoordsys*, int, char* buffer)
{
    if (buffer) buffer[0] = '\0';
    return buffer;
}


qo_pcsinfo* qo_pcsinfo_generate(const qo_projcs*) { return nullptr; }
void qo_pcsinfo_del(qo_pcsinfo*) {}

void qo_geodesic_coordinate(double*, double*, double, double, double, double, double, double) {}

}  // extern "C"
