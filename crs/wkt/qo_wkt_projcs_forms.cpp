// The parameter forms other writers of WKT1 give a projection (GDAL, PROJ, PostGIS): where a
// method's parameters carry other names than the library's projection reads (the centre of a
// Lambert azimuthal projection as latitude_of_center and longitude_of_center), or where one
// projection name stands for two methods that the parameters tell apart (Polar_Stereographic
// with the latitude of true scale, Hotine_Oblique_Mercator with a rectified grid angle), or
// where GDAL and PROJ read a method on another sphere than ours (Van der Grinten and Miller on
// the authalic sphere). The PROJCS reader applies the table below to the parameter slots it
// read, before it builds the system; the names themselves have already passed through the
// synonym tables.
#include <cmath>

#include "crs/core/qo_deflists.h"
#include "crs/core/qo_header.h"
#include "crs/core/qo_object.h"
#include "crs/core/qo_parameter.h"
#include "crs/core/qo_projection.h"
#include "crs/wkt/qo_wkt_utils.h"

namespace qo_wkt {
namespace forms {

enum class When {
    always,    // whenever the projection is read
    filled,    // when the key parameter was given
    off_pole,  // when the key parameter (a latitude) is not at a pole
    gdal,      // when the text is GDAL's spelling of the method (see gdal_form)
};

struct Move {
    const char* from;
    const char* to;
};

struct Form {
    const char* projection;  // the library's name, as the synonyms gave it
    When when;
    const char* key;
    const char* becomes;  // the projection the system takes instead, or null
    Move moves[2];
    const char* adds = nullptr;  // a parameter given this value when its slot is free, or null
    double value = 0.0;
};

// Auxiliary_Sphere_Type 2: the sphere of the ellipsoid's authalic radius, latitudes as given
// (PROJ's +R_A).
constexpr double kAuthalicRadius = 2.0;

constexpr Form kForms[] = {
    // The centre of the azimuthal and conic equal-area methods, named after its role.
    {"Lambert_Azimuthal_Equal_Area", When::always, nullptr, nullptr,
     {{"Longitude_Of_Center", "Central_Meridian"}, {"Latitude_Of_Center", "Latitude_Of_Origin"}}},
    {"Albers", When::always, nullptr, nullptr,
     {{"Longitude_Of_Center", "Central_Meridian"}, {"Latitude_Of_Center", "Latitude_Of_Origin"}}},
    {"Azimuthal_Equidistant", When::always, nullptr, nullptr,
     {{"Longitude_Of_Center", "Central_Meridian"}, {"Latitude_Of_Center", "Latitude_Of_Origin"}}},
    {"Equidistant_Conic", When::always, nullptr, nullptr,
     {{"Longitude_Of_Center", "Central_Meridian"}, {"Latitude_Of_Center", "Latitude_Of_Origin"}}},
    {"Sinusoidal", When::always, nullptr, nullptr, {{"Longitude_Of_Center", "Central_Meridian"}, {}}},
    // GDAL names the centre of Robinson and Miller longitude_of_center.
    {"Robinson", When::always, nullptr, nullptr, {{"Longitude_Of_Center", "Central_Meridian"}, {}}},
    // GDAL and PROJ run these spherical methods on the authalic sphere of the ellipsoid, ours on
    // the semi-major axis: GDAL's text takes the auxiliary-sphere variant with the authalic
    // radius. Our own texts (the library's spellings) keep the semi-major axis.
    {"Miller_Cylindrical", When::gdal, nullptr, "Miller_Cylindrical_Auxiliary_Sphere",
     {{"Longitude_Of_Center", "Central_Meridian"}, {}}, "Auxiliary_Sphere_Type", kAuthalicRadius},
    {"Miller_Cylindrical", When::always, nullptr, nullptr, {{"Longitude_Of_Center", "Central_Meridian"}, {}}},
    {"Van_der_Grinten_I", When::gdal, nullptr, "Van_der_Grinten_I_Auxiliary_Sphere",
     {{"Longitude_Of_Center", "Central_Meridian"}, {}}, "Auxiliary_Sphere_Type", kAuthalicRadius},
    // Projections whose centre the library reads as a centre, given as a natural origin.
    {"Gnomonic", When::always, nullptr, nullptr,
     {{"Central_Meridian", "Longitude_Of_Center"}, {"Latitude_Of_Origin", "Latitude_Of_Center"}}},
    {"Orthographic", When::always, nullptr, nullptr,
     {{"Central_Meridian", "Longitude_Of_Center"}, {"Latitude_Of_Origin", "Latitude_Of_Center"}}},
    // A polar stereographic projection whose latitude is not a pole gives the latitude of true
    // scale (variant B); at a pole the scale factor (variant A).
    {"Polar_Stereographic_Variant_A", When::off_pole, "Latitude_Of_Origin", "Polar_Stereographic_Variant_B",
     {{"Latitude_Of_Origin", "Standard_Parallel_1"}, {}}},
    // An oblique Mercator with the angle from the rectified to the skew grid.
    {"Hotine_Oblique_Mercator_Azimuth_Natural_Origin", When::filled, "XY_Plane_Rotation",
     "Rectified_Skew_Orthomorphic_Natural_Origin", {}},
    {"Hotine_Oblique_Mercator_Azimuth_Center", When::filled, "XY_Plane_Rotation",
     "Rectified_Skew_Orthomorphic_Center", {}},
};

int slot_of(const char* name)
{
    const qo_parmlist_entry* row = qo_parmlist_from_name(name);
    return row && row->index >= 0 && row->index < 24 ? row->index : -1;
}

const char* text_name(const void* obj)
{
    const char* orig = qo_header_get_orig_name(obj);
    return orig && *orig ? orig : qo_header_get_name(obj);
}

// GDAL's text of the method: the projection name only GDAL writes (VanDerGrinten), or
// parameter names as GDAL spells them, in lower case (the reader found them); or a text of ours
// that says the variant the form gives (the parameter the form adds is in it).
bool gdal_form(const Form& f, const void* projection, void* const* slots, bool lower_case_names)
{
    const int k = f.adds ? slot_of(f.adds) : -1;
    return lower_case_names || qo_strcmp_ci(text_name(projection), "VanDerGrinten") == 0 || (k >= 0 && slots[k]);
}

bool applies(const Form& f, const void* projection, void* const* slots, double radians_per_unit,
             bool lower_case_names)
{
    if (f.when == When::always)
        return true;
    if (f.when == When::gdal)
        return gdal_form(f, projection, slots, lower_case_names);
    const int k = slot_of(f.key);
    if (k < 0 || !slots[k])
        return false;
    if (f.when == When::filled)
        return true;
    const double lat = qo_parameter_value(static_cast<const qo_parameter*>(slots[k])) * radians_per_unit;
    return std::fabs(std::fabs(lat) - M_PI / 2) > 1e-12;
}

// Gives the parameter of slot `from` the name `to` (and its slot) when that slot is free; the
// name as written stays the parameter's original name, so the text is written back as read.
bool move(void** slots, const Move& m, qo_errext* err)
{
    const int from = slot_of(m.from), to = slot_of(m.to);
    if (from < 0 || to < 0 || from == to || !slots[from] || slots[to])
        return true;
    const qo_parameter* old = static_cast<const qo_parameter*>(slots[from]);
    qo_parameter* p = qo_parameter_new_errext(m.to, qo_parameter_value(old), err);
    if (!p)
        return false;
    finish_header(p, text_name(old));
    qo_object_del(slots[from]);
    slots[from] = nullptr;
    slots[to] = p;
    return true;
}

// Adds the form's parameter when its slot is free (a value in the text stays).
bool add(void** slots, const Form& f, qo_errext* err)
{
    const int k = slot_of(f.adds);
    if (k < 0 || slots[k])
        return true;
    qo_parameter* p = qo_parameter_new_errext(f.adds, f.value, err);
    if (!p)
        return false;
    finish_header(p, f.adds);
    slots[k] = p;
    return true;
}

}  // namespace forms

bool adopt_projection_form(Own& projection, void** slots, double radians_per_unit, bool lower_case_names,
                           qo_errext* err)
{
    const char* name = qo_header_get_name(projection.get());
    for (const forms::Form& f : forms::kForms) {
        if (qo_strcmp_ci(name, f.projection) != 0 ||
            !forms::applies(f, projection.get(), slots, radians_per_unit, lower_case_names))
            continue;
        if (f.becomes) {
            Own other(qo_projlist_projection_from_name(f.becomes, err));
            if (!other)
                return false;
            finish_header(other.get(), forms::text_name(projection.get()));
            projection = std::move(other);
        }
        for (const forms::Move& m : f.moves)
            if (m.from && !forms::move(slots, m, err))
                return false;
        return !f.adds || forms::add(slots, f, err);
    }
    return true;
}

}  // namespace qo_wkt
