// Definition lines of the object types: geographic, projected, geocentric and compound coordinate
// systems, datums, geographic transformations, the six unit kinds, prime meridians, spheroids and
// extents. Each type has a line reader (columns checked in order, each failure reported, the record
// filled only when all pass), a line writer and the column text of its syntax comment.
#include <cmath>
#include <cstring>

#include "crs/core/qo_deflists.h"
#include "crs/core/qo_unicode.h"
#include "crs/db/qo_db_csv_internal.h"

namespace csvobjects {

using namespace csvline;

// A flattening is inverted on saving only when its size is above this limit, so the 0 of a sphere
// is written as it stands instead of being divided into 1. The divisor is a power of two, which
// makes the constant exact in a double.
constexpr double kFlatteningEpsilon = 1.0 / 281474976710656.0;  // 2^-48

// Two overloads keep the writers const-correct while the readers can fill the same object data.
// Extents do not come through here: their functions use body.extent directly.
qo_db_type_data& data(qo_db_ff_rec* rec) { return rec->body.data; }
const qo_db_type_data& data(const qo_db_ff_rec* rec) { return rec->body.data; }

// A projection code that names a projection of the projection list (217 otherwise).
int projection_code(Reader& r, int i) {
  // The text is turned into a code first and the code is then looked up in the projection list, as
  // a code can be readable and still name no entry. Both misses report the same failure and answer
  // 0.
  const int c = code_of(r.col(i), kProjection, nullptr);
  if (c == 0 || qo_projlist_from_code(c) == nullptr) {
    r.fail(217, r.col(i));
    return 0;
  }
  return c;
}

// Works like projection_code, but against the method list and with failure 215. The 0 answered
// after a failure does not reach a record, because the caller tests r.ok() before it stores the
// method.
int method_code(Reader& r, int i) {
  const int c = code_of(r.col(i), kMethod, nullptr);
  if (c == 0 || qo_methlist_from_code(c) == nullptr) {
    r.fail(215, r.col(i));
    return 0;
  }
  return c;
}

// The parameter pairs and linear units after the projection code of a projected system; the unit
// may stand anywhere among the pairs. Answers the unit's code, 0 when there was none.
int projcs_tail(Reader& r, qo_db_parm_slot* slots) {
  int unit = 0;
  const int n = r.columns();
  // Columns 0 to 3 are the code, name, geogcs and projection, so the tail begins at 4. Each turn
  // uses one column for a unit or two for a pair. With a parameter in 4, its value in 5 and the
  // unit in 6, i goes 4, 6, 7, and the value is not tested as a unit code.
  for (int i = 4; i < n;) {
    const char* tok = r.col(i);
    if (code_of(tok, kLinunit, nullptr) != 0) {
      // The first unit is kept and a further one is only reported. Either way a single column is
      // consumed, so the pairs behind it stay aligned.
      if (unit != 0) {
        r.fail(130, tok);
      } else {
        unit = code_of(tok, kLinunit, nullptr);
      }
      ++i;
      continue;
    }
    // A last column that is no unit has no value behind it. The loop has to end here, because
    // reading column i + 1 would run past the line.
    if (i + 1 >= n) {
      r.fail(116, tok);
      break;
    }
    // The tests go from general to specific: known parameter, allowed for projected systems, slot
    // still free. The index is read from the list row, so the null test must come first. A
    // rejected pair is still stepped over whole, which lets later pairs be checked in the same
    // pass.
    const int pc = code_of(tok, kParameter, nullptr);
    const qo_parmlist_entry* row = qo_parmlist_from_code(pc);
    if (row == nullptr) {
      r.fail(218, tok);
    } else if ((row->mask & kProjcs) == 0) {
      r.fail(110, tok);
    } else if (slots[row->index].code != 0) {
      r.fail(107, tok);
    } else {
      slots[row->index].code = pc;
      slots[row->index].value = r.number(i + 1);
    }
    i += 2;
  }
  return unit;
}

// The parameter pairs after the method code of a geographic transformation.
void geogtran_tail(Reader& r, qo_db_geogtran_data* d) {
  // The caller has made sure of at least 5 columns, so this is not negative. With 8 columns the
  // rest is 3: failure 109 is reported with a count of 1, the loop reads the pair in columns 5 and
  // 6, and column 7 is left alone.
  const int rest = r.columns() - 5;
  if (rest % 2 != 0) r.fail_count(109, rest / 2);
  for (int i = 5; i + 1 < r.columns(); i += 2) {
    const char* tok = r.col(i);
    const int pc = code_of(tok, kParameter, nullptr);
    const qo_parmlist_entry* row = qo_parmlist_from_code(pc);
    if (row == nullptr) {
      r.fail(218, tok);
    } else if ((row->mask & kGeogtran) == 0) {
      r.fail(110, tok);
    } else if (d->parms[row->index].code != 0) {
      r.fail(128, tok);
    } else if (pc == kDatasetParameter) {
      // The value of this one parameter is text, not a number, so it goes to the dataset field and
      // leaves its numeric slot empty. qo_db_csv_save_geogtran writes it back from there as a
      // separate pair.
      set_text(d->dataset, r.col(i + 1), sizeof d->dataset);
    } else {
      d->parms[row->index].code = pc;
      d->parms[row->index].value = r.number(i + 1);
    }
  }
}

// Units of every kind: 3 columns, or all optional ones (6; 7 with the refcode of linear and area
// units). refcode_type: the type of the refcode column, 0 when the kind has none.
int load_unit(qo_db_ff_rec* rec, int type, int refcode_type, const qo_token_list* tokens, const char* where,
              qo_errext* err) {
  Reader r(type, tokens, where, err);
  // The optional columns come all together or not at all. An angular unit may thus have 3 or 6
  // columns and a linear unit 3 or 7; a linear unit with 6 is refused.
  const int full = refcode_type != 0 ? 7 : 6;
  if (!r.count_is(r.columns() == 3 || r.columns() == full)) return -1;
  qo_db_unit_data& u = data(rec).unit;
  const int code = r.code(0, type, 101);
  bool parsed = false;
  const double factor = r.number(2, &parsed);
  // The test is written as a negation so that a NaN, which fails every comparison, is refused
  // along with zero and negative factors. It is skipped when the column did not parse as a number.
  if (parsed && !(factor > 0)) r.fail(113, r.col(2));
  if (!r.ok()) return -1;
  // Storing starts only here, after the last check, so a refused unit line leaves the record as it
  // was.
  set_name(rec, r.col(1));
  u.code = code;
  u.factor = factor;
  set_utf16(u.display, r.col(3), 80);
  set_utf16(u.plural, r.col(4), 80);
  set_utf16(u.abbreviation, r.col(5), 16);
  if (refcode_type != 0) u.refcode = r.optional_code(6, refcode_type);
  return 0;
}

// The optional columns are handed to the writer even when their texts are empty. A unit read from
// 3 columns is therefore written with 6, or with 7 when its kind has a refcode, and load_unit
// accepts both forms.
int save_unit(const qo_db_ff_rec* rec, int type, int refcode_type, char* buffer, int options) {
  const qo_db_unit_data& u = data(rec).unit;
  char name[240];
  Writer w(buffer, type, options);
  w.first_code(type, u.code);
  w.quoted(name_text(rec, name, sizeof name));
  w.number(u.factor);
  w.quoted_u(u.display);
  w.quoted_u(u.plural);
  w.quoted_u(u.abbreviation);
  if (refcode_type != 0) w.code(refcode_type, u.refcode);
  return w.end();
}

}  // namespace csvobjects

