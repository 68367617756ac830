// XML elements of the vertical types (vertical datums, vertical coordinate systems, vertical
// transformations) and of the twelve auxiliary tables of every type (code changes, deprecations,
// synonyms, code ranges, display names, descriptions, definition macros, area information, area
// codes, versions, transformation exceptions, GCS-VCS pairs) of the XML-file database. An
// auxiliary element is named after its table's type; its readers fill the record body only.
#include <cstring>

#include "crs/core/qo_deflists.h"
#include "crs/core/qo_header.h"
#include "crs/core/qo_unicode.h"
#include "crs/db/qo_db_xml_internal.h"

namespace xmlaux {

using namespace xmlrec;

// These two are the only parameter codes a vertical coordinate system accepts; vertcs_parameters
// reports a child with another code under 110.
constexpr int kVerticalShift = 100006, kDirection = 100007;

// The coordinate-system and transformation types of an exception's table; false for other tables.
bool exception_types(int table, int* cs, int* grid) {
  // On false the two outputs are left untouched, so callers start them at 0 and must stop. On true
  // the transformation type is the table itself: kVerttran gives kVertcs for the coordinate
  // systems and kVerttran for the transformations.
  if (table != kGeogtran && table != kVerttran) return false;
  *cs = table == kGeogtran ? kGeogcs : kVertcs;
  *grid = table;
  return true;
}

// An element of the table's type starting with a code attribute of that type.
qo_xd* coded_element(int type, const char* attr, int code, int options, int mode) {
  qo_xd* e = new_element(type, mode);
  // The new element belongs to this function until it is returned, so a failed code attribute must
  // release it here; the caller sees only null and has nothing left to free. After a good return
  // the caller owns it and passes it on to finish.
  if (e != nullptr && !add_code(e, attr, type, code, options)) {
    qo_xd_free_list(e);
    return nullptr;
  }
  return e;
}

// The parameter children of a vertical coordinate system: the vertical shift (slot 0) and the
// direction (slot 1) only.
void vertcs_parameters(Reader& r, qo_db_parm_slot* slots) {
  // A bad child is reported and skipped rather than ending the loop, so one pass reports the
  // faults of all children. Nothing is returned: the caller learns of a failure from r.ok().
  for (const qo_xd* c = r.element()->child; c != nullptr; c = c->next) {
    const char* code_text = nullptr;
    const char* value = nullptr;
    int pc = 0;
    // parameter_child has already reported the child when it answers false, so a second report
    // here would only repeat it.
    if (!parameter_child(r, c, &code_text, &value, &pc)) continue;
    // An unknown parameter comes back as code 0 and is therefore caught here too, before the slot
    // lookup.
    if (pc != kVerticalShift && pc != kDirection) {
      r.fail(110, code_text);
      continue;
    }
    // A slot whose code is not 0 is already taken, so a second child with code 100006 finds the
    // first one's code in its slot and is reported under 107. This works only because the caller
    // cleared the slots beforehand.
    const int slot = qo_parmlist_index_from_code(pc);
    if (slot < 0 || slot > 23 || slots[slot].code != 0) {
      r.fail(107, code_text);
      continue;
    }
    slots[slot].code = pc;
    // number_text reports a text that is not a number by itself. The slot then stays marked as
    // used, but the record is refused by the caller's ok() test.
    slots[slot].value = r.number_text(value);
  }
}

}  // namespace xmlaux

using namespace xmlaux;

