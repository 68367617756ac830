// Code ranges: the static entries per object type and the walk that appends the code-range
// records of the open databases (oldest first). Static entries come first, so codes of the
// standard ranges are decided without asking a driver for more than its count.
#include "crs/db/qo_factory_coderanges.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <cstring>

namespace {

constexpr int kRectypeCoderange = 16;
// An index call writes a whole record of this size, while database_entry keeps only the leading
// 112 bytes that make up a qo_coderange_entry (4 + 4 + 80 + 24). A buffer shorter than this would
// be overrun.
constexpr int kRecordSize = 3920;
// qo_coderanges_tbl has no row for this type, so on its own it matches nothing.
// qo_factory_coderanges_min_max widens it to the types below before it walks the rows.
constexpr int kMetadata = 0x1000000;
// Sum of the seven type bits: 0x1 + 0x2 + 0x4 + 0x8 + 0x10 + 0x80 + 0x80000. A type added here
// also needs a row in qo_coderanges_tbl to have an effect.
constexpr int kMetadataTypes = 0x8009F;  // geogcs, projcs, geoxyzcs, vertcs, hvcoordsys, geogtran, verttran

// Both bounds are inclusive, and the authority version of a static entry is left empty.
#define RANGE(lo, hi, auth) {lo, hi, auth, ""}
// After a type's standard entries: codes the registry gave later between its standard blocks
// (most within 9000..9999) that the built-in tables hold, so that every built-in definition lies
// in a range of its type and a database written from the built-in one reads back whole. Each
// entry is a run of the type's built-in codes, joined across a gap only when no built-in
// definition of another type has a code in it, so each factory entry still refuses the codes of
// the other types' definitions as out of its range.
#define NEWER(lo, hi) RANGE(lo, hi, "EPSG")

// The narrow entries leave gaps on purpose: 9001 and 9002 lie in no entry here, while linunit
// holds them in 9000..9099. Ranges of different types may still share codes, as 9003 is in both,
// so a hit means the code can belong to the type, not that it does.
const qo_coderange_entry geogcs[] = {RANGE(1024, 8999, "EPSG"), RANGE(37000, 37999, "Tolv"),
                                     RANGE(104000, 104999, "Tolv"), RANGE(204000, 204999, "CUSTOM"),
                                     NEWER(9000, 9000), NEWER(9003, 9003), NEWER(9006, 9019), NEWER(9053, 9069),
                                     NEWER(9072, 9075), NEWER(9140, 9140), NEWER(9148, 9148), NEWER(9153, 9153),
                                     NEWER(9184, 9184), NEWER(9248, 9248), NEWER(9251, 9251), NEWER(9253, 9253),
                                     NEWER(9294, 9294), NEWER(9299, 9299), NEWER(9309, 9309), NEWER(9333, 9333),
                                     NEWER(9364, 9364), NEWER(9372, 9372), NEWER(9380, 9380), NEWER(9384, 9384),
                                     NEWER(9403, 9403), NEWER(9453, 9453), NEWER(9470, 9470), NEWER(9474, 9475),
                                     NEWER(9547, 9547), NEWER(9696, 9696), NEWER(9702, 9702), NEWER(9739, 9739),
                                     NEWER(9755, 9758), NEWER(9763, 9763), NEWER(9777, 9784), NEWER(9866, 9866),
                                     NEWER(9871, 9871), NEWER(9939, 9939), NEWER(9964, 9964), NEWER(9969, 9969),
                                     NEWER(9974, 9974), NEWER(9990, 9990), NEWER(20033, 20033), NEWER(20041, 20041)};
// The first block is the same as that of geogcs, so 4326 passes for both types and only a lookup
// of the definition can tell them apart. 32633 lies in 20000..32799 and passes here alone of the
// two.
const qo_coderange_entry projcs[] = {RANGE(1024, 8999, "EPSG"), RANGE(20000, 32799, "EPSG"),
                                     RANGE(53000, 54999, "Tolv"), RANGE(65000, 65199, "Tolv"),
                                     RANGE(102000, 103999, "Tolv"), RANGE(202000, 203999, "CUSTOM"),
                                     NEWER(9039, 9040), NEWER(9141, 9141), NEWER(9149, 9150), NEWER(9154, 9159),
                                     NEWER(9191, 9191), NEWER(9205, 9222), NEWER(9249, 9250), NEWER(9252, 9252),
                                     NEWER(9254, 9254), NEWER(9265, 9273), NEWER(9284, 9285), NEWER(9295, 9297),
                                     NEWER(9300, 9300), NEWER(9311, 9311), NEWER(9354, 9360), NEWER(9367, 9367),
                                     NEWER(9373, 9377), NEWER(9387, 9387), NEWER(9391, 9391), NEWER(9404, 9407),
                                     NEWER(9456, 9456), NEWER(9473, 9473), NEWER(9476, 9482), NEWER(9487, 9494),
                                     NEWER(9498, 9498), NEWER(9674, 9674), NEWER(9678, 9678), NEWER(9680, 9680),
                                     NEWER(9697, 9699), NEWER(9709, 9716), NEWER(9741, 9741), NEWER(9748, 9749),
                                     NEWER(9761, 9761), NEWER(9766, 9766), NEWER(9793, 9794), NEWER(9821, 9865),
                                     NEWER(9869, 9869), NEWER(9874, 9875), NEWER(9880, 9880), NEWER(9943, 9947),
                                     NEWER(9967, 9967), NEWER(9972, 9972), NEWER(9977, 9977)};
const qo_coderange_entry vertcs[] = {RANGE(1024, 8999, "EPSG"), RANGE(105600, 105799, "Tolv"),
                                     RANGE(115600, 115999, "Tolv"), RANGE(205600, 205999, "CUSTOM"),
                                     NEWER(9130, 9130), NEWER(9245, 9245), NEWER(9255, 9255), NEWER(9274, 9279),
                                     NEWER(9287, 9288), NEWER(9303, 9303), NEWER(9335, 9335), NEWER(9351, 9351),
                                     NEWER(9389, 9390), NEWER(9392, 9402), NEWER(9451, 9451), NEWER(9458, 9458),
                                     NEWER(9471, 9471), NEWER(9650, 9672), NEWER(9675, 9675), NEWER(9681, 9681),
                                     NEWER(9721, 9722), NEWER(9923, 9927), NEWER(20000, 20000), NEWER(20034, 20036)};
const qo_coderange_entry hvcoordsys[] = {RANGE(5000, 7599, "EPSG"), RANGE(107400, 107599, "Tolv"),
                                         RANGE(207400, 207599, "CUSTOM")};
// Codes between the short runs, such as 1306, are not datum codes by this table but do fall in the
// 1024..1999 block of vdatum. A caller that accepts either kind has to ask for the combined type
// 0x60.
const qo_coderange_entry datum[] = {RANGE(1024, 1300, "EPSG"), RANGE(6000, 6999, "EPSG"), RANGE(8000, 8999, "EPSG"),
                                    RANGE(106000, 106999, "Tolv"), RANGE(206000, 206999, "CUSTOM"),
                                    NEWER(1304, 1305), NEWER(1308, 1315), NEWER(1317, 1317), NEWER(1319, 1322),
                                    NEWER(1324, 1324), NEWER(1327, 1327)};
const qo_coderange_entry vdatum[] = {RANGE(1024, 1999, "EPSG"), RANGE(5100, 5299, "EPSG"),
                                     RANGE(105100, 105299, "Tolv"), RANGE(205100, 205299, "CUSTOM")};
const qo_coderange_entry geogtran[] = {RANGE(1024, 1999, "EPSG"), RANGE(3800, 8899, "EPSG"),
                                       RANGE(10085, 10099, "EPSG"), RANGE(15483, 15486, "EPSG"),
                                       RANGE(15493, 15497, "EPSG"), RANGE(15698, 15780, "EPSG"),
                                       RANGE(15782, 15999, "EPSG"), RANGE(108000, 108899, "Tolv"),
                                       RANGE(208000, 208899, "CUSTOM"),
                                       NEWER(8968, 8971), NEWER(9105, 9122), NEWER(9142, 9144), NEWER(9185, 9189),
                                       NEWER(9224, 9244), NEWER(9257, 9264), NEWER(9281, 9282), NEWER(9291, 9291),
                                       NEWER(9302, 9302), NEWER(9310, 9310), NEWER(9338, 9350), NEWER(9361, 9362),
                                       NEWER(9365, 9365), NEWER(9369, 9369), NEWER(9383, 9383), NEWER(9386, 9386),
                                       NEWER(9408, 9409), NEWER(9454, 9454), NEWER(9472, 9472), NEWER(9486, 9486),
                                       NEWER(9495, 9496), NEWER(9550, 9550), NEWER(9676, 9676), NEWER(9679, 9679),
                                       NEWER(9688, 9691), NEWER(9703, 9703), NEWER(9732, 9737), NEWER(9740, 9740),
                                       NEWER(9743, 9743), NEWER(9751, 9752), NEWER(9759, 9759), NEWER(9764, 9764),
                                       NEWER(9768, 9774), NEWER(9788, 9792), NEWER(9795, 9795), NEWER(9867, 9867),
                                       NEWER(9878, 9878), NEWER(9882, 9913), NEWER(9936, 9938), NEWER(9940, 9941),
                                       NEWER(9965, 9965), NEWER(9970, 9970), NEWER(9975, 9975), NEWER(9979, 9980),
                                       NEWER(10108, 10138)};
const qo_coderange_entry verttran[] = {RANGE(1024, 1999, "EPSG"), RANGE(4400, 4699, "EPSG"),
                                       RANGE(5100, 7999, "EPSG"), RANGE(10000, 10084, "EPSG"),
                                       RANGE(15781, 15781, "EPSG"), RANGE(110000, 110099, "Tolv"),
                                       RANGE(210000, 210099, "CUSTOM"),
                                       NEWER(9371, 9371), NEWER(9446, 9448), NEWER(9551, 9562), NEWER(9726, 9726),
                                       NEWER(9744, 9745)};
// The block 1024..1100 is repeated in the angular, time, parameter and scale unit tables, so a
// code such as 1050 fits all five and cannot tell the kind of unit.
const qo_coderange_entry linunit[] = {RANGE(1024, 1100, "EPSG"), RANGE(9000, 9099, "EPSG"), RANGE(9300, 9399, "EPSG"),
                                      RANGE(109000, 109099, "Tolv"), RANGE(209000, 209099, "CUSTOM")};
const qo_coderange_entry angunit[] = {RANGE(1024, 1100, "EPSG"), RANGE(9100, 9199, "EPSG"),
                                      RANGE(109100, 109199, "Tolv"), RANGE(209100, 209199, "CUSTOM")};
const qo_coderange_entry timeunit[] = {RANGE(1024, 1100, "EPSG"), RANGE(9500, 9599, "EPSG"),
                                       RANGE(109500, 109599, "Tolv"), RANGE(209500, 209599, "CUSTOM")};
const qo_coderange_entry paramunit[] = {RANGE(1024, 1100, "EPSG"), RANGE(9200, 9299, "EPSG"),
                                        RANGE(109700, 109799, "Tolv"), RANGE(209700, 209799, "CUSTOM")};
// Shares 9200..9299 with paramunit; only the Tolv and CUSTOM blocks keep the two types apart.
const qo_coderange_entry scaleunit[] = {RANGE(1024, 1100, "EPSG"), RANGE(9200, 9299, "EPSG"),
                                        RANGE(109200, 109299, "Tolv"), RANGE(209200, 209299, "CUSTOM")};
// No EPSG block, so a low code is accepted as an area unit only if a database record covers it.
const qo_coderange_entry areaunit[] = {RANGE(109400, 109499, "Tolv"), RANGE(209400, 209499, "CUSTOM")};
const qo_coderange_entry primem[] = {RANGE(8900, 8999, "EPSG"), RANGE(108900, 108999, "Tolv"),
                                     RANGE(208900, 208999, "CUSTOM")};
// The gap 7400..7599 belongs to hvcoordsys, and the higher blocks repeat it: 107400..107599 and
// 207400..207599 are missing here and present there.
const qo_coderange_entry spheroid[] = {RANGE(1024, 1999, "EPSG"),      RANGE(7000, 7399, "EPSG"),
                                       RANGE(7600, 7999, "EPSG"),      RANGE(107000, 107399, "Tolv"),
                                       RANGE(107600, 107999, "Tolv"),  RANGE(207000, 207399, "CUSTOM"),
                                       RANGE(207600, 207999, "CUSTOM")};
// This table and the four after it have no CUSTOM block, so a code above their static ranges needs
// a code-range record in an open database to be accepted.
const qo_coderange_entry method[] = {RANGE(9600, 9699, "EPSG"), RANGE(109600, 109699, "Tolv")};
const qo_coderange_entry htmethod[] = {RANGE(119600, 119699, "Tolv")};
const qo_coderange_entry vtmethod[] = {RANGE(129600, 129999, "Tolv")};
const qo_coderange_entry projection[] = {RANGE(43000, 43499, "Tolv")};
const qo_coderange_entry parameter[] = {RANGE(100000, 100099, "Tolv")};

#undef NEWER
#undef RANGE

// The count is taken from the array at compile time, so adding an entry to a list needs no other
// edit. The values follow the field order of qo_coderanges_type_tbl: type, count, entries.
#define TYPE_TBL(name, bit) const qo_coderanges_type_tbl name##_tbl = {bit, int(std::size(name)), name}
TYPE_TBL(geogcs, 0x1);
TYPE_TBL(projcs, 0x2);
TYPE_TBL(vertcs, 0x8);
// Written by hand because there is no entry array to measure. With a count of 0 the null pointer
// is never indexed, and each index goes straight to the database records.
const qo_coderanges_type_tbl geoxyzcs_tbl = {0x4, 0, nullptr};
TYPE_TBL(hvcoordsys, 0x10);
TYPE_TBL(datum, 0x20);
TYPE_TBL(vdatum, 0x40);
TYPE_TBL(geogtran, 0x80);
TYPE_TBL(verttran, 0x80000);
TYPE_TBL(linunit, 0x100);
TYPE_TBL(angunit, 0x200);
TYPE_TBL(timeunit, 0x8000000);
TYPE_TBL(paramunit, 0x200000);
TYPE_TBL(scaleunit, 0x400000);
TYPE_TBL(areaunit, 0x4000000);
TYPE_TBL(primem, 0x400);
TYPE_TBL(spheroid, 0x800);
TYPE_TBL(method, 0x1000);
TYPE_TBL(htmethod, 0x2000);
TYPE_TBL(vtmethod, 0x100000);
TYPE_TBL(projection, 0x4000);
TYPE_TBL(parameter, 0x8000);
#undef TYPE_TBL

// Only the pointer is kept, so the installed struct must stay alive for as long as ranges are
// looked up.
const qo_coderanges_db_calls* g_db_calls = nullptr;

bool holds(const qo_coderange_entry& e, int code) { return e.min_code <= code && code <= e.max_code; }

// Entry i among the code-range records of the open databases, oldest first; a database whose
// index call fails hands the same i to the next one.
const qo_coderange_entry* database_entry(int type, qo_coderange_entry* out, int i) {
  // The entry is copied into the caller's storage, so without it there is nowhere to put a record.
  if (!g_db_calls || !out) return nullptr;
  for (int n = 0;; ++n) {
    const int id = g_db_calls->database_id(n);
    // A negative id marks the end of the open databases and is what stops the loop when no record
    // is found.
    if (id < 0) return nullptr;
    const int c = g_db_calls->database_count(id, nullptr, type, kRectypeCoderange);
    // A database with no such records, or with a negative count, uses up no index.
    if (c <= 0) continue;
    if (i < c) {
      // Aligned because the driver receives it as an untyped record, and zeroed so that bytes it
      // leaves unwritten read as 0.
      alignas(8) unsigned char record[kRecordSize] = {};
      if (g_db_calls->database_index(id, type, kRectypeCoderange, i, record) == 0) {
        // Relies on the record starting with the same layout as qo_coderange_entry; the rest of it
        // is dropped.
        std::memcpy(out, record, sizeof *out);
        // A name that fills its whole field would carry no terminator, so the last byte is forced
        // to 0, here and for the version.
        out->authname[sizeof out->authname - 1] = '\0';
        out->authver[sizeof out->authver - 1] = '\0';
        return out;
      }
      continue;
    }
    // Makes i relative to the next database. With counts 3, 0 and 5, index 4 becomes 1 after the
    // first, passes the second unchanged and reads record 1 of the third.
    i -= c;
  }
}

// Has to count just as database_entry walks, ignoring counts that are not positive, or the indexes
// below the total would no longer line up with the records.
int database_count(int type) {
  if (!g_db_calls) return 0;
  int total = 0;
  for (int n = 0;; ++n) {
    const int id = g_db_calls->database_id(n);
    if (id < 0) return total;
    const int c = g_db_calls->database_count(id, nullptr, type, kRectypeCoderange);
    if (c > 0) total += c;
  }
}

bool overlaps(const qo_coderange_entry& e, int a, int b) {
  const int c = e.min_code, d = e.max_code;
  // True when either end of a..b lies in the entry or the entry's start lies in a..b. Against
  // 1024..8999, the range 8990..9100 matches by its start and 500..2000 by its end; 500..9100
  // matches because it encloses 1024. Sharing a single end code, as 8999..9100 does, already
  // counts.
  return (c <= a && a <= d) || (a <= c && c <= b) || (c <= b && b <= d) || b == d;
}

}  // namespace