using namespace csvobjects;

extern "C" {

// ---- geogcs ------------------------------------------------------------------------------------

int qo_db_csv_load_geogcs(qo_db_ff_rec* rec, int type, const qo_token_list* tokens, const char* where,
                          qo_errext* err) {
  Reader r(type, tokens, where, err);
  // A wrong column count ends the read at once, since the checks below go by position. Those
  // checks do not stop at the first failure, so one line can have a bad datum and a bad angular
  // unit reported together.
  if (!r.count_is(r.columns() == 5)) return -1;
  const int code = r.code(0, kGeogcs, 101);
  const int datum = r.code(2, kDatum, 206);
  const int primem = r.code(3, kPrimem, 213);
  const int angunit = r.code(4, kAngunit, 211);
  if (!r.ok()) return -1;
  set_name(rec, r.col(1));
  // The braces fill the struct by position, so their order must stay that of the members: code,
  // datum, prime meridian, angular unit.
  data(rec).geogcs = {code, datum, primem, angunit};
  return 0;
}

int qo_db_csv_save_geogcs(const qo_db_ff_rec* rec, int type, char* buffer, int options) {
  const qo_db_geogcs_data& d = data(rec).geogcs;
  char name[240];
  Writer w(buffer, type, options);
  // The columns have to leave in the order in which qo_db_csv_load_geogcs reads them: code, name,
  // datum, prime meridian, unit. A change to one function needs the same change in the other and
  // in the syntax text.
  w.first_code(kGeogcs, d.code);
  w.quoted(name_text(rec, name, sizeof name));
  w.code(kDatum, d.datum);
  w.code(kPrimem, d.primem);
  w.code(kAngunit, d.angunit);
  return w.end();
}

void qo_db_csv_syntax_geogcs(FILE* file, const char* typeword, int options) {
  syntax_line(file, typeword, options, "geogcs-code, \"name\", datum-code, primem-code, angunit-code");
}

// ---- projcs ------------------------------------------------------------------------------------

int qo_db_csv_load_projcs(qo_db_ff_rec* rec, int type, const qo_token_list* tokens, const char* where,
                          qo_errext* err) {
  Reader r(type, tokens, where, err);
  // Five columns are the least that can be valid: code, name, geogcs, projection and the linear
  // unit, with no parameters.
  if (!r.count_is(r.columns() >= 5)) return -1;
  qo_db_projcs_data& d = data(rec).projcs;
  const int code = r.code(0, kProjcs, 101);
  const int geogcs = r.code(2, kGeogcs, 203);
  const int projection = projection_code(r, 3);
  // The slots must arrive with zero codes, as projcs_tail takes a non-zero code for a parameter
  // already given on this line.
  const int unit = projcs_tail(r, d.parms);
  // The unit is mandatory although its place is free. A 0 from projcs_tail means that no unit was
  // found from column 4 on.
  if (unit == 0) r.fail_plain(121);
  if (!r.ok()) return -1;
  set_name(rec, r.col(1));
  d.code = code;
  d.geogcs = geogcs;
  d.projection = projection;
  d.linunit = unit;
  return 0;
}

int qo_db_csv_save_projcs(const qo_db_ff_rec* rec, int type, char* buffer, int options) {
  const qo_db_projcs_data& d = data(rec).projcs;
  char name[240];
  Writer w(buffer, type, options);
  w.first_code(kProjcs, d.code);
  w.quoted(name_text(rec, name, sizeof name));
  w.code(kGeogcs, d.geogcs);
  w.code(kProjection, d.projection);
  // The unit is written ahead of the pairs. The reader takes it at any place among them, so a line
  // that had it last is still read back to the same record.
  w.code(kLinunit, d.linunit);
  w.parameters(d.parms);
  return w.end();
}

void qo_db_csv_syntax_projcs(FILE* file, const char* typeword, int options) {
  syntax_line(file, typeword, options,
              "projcs-code, \"name\", geogcs-code, projection-code, linunit-code [, parameter-code, value] ...");
}

// ---- geoxyzcs ----------------------------------------------------------------------------------

int qo_db_csv_load_geoxyzcs(qo_db_ff_rec* rec, int type, const qo_token_list* tokens, const char* where,
                            qo_errext* err) {
  Reader r(type, tokens, where, err);
  // Unlike a projected system, this type has no tail, so the linear unit has one fixed place,
  // column 3, and the count must match exactly.
  if (!r.count_is(r.columns() == 4)) return -1;
  const int code = r.code(0, kGeoxyzcs, 101);
  const int geogcs = r.code(2, kGeogcs, 203);
  const int unit = r.code(3, kLinunit, 212);
  if (!r.ok()) return -1;
  set_name(rec, r.col(1));
  data(rec).geoxyzcs = {code, geogcs, unit};
  return 0;
}

int qo_db_csv_save_geoxyzcs(const qo_db_ff_rec* rec, int type, char* buffer, int options) {
  const qo_db_geoxyzcs_data& d = data(rec).geoxyzcs;
  char name[240];
  Writer w(buffer, type, options);
  w.first_code(kGeoxyzcs, d.code);
  w.quoted(name_text(rec, name, sizeof name));
  w.code(kGeogcs, d.geogcs);
  w.code(kLinunit, d.linunit);
  return w.end();
}

void qo_db_csv_syntax_geoxyzcs(FILE* file, const char* typeword, int options) {
  syntax_line(file, typeword, options, "geoxyzcs-code, \"name\", geogcs-code, linunit-code");
}

// ---- hvcoordsys --------------------------------------------------------------------------------

int qo_db_csv_load_hvcoordsys(qo_db_ff_rec* rec, int type, const qo_token_list* tokens, const char* where,
                              qo_errext* err) {
  Reader r(type, tokens, where, err);
  if (!r.count_is(r.columns() == 4)) return -1;
  const int code = r.code(0, kHvcoordsys, 101);
  const int coordsys = r.optional_code(2, kCoordsys);
  const int vertcs = r.optional_code(3, kVertcs);
  // Each half may be left out by giving 0, but not both. With coordsys 0 and a valid vertcs the
  // line loads; with 0 in both columns it is refused.
  if (coordsys == 0 && vertcs == 0) r.fail_plain(122);
  if (!r.ok()) return -1;
  set_name(rec, r.col(1));
  data(rec).hvcoordsys = {code, coordsys, vertcs};
  return 0;
}

int qo_db_csv_save_hvcoordsys(const qo_db_ff_rec* rec, int type, char* buffer, int options) {
  const qo_db_hvcoordsys_data& d = data(rec).hvcoordsys;
  char name[240];
  Writer w(buffer, type, options);
  w.first_code(kHvcoordsys, d.code);
  w.quoted(name_text(rec, name, sizeof name));
  // An absent half is passed on as code 0 and not skipped, which keeps the line at the 4 columns
  // the reader demands.
  w.code(kCoordsys, d.coordsys);
  w.code(kVertcs, d.vertcs);
  return w.end();
}

void qo_db_csv_syntax_hvcoordsys(FILE* file, const char* typeword, int options) {
  syntax_line(file, typeword, options, "hvcoordsys-code, \"name\", coordsys-code (or 0), vertcs-code (or 0)");
}

// ---- datum -------------------------------------------------------------------------------------

int qo_db_csv_load_datum(qo_db_ff_rec* rec, int type, const qo_token_list* tokens, const char* where,
                         qo_errext* err) {
  Reader r(type, tokens, where, err);
  if (!r.count_is(r.columns() == 3)) return -1;
  const int code = r.code(0, kDatum, 101);
  const int spheroid = r.code(2, kSpheroid, 214);
  if (!r.ok()) return -1;
  set_name(rec, r.col(1));
  data(rec).datum = {code, spheroid};
  return 0;
}

int qo_db_csv_save_datum(const qo_db_ff_rec* rec, int type, char* buffer, int options) {
  const qo_db_datum_data& d = data(rec).datum;
  char name[240];
  Writer w(buffer, type, options);
  w.first_code(kDatum, d.code);
  w.quoted(name_text(rec, name, sizeof name));
  w.code(kSpheroid, d.spheroid);
  return w.end();
}

void qo_db_csv_syntax_datum(FILE* file, const char* typeword, int options) {
  syntax_line(file, typeword, options, "datum-code, \"name\", spheroid-code");
}

// ---- geogtran ----------------------------------------------------------------------------------

int qo_db_csv_load_geogtran(qo_db_ff_rec* rec, int type, const qo_token_list* tokens, const char* where,
                            qo_errext* err) {
  Reader r(type, tokens, where, err);
  if (!r.count_is(r.columns() >= 5)) return -1;
  qo_db_geogtran_data& d = data(rec).geogtran;
  const int code = r.code(0, kGeogtran, 101);
  // Source and target are both resolved as geographic systems and share failure 203. Their column
  // order carries the direction, so geogcs1 and geogcs2 must not be swapped here or in the writer.
  const int gcs1 = r.code(2, kGeogcs, 203);
  const int gcs2 = r.code(3, kGeogcs, 203);
  const int method = method_code(r, 4);
  geogtran_tail(r, &d);
  if (!r.ok()) return -1;
  set_name(rec, r.col(1));
  d.code = code;
  d.geogcs1 = gcs1;
  d.geogcs2 = gcs2;
  d.method = method;
  return 0;
}

int qo_db_csv_save_geogtran(const qo_db_ff_rec* rec, int type, char* buffer, int options) {
  const qo_db_geogtran_data& d = data(rec).geogtran;
  char name[240];
  Writer w(buffer, type, options);
  w.first_code(kGeogtran, d.code);
  w.quoted(name_text(rec, name, sizeof name));
  w.code(kGeogcs, d.geogcs1);
  w.code(kGeogcs, d.geogcs2);
  w.code(kMethod, d.method);
  w.parameters(d.parms);
  // The dataset name has no numeric slot, so w.parameters cannot deliver it. It is added as one
  // more pair, parameter code and then text, and only when it is not empty, because the pair would
  // otherwise name no dataset.
  if (d.dataset[0] != 0) {
    w.code(kParameter, kDatasetParameter);
    w.quoted(d.dataset, false);
  }
  return w.end();
}

void qo_db_csv_syntax_geogtran(FILE* file, const char* typeword, int options) {
  syntax_line(file, typeword, options,
              "geogtran-code, \"name\", geogcs1-code, geogcs2-code, method-code [, parameter-code, value] ...");
}

// ---- units -------------------------------------------------------------------------------------

#define QO_DB_CSV_UNIT(name, bit, refbit, columns)                                                              \
  int qo_db_csv_load_##name(qo_db_ff_rec* rec, int, const qo_token_list* tokens, const char* where,          \
                            qo_errext* err) {                                                                \
    return load_unit(rec, bit, refbit, tokens, where, err);                                                   \
  }                                                                                                           \
  int qo_db_csv_save_##name(const qo_db_ff_rec* rec, int, char* buffer, int options) {                       \
    return save_unit(rec, bit, refbit, buffer, options);                                                      \
  }                                                                                                           \
  void qo_db_csv_syntax_##name(FILE* file, const char* typeword, int options) {                              \
    syntax_line(file, typeword, options, columns);                                                            \
  }
