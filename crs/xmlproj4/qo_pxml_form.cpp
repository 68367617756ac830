// XML form entries of the formatter table: text to object (parse, choose the element for
// the type asked for, read it) and object to text (build the element tree, write it into
// the caller's buffer). One table joins each type bit to its element reader and writer.
#include <cstdio>

#include "crs/core/qo_header.h"
#include "crs/core/qo_hvcoordsys.h"
#include "crs/xmlproj4/qo_pxml_utils.h"

using namespace qo_pxml;

namespace {

// Both directions run through one lookup by type. Reading parses the text into a tree, settles on
// the root or a nested element, and calls the reader of the matching row. Writing calls the row's
// writer for a new tree and prints that tree into the caller's buffer. The tree is owned by the
// entry function in both cases and goes away when it returns.
struct ElementKind {
    int type;
    Reader reader;
    Writer writer;
};

// A type needs a row here to be reachable from the two entries: without one, reading returns null
// and writing returns -1.
constexpr ElementKind kElements[] = {
    {QO_TYPE_GEOGCS, qo_pxml_xd_to_geogcs, qo_pxml_xd_from_geogcs},
    {QO_TYPE_PROJCS, qo_pxml_xd_to_projcs, qo_pxml_xd_from_projcs},
    {QO_TYPE_GEOXYZCS, qo_pxml_xd_to_geoxyzcs, qo_pxml_xd_from_geoxyzcs},
    {QO_TYPE_VERTCS, qo_pxml_xd_to_vertcs, qo_pxml_xd_from_vertcs},
    {QO_TYPE_HVCOORDSYS, qo_pxml_xd_to_hvcoordsys, qo_pxml_xd_from_hvcoordsys},
    {QO_TYPE_ADJHCS, qo_pxml_xd_to_adjhcs, qo_pxml_xd_from_adjhcs},
    {QO_TYPE_GEOGTRAN, qo_pxml_xd_to_geogtran, qo_pxml_xd_from_geogtran},
    {QO_TYPE_VERTTRAN, qo_pxml_xd_to_verttran, qo_pxml_xd_from_verttran},
    {QO_TYPE_DATUM, qo_pxml_xd_to_datum, qo_pxml_xd_from_datum},
    {QO_TYPE_VDATUM, qo_pxml_xd_to_vdatum, qo_pxml_xd_from_vdatum},
    {QO_TYPE_PRIMEM, qo_pxml_xd_to_primem, qo_pxml_xd_from_primem},
    {QO_TYPE_SPHEROID, qo_pxml_xd_to_spheroid, qo_pxml_xd_from_spheroid},
    {QO_TYPE_PARAMETER, qo_pxml_xd_to_parameter, qo_pxml_xd_from_parameter},
    {QO_TYPE_PROJECTION, qo_pxml_xd_to_projection, qo_pxml_xd_from_projection},
    {QO_TYPE_METHOD, qo_pxml_xd_to_method, qo_pxml_xd_from_method},
    {QO_TYPE_HTMETHOD, qo_pxml_xd_to_htmethod, qo_pxml_xd_from_htmethod},
    {QO_TYPE_VTMETHOD, qo_pxml_xd_to_vtmethod, qo_pxml_xd_from_vtmethod},
    {QO_TYPE_LINUNIT, qo_pxml_xd_to_linunit, qo_pxml_xd_from_linunit},
    {QO_TYPE_ANGUNIT, qo_pxml_xd_to_angunit, qo_pxml_xd_from_angunit},
    {QO_TYPE_AREAUNIT, qo_pxml_xd_to_areaunit, qo_pxml_xd_from_areaunit},
    {QO_TYPE_PARAMUNIT, qo_pxml_xd_to_paramunit, qo_pxml_xd_from_paramunit},
    {QO_TYPE_SCALEUNIT, qo_pxml_xd_to_scaleunit, qo_pxml_xd_from_scaleunit},
    {QO_TYPE_TIMEUNIT, qo_pxml_xd_to_timeunit, qo_pxml_xd_from_timeunit},
    {QO_TYPE_UNIT, qo_pxml_xd_to_unit, qo_pxml_xd_from_unit},
    {QO_TYPE_METADATA, qo_pxml_xd_to_metadata, qo_pxml_xd_from_metadata},
    {QO_TYPE_AUTHORITY, qo_pxml_xd_to_authority, qo_pxml_xd_from_authority},
    {QO_TYPE_DISPNAME, qo_pxml_xd_to_dispname, qo_pxml_xd_from_dispname},
    {QO_TYPE_ARRAY, qo_pxml_xd_to_array, qo_pxml_xd_from_array},
};

// The match is by equality, not by shared bits, so a mask of several types finds a row only if
// that exact value is listed.
const ElementKind* element_kind(int type)
{
    for (const ElementKind& k : kElements)
        if (k.type == type)
            return &k;
    return nullptr;
}

constexpr char kEntry[] = "qo_pxml_str_to_object";

void report_type(const qo_xd* root, int wanted, qo_errext* err)
{
    char message[QO_ERR_TEXT_SIZE];
    // The message joins the root's name and the name of the wanted type in brackets; snprintf cuts
    // it to the buffer if the names are long.
    std::snprintf(message, sizeof message, "%s (%s)", root->name, qo_type_to_name(wanted));
    report(err, 603, root->name, message);
}

// A compound system asked for from a document holding a horizontal or a vertical system.
void* read_as_compound(const qo_xd* root, const char* auth, qo_errext* err)
{
    const int type = child_type(root);
    Own horizontal, vertical;
    // Both types have a row in kElements, so the result of element_kind can be used here without a
    // null test.
    if (type == QO_TYPE_PROJCS || type == QO_TYPE_GEOGCS)
        horizontal.reset(element_kind(type)->reader(root, auth, err));
    else if (type == QO_TYPE_VERTCS)
        vertical.reset(qo_pxml_xd_to_vertcs(root, auth, err));
    // Reached for a root of another type and also when the right reader failed; either way the
    // caller gets 603.
    if (!horizontal && !vertical) {
        report_type(root, QO_TYPE_HVCOORDSYS, err);
        return nullptr;
    }
    // One of the two parts is null here, since a single root fills only one of them. The compound
    // gets an empty name because the document gives none for it.
    qo_hvcoordsys* hv = qo_hvcoordsys_new_extended_errext("", static_cast<qo_coordsys*>(horizontal.get()),
                                                          static_cast<qo_vertcs*>(vertical.get()), err);
    if (!hv)
        return nullptr;
    // Ownership passes only after the constructor succeeded; on failure the holders still delete
    // the part.
    horizontal.release(), vertical.release();
    return hv;
}

}  // namespace

