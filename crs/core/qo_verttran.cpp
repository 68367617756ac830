// Vertical transformations: construction with argument, horizontal-system and
// method-parameter checks, accessors and metadata, the method's constants loaded on demand
// (a failed load kept until unloaded), usability, editing one parameter value, and
// delete. Equality and copies live in qo_verttran_clone.cpp.
#include "crs/core/qo_verttran.h"

#include "crs/core/qo_object_internal.h"
#include "crs/core/qo_transformation_common.h"

namespace {

// Ties two vertical systems, an optional horizontal system, a method and its parameters into one
// transformation that owns them all. Construction checks the arguments, then the horizontal system
// against the method, then the parameters, and allocates only when all have passed. The method
// supplies the routines that load and unload its constants; the grid name and interpolation value
// they need are read from the parameter slots at load time. The loaded record and its status are
// state kept in the transformation, and unloading resets both.
constexpr char kNew[] = "qo_verttran_new_errext";
constexpr int kBadCoordsysType = 312;
constexpr int kNullParameters = 330;
constexpr int kBadCoordsys = 338;
constexpr int kBadVertcs1 = 341;
constexpr int kBadVertcs2 = 342;
constexpr int kBadMethod = 343;

// The first failing argument check of steps that carry the name as argument; 0 when all pass.
int bad_argument(const qo_coordsys* cs, const qo_vertcs* vcs1, const qo_vertcs* vcs2,
                 const qo_vtmethod* method, qo_parameter** parms)
{
    // The horizontal system is optional: null passes, and only a non-null object of another type
    // is refused.
    if (cs && !qo_coordsys_p(cs))
        return kBadCoordsys;
    if (!qo_vertcs_p(vcs1))
        return kBadVertcs1;
    if (!qo_vertcs_p(vcs2))
        return kBadVertcs2;
    if (!parms)
        return kNullParameters;
    // Checked last, so a bad method is reported only when the other arguments are in order. The
    // later steps read the method and rely on this check.
    if (!qo_vtmethod_p(method))
        return kBadMethod;
    return 0;
}

// A horizontal system of a kind outside the method's mask is refused with 312.
bool coordsys_suits_method(const qo_coordsys* cs, const qo_vtmethod* method, const char* name,
                           qo_errext* err)
{
    const int mask = qo_vtmethod_coordsys_type(method);
    const int type = qo_header_get_type(cs);
    // A mask of 0 accepts any kind. Otherwise one shared bit is enough, so a mask can admit
    // several kinds; a missing system passes too.
    if (!mask || !cs || (type & mask))
        return true;
    qo_err_fmt(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_ARGUMENT, kBadCoordsysType, kNew,
               "%s: %s should be %s", name, qo_type_to_name(type), qo_type_to_name(mask));
    return false;
}

// The grid file's name: the data-file parameter's name as first given, else its name;
// empty when the slot is empty.
void dataset_name(const qo_verttran* vt, char* buf)
{
    // Cleared first so that an empty slot gives an empty string. The callers pass buffers of
    // QO_HEADER_NAME_SIZE.
    buf[0] = '\0';
    const qo_parameter* p = vt->parameters[QO_PARM_DATASET_SLOT];
    if (qo_parameter_p(p))
        qo_parameter_name(p, buf);
}

// Index of the slot whose value is passed to the method's load routine as its interpolation
// argument.
constexpr int kInterpolationSlot = 12;

}  // namespace