// Each use of the macro makes the load, save and syntax functions of one unit kind. The generated
// functions ignore the type they are passed and use the bit given here. A refbit of 0 means no
// refcode column; linear and area units name each other's type, so each can refer to its
// counterpart.
QO_DB_CSV_UNIT(angunit, kAngunit, 0, "angunit-code, \"name\", factor [, \"display\", \"plural\", \"abbr\"]")
QO_DB_CSV_UNIT(linunit, kLinunit, kAreaunit,
               "linunit-code, \"name\", factor [, \"display\", \"plural\", \"abbr\", areaunit-refcode (or 0)]")
QO_DB_CSV_UNIT(timeunit, kTimeunit, 0, "timeunit-code, \"name\", factor [, \"display\", \"plural\", \"abbr\"]")
QO_DB_CSV_UNIT(paramunit, kParamunit, 0, "paramunit-code, \"name\", factor [, \"display\", \"plural\", \"abbr\"]")
QO_DB_CSV_UNIT(scaleunit, kScaleunit, 0, "scaleunit-code, \"name\", factor [, \"display\", \"plural\", \"abbr\"]")
QO_DB_CSV_UNIT(areaunit, kAreaunit, kLinunit,
               "areaunit-code, \"name\", factor [, \"display\", \"plural\", \"abbr\", linunit-refcode (or 0)]")
