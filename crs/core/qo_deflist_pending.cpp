// Records of the methods whose units have not landed yet: code and name only, so that
// look-ups by code and name work; the routines are null. The parameter comparators and
// adjusters that projected-system equality and the parameter array need already come
// from qo_prj_parm_rules.cpp. A method unit that lands defines its record at the bottom
// of its own source and deletes its row here, leaving the blank line beside it so that
// units landing at the same time do not touch neighbouring lines (the linker rejects a
// record defined twice).
// The quillet-only projections have no records in morvane.
#include "crs/core/qo_deflist_rows.h"
#include "crs/core/qo_prj_parm_rules.h"

#define PRJ(id, code, name) \
    const qo_prj_vector qo_prj_##id##_vector = {code, 0, name, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
#define PRJ_RULES(id, code, name, comp, parm) \
    const qo_prj_vector qo_prj_##id##_vector = {code, 0, name, nullptr, nullptr, nullptr, nullptr, comp, parm};
#define HZN(id, code) \
    const qo_hzn_vector qo_hzn_##id##_vector = {code, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
#define MTH(id, code, height_aware, name, angunit) \
    const qo_mth_vector qo_mth_##id##_vector = {code, height_aware, name, angunit, nullptr, nullptr, \
                                                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
#define HTM(id, code, name) const qo_htm_vector qo_htm_##id##_vector = {code, name, nullptr, nullptr, nullptr};
#define VTM(id, code, needs_coords, name)                                                                  \
    const qo_vtm_vector qo_vtm_##id##_vector = {code, needs_coords, name, nullptr, nullptr, nullptr, \
                                                nullptr, nullptr, nullptr, nullptr, nullptr};

namespace {
constexpr double kDegree = 0.017453292519943295;
}

extern "C" {

// Projections.

PRJ_RULES(albers, 43007, "Albers", qo_prj_albers_comp, nullptr)

PRJ(aspect_adaptive_cylindrical, 43083, "Aspect_Adaptive_Cylindrical")


PRJ(azimuthal_equidistant_auxs, 43132, "Azimuthal_Equidistant_Auxiliary_Sphere")

PRJ(behrmann, 43017, "Behrmann")


PRJ(bonne, 43024, "Bonne")

PRJ(cassini, 43028, "Cassini")

PRJ(compact_miller, 43080, "Compact_Miller")

PRJ(craster_parabolic, 43046, "Craster_Parabolic")


PRJ(cylindrical_eqarea, 43034, "Cylindrical_Equal_Area")



PRJ(eckert_i, 43015, "Eckert_I")

PRJ(eckert_ii, 43014, "Eckert_II")

PRJ(eckert_iii, 43013, "Eckert_III")

PRJ(eckert_iv, 43012, "Eckert_IV")

PRJ(eckert_iv_auxs, 43112, "Eckert_IV_Auxiliary_Sphere")

PRJ(eckert_v, 43011, "Eckert_V")

PRJ(eckert_vi, 43010, "Eckert_VI")

PRJ(eckert_vi_auxs, 43110, "Eckert_VI_Auxiliary_Sphere")

#ifndef QUILLET_MORVANE_REVISION  // quillet-only projection
PRJ(equal_earth, 43085, "Equal_Earth")

#endif
PRJ_RULES(equidistant_conic, 43027, "Equidistant_Conic", qo_prj_equidistant_conic_comp, nullptr)

PRJ(equidistant_cylindrical, 43002, "Equidistant_Cylindrical")

PRJ(equidistant_cylindrical_auxs, 43102, "Equidistant_Cylindrical_Auxiliary_Sphere")

PRJ(equidistant_cylindrical_ellipsoidal, 43061, "Equidistant_Cylindrical_Ellipsoidal")

PRJ(flat_polar_quartic, 43045, "Flat_Polar_Quartic")


PRJ(gall_stereographic, 43016, "Gall_Stereographic")




PRJ(gnomonic_auxs, 43147, "Gnomonic_Auxiliary_Sphere")


PRJ(goode_homolosine, 43059, "Goode_Homolosine")






































#ifndef QUILLET_MORVANE_REVISION  // quillet-only projection

#endif




















PRJ(transverse_mercator_nga_2014, 43081, "Transverse_Mercator_NGA_2014")












// Horizons.












HZN(berghaus_star, 43060)

HZN(bonne, 43024)

HZN(cassini, 43028)





HZN(cube, 43055)





HZN(eckert_greifendorff, 43073)

















#ifndef QUILLET_MORVANE_REVISION  // quillet-only projection


#endif










HZN(fuller, 43052)





HZN(geostationary_satellite, 43084)

HZN(gnomonic, 43047)

HZN(gnomonic_auxs, 43147)

HZN(gnomonic_ellipsoidal, 43065)

HZN(goode_homolosine, 43059)



HZN(hammer_ellipsoidal, 43071)

HZN(hotine_azimuth_center, 43037)

HZN(hotine_azimuth_natorigin, 43036)

HZN(hotine_two_point_center, 43035)

HZN(hotine_two_point_natorigin, 43025)

HZN(igac_plano_cartesiano, 43064)

HZN(krovak, 43039)

HZN(laborde, 43063)

HZN(lambert_azimuthal_eqarea, 43033)

HZN(lambert_azimuthal_eqarea_auxs, 43133)



HZN(local, 43058)























HZN(new_zealand_map_grid, 43040)

HZN(ney, 43062)

HZN(orthographic, 43041)

HZN(orthographic_auxs, 43141)



#ifndef QUILLET_MORVANE_REVISION  // quillet-only projection
HZN(peirce_quincuncial, 43086)

#endif












HZN(quartic_authalic_ellipsoidal, 43072)

HZN(rso_center, 43054)

HZN(rso_natorigin, 43053)

















HZN(transverse_cylindrical_eqarea, 43082)







HZN(two_point_equidistant, 43031)





HZN(vertical_near_side_perspective, 43049)

HZN(wagner_iv, 43074)



HZN(wagner_vii, 43076)








// Geographic transformation methods.


MTH(geocon, 109614, 1, "GEOCON", kDegree)



MTH(harn, 109613, 0, "HARN", kDegree)





MTH(nadcon, 9613, 0, "NADCON", kDegree)






// Horizontal transformation methods.



// Vertical transformation methods.
VTM(egm84, 129861, 3, "EGM84")

VTM(egm84_ns, 129961, 3, "EGM84_Natural_Spline")

VTM(egm96, 129661, 3, "EGM96")

VTM(egm96_ns, 129761, 3, "EGM96_Natural_Spline")

VTM(geoid, 129665, 3, "GEOID")

VTM(vdatum, 129601, 3, "VDATUM")

VTM(vertcon, 129658, 3, "VERTCON")

VTM(vtgridfile, 129600, 3, "VTGridFile")

VTM(vertical_offset, 129616, 0, "Vertical_Offset")

VTM(vertical_offset_slope, 129657, 3, "Vertical_Offset_and_Slope")


}  // extern "C"
