// Copies of built-in table rows into driver records: data rows field by field into the type data
// of a data record (unit texts widened to UTF-16, parameters placed in their list slots) and the
// side rows into the record types' layouts. Layouts follow QUILLET_MORVANE_REVISION.
#include <cstring>

#include "crs/core/qo_deflists.h"
#include "crs/core/qo_string.h"
#include "crs/core/qo_unicode.h"
#include "crs/db/qo_db_builtin.h"

namespace {

// Row count of the in-code list that stands for an object type of the lists.
int deflist_count(int type) {
  // The other object types have their rows in compiled tables, so they count as zero here.
  switch (type) {
    case 0x1000: return qo_methlist_count();
    case 0x2000: return qo_htmethlist_count();
    case 0x4000: return qo_projlist_count();
    case 0x8000: return qo_parmlist_count();
    case 0x100000: return qo_vtmethlist_count();
    default: return 0;
  }
}

const qo_db_builtin_deflist_calls kDeflistCalls = {deflist_count, qo_parmlist_index_from_code};
// Holds the address of the caller's table, not a copy, so a replacement table has to stay alive
// for as long as it is installed.
const qo_db_builtin_deflist_calls* g_deflists = &kDeflistCalls;

// Each object type is a single bit. The switches below compare for equality, so a mask of several
// types matches none of them.
enum : int {
  kGeogcs = 0x1, kProjcs = 0x2, kGeoxyzcs = 0x4, kVertcs = 0x8, kHvcoordsys = 0x10, kDatum = 0x20,
  kVdatum = 0x40, kGeogtran = 0x80, kLinunit = 0x100, kAngunit = 0x200, kPrimem = 0x400, kSpheroid = 0x800,
  kVerttran = 0x80000, kParamunit = 0x200000, kScaleunit = 0x400000, kExtent = 0x2000000,
  kAreaunit = 0x4000000, kTimeunit = 0x8000000
};

// Places {code, value} pairs of the pools in their parameter slots; codes without a slot are
// dropped. Fails when the parameter list is not available.
int copy_parms(qo_db_parm_slot* slots, const int* codes, const double* values, int first, int count) {
  // Comes before the null tests on purpose: a row without parameters succeeds even when there is
  // no parameter list or pool.
  if (count <= 0) return 0;
  if (g_deflists == nullptr || g_deflists->parm_index_from_code == nullptr || codes == nullptr || values == nullptr) {
    return -1;
  }
  // The range first to first + count - 1 indexes pools shared by all rows of a table. With first
  // 10 and count 2, entries 10 and 11 are read, and a code whose list slot is 3 lands in slots[3]
  // whatever its place in the pool. Slots that no pair names are not written here.
  for (int k = first; k < first + count; ++k) {
    const int slot = g_deflists->parm_index_from_code(codes[k]);
    if (slot < 0 || slot >= 24) continue;
    slots[slot].code = codes[k];
    slots[slot].value = values[k];
  }
  return 0;
}

// A template because the linear and angular unit rows are separate types whose text fields carry
// the same names. The sizes are counts of UTF-16 units in the destination.
template <class Row>
void copy_unit_texts(qo_uchar* display, qo_uchar* plural, qo_uchar* abbr, const Row* r) {
  qo_str_asc_to_uni(display, r->display, 80);
  qo_str_asc_to_uni(plural, r->plural, 80);
  qo_str_asc_to_uni(abbr, r->abbreviation, 16);
}

// The type alone decides how the untyped row is read, so it must be the type of the table the row
// came from. The types of the in-code lists have no row layout here and end in -1.
int copy_data(qo_db_type_data& d, const void* row, const int* codes, const double* values, int type) {
  switch (type) {
    case kGeogcs: {
      auto r = static_cast<const qo_db_builtin_geogcs_row*>(row);
      d.geogcs = {r->code, r->datum, r->primem, r->angunit};
      return 0;
    }
    case kProjcs: {
      auto r = static_cast<const qo_db_builtin_projcs_row*>(row);
      d.projcs.code = r->code;
      d.projcs.geogcs = r->geogcs;
      d.projcs.projection = r->projection;
      d.projcs.linunit = r->linunit;
      // The codes are already stored when this can fail, so a caller that gets -1 must not use the
      // partly filled record.
      return copy_parms(d.projcs.parms, codes, values, r->parm_first, r->parm_count);
    }
    case kVertcs: {
      auto r = static_cast<const qo_db_builtin_vertcs_row*>(row);
      d.vertcs.code = r->code;
      d.vertcs.datum = r->datum;
      d.vertcs.linunit = r->linunit;
      // The two vertical parameters sit in fixed slots and come from the row itself, so this type
      // needs neither the pools nor the parameter list.
      d.vertcs.parms[0] = {100006, r->vertical_shift};
      d.vertcs.parms[1] = {100007, r->direction};
      return 0;
    }
    // Both kinds are a code with two component codes, so one row layout and one record member
    // serve for either.
    case kGeoxyzcs:
    case kHvcoordsys: {
      auto r = static_cast<const qo_db_builtin_compound_row*>(row);
      d.hvcoordsys = {r->code, r->sub1, r->sub2};
      return 0;
    }
    case kDatum: {
      auto r = static_cast<const qo_db_builtin_datum_row*>(row);
      d.datum = {r->code, r->spheroid};
      return 0;
    }
    case kVdatum:
      d.vdatum.code = static_cast<const qo_db_builtin_vdatum_row*>(row)->code;
      return 0;
    case kGeogtran: {
      auto r = static_cast<const qo_db_builtin_geogtran_row*>(row);
      d.geogtran.code = r->code;
      d.geogtran.geogcs1 = r->geogcs1;
      d.geogtran.geogcs2 = r->geogcs2;
      d.geogtran.method = r->method;
      qo_strncpy(d.geogtran.dataset, r->dataset, 80);
      return copy_parms(d.geogtran.parms, codes, values, r->parm_first, r->parm_count);
    }
    case kVerttran: {
      auto r = static_cast<const qo_db_builtin_verttran_row*>(row);
      d.verttran.code = r->code;
      d.verttran.coordsys = r->coordsys;
      d.verttran.vertcs1 = r->vertcs1;
      d.verttran.vertcs2 = r->vertcs2;
      d.verttran.vtmethod = r->vtmethod;
      qo_strncpy(d.verttran.dataset, r->dataset, 80);
      return copy_parms(d.verttran.parms, codes, values, r->parm_first, r->parm_count);
    }
    // Linear and area units share a layout that ends in a reference code. The other units below
    // have no such field, which is why they go through a different row type and member.
    case kLinunit:
    case kAreaunit: {
      auto r = static_cast<const qo_db_builtin_linunit_row*>(row);
      d.unit.code = r->code;
      d.unit.factor = r->factor;
      copy_unit_texts(d.unit.display, d.unit.plural, d.unit.abbreviation, r);
      d.unit.refcode = r->refcode;
      return 0;
    }
    case kParamunit:
    case kScaleunit:
    case kTimeunit:
    case kAngunit: {
      auto r = static_cast<const qo_db_builtin_angunit_row*>(row);
      d.angunit.code = r->code;
      d.angunit.factor = r->factor;
      copy_unit_texts(d.angunit.display, d.angunit.plural, d.angunit.abbreviation, r);
      return 0;
    }
    case kPrimem: {
      auto r = static_cast<const qo_db_builtin_primem_row*>(row);
      d.primem.code = r->code;
      d.primem.longitude = r->longitude;
      return 0;
    }
    case kSpheroid: {
      auto r = static_cast<const qo_db_builtin_spheroid_row*>(row);
      d.spheroid.code = r->code;
      d.spheroid.semi_major_axis = r->semi_major_axis;
      d.spheroid.flattening = r->flattening;
      return 0;
    }
    default:
      return -1;
  }
}

// The text ends in a slash so that the row's category can be appended directly; types without a
// top folder yield the category alone.
const char* areainfo_folder(int type) {
  switch (type) {
    case kGeogcs: return "Geographic Coordinate Systems/";
    case kProjcs: return "Projected Coordinate Systems/";
    case kVertcs: return "Vertical Coordinate Systems/";
    default: return "";
  }
}

}  // namespace

