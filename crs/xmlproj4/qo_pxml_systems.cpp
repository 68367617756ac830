// XML form: the container elements. Coordinate systems GEOGCS, PROJCS, GEOXYZCS, VERTCS,
// HVCOORDSYS and ADJHCS, transformations GEOGTRAN and VERTTRAN, and the chooser of a
// horizontal system. Each holds the elements of the objects it owns; parameters fill the
// slots of the library's parameter list.
//   <PROJCS name="..."><GEOGCS .../><PROJECTION name="Transverse_Mercator"/>
//     <LINUNIT name="Meter" factor="1.0"/><PARAMETER name="False_Easting" value="500000.0"/>
//   </PROJCS>
#include "crs/core/qo_adjhcs.h"
#include "crs/core/qo_geogcs.h"
#include "crs/core/qo_geogtran.h"
#include "crs/core/qo_geoxyzcs.h"
#include "crs/core/qo_header.h"
#include "crs/core/qo_hvcoordsys.h"
#include "crs/core/qo_metadata.h"
#include "crs/core/qo_projcs.h"
#include "crs/core/qo_vertcs.h"
#include "crs/core/qo_verttran.h"
#include "crs/xmlproj4/qo_pxml_utils.h"

using namespace qo_pxml;

namespace {

// A container reader sends each child, by its element type, to a typed holder, a parameter slot or
// the common parts, and judges the walk once at its end. It then constructs the object from the
// holders and releases them only after that succeeded, so each part has exactly one owner at any
// time. Children may come in any order, except that in the two transformations the first system is
// the source and the second the target. The writers build the same structure from the object's
// parts and go down through the same set of functions.
const char* name_of(const qo_xd* e)
{
    const char* n = attr(e, "name");
    return n ? n : "";
}

// The parts a container read, deleted with it unless handed to the new object.
struct Parts {
    // Holds the AUTHORITY, DISPNAME and METADATA children until the new object can take them.
    Common common;
    // One place per parameter of the list, null where none was read. Walk fills them, and the
    // constructors get the whole array, gaps included.
    void* slots[24] = {};
    Parts() = default;
    // Copying is forbidden because two copies would each delete the same parameters.
    Parts(const Parts&) = delete;
    Parts& operator=(const Parts&) = delete;
    // Covers the early returns: whatever parameters are still in the slots when a read fails are
    // deleted here.
    ~Parts() { delete_slots(slots); }
    // Shows the slots to the constructors under their real type; it is the same array, not a copy.
    qo_parameter** parameters() { return reinterpret_cast<qo_parameter**>(slots); }
    // After a constructor took the parameters.
    void release_slots()
    {
        // Clearing the slots keeps the destructor from deleting parameters that now belong to the
        // new object. Call it only after the constructor succeeded, or they leak.
        for (void*& s : slots)
            s = nullptr;
    }
};

// Status, kind, name as first given, display name and authority of a container read.
void finish_container(void* obj, Parts& parts, const char* orig)
{
    // Metadata is not handled here, because each type has a setter of its own; the readers attach
    // it right after this call.
    finish_header(obj, orig);
    parts.common.hand_over(obj);
}

Reader horizontal_reader(int type)
{
    // Any type but PROJCS gets the GEOGCS reader, so callers must first check that the type is one
    // of the two.
    return type == QO_TYPE_PROJCS ? qo_pxml_xd_to_projcs : qo_pxml_xd_to_geogcs;
}

}  // namespace

