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
PRJ(aitoff, 43043, "Aitoff")

PRJ_RULES(albers, 43007, "Albers", qo_prj_albers_comp, nullptr)

PRJ(aspect_adaptive_cylindrical, 43083, "Aspect_Adaptive_Cylindrical")

PRJ(azimuthal_equidistant, 43032, "Azimuthal_Equidistant")

PRJ(azimuthal_equidistant_auxs, 43132, "Azimuthal_Equidistant_Auxiliary_Sphere")

PRJ(behrmann, 43017, "Behrmann")

PRJ(berghaus_star, 43060, "Berghaus_Star")

PRJ(bonne, 43024, "Bonne")

PRJ(cassini, 43028, "Cassini")

PRJ(compact_miller, 43080, "Compact_Miller")

PRJ(craster_parabolic, 43046, "Craster_Parabolic")

PRJ(cube, 43055, "Cube")

PRJ(cylindrical_eqarea, 43034, "Cylindrical_Equal_Area")

PRJ(double_stereographic, 43038, "Double_Stereographic")

PRJ(eckert_greifendorff, 43073, "Eckert_Greifendorff")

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

PRJ(fuller, 43052, "Fuller")

PRJ(gall_stereographic, 43016, "Gall_Stereographic")

PRJ(gauss_kruger, 43005, "Gauss_Kruger")

PRJ(geostationary_satellite, 43084, "Geostationary_Satellite")

PRJ(gnomonic, 43047, "Gnomonic")

PRJ(gnomonic_auxs, 43147, "Gnomonic_Auxiliary_Sphere")

PRJ(gnomonic_ellipsoidal, 43065, "Gnomonic_Ellipsoidal")

PRJ(goode_homolosine, 43059, "Goode_Homolosine")

PRJ(hammer_aitoff, 43044, "Hammer_Aitoff")

PRJ(hammer_ellipsoidal, 43071, "Hammer_Ellipsoidal")

PRJ(hotine_azimuth_center, 43037, "Hotine_Oblique_Mercator_Azimuth_Center")

PRJ(hotine_azimuth_natorigin, 43036, "Hotine_Oblique_Mercator_Azimuth_Natural_Origin")

PRJ(hotine_two_point_center, 43035, "Hotine_Oblique_Mercator_Two_Point_Center")

PRJ(hotine_two_point_natorigin, 43025, "Hotine_Oblique_Mercator_Two_Point_Natural_Origin")

PRJ(igac_plano_cartesiano, 43064, "IGAC_Plano_Cartesiano")

PRJ_RULES(krovak, 43039, "Krovak", nullptr, qo_prj_krovak_parm)

PRJ(laborde, 43063, "Laborde_Oblique_Mercator")

PRJ(lambert_azimuthal_eqarea, 43033, "Lambert_Azimuthal_Equal_Area")

PRJ(lambert_azimuthal_eqarea_auxs, 43133, "Lambert_Azimuthal_Equal_Area_Auxiliary_Sphere")

PRJ_RULES(lambert_conformal_conic, 43020, "Lambert_Conformal_Conic", qo_prj_lambert_conformal_conic_comp, qo_prj_lambert_conformal_conic_parm)

PRJ(local, 43058, "Local")

PRJ(loximuthal, 43023, "Loximuthal")

PRJ(mercator, 43004, "Mercator")

PRJ_RULES(mercator_auxs, 43104, "Mercator_Auxiliary_Sphere", qo_prj_mercator_auxs_comp, nullptr)

PRJ(mercator_variant_a, 43069, "Mercator_Variant_A")

PRJ(mercator_variant_c, 43070, "Mercator_Variant_C")

PRJ(miller_cylindrical, 43003, "Miller_Cylindrical")

PRJ(miller_cylindrical_auxs, 43103, "Miller_Cylindrical_Auxiliary_Sphere")

PRJ(mollweide, 43009, "Mollweide")

PRJ(mollweide_auxs, 43109, "Mollweide_Auxiliary_Sphere")

PRJ(natural_earth, 43077, "Natural_Earth")

PRJ(natural_earth_ii, 43078, "Natural_Earth_II")

PRJ(new_zealand_map_grid, 43040, "New_Zealand_Map_Grid")

PRJ_RULES(ney, 43062, "Ney_Modified_Conic", qo_prj_neys_comp, nullptr)

PRJ(orthographic, 43041, "Orthographic")

PRJ(orthographic_auxs, 43141, "Orthographic_Auxiliary_Sphere")

PRJ(patterson, 43079, "Patterson")