#undef QO_DB_CSV_UNIT

// ---- primem ------------------------------------------------------------------------------------

int qo_db_csv_load_primem(qo_db_ff_rec* rec, int type, const qo_token_list* tokens, const char* where,
                          qo_errext* err) {
  Reader r(type, tokens, where, err);
  if (!r.count_is(r.columns() == 3)) return -1;
  const int code = r.code(0, kPrimem, 101);
  bool parsed = false;
  const double lon = r.number(2, &parsed);
  // Both limits are valid longitudes, so -180 and 180 pass. Negating the whole range test also
  // refuses a NaN.
  if (parsed && !(lon >= -180.0 && lon <= 180.0)) r.fail(114, r.col(2));
  if (!r.ok()) return -1;
  set_name(rec, r.col(1));
  data(rec).primem = {code, 0, lon};
  return 0;
}

int qo_db_csv_save_primem(const qo_db_ff_rec* rec, int type, char* buffer, int options) {
  const qo_db_primem_data& d = data(rec).primem;
  char name[240];
  Writer w(buffer, type, options);
  w.first_code(kPrimem, d.code);
  w.quoted(name_text(rec, name, sizeof name));
  w.number(d.longitude);
  return w.end();
}

void qo_db_csv_syntax_primem(FILE* file, const char* typeword, int options) {
  syntax_line(file, typeword, options, "primem-code, \"name\", longitude");
}

