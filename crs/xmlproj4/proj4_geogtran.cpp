// PROJ.4 datum shifts: "+towgs84=" with three (geocentric translation) or seven values
// (position vector; coordinate-frame rotations are written negated), and "+nadgrids=" naming a
// grid file (NTv2 ".gsb", a NADCON area, or a HARN state code in capitals), each read as a
// transformation from the string's geographic system to WGS 1984. Grid names come from stored
// definitions: only a bare file name is taken.
#include <cmath>
#include <cstring>

#include "crs/core/qo_geogcs.h"
#include "crs/core/qo_geogtran.h"
#include "crs/core/qo_method.h"
#include "crs/core/qo_object.h"
#include "crs/core/qo_path.h"
#include "crs/core/qo_projcs.h"
#include "crs/core/qo_unicode.h"
#include "crs/core/qo_unit.h"
#include "crs/xmlproj4/proj4_internal.h"

namespace proj4_geogtran {

using namespace proj4;

// Converts between PROJ.4 datum-shift strings and geographic transformation objects, in both
// directions. Reading starts in qo_proj4_str_to_geogtran, which copies the shift values out of the
// token list, builds the source system from the same list and the WGS 1984 target, then hands both
// to the towgs84 or nadgrids reader. Those readers choose a method, fill a parameter array and
// finish in build. Ownership of the two systems moves along that path, so each failing step
// deletes what it was given. Writing goes the other way, choosing the text from the method's code.
constexpr int kTranslationX = 100040;  // then Y, Z, the three rotations and the scale difference
// Index of the dataset parameter in the parameter array; the nadgrids reader stores it here and
// grid_name reads it back, so the two must agree.
constexpr int kGridSlot = 15;
constexpr char kTowgs84Name[] = "qo_proj4_str_to_geogtran_towgs84";
constexpr char kNadgridsName[] = "qo_proj4_str_to_geogtran_nadgrids";

// The target of every transformation read: GCS_WGS_1984.
qo_geogcs* wgs84(qo_errext* err)
{
    qo_spheroid* s = qo_spheroid_new_errext("WGS_1984", 6378137.0, 0.0033528106647474805, err);
    qo_datum* d = s ? qo_datum_new_errext("D_WGS_1984", s, err) : nullptr;
    // Once the datum exists it holds the spheroid, so the later failure path deletes only the
    // datum. Here the spheroid is still separate and has to be released itself.
    if (!d) {
        qo_spheroid_del(s);
        return nullptr;
    }
    qo_primem* pm = qo_primem_new_errext("Greenwich", 0.0, err);
    qo_unit* unit = qo_angunit_new_errext("Degree", 0.017453292519943295, err);
    qo_geogcs* g = pm && unit ? qo_geogcs_new_errext("GCS_WGS_1984", d, pm, unit, err) : nullptr;
    if (!g) {
        qo_datum_del(d);
        qo_primem_del(pm);
        qo_unit_del(unit);
    }
    return g;
}

// Takes over src, dst, method and the entries of parms whatever the outcome: the new object holds
// them on success, and they are deleted on failure. Callers must not use or free them afterwards.
// A null method counts as a failure, so callers can pass on a failed lookup unchecked.
qo_geogtran* build(qo_geogcs* src, qo_geogcs* dst, qo_method* method, qo_parameter** parms, qo_errext* err)
{
    qo_geogtran* gt = method ? qo_geogtran_new_errext("unnamed_geogtran", src, dst, method, parms, err) : nullptr;
    if (!gt) {
        qo_geogcs_del(src);
        qo_geogcs_del(dst);
        qo_method_del(method);
        delete_parameters(parms);
        return nullptr;
    }
    mark(gt);
    return gt;
}

// A grid name that names a file in a grid folder and nothing else.
bool bare_grid_name(const char* name)
{
    return *name && *name != '.' && !std::strchr(name, '/') && !std::strchr(name, '\\');
}

double parameter(const qo_geogtran* gt, int slot)
{
    return qo_parameter_value(qo_geogtran_parameters_ptr(gt)[slot]);
}

// Dataset parameters are named "Dataset_" plus the grid, so the result skips 8 characters:
// "Dataset_conus" gives "conus". It points into buf, or is "" when the parameter is missing or its
// name is no longer than the prefix.
const char* grid_name(const qo_geogtran* gt, char* buf)
{
    buf[0] = 0;
    const qo_parameter* p = qo_geogtran_parameters_ptr(gt)[kGridSlot];
    if (p)
        qo_object_name(p, buf);
    return std::strlen(buf) > 8 ? buf + 8 : "";
}

}  // namespace proj4_geogtran