// A null table restores the lists of the coordinate-system library.
extern "C" void qo_db_builtin_set_deflist_calls(const qo_db_builtin_deflist_calls* calls) {
  g_deflists = calls != nullptr ? calls : &kDeflistCalls;
}

// Read by the driver's count of the in-code list types.
int qo_db_builtin_list_count(int type) {
  // Answers 0 when a replacement table leaves out its count routine, so a partial table makes the
  // lists look empty instead of calling through null.
  return (g_deflists != nullptr && g_deflists->list_count != nullptr) ? g_deflists->list_count(type) : 0;
}

extern "C" int qo_db_builtin_obj_copy(qo_database_rec* rec, const void* row, const int* parm_codes,
                                      const double* parm_values, int type) {
  if (rec == nullptr || row == nullptr) return -1;
  // Handled first because an extent row does not begin with a name pointer, so the generic read
  // below would take other bytes for an address.
  if (type == kExtent) {
    auto r = static_cast<const qo_db_builtin_extent_row*>(row);
    rec->extent.code = r->code;
    qo_strncpy(rec->extent.name, r->name, sizeof rec->extent.name);
    rec->extent.south = r->south;
    rec->extent.north = r->north;
    rec->extent.west = r->west;
    rec->extent.east = r->east;
    return 0;
  }
  // Every other data row begins with {name, code}; the name is copied whole.
  const char* name;
  // Reads the leading pointer without knowing the row's type. This holds only while the name stays
  // the first member of every other data row, so a new row type has to keep that order.
  std::memcpy(&name, row, sizeof name);
  qo_strncpy(rec->obj.name, name, sizeof rec->obj.name);
  return copy_data(rec->obj.data, row, parm_codes, parm_values, type);
}