extern "C" {

// The walks stop at type 0, so that row must stay last. The rows are not sorted by bit, and no
// lookup depends on their being so.
const qo_coderanges_row qo_coderanges_tbl[] = {
    {0x1, &geogcs_tbl},         {0x2, &projcs_tbl},         {0x8, &vertcs_tbl},       {0x4, &geoxyzcs_tbl},
    {0x10, &hvcoordsys_tbl},    {0x20, &datum_tbl},         {0x40, &vdatum_tbl},      {0x80, &geogtran_tbl},
    {0x80000, &verttran_tbl},   {0x100, &linunit_tbl},      {0x200, &angunit_tbl},    {0x8000000, &timeunit_tbl},
    {0x200000, &paramunit_tbl}, {0x400000, &scaleunit_tbl}, {0x4000000, &areaunit_tbl}, {0x400, &primem_tbl},
    {0x800, &spheroid_tbl},     {0x1000, &method_tbl},      {0x2000, &htmethod_tbl},  {0x100000, &vtmethod_tbl},
    {0x4000, &projection_tbl},  {0x8000, &parameter_tbl},   {0, nullptr},
};

// Passing null takes the databases out again and leaves the static entries.
void qo_factory_coderanges_set_db_calls(const qo_coderanges_db_calls* calls) { g_db_calls = calls; }

const qo_coderanges_type_tbl* qo_factory_coderanges_tbl(int type) {
  for (const qo_coderanges_row* r = qo_coderanges_tbl; r->type; ++r) {
    // Compares the whole value, not single bits, so a combined type such as 0x3 finds no table;
    // qo_factory_coderanges_check_type splits those first.
    if (r->type == type) return r->table;
  }
  return nullptr;
}

int qo_factory_coderanges_cnt(const qo_coderanges_type_tbl* table) {
  // The databases are asked on each call, so the count follows databases being opened and closed
  // and should not be kept for later.
  return table ? table->count + database_count(table->type) : 0;
}

const qo_coderange_entry* qo_factory_coderanges_entry_by_index(const qo_coderanges_type_tbl* table,
                                                               qo_coderange_entry* out, int i) {
  if (!table || !out || i < 0) return nullptr;
  // A static entry is returned in place and out is left untouched, while a database entry comes
  // back in out and lasts only until out is reused. Callers must therefore read the returned
  // pointer, not out. With the 3 static entries of hvcoordsys, index 4 is database entry 1.
  if (i < table->count) return &table->entries[i];
  return database_entry(table->type, out, i - table->count);
}

const qo_coderange_entry* qo_factory_coderanges_entry_by_code(const qo_coderanges_type_tbl* table,
                                                              qo_coderange_entry* out, int code) {
  if (!table) return nullptr;
  const int n = qo_factory_coderanges_cnt(table);
  // The first match wins, so a static entry decides the authority even when a database record
  // covers the same code. Each index past the static ones walks the databases again from the
  // oldest.
  for (int i = 0; i < n; ++i) {
    const qo_coderange_entry* e = qo_factory_coderanges_entry_by_index(table, out, i);
    // An index within the count can still give null when a database fails to deliver its record;
    // the search goes on past it.
    if (e && holds(*e, code)) return e;
  }
  return nullptr;
}

const qo_coderange_entry* qo_factory_coderanges_entry(int type, qo_coderange_entry* out, int code) {
  // An unknown type gives a null table, which the search answers with null.
  return qo_factory_coderanges_entry_by_code(qo_factory_coderanges_tbl(type), out, code);
}

int qo_factory_coderanges_check_by_tbl(const qo_coderanges_type_tbl* table, int code) {
  // Gives database records a place to land; only the yes or no leaves the function, so the entry
  // may end with it.
  qo_coderange_entry scratch;
  return qo_factory_coderanges_entry_by_code(table, &scratch, code) ? 1 : 0;
}

int qo_factory_coderanges_check_type(int type, int code) {
  // Each part of a combined type is tested through its own table, and the second only if the first
  // refuses. For type 0x3 and code 32633, geogcs refuses and projcs accepts by 20000..32799.
  auto check = [code](int t) { return qo_factory_coderanges_check_by_tbl(qo_factory_coderanges_tbl(t), code); };
  switch (type) {
    case 0x3: return (check(0x1) || check(0x2)) ? 1 : 0;              // coordsys
    case 0x60: return (check(0x20) || check(0x40)) ? 1 : 0;           // hvdatum
    case 0x80080: return (check(0x80) || check(0x80000)) ? 1 : 0;     // transform
    case 0x8600300: return (check(0x100) || check(0x200)) ? 1 : 0;    // unit: linear and angular only
    // A combination not listed above has no table, so its answer is 0 for any code.
    default: return check(type);
  }
}

int qo_factory_coderanges_mask(int types, int code) {
  int mask = 0;
  for (const qo_coderanges_row* r = qo_coderanges_tbl; r->type; ++r) {
    // Collects the types asked for that could hold the code. With static entries alone, types 0x3
    // and code 4326 give 0x3, while types 0x103 and code 9001 give 0x100, since only linunit
    // covers it.
    if ((r->type & types) && qo_factory_coderanges_check_by_tbl(r->table, code)) mask |= r->type;
    // A single type has one row, so nothing after it can match. A combination never equals a row's
    // type and runs to the end of the table.
    if (r->type == types) break;
  }
  return mask;
}

int qo_factory_coderanges_overlap(int type, const qo_coderange_entry* range, qo_coderange_entry* out) {
  const qo_coderanges_type_tbl* table = qo_factory_coderanges_tbl(type);
  if (!table || !range) return 0;
  qo_coderange_entry scratch;
  const int n = qo_factory_coderanges_cnt(table);
  for (int i = 0; i < n; ++i) {
    const qo_coderange_entry* e = qo_factory_coderanges_entry_by_index(table, &scratch, i);
    if (e && overlaps(*e, range->min_code, range->max_code)) {
      // Copied because e may point into scratch, which ends with this call. On no overlap out
      // keeps what it held.
      if (out) *out = *e;
      return 1;
    }
  }
  return 0;
}

int qo_factory_coderanges_min_max(int types, int* out_min, int* out_max) {
  if (types & kMetadata) types |= kMetadataTypes;
  // Start values that any entry replaces; if they are still there at the end, no entry was seen.
  int lo = INT_MAX, hi = INT_MIN;
  qo_coderange_entry scratch;
  for (const qo_coderanges_row* r = qo_coderanges_tbl; r->type; ++r) {
    if (!(r->type & types)) continue;
    const int n = qo_factory_coderanges_cnt(r->table);
    for (int i = 0; i < n; ++i) {
      const qo_coderange_entry* e = qo_factory_coderanges_entry_by_index(r->table, &scratch, i);
      if (!e) continue;
      // Gives the outer bounds only, gaps included. The static entries of hvcoordsys yield 5000
      // and 207599, yet 8000 lies between them and is in none of its ranges, so the result cannot
      // replace a range check.
      lo = std::min(lo, e->min_code);
      hi = std::max(hi, e->max_code);
    }
  }
  // No entry at all, as for geoxyzcs without database records, is reported as 0 and 0. The return
  // value is 0 in that case too, so the caller has to look at the bounds.
  if (out_min) *out_min = lo == INT_MAX ? 0 : lo;
  if (out_max) *out_max = hi == INT_MIN ? 0 : hi;
  return 0;
}

}  // extern "C"