extern "C" {

void* qo_pxml_str_to_object(int type, const char* text, const char* auth, qo_errext* err)
{
    qo_err_clear(err);
    if (!text || !*text) {
        report(err, 601, kEntry);
        return nullptr;
    }
    char msg[QO_XD_MSG_SIZE];
    Tree tree(qo_vxml_load_buf(text, msg));
    if (!tree) {
        report(err, 602, kEntry, msg);
        return nullptr;
    }
    // This pointer goes into the tree, so the tree must stay alive until the reader has returned.
    const qo_xd* chosen = tree.get();
    // Type 0 accepts whatever the root is, and a mask accepts a root of any type in it. Otherwise
    // a compound request tries to wrap the root, and other requests look for an element with the
    // wanted type's name, such as the SPHEROID inside a GEOGCS document.
    if (type != 0 && !(type & child_type(chosen))) {
        if (type == QO_TYPE_HVCOORDSYS)
            return read_as_compound(chosen, auth, err);
        chosen = qo_xd_find(tree.get(), qo_type_to_name(type));
        if (!chosen) {
            report_type(tree.get(), type, err);
            return nullptr;
        }
    }
    const ElementKind* kind = element_kind(child_type(chosen));
    return kind ? kind->reader(chosen, auth, err) : nullptr;
}

int qo_pxml_object_to_str(const void* obj, const char* auth, int flags, int size, char* dst)
{
    if (!dst)
        return -1;
    // The buffer is emptied first, so the early returns below leave a valid empty string when
    // there is room for one.
    if (size > 0)
        dst[0] = '\0';
    // Something that is no object, or a hidden object without flag 0x4000, counts as success with
    // empty text and not as an error.
    if (!qo_object_p(obj) || (qo_object_is_hidden(obj) && !(flags & 0x4000)))
        return 0;
    const ElementKind* kind = element_kind(qo_object_type(obj));
    if (!kind)
        return -1;
    Tree tree(kind->writer(obj, auth, flags));
    if (!tree)
        return -1;
    // Flag 0x100 wins over 0x200: flags 0x300 give mode 65, 0x200 alone gives 66, and neither
    // gives 64.
    const int mode = (flags & 0x100) ? 65 : (flags & 0x200) ? 66 : 64;
    char msg[QO_XD_MSG_SIZE];
    const int rc = qo_vxml_save_buf(dst, size, tree.get(), mode, msg);
    // A failed save may have written part of the text, so the buffer is emptied again.
    if (rc != 0 && size > 0)
        dst[0] = '\0';
    return rc;
}

}  // extern "C"