// The object type matters only to area info, where it picks the folder prefix; the other layouts
// depend on the record type alone.
extern "C" int qo_db_builtin_rec_copy(qo_database_rec* rec, const void* row, int type, int rectype) {
  if (rec == nullptr || row == nullptr) return -1;
  switch (rectype) {
    case QO_DB_REC_CODECHANGE: {
      auto r = static_cast<const qo_db_builtin_codechange_row*>(row);
      rec->codechange = {r->old_code, r->new_code};
      return 0;
    }
    case QO_DB_REC_DEPRECATED: {
      auto r = static_cast<const qo_db_builtin_deprecated_row*>(row);
      rec->deprecated = {r->code, r->status};
      return 0;
    }
    case QO_DB_REC_GCSVCS: {
      auto r = static_cast<const qo_db_builtin_gcsvcs_row*>(row);
      rec->gcsvcs = {r->geogcs, r->vertcs};
      return 0;
    }
    case QO_DB_REC_SYNONYM: {
      auto r = static_cast<const qo_synonym_entry*>(row);
      // The sizes match the 80-byte name and 24-byte authority of the search keys, so a stored
      // synonym can be used as a key again.
      qo_strncpy(rec->synonym.synonym, r->synonym, 80);
      qo_strncpy(rec->synonym.actual, r->actual, 80);
      qo_strncpy(rec->synonym.authority, r->authority, 24);
      rec->synonym.mistake = r->mistake;
      return 0;
    }
    case QO_DB_REC_DESCRIPTION: {
      auto r = static_cast<const qo_db_builtin_description_row*>(row);
      rec->description.code = r->code;
      // The source is UTF-8 and may hold any script, unlike the unit texts, which are widened from
      // ASCII.
      qo_str_utf8_to_uni(rec->description.text, r->text, 256);
      return 0;
    }
    case QO_DB_REC_DEFSTRING: {
      auto r = static_cast<const qo_db_builtin_defstring_row*>(row);
      rec->defstring.code = r->code;
      qo_strncpy(rec->defstring.macro, r->macro, 80);
      return 0;
    }
    case QO_DB_REC_AREACODE: {
      auto r = static_cast<const qo_db_builtin_areacode_row*>(row);
      rec->areacode = {r->code, r->areacode, r->accuracy};
      return 0;
    }
    case QO_DB_REC_VERSION: {
      auto r = static_cast<const qo_db_builtin_version_row*>(row);
      rec->version.code = r->code;
      qo_strncpy(rec->version.authname, r->authname, 80);
      qo_strncpy(rec->version.authver, r->version, 24);
      return 0;
    }
    case QO_DB_REC_EXCEPTION:
      // Copied as raw bytes, so the record must begin with exactly the layout of the row. Changing
      // a field in one of them means changing the other.
      std::memcpy(&rec->exception, row, sizeof(qo_db_builtin_exception_row));
      return 0;
    case QO_DB_REC_AREAINFO: {
      auto r = static_cast<const qo_db_builtin_areainfo_row*>(row);
      rec->areainfo.code = r->code;
      qo_str_utf8_to_uni(rec->areainfo.area, r->area, 80);
      char folder[768];
      qo_strncpy(folder, areainfo_folder(type), sizeof folder);
      const std::size_t len = std::strlen(folder);
      // Appends the category over the prefix's terminator, within the room that is left. For a
      // geographic system the prefix takes 30 bytes, so 738 remain for the category and its
      // terminator; a category "Europe" gives "Geographic Coordinate Systems/Europe".
      qo_strncpy(folder + len, r->category, static_cast<int>(sizeof folder - len));
      // The joined path is built in UTF-8 and converted once, so the prefix and the category end
      // up in the same encoding.
      qo_str_utf8_to_uni(rec->areainfo.folder, folder, 256);
      return 0;
    }
    default:
      return -1;
  }
}