using namespace proj4;
using namespace proj4_geogtran;

extern "C" {

// Consumes src and dst. A null result has two meanings: a wrong count of values is reported as
// 717, while a shift of all zeros returns null with no report.
qo_geogtran* qo_proj4_str_to_geogtran_towgs84(qo_geogcs* src, qo_geogcs* dst, const char* value, qo_errext* err)
{
    qo_token_list values;
    const int n = qo_str_tokenize(&values, value, ",", 7);
    if (n != 3 && n != 7) {
        qo_geogcs_del(src);
        qo_geogcs_del(dst);
        qo_err_arg(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_STRING, 717, kTowgs84Name, 's', value ? value : "");
        return nullptr;
    }
    double v[7] = {};
    for (int i = 0; i < n; ++i)
        v[i] = qo_atod(values.tokens[i]);
    // With three values v[3] to v[6] stay 0, so this also separates the short form from the long
    // one. "1,2,3,0,0,0,0" therefore becomes a three-parameter translation, while "0,0,0,0,0,0,1"
    // still needs all seven.
    const bool rotated = v[3] != 0.0 || v[4] != 0.0 || v[5] != 0.0 || v[6] != 0.0;
    const bool shifted = v[0] != 0.0 || v[1] != 0.0 || v[2] != 0.0;
    if (!rotated && !shifted) {
        qo_geogcs_del(src);
        qo_geogcs_del(dst);
        return nullptr;
    }
    qo_parameter* parms[QO_PARM_COUNT] = {};
    for (int i = 0; i < (rotated ? 7 : 3); ++i)
        qo_proj4_parm_set_value(parms, kTranslationX + i, err, v[i]);
    qo_method* method = qo_methlist_method_from_code(rotated ? 9606 : 9603, err);
    return build(src, dst, method, parms, err);
}

qo_geogtran* qo_proj4_str_to_geogtran_nadgrids(qo_geogcs* src, qo_geogcs* dst, const char* value, qo_errext* err)
{
    qo_token_list grids;
    qo_str_tokenize(&grids, value, ",", 0);
    // Only the first grid of a comma-separated list is used; its leading '@', PROJ's mark for an
    // optional grid, is dropped. "@conus,null" is read as "conus".
    const char* first = qo_str_token_get(&grids, 0, "");
    if (*first == '@')
        ++first;
    if (qo_strcmp_i(first, "null") == 0) {
        qo_geogcs_del(src);
        qo_geogcs_del(dst);
        return nullptr;
    }
    char name[80];
    qo_strncpy(name, first, sizeof name);
    const char* ext = qo_path_ext_get(name);
    const char* method_name = nullptr;
    char parm_name[96];
    // The order of the tests picks the method: "ntv2_0.gsb" is NTv2, "WI" is HARN with the
    // parameter "Dataset_wihpgn", and "conus" is NADCON. A path, or an extension other than gsb in
    // either letter case, leaves method_name null and ends in report 718.
    if (!bare_grid_name(name) || (ext && qo_strcmp_i(ext, "gsb") != 0)) {
        method_name = nullptr;
    } else if (ext) {
        method_name = "NTv2";
        qo_snprintf(parm_name, sizeof parm_name, "Dataset_%s", name);
    } else if (qo_isupper(static_cast<unsigned char>(name[0]))) {
        method_name = "HARN";
        qo_strlower(name, name);
        qo_snprintf(parm_name, sizeof parm_name, "Dataset_%shpgn", name);
    } else {
        method_name = "NADCON";
        qo_snprintf(parm_name, sizeof parm_name, "Dataset_%s", name);
    }
    if (!method_name) {
        qo_geogcs_del(src);
        qo_geogcs_del(dst);
        qo_err_arg(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_STRING, 718, kNadgridsName, 's', value ? value : "");
        return nullptr;
    }
    qo_method* method = qo_method_new_errext(method_name, err);
    qo_parameter* parms[QO_PARM_COUNT] = {};
    if (method)
        parms[kGridSlot] = qo_parameter_new_errext(parm_name, 0.0, err);
    return build(src, dst, method, parms, err);
}

void* qo_proj4_str_to_geogtran(qo_token_list* list, int flag, qo_errext* err)
{
    // The values are copied before the list goes to qo_proj4_str_to_coordsys, so they do not
    // depend on what that call does to the list's tokens.
    char towgs84[QO_TOKEN_TEXT_SIZE] = {}, nadgrids[QO_TOKEN_TEXT_SIZE] = {};
    const char* value = nullptr;
    const bool has_towgs84 = qo_proj4_parm_lookup_string(list, "towgs84", &value);
    if (has_towgs84)
        qo_strncpy(towgs84, value, sizeof towgs84);
    const bool has_nadgrids = qo_proj4_parm_lookup_string(list, "nadgrids", &value);
    if (has_nadgrids)
        qo_strncpy(nadgrids, value, sizeof nadgrids);
    if (!has_towgs84 && !has_nadgrids)
        return nullptr;
    void* cs = qo_proj4_str_to_coordsys(list, flag, err);
    if (!cs)
        return nullptr;
    qo_geogcs* src;
    if (qo_projcs_p(cs)) {
        // The projected system keeps its own geographic system, so a clone is taken before the
        // projected one is deleted.
        src = qo_geogcs_clone(qo_projcs_geogcs(static_cast<qo_projcs*>(cs)));
        qo_projcs_del(static_cast<qo_projcs*>(cs));
        if (!src)
            return nullptr;
    } else {
        src = static_cast<qo_geogcs*>(cs);
    }
    qo_geogcs* dst = wgs84(err);
    if (!dst) {
        qo_geogcs_del(src);
        return nullptr;
    }
    // When both keys are present towgs84 wins, even if its values are all zero and yield no
    // transformation.
    if (has_towgs84)
        return qo_proj4_str_to_geogtran_towgs84(src, dst, towgs84, err);
    return qo_proj4_str_to_geogtran_nadgrids(src, dst, nadgrids, err);
}

// Returns 0 when the text fits, else the size it needs. An object of another type or a method with
// no PROJ.4 form also gives 0, with an empty string in the buffer.
int qo_proj4_str_from_geogtran(const void* obj, int, int size, char* buf)
{
    Out out(buf, size);
    if (!qo_geogtran_p(obj))
        return out.result();
    const auto* gt = static_cast<const qo_geogtran*>(obj);
    const int code = qo_object_code(qo_geogtran_method(gt));
    char text[QO_PROJ4_PART_SIZE], name[96];
    char n[7][QO_DTOA_BUF_SIZE];
    switch (code) {
        case 9603:
            qo_snprintf(text, sizeof text, "+towgs84=%s,%s,%s", qo_proj4_dtoa(n[0], parameter(gt, 0)),
                        qo_proj4_dtoa(n[1], parameter(gt, 1)), qo_proj4_dtoa(n[2], parameter(gt, 2)));
            break;
        case 9606:
        case 9607:
        case 109607: {
            // Strings carry position vector rotations, as 9606 stores them. For the other two
            // codes the three rotations, indexes 3 to 5, change sign: 0.5 is written as -0.5.
            // Translations and scale difference keep theirs.
            const double sign = code == 9606 ? 1.0 : -1.0;
            for (int i = 0; i < 7; ++i)
                qo_proj4_dtoa(n[i], (i >= 3 && i <= 5 ? sign : 1.0) * parameter(gt, i));
            qo_snprintf(text, sizeof text, "+towgs84=%s,%s,%s,%s,%s,%s,%s", n[0], n[1], n[2], n[3], n[4], n[5], n[6]);
            break;
        }
        case 9613:
            qo_snprintf(text, sizeof text, "+nadgrids=%s", grid_name(gt, name));
            break;
        case 9615: {
            const char* grid = qo_path_basename(grid_name(gt, name));
            qo_snprintf(text, sizeof text, "+nadgrids=%s%s", grid, qo_path_ext_get(grid) ? "" : ".gsb");
            break;
        }
        case 109613: {
            // Called only to fill name. The steps below undo the reader's HARN naming:
            // "Dataset_wihpgn" is cut to "Dataset_wi", raised to "DATASET_WI" and written as "WI",
            // whose capitals make the reader choose HARN again.
            grid_name(gt, name);
            if (char* cut = std::strstr(name, "hpgn"))
                *cut = 0;
            qo_strupper(name, name);
            qo_snprintf(text, sizeof text, "+nadgrids=%s", std::strlen(name) > 8 ? name + 8 : "");
            break;
        }
        default:
            return out.result();
    }
    out.add(text);
    return out.result();
}

}  // extern "C"