extern "C" {

// ---- vdatum ------------------------------------------------------------------------------------

int qo_db_xml_load_vdatum(qo_db_ff_rec* rec, int, const qo_xd* e, const char* where, qo_errext* err) {
  Reader r(e, where, err);
  // A code that fails its check is reported under the given message number and comes back as 0.
  // The loaders test ok() rather than the value, and here the record is touched only after that
  // test.
  const int code = r.code("code", kVdatum, 101);
  if (!r.ok()) return -1;
  set_name(rec, r.attr("name"));
  rec->body.data.vdatum.code = code;
  return 0;
}

qo_xd* qo_db_xml_save_vdatum(const qo_db_ff_rec* rec, int, int options, int mode) {
  qo_xd* e = new_element(kVdatum, mode);
  // The null test comes first so that the header writer is never handed a missing element; finish
  // gives the element up if the header could not be written.
  return finish(e, e != nullptr && qo_db_xml_save_hdr(rec, e, kVdatum, options) == 0);
}

// ---- vertcs ------------------------------------------------------------------------------------

int qo_db_xml_load_vertcs(qo_db_ff_rec* rec, int, const qo_xd* e, const char* where, qo_errext* err) {
  Reader r(e, where, err);
  qo_db_vertcs_data d;
  // Clearing matters beyond tidiness: vertcs_parameters takes a nonzero slot code as a duplicate,
  // so leftover bytes would refuse good parameters.
  std::memset(&d, 0, sizeof d);
  d.code = r.code("code", kVertcs, 101);
  d.datum = r.code("hvdatum", kHvdatum, 208);
  d.linunit = r.code("linunit", kLinunit, 212);
  vertcs_parameters(r, d.parms);
  // All attributes and children are read before this single test, so one bad element reports all
  // its failures together. The data is built in a local and copied over whole, leaving the record
  // unchanged on failure.
  if (!r.ok()) return -1;
  set_name(rec, r.attr("name"));
  rec->body.data.vertcs = d;
  return 0;
}

qo_xd* qo_db_xml_save_vertcs(const qo_db_ff_rec* rec, int, int options, int mode) {
  const qo_db_vertcs_data& d = rec->body.data.vertcs;
  qo_xd* e = new_element(kVertcs, mode);
  if (e == nullptr) return nullptr;
  // The chain stops at the first attribute that cannot be added, and finish then frees the partly
  // built element. The null argument says that this type has no dataset.
  return finish(e, qo_db_xml_save_hdr(rec, e, kVertcs, options) == 0 && add_code(e, "hvdatum", kHvdatum, d.datum, options) &&
                       add_code(e, "linunit", kLinunit, d.linunit, options) &&
                       write_parameters(e, d.parms, nullptr, options, mode));
}

// ---- verttran ----------------------------------------------------------------------------------

int qo_db_xml_load_verttran(qo_db_ff_rec* rec, int, const qo_xd* e, const char* where, qo_errext* err) {
  Reader r(e, where, err);
  qo_db_verttran_data d;
  std::memset(&d, 0, sizeof d);
  d.code = r.code("code", kVerttran, 101);
  // Receives the type of the coordinate system that was found, which the method check further down
  // needs; it stays 0 if none is filled in.
  int cs_type = 0;
  d.coordsys = r.optional_code("coordsys", kCoordsys, 219, &cs_type);
  d.vertcs1 = r.code("vertcs1", kVertcs, 220);
  d.vertcs2 = r.code("vertcs2", kVertcs, 221);
  d.vtmethod = csvline::code_of(r.attr("vtmethod"), kVtmethod, nullptr);
  // Method code 0 means the text named no method, so the list is not searched. Both an unknown
  // text and a code without a list entry end as null and are reported under 222.
  const qo_vtm_vector* vtm = d.vtmethod != 0 ? qo_vtmethlist_from_code(d.vtmethod) : nullptr;
  if (vtm == nullptr) r.fail(222, r.attr("vtmethod"));
  read_parameters(r, kVerttran, d.parms, d.dataset, 128);
  // This test also protects the lines below: a null vtm has been reported by now, so ok() is false
  // and needs_coords is never read through a null pointer.
  if (!r.ok()) return -1;
  // needs_coords is a mask of type bits, 0 when the method works without a coordinate system.
  // Otherwise an absent coordsys, which optional_code lets pass as 0, is refused with 123, and one
  // whose type shares no bit with the mask with 115.
  if (vtm->needs_coords != 0) {
    if (d.coordsys == 0) {
      r.fail_plain(123);
      return -1;
    }
    if ((cs_type & vtm->needs_coords) == 0) {
      r.fail(115, r.attr("vtmethod"));
      return -1;
    }
  }
  set_name(rec, r.attr("name"));
  rec->body.data.verttran = d;
  return 0;
}

qo_xd* qo_db_xml_save_verttran(const qo_db_ff_rec* rec, int, int options, int mode) {
  const qo_db_verttran_data& d = rec->body.data.verttran;
  qo_xd* e = new_element(kVerttran, mode);
  if (e == nullptr) return nullptr;
  bool ok = qo_db_xml_save_hdr(rec, e, kVerttran, options) == 0;
  // The attribute is left out when there is no coordinate system; the loader reads a missing
  // coordsys as 0 again, so the record survives a round trip.
  if (ok && d.coordsys != 0) ok = add_code(e, "coordsys", kCoordsys, d.coordsys, options);
  // The copy is limited by the size of the record's field, not of this buffer, so the buffer must
  // not become smaller than the field. The same holds for the local text copies in the other
  // writers.
  char dataset[81];
  qo_strncpy(dataset, d.dataset, sizeof d.dataset);
  return finish(e, ok && add_code(e, "vertcs1", kVertcs, d.vertcs1, options) &&
                       add_code(e, "vertcs2", kVertcs, d.vertcs2, options) &&
                       add_code(e, "vtmethod", kVtmethod, d.vtmethod, options) &&
                       write_parameters(e, d.parms, dataset, options, mode));
}

// ---- area code ---------------------------------------------------------------------------------

int qo_db_xml_load_areacode(qo_db_ff_rec* rec, int type, const qo_xd* e, const char* where, qo_errext* err) {
  Reader r(e, where, err);
  const int code = r.code("code", type, 101);
  if (!r.ok()) return -1;
  qo_db_rec_areacode& a = rec->body.areacode;
  a.code = code;
  a.areacode = qo_atoi(r.attr("areacode"));
  a.accuracy = 0;
  if (type == kGeogtran || type == kVerttran) {
    const char* text = r.attr("accuracy");
    // Only the two transformation types carry an accuracy. A missing one becomes 999.0, while for
    // other types the field stays 0 and the attribute is not looked at.
    a.accuracy = text[0] == 0 ? 999.0 : r.number_text(text);
  }
  // A second test is needed because number_text can fail after the first one. The body is partly
  // filled by then, so a caller must drop the record on -1.
  return r.ok() ? 0 : -1;
}

qo_xd* qo_db_xml_save_areacode(const qo_db_ff_rec* rec, int type, int options, int mode) {
  const qo_db_rec_areacode& a = rec->body.areacode;
  qo_xd* e = coded_element(type, "code", a.code, options, mode);
  if (e == nullptr) return nullptr;
  bool ok = add_decimal(e, "areacode", a.areacode);
  // Same condition as in the loader, so the attribute appears just where it is read back. An
  // accuracy that was missing on load is written out as 999.
  if (ok && (type == kGeogtran || type == kVerttran)) ok = add_number(e, "accuracy", a.accuracy);
  return finish(e, ok);
}

// ---- area information --------------------------------------------------------------------------

int qo_db_xml_load_areainfo(qo_db_ff_rec* rec, int type, const qo_xd* e, const char* where, qo_errext* err) {
  Reader r(e, where, err);
  const int code = r.code("code", type, 101);
  if (!r.ok()) return -1;
  qo_db_rec_areainfo& a = rec->body.areainfo;
  a.code = code;
  // The object type comes from the table being read, not from an attribute, so the writer has no
  // attribute for it either.
  a.objtype = type;
  qo_str_utf8_to_uni(a.folder, r.attr("category"), 256);
  qo_str_utf8_to_uni(a.area, r.attr("areaname"), 80);
  return 0;
}

qo_xd* qo_db_xml_save_areainfo(const qo_db_ff_rec* rec, int type, int options, int mode) {
  const qo_db_rec_areainfo& a = rec->body.areainfo;
  qo_xd* e = coded_element(type, "code", a.code, options, mode);
  if (e == nullptr) return nullptr;
  // The last arguments limit the UTF-8 length in bytes. The 240 is three times the 80 that the
  // loader passes, and UTF-8 needs at most three bytes for one UTF-16 unit; a surrogate pair takes
  // four for its two units.
  return finish(e, add_utf16(e, "category", a.folder, 1024) && add_utf16(e, "areaname", a.area, 240));
}

// ---- code change -------------------------------------------------------------------------------

int qo_db_xml_load_codechange(qo_db_ff_rec* rec, int type, const qo_xd* e, const char* where, qo_errext* err) {
  Reader r(e, where, err);
  // Both codes are read before the test, so an element with two bad codes gets two reports.
  const int old_code = r.code("old_code", type, 101);
  const int new_code = r.code("new_code", type, 101);
  if (!r.ok()) return -1;
  rec->body.codechange = {old_code, new_code};
  return 0;
}

qo_xd* qo_db_xml_save_codechange(const qo_db_ff_rec* rec, int type, int options, int mode) {
  qo_xd* e = new_element(type, mode);
  if (e == nullptr) return nullptr;
  // The old code is written as a plain number whatever the options say, which is why coded_element
  // is not used here; only the new code follows the options.
  return finish(e, add_decimal(e, "old_code", rec->body.codechange.old_code) &&
                       add_code(e, "new_code", type, rec->body.codechange.new_code, options));
}

// ---- code range --------------------------------------------------------------------------------

int qo_db_xml_load_coderange(qo_db_ff_rec* rec, int, const qo_xd* e, const char*, qo_errext*) {
  // No Reader is involved: nothing is reported, missing attributes count as empty texts and the
  // answer is 0 for every element. Checks on the range itself do not happen here.
  qo_db_rec_coderange& c = rec->body.coderange;
  c.min_code = qo_atoi(qo_xd_get_attr(e, "min_code", ""));
  c.max_code = qo_atoi(qo_xd_get_attr(e, "max_code", ""));
  qo_strncpy(c.authname, qo_xd_get_attr(e, "authority", ""), sizeof c.authname);
  qo_strncpy(c.authver, qo_xd_get_attr(e, "version", ""), sizeof c.authver);
  return 0;
}

qo_xd* qo_db_xml_save_coderange(const qo_db_ff_rec* rec, int type, int, int mode) {
  const qo_db_rec_coderange& c = rec->body.coderange;
  qo_xd* e = new_element(type, mode);
  if (e == nullptr) return nullptr;
  char authname[84], authver[28];
  qo_strncpy(authname, c.authname, sizeof c.authname);
  qo_strncpy(authver, c.authver, sizeof c.authver);
  return finish(e, add_decimal(e, "min_code", c.min_code) && add_decimal(e, "max_code", c.max_code) &&
                       add_text(e, "authority", authname) && add_text(e, "version", authver));
}

// ---- definition macro --------------------------------------------------------------------------

int qo_db_xml_load_defstring(qo_db_ff_rec* rec, int type, const qo_xd* e, const char* where, qo_errext* err) {
  Reader r(e, where, err);
  const int code = r.code("code", type, 101);
  if (!r.ok()) return -1;
  rec->body.defstring.code = code;
  qo_strncpy(rec->body.defstring.macro, r.attr("macro"), sizeof rec->body.defstring.macro);
  return 0;
}

qo_xd* qo_db_xml_save_defstring(const qo_db_ff_rec* rec, int type, int, int mode) {
  qo_xd* e = new_element(type, mode);
  if (e == nullptr) return nullptr;
  char macro[84];
  qo_strncpy(macro, rec->body.defstring.macro, 80);
  // The code goes out as a plain decimal, so this writer has no use for the options that other
  // tables pass to add_code.
  return finish(e, add_decimal(e, "code", rec->body.defstring.code) && add_text(e, "macro", macro));
}

// ---- deprecation -------------------------------------------------------------------------------

int qo_db_xml_load_deprecated(qo_db_ff_rec* rec, int type, const qo_xd* e, const char* where, qo_errext* err) {
  Reader r(e, where, err);
  const int code = r.code("code", type, 101);
  const int status = qo_string_to_status(r.attr("status"));
  // A status below 1 is no known status word. It is reported before the ok() test, so a bad code
  // and a bad status in the same element both show up.
  if (status < 1) r.fail(134, r.attr("status"));
  if (!r.ok()) return -1;
  rec->body.deprecated = {code, status};
  return 0;
}

qo_xd* qo_db_xml_save_deprecated(const qo_db_ff_rec* rec, int type, int options, int mode) {
  qo_xd* e = coded_element(type, "code", rec->body.deprecated.code, options, mode);
  if (e == nullptr) return nullptr;
  char status[64];
  // The status is stored as a number and written as its word in lower case; the loader turns the
  // word back with qo_string_to_status.
  qo_strlower(status, qo_status_to_string(rec->body.deprecated.status));
  return finish(e, add_text(e, "status", status));
}

// ---- description and display name --------------------------------------------------------------

int qo_db_xml_load_description(qo_db_ff_rec* rec, int type, const qo_xd* e, const char* where, qo_errext* err) {
  Reader r(e, where, err);
  const int code = r.code("code", type, 101);
  if (!r.ok()) return -1;
  rec->body.description.code = code;
  // The text is kept as UTF-16 in the record and is UTF-8 in the file; the writer converts it back
  // through add_utf16.
  qo_str_utf8_to_uni(rec->body.description.text, r.attr("desc"), 256);
  return 0;
}

qo_xd* qo_db_xml_save_description(const qo_db_ff_rec* rec, int type, int options, int mode) {
  qo_xd* e = coded_element(type, "code", rec->body.description.code, options, mode);
  if (e == nullptr) return nullptr;
  // coded_element has already written the code as the first attribute, so only the text is left to
  // add.
  return finish(e, add_utf16(e, "desc", rec->body.description.text, 1024));
}

int qo_db_xml_load_dispname(qo_db_ff_rec* rec, int type, const qo_xd* e, const char* where, qo_errext* err) {
  Reader r(e, where, err);
  const int code = r.code("code", type, 101);
  if (!r.ok()) return -1;
  rec->body.dispname.code = code;
  qo_str_utf8_to_uni(rec->body.dispname.name, r.attr("name"), 80);
  return 0;
}

qo_xd* qo_db_xml_save_dispname(const qo_db_ff_rec* rec, int type, int options, int mode) {
  qo_xd* e = coded_element(type, "code", rec->body.dispname.code, options, mode);
  if (e == nullptr) return nullptr;
  return finish(e, add_utf16(e, "name", rec->body.dispname.name, 240));
}

// ---- exception ---------------------------------------------------------------------------------

int qo_db_xml_load_exception(qo_db_ff_rec* rec, int type, const qo_xd* e, const char* where, qo_errext* err) {
  int cs = 0, grid = 0;
  // Tables other than the two transformation types have no exceptions. They are turned away before
  // a Reader exists, so the -1 comes without a report.
  if (!exception_types(type, &cs, &grid)) return -1;
  Reader r(e, where, err);
  // The record is not cleared here, so a member added to it later needs its own assignment below.
  qo_db_rec_exception x;
  // The two crs codes are looked up among coordinate systems, the grid and nong codes among
  // transformations: in a kGeogtran element code1 must be a kGeogcs and grid-code1 a kGeogtran.
  x.crs_code1 = r.code("code1", cs, 101);
  x.crs_code2 = r.code("code2", cs, 101);
  x.grid_code1 = r.code("grid-code1", grid, 101);
  x.grid_dir1 = qo_atoi(r.attr("grid-dir1"));
  // The second transformation of a pair may be absent: an empty text or 0 gives 0 without a
  // report, while a code of another type is reported and gives -1.
  x.grid_code2 = r.optional_code("grid-code2", grid, 101);
  x.grid_dir2 = qo_atoi(r.attr("grid-dir2"));
  x.nong_code1 = r.code("nong-code1", grid, 101);
  x.nong_dir1 = qo_atoi(r.attr("nong-dir1"));
  x.nong_code2 = r.optional_code("nong-code2", grid, 101);
  if (x.nong_code2 < 0) return -1;
  x.nong_dir2 = qo_atoi(r.attr("nong-dir2"));
  if (!r.ok()) return -1;
  rec->body.exception = x;
  return 0;
}

qo_xd* qo_db_xml_save_exception(const qo_db_ff_rec* rec, int type, int options, int mode) {
  int cs = 0, grid = 0;
  // Tested before the element is created, so there is nothing to release on this path.
  if (!exception_types(type, &cs, &grid)) return nullptr;
  const qo_db_rec_exception& x = rec->body.exception;
  qo_xd* e = new_element(type, mode);
  if (e == nullptr) return nullptr;
  return finish(e, add_code(e, "code1", cs, x.crs_code1, options) && add_code(e, "code2", cs, x.crs_code2, options) &&
                       add_code(e, "grid-code1", grid, x.grid_code1, options) && add_decimal(e, "grid-dir1", x.grid_dir1) &&
                       add_code(e, "grid-code2", grid, x.grid_code2, options) && add_decimal(e, "grid-dir2", x.grid_dir2) &&
                       add_code(e, "nong-code1", grid, x.nong_code1, options) && add_decimal(e, "nong-dir1", x.nong_dir1) &&
                       add_code(e, "nong-code2", grid, x.nong_code2, options) && add_decimal(e, "nong-dir2", x.nong_dir2));
}

// ---- GCS-VCS pair ------------------------------------------------------------------------------

int qo_db_xml_load_gcsvcs(qo_db_ff_rec* rec, int type, const qo_xd* e, const char* where, qo_errext* err) {
  // A pair may stand under either of its two types. Whichever names the element, gcs-code must be
  // a kGeogcs and vcs-code a kVertcs, so the element's type does not change how the codes are
  // read.
  if (type != kGeogcs && type != kVertcs) return -1;
  Reader r(e, where, err);
  const int gcs = r.code("gcs-code", kGeogcs, 101);
  const int vcs = r.code("vcs-code", kVertcs, 101);
  if (!r.ok()) return -1;
  rec->body.gcsvcs = {gcs, vcs};
  return 0;
}

qo_xd* qo_db_xml_save_gcsvcs(const qo_db_ff_rec* rec, int type, int options, int mode) {
  // Accepts the same two types as the loader, so no element is written that could not be read
  // under its own name.
  if (type != kGeogcs && type != kVertcs) return nullptr;
  qo_xd* e = new_element(type, mode);
  if (e == nullptr) return nullptr;
  return finish(e, add_code(e, "gcs-code", kGeogcs, rec->body.gcsvcs.geogcs, options) &&
                       add_code(e, "vcs-code", kVertcs, rec->body.gcsvcs.vertcs, options));
}

// ---- synonym -----------------------------------------------------------------------------------

int qo_db_xml_load_synonym(qo_db_ff_rec* rec, int, const qo_xd* e, const char* where, qo_errext* err) {
  Reader r(e, where, err);
  qo_db_rec_synonym& s = rec->body.synonym;
  const char* syn = r.attr("syn_name");
  const char* act = r.attr("act_name");
  const char* auth = r.attr("authority");
  // Lengths are tested before copying so that an over-long name is refused instead of cut. A text
  // as long as the field is already too long, since the terminator needs the last byte. Missing
  // attributes are empty texts and pass.
  if (std::strlen(syn) >= sizeof s.synonym) r.fail(133, syn);
  if (std::strlen(act) >= sizeof s.actual) r.fail(133, act);
  if (std::strlen(auth) >= sizeof s.authority) {
    r.fail(133, auth);
    return -1;
  }
  if (!r.ok()) return -1;
  qo_strncpy(s.synonym, syn, sizeof s.synonym);
  qo_strncpy(s.actual, act, sizeof s.actual);
  qo_strncpy(s.authority, auth, sizeof s.authority);
  // Only the first letter counts: "TRUE", "true" and "t" give 1, while "1", "yes" or a missing
  // attribute give 0. The writer puts out TRUE or FALSE, which fits this test.
  const char m = r.attr("mistake")[0];
  s.mistake = m == 't' || m == 'T' ? 1 : 0;
  return 0;
}

qo_xd* qo_db_xml_save_synonym(const qo_db_ff_rec* rec, int type, int, int mode) {
  const qo_db_rec_synonym& s = rec->body.synonym;
  qo_xd* e = new_element(type, mode);
  if (e == nullptr) return nullptr;
  char syn[84], act[84], auth[28];
  qo_strncpy(syn, s.synonym, sizeof s.synonym);
  qo_strncpy(act, s.actual, sizeof s.actual);
  qo_strncpy(auth, s.authority, sizeof s.authority);
  return finish(e, add_text(e, "syn_name", syn) && add_text(e, "act_name", act) &&
                       add_text(e, "mistake", s.mistake != 0 ? "TRUE" : "FALSE") && add_text(e, "authority", auth));
}

// ---- version -----------------------------------------------------------------------------------

int qo_db_xml_load_version(qo_db_ff_rec* rec, int type, const qo_xd* e, const char* where, qo_errext* err) {
  Reader r(e, where, err);
  const int code = r.code("code", type, 101);
  if (!r.ok()) return -1;
  qo_db_rec_version& v = rec->body.version;
  v.code = code;
  // Unlike the names of a synonym, these two texts are not measured first; the copy is limited to
  // the field size and no report is made about their length.
  qo_strncpy(v.authname, r.attr("authority"), sizeof v.authname);
  qo_strncpy(v.authver, r.attr("version"), sizeof v.authver);
  return 0;
}

qo_xd* qo_db_xml_save_version(const qo_db_ff_rec* rec, int type, int options, int mode) {
  const qo_db_rec_version& v = rec->body.version;
  qo_xd* e = coded_element(type, "code", v.code, options, mode);
  if (e == nullptr) return nullptr;
  char authname[84], authver[28];
  qo_strncpy(authname, v.authname, sizeof v.authname);
  qo_strncpy(authver, v.authver, sizeof v.authver);
  // Authority and version follow the code that coded_element wrote; if either cannot be added,
  // finish frees the whole element and the caller gets null.
  return finish(e, add_text(e, "authority", authname) && add_text(e, "version", authver));
}

}  // extern "C"