extern "C" {

int qo_verttran_p(const void* obj)
{
    return qo_header_is_type(obj, QO_TYPE_VERTTRAN);
}

qo_verttran* qo_verttran_new_errext(const char* name, qo_coordsys* cs, qo_vertcs* vertcs1,
                                    qo_vertcs* vertcs2, qo_vtmethod* method,
                                    qo_parameter** parms, qo_errext* err)
{
    qo_err_clear(err);
    if (!name)
        name = "";
    qo::warn_if_too_long(err, kNew, name);
    if (const int bad = bad_argument(cs, vertcs1, vertcs2, method, parms)) {
        qo_err_arg(err, QO_ERR_LEVEL_ERROR, QO_ERR_CAT_ARGUMENT, bad, kNew, 's', name);
        return nullptr;
    }
    if (!coordsys_suits_method(cs, method, name, err))
        return nullptr;
    // The check and the new record both use this copy, so a pointer replaced during the check
    // would reach the record while the caller's array stays as it was.
    qo_parameter* slots[QO_PARM_COUNT];
    for (int i = 0; i < QO_PARM_COUNT; ++i)
        slots[i] = parms[i];
    if (!qo::transformation::parameters_valid(qo_vtmethod_valid, slots, name, method->header.code, err))
        return nullptr;
    // Allocation comes after the last check, so no earlier return has a record to free.
    auto* vt = qo::alloc_record<qo_verttran>(err, kNew, name);
    if (!vt)
        return nullptr;
    qo_header_init(vt, QO_TYPE_VERTTRAN, name);
    // The pointers are stored, not copied, and qo_verttran_del deletes each one. The two vertical
    // systems must therefore be separate objects, even when they describe the same system.
    vt->coordsys = cs;
    vt->vertcs1 = vertcs1;
    vt->vertcs2 = vertcs2;
    vt->method = method;
    for (int i = 0; i < QO_PARM_COUNT; ++i)
        vt->parameters[i] = slots[i];
    return vt;
}

qo_verttran* qo_verttran_new(const char* name, qo_coordsys* cs, qo_vertcs* vertcs1,
                             qo_vertcs* vertcs2, qo_vtmethod* method, qo_parameter** parms)
{
    return qo_verttran_new_errext(name, cs, vertcs1, vertcs2, method, parms, nullptr);
}

qo_coordsys* qo_verttran_coordsys(const qo_verttran* vt)
{
    return qo_verttran_p(vt) ? vt->coordsys : nullptr;
}

qo_vertcs* qo_verttran_vertcs1(const qo_verttran* vt)
{
    return qo_verttran_p(vt) ? vt->vertcs1 : nullptr;
}

qo_vertcs* qo_verttran_vertcs2(const qo_verttran* vt)
{
    return qo_verttran_p(vt) ? vt->vertcs2 : nullptr;
}

qo_vtmethod* qo_verttran_vtmethod(const qo_verttran* vt)
{
    return qo_verttran_p(vt) ? vt->method : nullptr;
}

qo_metadata* qo_verttran_metadata(const qo_verttran* vt)
{
    return qo_verttran_p(vt) ? vt->metadata : nullptr;
}

qo_constants* qo_verttran_constants(const qo_verttran* vt)
{
    return qo_verttran_p(vt) ? vt->constants : nullptr;
}

int qo_verttran_constants_status(const qo_verttran* vt)
{
    return qo_verttran_p(vt) ? vt->constants_status : 0;
}

// Looks at the record and not at the status, so a failed load that left no record counts as not
// loaded.
int qo_verttran_isconstloaded(const qo_verttran* vt)
{
    return qo_verttran_p(vt) && vt->constants ? 1 : 0;
}

void qo_verttran_metadata_set(qo_verttran* vt, qo_metadata* metadata)
{
    // The same pointer again is a no-op; deleting first would leave the transformation holding
    // freed metadata.
    if (!qo_verttran_p(vt) || vt->metadata == metadata)
        return;
    qo_metadata_del(vt->metadata);
    vt->metadata = metadata;
}

qo_parameter** qo_verttran_parameters_ptr(const qo_verttran* vt)
{
    return qo_verttran_p(vt) ? const_cast<qo_parameter**>(vt->parameters) : nullptr;
}

void qo_verttran_parameters(const qo_verttran* vt, qo_parameter** parms)
{
    qo::transformation::parameters(vt, qo_verttran_p(vt), parms);
}

int qo_verttran_needs_coords(const qo_verttran* vt)
{
    return qo_verttran_p(vt) ? qo_vtmethod_needs_coords(vt->method) : 0;
}

int qo_verttran_usable(const qo_verttran* vt)
{
    if (!qo_verttran_p(vt))
        return 0;
    // A method without such a routine needs no outside data to be tested and counts as usable.
    // Otherwise the routine decides from the grid name alone, which may be empty.
    qo_usable_rtn routine = qo_vtmethlist_get_usablefunc(vt->method);
    if (!routine)
        return 1;
    char dataset[QO_HEADER_NAME_SIZE];
    dataset_name(vt, dataset);
    return routine(dataset);
}

int qo_verttran_load_constants_with_extent(qo_verttran* vt, int read_now,
                                           const qo_gcs_extent* area)
{
    if (!qo_verttran_p(vt))
        return 0;
    const qo_vtm_load_rtn routine = qo_vtmethod_constfunc(vt->method);
    // The shared loader gets the method's routine wrapped in a function, because only this code
    // knows which slots feed it. The second function does nothing, as this kind of transformation
    // has no extra work to do on the record.
    return qo::transformation::load_constants(vt, routine != nullptr, [&](qo_constants* record) {
        const qo_parameter* interp = vt->parameters[kInterpolationSlot];
        // The slot holds a double, and the cast drops its fraction: 2.0 becomes 2 and 1.9 becomes
        // 1. An empty slot gives 0.
        const int interpolation = static_cast<int>(qo_parameter_p(interp) ? qo_parameter_value(interp) : 0.0);
        char dataset[QO_HEADER_NAME_SIZE];
        dataset_name(vt, dataset);
        return routine(record, dataset, interpolation, read_now, area);
    }, [](qo_constants*) {});
}

int qo_verttran_load_constants(qo_verttran* vt, int read_now)
{
    return qo_verttran_load_constants_with_extent(vt, read_now, nullptr);
}

void qo_verttran_unload_constants(qo_verttran* vt)
{
    if (!qo_verttran_p(vt))
        return;
    // The method's routine must see the record before it is deleted. It is called even when no
    // constants are loaded, so an unload routine has to accept null.
    if (qo_unload_rtn unload = qo_vtmethod_unloadfunc(vt->method))
        unload(vt->constants);
    qo_constants_del(vt->constants);
    // Resetting pointer and status together makes a second unload find nothing to delete, and ends
    // a remembered failure so that a later load can try again.
    vt->constants = nullptr;
    vt->constants_status = QO_CONSTANTS_NOT_LOADED;
}

int qo_verttran_parameter_value_set(qo_verttran* vt, int code, double value)
{
    if (!qo_verttran_p(vt))
        return -1;
    // The unload function is handed along because constants loaded under the old value may no
    // longer fit the new one.
    return qo::transformation::parameter_value_set(vt, QO_TYPE_VERTTRAN, code, value, qo_verttran_unload_constants);
}

void qo_verttran_del(qo_verttran* vt)
{
    if (!qo_verttran_p(vt))
        return;
    // Must come first: unloading tests the object's type through the header and takes the unload
    // routine from the method, and both are deleted below.
    qo_verttran_unload_constants(vt);
    qo_header_del(vt);
    qo_metadata_del(vt->metadata);
    qo_coordsys_del(vt->coordsys);
    qo_vertcs_del(vt->vertcs1);
    qo_vertcs_del(vt->vertcs2);
    qo_vtmethod_del(vt->method);
    for (qo_parameter* p : vt->parameters)
        qo_parameter_del(p);
    qo::free_record(vt);
}

QO_OBJECT_FAMILY_DEFINE(qo_verttran, qo_verttran, QO_TYPE_VERTTRAN)
QO_OBJVEC_DEFINE(qo_verttran, qo_verttran, QO_TYPE_VERTTRAN)

}  // extern "C"
