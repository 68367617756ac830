/* The rows of the method-record lists, in list order, as X-macros over the identifier
 * of each record (qo_prj_<id>_vector, qo_hzn_<id>_vector, qo_mth_<id>_vector, ...). The
 * lists and the record declarations are generated from these rows; each record is
 * defined once, at the bottom of its method's own source (until then in
 * qo_deflist_pending.cpp). Projection rows marked Q are left out of morvane. */
#ifndef QO_DEFLIST_ROWS_H
#define QO_DEFLIST_ROWS_H

#include "crs/core/qo_deflists.h"

/* Projections and their horizons, by name. X: every deliverable; Q: quillet only. */
#define QO_PROJLIST_ROWS(X, Q) \
  X(aitoff) \
  X(albers) \
  X(aspect_adaptive_cylindrical) \
  X(azimuthal_equidistant) \
  X(azimuthal_equidistant_auxs) \
  X(behrmann) \
  X(berghaus_star) \
  X(bonne) \
  X(cassini) \
  X(compact_miller) \
  X(craster_parabolic) \
  X(cube) \
  X(cylindrical_eqarea) \
  X(double_stereographic) \
  X(eckert_greifendorff) \
  X(eckert_i) \
  X(eckert_ii) \
  X(eckert_iii) \
  X(eckert_iv) \
  X(eckert_iv_auxs) \
  X(eckert_v) \
  X(eckert_vi) \
  X(eckert_vi_auxs) \
  Q(equal_earth) \
  X(equidistant_conic) \
  X(equidistant_cylindrical) \
  X(equidistant_cylindrical_auxs) \
  X(equidistant_cylindrical_ellipsoidal) \
  X(flat_polar_quartic) \
  X(fuller) \
  X(gall_stereographic) \
  X(gauss_kruger) \
  X(geostationary_satellite) \
  X(gnomonic) \
  X(gnomonic_auxs) \
  X(gnomonic_ellipsoidal) \
  X(goode_homolosine) \
  X(hammer_aitoff) \
  X(hammer_ellipsoidal) \
  X(hotine_azimuth_center) \
  X(hotine_azimuth_natorigin) \
  X(hotine_two_point_center) \
  X(hotine_two_point_natorigin) \
  X(igac_plano_cartesiano) \
  X(krovak) \
  X(laborde) \
  X(lambert_azimuthal_eqarea) \
  X(lambert_azimuthal_eqarea_auxs) \
  X(lambert_conformal_conic) \
  X(local) \
  X(loximuthal) \
  X(mercator) \
  X(mercator_auxs) \
  X(mercator_variant_a) \
  X(mercator_variant_c) \
  X(miller_cylindrical) \
  X(miller_cylindrical_auxs) \
  X(mollweide) \
  X(mollweide_auxs) \
  X(natural_earth) \
  X(natural_earth_ii) \
  X(new_zealand_map_grid) \
  X(ney) \
  X(orthographic) \
  X(orthographic_auxs) \
  X(patterson) \
  Q(peirce_quincuncial) \
  X(plate_carree) \
  X(polar_stereographic_variant_a) \
  X(polar_stereographic_variant_b) \
  X(polar_stereographic_variant_c) \
  X(polyconic) \
  X(quartic_authalic) \
  X(quartic_authalic_ellipsoidal) \
  X(rso_center) \
  X(rso_natorigin) \
  X(robinson) \
  X(robinson_vantrel) \
  X(sinusoidal) \
  X(stereographic) \
  X(stereographic_auxs) \
  X(stereographic_north_pole) \
  X(stereographic_south_pole) \
  X(times) \
  X(transverse_cylindrical_eqarea) \
  X(transverse_mercator) \
  X(transverse_mercator_complex) \
  X(transverse_mercator_nga_2014) \
  X(two_point_equidistant) \
  X(van_der_grinten_i) \
  X(van_der_grinten_i_auxs) \
  X(vertical_near_side_perspective) \
  X(wagner_iv) \
  X(wagner_v) \
  X(wagner_vii) \
  X(winkel_i) \
  X(winkel_ii) \
  X(winkel_tripel)

/* Geographic transformation methods. */
#define QO_METHLIST_ROWS(X) \
  X(bursa_wolf)             \
  X(coordinate_frame)       \
  X(geocon)                 \
  X(geocentric_translation) \
  X(geographic_2d_offset)   \
  X(harn)                   \
  X(longitude_rotation)     \
  X(molodensky)             \
  X(molodensky_abridged)    \
  X(molodensky_badekas)     \
  X(nadcon)                 \
  X(ntv2)                   \
  X(null)                   \
  X(position_vector)        \
  X(unit_change)

/* Horizontal transformation methods. */
#define QO_HTMETHLIST_ROWS(X)   \
  X(2d_projective_parametric) \
  X(affine_parametric)

/* Vertical transformation methods. */
#define QO_VTMETHLIST_ROWS(X) \
  X(egm84)                  \
  X(egm84_ns)               \
  X(egm96)                  \
  X(egm96_ns)               \
  X(geoid)                  \
  X(vdatum)                 \
  X(vertcon)                \
  X(vtgridfile)             \
  X(vertical_offset)        \
  X(vertical_offset_slope)

/* Declarations of every record. */
#define QO_PRJ_RECORD_DECL(id) extern const qo_prj_vector qo_prj_##id##_vector;
/* Horizons are declared from the same rows as the projections, so one row stands for two records:
   X(bonne) gives qo_prj_bonne_vector and qo_hzn_bonne_vector. A projection added to the rows
   therefore needs a horizon record too, or any use of the missing one fails at link time. */
#define QO_HZN_RECORD_DECL(id) extern const qo_hzn_vector qo_hzn_##id##_vector;
/* The declaration carries its own semicolon because the rows follow one another with no separator.
   The identifier is pasted as written, so X(null) gives qo_mth_null_vector. */
#define QO_MTH_RECORD_DECL(id) extern const qo_mth_vector qo_mth_##id##_vector;
/* Pasting behind a prefix is what allows an identifier that starts with a digit:
   2d_projective_parametric is no C name by itself, but qo_htm_2d_projective_parametric_vector is. */
#define QO_HTM_RECORD_DECL(id) extern const qo_htm_vector qo_htm_##id##_vector;
/* The record type is fixed here, so a source that includes this header and defines a record under
   one of these names with another type is rejected by the compiler. */
#define QO_VTM_RECORD_DECL(id) extern const qo_vtm_vector qo_vtm_##id##_vector;

#ifdef __cplusplus
extern "C" {
#endif
/* The projection rows get the same macro for X and Q, so records of quillet-only rows such as
   equal_earth are declared in morvane as well; a declaration nobody uses needs no definition.
   These declarations also matter to the C++ sources that define the records: a const object at
   namespace scope is private to its source unless an earlier declaration says extern, and an
   extern "C" block with braces does not change that. A defining source must therefore include this
   header before its record, or the lists cannot link to it. */
QO_PROJLIST_ROWS(QO_PRJ_RECORD_DECL, QO_PRJ_RECORD_DECL)
QO_PROJLIST_ROWS(QO_HZN_RECORD_DECL, QO_HZN_RECORD_DECL)
QO_METHLIST_ROWS(QO_MTH_RECORD_DECL)
QO_HTMETHLIST_ROWS(QO_HTM_RECORD_DECL)
QO_VTMETHLIST_ROWS(QO_VTM_RECORD_DECL)
#ifdef __cplusplus
}
#endif

#endif