extern "C" {

void* qo_pxml_xd_to_geogcs(const qo_xd* e, const char* auth, qo_errext* err)
{
    qo_err_clear(err);
    if (!e)
        return nullptr;
    const char* name = name_of(e);
    Walk w(name, err);
    Parts parts;
    Own datum, primem, unit;
    // The walk goes through every child even after a failure; w remembers it, and the test below
    // the loop decides.
    for (const qo_xd* c = e->child; c; c = c->next) {
        const int type = child_type(c);
        // A plain UNIT in a GEOGCS is read as an angular unit, because the place it stands in
        // settles its kind. The same UNIT in a PROJCS is read as a linear one.
        if (type == QO_TYPE_DATUM)
            w.read(c, datum, 405, qo_pxml_xd_to_datum, auth);
        else if (type == QO_TYPE_ANGUNIT || type == QO_TYPE_UNIT)
            w.read(c, unit, 401, qo_pxml_xd_to_angunit, auth);
        else if (type == QO_TYPE_PRIMEM)
            w.read(c, primem, 412, qo_pxml_xd_to_primem, auth);
        else
            parts.common.read(w, c, type, true, auth);
    }
    if (w.failed())
        return nullptr;
    char orig[80], empty[80] = "";
    // A missing DATUM, PRIMEM or unit is passed as null, and the constructor decides whether that
    // is acceptable. The casts from void pointers are unchecked and rely on the loop having put
    // the right reader behind each holder.
    qo_geogcs* gcs = qo_geogcs_new_errext(map_name(QO_TYPE_GEOGCS, name, auth, orig, empty),
                                          static_cast<qo_datum*>(datum.get()),
                                          static_cast<qo_primem*>(primem.get()),
                                          static_cast<qo_angunit*>(unit.get()), err);
    if (!gcs)
        return nullptr;
    // The system now owns the three parts. Until this line the holders would have deleted them,
    // which is what a failed constructor needs.
    datum.release(), primem.release(), unit.release();
    finish_container(gcs, parts, orig);
    // Metadata is optional; when there is any, the setter gets the released pointer and with it
    // the ownership.
    if (parts.common.metadata)
        qo_geogcs_metadata_set(gcs, static_cast<qo_metadata*>(parts.common.metadata.release()));
    return gcs;
}

qo_xd* qo_pxml_xd_from_geogcs(const void* obj, const char* auth, int flags)
{
    if (!writable(obj, qo_geogcs_p(obj), flags))
        return nullptr;
    const auto* gcs = static_cast<const qo_geogcs*>(obj);
    char nbuf[80];
    Element el(obj, "geogcs", flags);
    el.attr("name", written_name(obj, QO_TYPE_GEOGCS, auth, flags, nbuf));
    // Inner objects get the flags from the element, not the caller's own, so they are written as
    // parts and not as outermost objects.
    el.child(qo_pxml_xd_from_datum(qo_geogcs_datum(gcs), auth, el.flags()));
    el.child(qo_pxml_xd_from_primem(qo_geogcs_primem(gcs), auth, el.flags()));
    el.child(qo_pxml_xd_from_angunit(qo_geogcs_unit(gcs), auth, el.flags()));
    // The system's metadata is passed to finish, so it is added after the parts written above.
    return el.finish(qo_geogcs_metadata(gcs), auth);
}

void* qo_pxml_xd_to_projcs(const qo_xd* e, const char* auth, qo_errext* err)
{
    qo_err_clear(err);
    if (!e)
        return nullptr;
    const char* name = name_of(e);
    Walk w(name, err);
    Parts parts;
    // Holders for the single parts; the parameters go to parts.slots instead, because there can be
    // many of them.
    Own gcs, projection, unit;
    for (const qo_xd* c = e->child; c; c = c->next) {
        const int type = child_type(c);
        // GEOGCS is read by its full reader, so a PROJCS builds its inner system first, with its
        // own datum, prime meridian and unit, and then takes it as one piece.
        if (type == QO_TYPE_GEOGCS)
            w.read(c, gcs, 406, qo_pxml_xd_to_geogcs, auth);
        else if (type == QO_TYPE_PROJECTION)
            w.read(c, projection, 414, qo_pxml_xd_to_projection, auth);
        else if (type == QO_TYPE_LINUNIT || type == QO_TYPE_UNIT)
            w.read(c, unit, 409, qo_pxml_xd_to_linunit, auth);
        else if (type == QO_TYPE_PARAMETER)
            w.parameter(c, parts.slots, auth);
        else
            parts.common.read(w, c, type, true, auth);
    }
    if (w.failed())
        return nullptr;
    char orig[80], empty[80] = "";
    // Parameters go in as a slot array and not as a list in document order, so the order of
    // PARAMETER elements does not matter here.
    qo_projcs* pcs = qo_projcs_new_errext(map_name(QO_TYPE_PROJCS, name, auth, orig, empty),
                                          static_cast<qo_geogcs*>(gcs.get()),
                                          static_cast<qo_projection*>(projection.get()),
                                          parts.parameters(), static_cast<qo_linunit*>(unit.get()), err);
    if (!pcs)
        return nullptr;
    // The holders and the slots are two separate sets of owners, and both must let go once the
    // system exists. Forgetting one of them would delete parts that are still in use.
    gcs.release(), projection.release(), unit.release();
    parts.release_slots();
    finish_container(pcs, parts, orig);
    if (parts.common.metadata)
        qo_projcs_metadata_set(pcs, static_cast<qo_metadata*>(parts.common.metadata.release()));
    return pcs;
}

qo_xd* qo_pxml_xd_from_projcs(const void* obj, const char* auth, int flags)
{
    if (!writable(obj, qo_projcs_p(obj), flags))
        return nullptr;
    const auto* pcs = static_cast<const qo_projcs*>(obj);
    char nbuf[80];
    Element el(obj, "projcs", flags);
    el.attr("name", written_name(obj, QO_TYPE_PROJCS, auth, flags, nbuf));
    el.child(qo_pxml_xd_from_geogcs(qo_projcs_geogcs(pcs), auth, el.flags()));
    el.child(qo_pxml_xd_from_projection(qo_projcs_projection(pcs), auth, el.flags()));
    el.child(qo_pxml_xd_from_linunit(qo_projcs_unit(pcs), auth, el.flags()));
    // The parameters come last, after the unit. The reader would accept another order, but the
    // text keeps the same layout each time.
    write_parameters(el, reinterpret_cast<void* const*>(qo_projcs_parameters_ptr(pcs)), auth);
    return el.finish(qo_projcs_metadata(pcs), auth);
}

void* qo_pxml_xd_to_geoxyzcs(const qo_xd* e, const char* auth, qo_errext* err)
{
    qo_err_clear(err);
    if (!e)
        return nullptr;
    const char* name = name_of(e);
    Walk w(name, err);
    Parts parts;
    Own gcs, unit;
    for (const qo_xd* c = e->child; c; c = c->next) {
        const int type = child_type(c);
        // A geocentric system takes the same GEOGCS and linear unit as a PROJCS but no projection
        // or parameters. Parts is used only for its common members, and its slots stay empty.
        if (type == QO_TYPE_GEOGCS)
            w.read(c, gcs, 406, qo_pxml_xd_to_geogcs, auth);
        else if (type == QO_TYPE_LINUNIT || type == QO_TYPE_UNIT)
            w.read(c, unit, 409, qo_pxml_xd_to_linunit, auth);
        else
            parts.common.read(w, c, type, true, auth);
    }
    if (w.failed())
        return nullptr;
    char orig[80], empty[80] = "";
    qo_geoxyzcs* xyz = qo_geoxyzcs_new_errext(map_name(QO_TYPE_GEOXYZCS, name, auth, orig, empty),
                                              static_cast<qo_geogcs*>(gcs.get()),
                                              static_cast<qo_linunit*>(unit.get()), err);
    if (!xyz)
        return nullptr;
    // There is no release_slots here because this loop never fills a slot.
    gcs.release(), unit.release();
    finish_container(xyz, parts, orig);
    if (parts.common.metadata)
        qo_geoxyzcs_metadata_set(xyz, static_cast<qo_metadata*>(parts.common.metadata.release()));
    return xyz;
}

qo_xd* qo_pxml_xd_from_geoxyzcs(const void* obj, const char* auth, int flags)
{
    if (!writable(obj, qo_geoxyzcs_p(obj), flags))
        return nullptr;
    const auto* xyz = static_cast<const qo_geoxyzcs*>(obj);
    char nbuf[80];
    Element el(obj, "geoxyzcs", flags);
    el.attr("name", written_name(obj, QO_TYPE_GEOXYZCS, auth, flags, nbuf));
    // The inner system is written in full, with its own datum, prime meridian and angular unit, so
    // the text can be read back without outside definitions.
    el.child(qo_pxml_xd_from_geogcs(qo_geoxyzcs_geogcs(xyz), auth, el.flags()));
    el.child(qo_pxml_xd_from_linunit(qo_geoxyzcs_unit(xyz), auth, el.flags()));
    return el.finish(qo_geoxyzcs_metadata(xyz), auth);
}

void* qo_pxml_xd_to_vertcs(const qo_xd* e, const char* auth, qo_errext* err)
{
    qo_err_clear(err);
    if (!e)
        return nullptr;
    const char* name = name_of(e);
    Walk w(name, err);
    Parts parts;
    Own datum, unit;
    for (const qo_xd* c = e->child; c; c = c->next) {
        const int type = child_type(c);
        // Both sorts of datum share one holder, so a VERTCS has a single datum: a vertical one, or
        // a horizontal one when heights refer to a spheroid. Each sort still needs its own reader.
        if (type == QO_TYPE_DATUM)
            w.read(c, datum, 408, qo_pxml_xd_to_datum, auth);
        else if (type == QO_TYPE_VDATUM)
            w.read(c, datum, 408, qo_pxml_xd_to_vdatum, auth);
        else if (type == QO_TYPE_LINUNIT || type == QO_TYPE_UNIT)
            w.read(c, unit, 409, qo_pxml_xd_to_linunit, auth);
        else if (type == QO_TYPE_PARAMETER)
            w.parameter(c, parts.slots, auth);
        else
            parts.common.read(w, c, type, true, auth);
    }
    if (w.failed())
        return nullptr;
    char orig[80], empty[80] = "";
    // The holder may contain either sort of datum, which is why it is passed as qo_hvdatum, the
    // type that stands for both.
    qo_vertcs* vcs = qo_vertcs_new_errext(map_name(QO_TYPE_VERTCS, name, auth, orig, empty),
                                          static_cast<qo_hvdatum*>(datum.get()), parts.parameters(),
                                          static_cast<qo_linunit*>(unit.get()), err);
    if (!vcs)
        return nullptr;
    // As with PROJCS, the holders and the parameter slots are let go together, and only after the
    // constructor has succeeded.
    datum.release(), unit.release();
    parts.release_slots();
    finish_container(vcs, parts, orig);
    if (parts.common.metadata)
        qo_vertcs_metadata_set(vcs, static_cast<qo_metadata*>(parts.common.metadata.release()));
    return vcs;
}

qo_xd* qo_pxml_xd_from_vertcs(const void* obj, const char* auth, int flags)
{
    if (!writable(obj, qo_vertcs_p(obj), flags))
        return nullptr;
    const auto* vcs = static_cast<const qo_vertcs*>(obj);
    char nbuf[80];
    Element el(obj, "vertcs", flags);
    el.attr("name", written_name(obj, QO_TYPE_VERTCS, auth, flags, nbuf));
    // The chooser writes DATUM or VDATUM by the object's real type, and the reader tells them
    // apart again by that element name.
    el.child(qo_pxml_xd_from_hvdatum(qo_vertcs_hvdatum(vcs), auth, el.flags()));
    el.child(qo_pxml_xd_from_linunit(qo_vertcs_unit(vcs), auth, el.flags()));
    write_parameters(el, reinterpret_cast<void* const*>(qo_vertcs_parameters_ptr(vcs)), auth);
    return el.finish(qo_vertcs_metadata(vcs), auth);
}

void* qo_pxml_xd_to_hvcoordsys(const qo_xd* e, const char* auth, qo_errext* err)
{
    qo_err_clear(err);
    if (!e)
        return nullptr;
    const char* name = name_of(e);
    Walk w(name, err);
    Parts parts;
    Own horizontal, vertical;
    for (const qo_xd* c = e->child; c; c = c->next) {
        const int type = child_type(c);
        // GEOGCS and PROJCS fill the same holder, since a compound has one horizontal part;
        // horizontal_reader picks the function for the type already tested here.
        if (type == QO_TYPE_GEOGCS || type == QO_TYPE_PROJCS)
            w.read(c, horizontal, 404, horizontal_reader(type), auth);
        else if (type == QO_TYPE_VERTCS)
            w.read(c, vertical, 418, qo_pxml_xd_to_vertcs, auth);
        else
            parts.common.read(w, c, type, true, auth);
    }
    if (w.failed())
        return nullptr;
    char orig[80], empty[80] = "";
    // A part that was not in the document is passed as null. The same constructor serves the form
    // entry when it wraps a single system as a compound.
    qo_hvcoordsys* hv = qo_hvcoordsys_new_extended_errext(
        map_name(QO_TYPE_HVCOORDSYS, name, auth, orig, empty), static_cast<qo_coordsys*>(horizontal.get()),
        static_cast<qo_vertcs*>(vertical.get()), err);
    if (!hv)
        return nullptr;
    horizontal.release(), vertical.release();
    finish_container(hv, parts, orig);
    if (parts.common.metadata)
        qo_hvcoordsys_metadata_set(hv, static_cast<qo_metadata*>(parts.common.metadata.release()));
    return hv;
}

qo_xd* qo_pxml_xd_from_hvcoordsys(const void* obj, const char* auth, int flags)
{
    if (!writable(obj, qo_hvcoordsys_p(obj), flags))
        return nullptr;
    const auto* hv = static_cast<const qo_hvcoordsys*>(obj);
    char nbuf[80];
    Element el(obj, "hvcoordsys", flags);
    el.attr("name", written_name(obj, QO_TYPE_HVCOORDSYS, auth, flags, nbuf));
    // The horizontal part may be geographic or projected, so it goes through the chooser; the
    // vertical part has only one type.
    el.child(qo_pxml_xd_from_coordsys(qo_hvcoordsys_coordsys(hv), auth, el.flags()));
    el.child(qo_pxml_xd_from_vertcs(qo_hvcoordsys_vertcs(hv), auth, el.flags()));
    return el.finish(qo_hvcoordsys_metadata(hv), auth);
}

// An adjusted system keeps its name as read and carries no authority or metadata of its own.
void* qo_pxml_xd_to_adjhcs(const qo_xd* e, const char* auth, qo_errext* err)
{
    qo_err_clear(err);
    if (!e)
        return nullptr;
    const char* name = name_of(e);
    Walk w(name, err);
    // This reader uses a plain holder for the display name instead of Parts, as it has no use for
    // authority, metadata or parameters.
    Own horizontal, method, array, unit, dispname;
    for (const qo_xd* c = e->child; c; c = c->next) {
        const int type = child_type(c);
        // There is no final else here, so children of other types, AUTHORITY and METADATA among
        // them, are skipped without an error.
        if (type == QO_TYPE_GEOGCS || type == QO_TYPE_PROJCS)
            w.read(c, horizontal, 404, horizontal_reader(type), auth);
        else if (type == QO_TYPE_LINUNIT)
            w.read(c, unit, 416, qo_pxml_xd_to_linunit, auth);
        else if (type == QO_TYPE_ANGUNIT)
            w.read(c, unit, 416, qo_pxml_xd_to_angunit, auth);
        else if (type == QO_TYPE_UNIT)
            w.read(c, unit, 416, qo_pxml_xd_to_unit, auth);
        else if (type == QO_TYPE_HTMETHOD)
            w.read(c, method, 407, qo_pxml_xd_to_htmethod, auth);
        else if (type == QO_TYPE_ARRAY)
            w.read(c, array, 402, qo_pxml_xd_to_array, auth);
        else if (type == QO_TYPE_DISPNAME)
            w.read(c, dispname, 470, qo_pxml_xd_to_dispname, auth);
    }
    if (w.failed())
        return nullptr;
    // The name is passed on without map_name, which is also why finish_header below gets null for
    // the original name.
    qo_adjhcs* adj = qo_adjhcs_new_errext(name, static_cast<qo_coordsys*>(horizontal.get()),
                                          static_cast<qo_htmethod*>(method.get()),
                                          static_cast<qo_array*>(array.get()),
                                          static_cast<qo_unit*>(unit.get()), err);
    if (!adj)
        return nullptr;
    horizontal.release(), method.release(), array.release(), unit.release();
    finish_header(adj, nullptr);
    // The display name goes to the object only now, through the general setter that the array
    // reader uses as well.
    if (dispname)
        qo_object_dispname_set(adj, static_cast<qo_dispname*>(dispname.release()));
    return adj;
}

// Its parts are written with the caller's flags, each the outermost object of its own
// subtree; only the adjusted system's own DISPNAME follows the flags.
qo_xd* qo_pxml_xd_from_adjhcs(const void* obj, const char* auth, int flags)
{
    if (!writable(obj, qo_adjhcs_p(obj), flags))
        return nullptr;
    const auto* adj = static_cast<const qo_adjhcs*>(obj);
    Element el(obj, "adjhcs", flags, false);
    // The header name is written directly, without written_name, to match the reader, which does
    // not map it either.
    el.attr("name", qo_header_get_name(obj));
    el.child(qo_pxml_xd_from_coordsys(qo_adjhcs_coordsys(adj), auth, flags));
    el.child(qo_pxml_xd_from_htmethod(qo_adjhcs_htmethod(adj), auth, flags));
    el.child(qo_pxml_xd_from_array(qo_adjhcs_array(adj), auth, flags));
    el.child(qo_pxml_xd_from_unit(qo_adjhcs_unit(adj), auth, flags));
    return el.finish();
}

void* qo_pxml_xd_to_geogtran(const qo_xd* e, const char* auth, qo_errext* err)
{
    qo_err_clear(err);
    if (!e)
        return nullptr;
    const char* name = name_of(e);
    Walk w(name, err);
    Parts parts;
    Own source, target, method;
    for (const qo_xd* c = e->child; c; c = c->next) {
        const int type = child_type(c);
        // The first GEOGCS becomes the source and the next the target. A third goes to the target
        // holder again, which is already full by then.
        if (type == QO_TYPE_GEOGCS)
            w.read(c, source ? target : source, 406, qo_pxml_xd_to_geogcs, auth);
        else if (type == QO_TYPE_METHOD)
            w.read(c, method, 410, qo_pxml_xd_to_method, auth);
        else if (type == QO_TYPE_PARAMETER)
            w.parameter(c, parts.slots, auth);
        else
            parts.common.read(w, c, type, true, auth);
    }
    if (w.failed())
        return nullptr;
    char orig[80], empty[80] = "";
    // Source and target have the same type, so the compiler would not notice if they were
    // exchanged; the transformation would then run the wrong way.
    qo_geogtran* gt = qo_geogtran_new_errext(map_name(QO_TYPE_GEOGTRAN, name, auth, orig, empty),
                                             static_cast<qo_geogcs*>(source.get()),
                                             static_cast<qo_geogcs*>(target.get()),
                                             static_cast<qo_method*>(method.get()), parts.parameters(), err);
    if (!gt)
        return nullptr;
    // Four sets of parts change owner here: the two systems, the method and, on the next line, the
    // parameters.
    source.release(), target.release(), method.release();
    parts.release_slots();
    finish_container(gt, parts, orig);
    if (parts.common.metadata)
        qo_geogtran_metadata_set(gt, static_cast<qo_metadata*>(parts.common.metadata.release()));
    return gt;
}

qo_xd* qo_pxml_xd_from_geogtran(const void* obj, const char* auth, int flags)
{
    if (!writable(obj, qo_geogtran_p(obj), flags))
        return nullptr;
    const auto* gt = static_cast<const qo_geogtran*>(obj);
    char nbuf[80];
    Element el(obj, "geogtran", flags);
    el.attr("name", written_name(obj, QO_TYPE_GEOGTRAN, auth, flags, nbuf));
    // The order of these two lines carries meaning: the reader knows source and target only by
    // which GEOGCS comes first.
    el.child(qo_pxml_xd_from_geogcs(qo_geogtran_geogcs1(gt), auth, el.flags()));
    el.child(qo_pxml_xd_from_geogcs(qo_geogtran_geogcs2(gt), auth, el.flags()));
    el.child(qo_pxml_xd_from_method(qo_geogtran_method(gt), auth, el.flags()));
    write_parameters(el, reinterpret_cast<void* const*>(qo_geogtran_parameters_ptr(gt)), auth);
    return el.finish(qo_geogtran_metadata(gt), auth);
}

void* qo_pxml_xd_to_verttran(const qo_xd* e, const char* auth, qo_errext* err)
{
    qo_err_clear(err);
    if (!e)
        return nullptr;
    const char* name = name_of(e);
    Walk w(name, err);
    Parts parts;
    Own horizontal, source, target, method;
    for (const qo_xd* c = e->child; c; c = c->next) {
        const int type = child_type(c);
        // The horizontal system has its own holder, so it may stand before, between or after the
        // two vertical systems without disturbing their roles.
        if (type == QO_TYPE_GEOGCS || type == QO_TYPE_PROJCS)
            w.read(c, horizontal, 404, horizontal_reader(type), auth);
        else if (type == QO_TYPE_VERTCS)
            w.read(c, source ? target : source, 418, qo_pxml_xd_to_vertcs, auth);
        else if (type == QO_TYPE_VTMETHOD)
            w.read(c, method, 417, qo_pxml_xd_to_vtmethod, auth);
        else if (type == QO_TYPE_PARAMETER)
            w.parameter(c, parts.slots, auth);
        else
            parts.common.read(w, c, type, true, auth);
    }
    if (w.failed())
        return nullptr;
    char orig[80], empty[80] = "";
    // The constructor takes the horizontal system first, then source and target, then the method
    // and the parameters. A part that is absent from the document goes in as null.
    qo_verttran* vt = qo_verttran_new_errext(
        map_name(QO_TYPE_VERTTRAN, name, auth, orig, empty), static_cast<qo_coordsys*>(horizontal.get()),
        static_cast<qo_vertcs*>(source.get()), static_cast<qo_vertcs*>(target.get()),
        static_cast<qo_vtmethod*>(method.get()), parts.parameters(), err);
    if (!vt)
        return nullptr;
    // Each of the four holders must be released, or its part would be deleted under the finished
    // transformation when the function returns.
    horizontal.release(), source.release(), target.release(), method.release();
    parts.release_slots();
    finish_container(vt, parts, orig);
    if (parts.common.metadata)
        qo_verttran_metadata_set(vt, static_cast<qo_metadata*>(parts.common.metadata.release()));
    return vt;
}

qo_xd* qo_pxml_xd_from_verttran(const void* obj, const char* auth, int flags)
{
    if (!writable(obj, qo_verttran_p(obj), flags))
        return nullptr;
    const auto* vt = static_cast<const qo_verttran*>(obj);
    char nbuf[80];
    Element el(obj, "verttran", flags);
    el.attr("name", written_name(obj, QO_TYPE_VERTTRAN, auth, flags, nbuf));
    el.child(qo_pxml_xd_from_coordsys(qo_verttran_coordsys(vt), auth, el.flags()));
    // The source has to be written before the target, because the reader tells them apart by
    // position alone.
    el.child(qo_pxml_xd_from_vertcs(qo_verttran_vertcs1(vt), auth, el.flags()));
    el.child(qo_pxml_xd_from_vertcs(qo_verttran_vertcs2(vt), auth, el.flags()));
    el.child(qo_pxml_xd_from_vtmethod(qo_verttran_vtmethod(vt), auth, el.flags()));
    write_parameters(el, reinterpret_cast<void* const*>(qo_verttran_parameters_ptr(vt)), auth);
    return el.finish(qo_verttran_metadata(vt), auth);
}

void* qo_pxml_xd_to_coordsys(const qo_xd* e, const char* auth, qo_errext* err)
{
    // err is cleared here so that the 426 below does not stand beside an older error; the reader
    // chosen clears it again itself.
    qo_err_clear(err);
    if (!e)
        return nullptr;
    const int type = child_type(e);
    // Only the two horizontal types are accepted. A VERTCS or a compound is reported with 426
    // under the name of the element found.
    if (type == QO_TYPE_GEOGCS || type == QO_TYPE_PROJCS)
        return horizontal_reader(type)(e, auth, err);
    report(err, 426, e->name);
    return nullptr;
}

// Used where a container holds a horizontal system of either type: HVCOORDSYS, ADJHCS and
// VERTTRAN. An object of another type gives null, and flags pass through unchanged, so the caller
// decides whether the system is written as an inner or an outermost object.
qo_xd* qo_pxml_xd_from_coordsys(const void* obj, const char* auth, int flags)
{
    if (qo_geogcs_p(obj))
        return qo_pxml_xd_from_geogcs(obj, auth, flags);
    if (qo_projcs_p(obj))
        return qo_pxml_xd_from_projcs(obj, auth, flags);
    return nullptr;
}

}  // extern "C"