#ifndef QUILLET_MORVANE_REVISION  // quillet-only projection
PRJ(peirce_quincuncial, 43086, "Peirce_Quincuncial")

#endif
PRJ(plate_carree, 43001, "Plate_Carree")

PRJ(polar_stereographic_variant_a, 43066, "Polar_Stereographic_Variant_A")

PRJ(polar_stereographic_variant_b, 43067, "Polar_Stereographic_Variant_B")

PRJ(polar_stereographic_variant_c, 43068, "Polar_Stereographic_Variant_C")

PRJ(polyconic, 43021, "Polyconic")

PRJ(quartic_authalic, 43022, "Quartic_Authalic")

PRJ(quartic_authalic_ellipsoidal, 43072, "Quartic_Authalic_Ellipsoidal")

PRJ(rso_center, 43054, "Rectified_Skew_Orthomorphic_Center")

PRJ(rso_natorigin, 43053, "Rectified_Skew_Orthomorphic_Natural_Origin")

PRJ(robinson, 43030, "Robinson")

PRJ(robinson_vantrel, 43057, "Robinson_VANTREL")

PRJ(sinusoidal, 43008, "Sinusoidal")

PRJ(stereographic, 43026, "Stereographic")

PRJ(stereographic_auxs, 43126, "Stereographic_Auxiliary_Sphere")

PRJ(stereographic_north_pole, 43050, "Stereographic_North_Pole")

PRJ(stereographic_south_pole, 43051, "Stereographic_South_Pole")

PRJ(times, 43048, "Times")

PRJ(transverse_cylindrical_eqarea, 43082, "Transverse_Cylindrical_Equal_Area")

PRJ(transverse_mercator, 43006, "Transverse_Mercator")

PRJ(transverse_mercator_complex, 43056, "Transverse_Mercator_Complex")

PRJ(transverse_mercator_nga_2014, 43081, "Transverse_Mercator_NGA_2014")

PRJ(two_point_equidistant, 43031, "Two_Point_Equidistant")

PRJ(van_der_grinten_i, 43029, "Van_der_Grinten_I")

PRJ(van_der_grinten_i_auxs, 43129, "Van_der_Grinten_I_Auxiliary_Sphere")

PRJ(vertical_near_side_perspective, 43049, "Vertical_Near_Side_Perspective")

PRJ(wagner_iv, 43074, "Wagner_IV")

PRJ(wagner_v, 43075, "Wagner_V")

PRJ(wagner_vii, 43076, "Wagner_VII")

PRJ(winkel_i, 43018, "Winkel_I")

PRJ(winkel_ii, 43019, "Winkel_II")

PRJ(winkel_tripel, 43042, "Winkel_Tripel")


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







HZN(goode_homolosine, 43059)



HZN(hammer_ellipsoidal, 43071)

HZN(hotine_azimuth_center, 43037)

HZN(hotine_azimuth_natorigin, 43036)

HZN(hotine_two_point_center, 43035)

HZN(hotine_two_point_natorigin, 43025)

HZN(igac_plano_cartesiano, 43064)

HZN(krovak, 43039)

HZN(laborde, 43063)







HZN(local, 43058)























HZN(new_zealand_map_grid, 43040)

HZN(ney, 43062)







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
MTH(bursa_wolf, 109607, 1, "Bursa_Wolf", 1.0)

MTH(coordinate_frame, 9607, 1, "Coordinate_Frame", 1.0)

MTH(geocon, 109614, 1, "GEOCON", kDegree)

MTH(geocentric_translation, 9603, 1, "Geocentric_Translation", 1.0)

MTH(geographic_2d_offset, 9619, 0, "Geographic_2D_Offset", 1.0)

MTH(harn, 109613, 0, "HARN", kDegree)

MTH(longitude_rotation, 9601, 0, "Longitude_Rotation", 1.0)

MTH(molodensky, 9604, 1, "Molodensky", 1.0)

MTH(molodensky_abridged, 9605, 1, "Molodensky_Abridged", 1.0)

MTH(molodensky_badekas, 9636, 1, "Molodensky_Badekas", 1.0)

MTH(nadcon, 9613, 0, "NADCON", kDegree)

MTH(ntv2, 9615, 0, "NTv2", kDegree)

MTH(null, 109600, 0, "Null", 0.0)

MTH(position_vector, 9606, 1, "Position_Vector", 1.0)

MTH(unit_change, 109601, 0, "Unit_Change", 1.0)


// Horizontal transformation methods.
HTM(2d_projective_parametric, 119625, "2D_Projective_Parametric")

HTM(affine_parametric, 119624, "Affine_Parametric")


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