// ---- spheroid ----------------------------------------------------------------------------------

int qo_db_csv_load_spheroid(qo_db_ff_rec* rec, int type, const qo_token_list* tokens, const char* where,
                            qo_errext* err) {
  Reader r(type, tokens, where, err);
  if (!r.count_is(r.columns() == 4)) return -1;
  const int code = r.code(0, kSpheroid, 101);
  bool parsed = false;
  const double axis = r.number(2, &parsed);
  if (parsed && !(axis > 0)) r.fail(111, r.col(2));
  const double inverse = r.number(3, &parsed);
  // The column holds the inverse flattening, where 0 stands for a sphere. Any other value has to
  // be at least 1: 298.25 passes, while 0.5 is refused because it would give a flattening of 2.
  if (parsed && inverse != 0 && !(inverse >= 1)) r.fail(112, r.col(3));
  if (!r.ok()) return -1;
  set_name(rec, r.col(1));
  // The record keeps the flattening itself, so an inverse of 298.25 is stored as about 0.0033529.
  // The values 0 and 1 are stored unchanged, which avoids a division by zero for the sphere.
  data(rec).spheroid = {code, 0, axis, inverse > 1 ? 1.0 / inverse : inverse};
  return 0;
}

int qo_db_csv_save_spheroid(const qo_db_ff_rec* rec, int type, char* buffer, int options) {
  const qo_db_spheroid_data& d = data(rec).spheroid;
  char name[240];
  Writer w(buffer, type, options);
  w.first_code(kSpheroid, d.code);
  w.quoted(name_text(rec, name, sizeof name));
  w.number(d.semi_major_axis);
  // Turns the stored flattening back into the inverse that the column holds: 0.0033529 goes out as
  // about 298.25, and 0 stays 0.
  w.number(std::fabs(d.flattening) > kFlatteningEpsilon ? 1.0 / d.flattening : d.flattening);
  return w.end();
}

void qo_db_csv_syntax_spheroid(FILE* file, const char* typeword, int options) {
  syntax_line(file, typeword, options, "spheroid-code, \"name\", axis, inverse-flattening (or 0)");
}

// ---- extent ------------------------------------------------------------------------------------

int qo_db_csv_load_extent(qo_db_ff_rec* rec, int type, const qo_token_list* tokens, const char* where,
                          qo_errext* err) {
  Reader r(type, tokens, where, err);
  // Extra columns are tolerated here, unlike in most other types: everything from column 6 on is
  // ignored.
  if (!r.count_is(r.columns() >= 6)) return -1;
  qo_db_rec_extent& e = rec->body.extent;
  const int code = qo_atoi(r.col(0));
  // The file order is south, north, west, east. Each initializer is finished before the next one
  // starts, so bad numbers are reported in column order.
  const double slat = r.number(2), nlat = r.number(3), llon = r.number(4), rlon = r.number(5);
  if (!r.ok()) return -1;
  e.code = code;
  set_text(e.name, r.col(1), 80);
  e.south = slat;
  e.north = nlat;
  e.west = llon;
  e.east = rlon;
  return 0;
}

int qo_db_csv_save_extent(const qo_db_ff_rec* rec, int type, char* buffer, int options) {
  const qo_db_rec_extent& e = rec->body.extent;
  char code[16], name[84];
  std::snprintf(code, sizeof code, "%d", e.code);
  qo_strncpy(name, e.name, 80);
  Writer w(buffer, type, options);
  // The area code is formatted as plain decimal text because an extent has no object type whose
  // code notation could be applied to it.
  w.first(code);
  w.quoted(name, false);
  w.number(e.south, true);
  w.number(e.north, false);
  w.number(e.west, false);
  w.number(e.east, false);
  return w.end();
}

void qo_db_csv_syntax_extent(FILE* file, const char* typeword, int options) {
  syntax_line(file, typeword, options, "areacode, name, slat, nlat, llon, rlon");
}

}  // extern "C"
