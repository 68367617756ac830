/* Direct questions on two side tables of the definition databases: the description of a code
 * (as a record, as UTF-16 and as UTF-8) and both sides of a code change, each side with the
 * authority that names it. Built for quillet only; morvane carries neither. */
#ifndef QUILLET_MORVANE_REVISION

#include <cstring>

#include "crs/core/qo_string.h"
#include "crs/core/qo_unicode.h"
#include "crs/db/qo_factory.h"
#include "crs/db/qo_factory_coderanges.h"

namespace {

constexpr int kDescriptionUnits = 256;
constexpr int kDescriptionBytes = 768;

// One side of a change: its type and code, and the authority of the object the code names now
// (a code change is followed, so an old code reports its successor's authority), failing that
// the authority of the code range holding the code. No default authority is invented here.
void fill_side(int type, int code, qo_codechange_auth* side) {
  if (side == nullptr) return;
  std::memset(side, 0, sizeof *side);
  side->type = type;
  side->code = code;
  qo_database_rec rec;
  if (qo_factory_find_by_code(0, type, code, &rec) != 0 && rec.obj.authname[0] != 0) {
    qo_strncpy(side->authname, rec.obj.authname, sizeof side->authname);
    qo_strncpy(side->authver, rec.obj.authver, sizeof side->authver);
    return;
  }
  // The answer is the matching row, which may be a built-in row rather than the buffer.
  qo_coderange_entry buffer;
  if (const qo_coderange_entry* e = qo_factory_coderanges_entry(type, &buffer, code)) {
    qo_strncpy(side->authname, e->authname, sizeof side->authname);
    qo_strncpy(side->authver, e->authver, sizeof side->authver);
  }
}

// The change whose old (keykind 6) or new (keykind 7) code is the given one, both sides filled.
int codechange_lookup_key(int type, int code, int keykind, qo_codechange_auth* old_side,
                          qo_codechange_auth* new_side) {
  if (old_side == nullptr && new_side == nullptr) return -1;
  qo_factory_init(nullptr, 1);
  qo_database_rec chg;
  if (qo_factory_find_chg(0, nullptr, type, code, keykind, &chg, nullptr) == 0) return -1;
  fill_side(type, chg.codechange.old_code, old_side);
  fill_side(type, chg.codechange.new_code, new_side);
  return 0;
}

}  // namespace

extern "C" int qo_factory_description_get(int id, int type, int code, qo_database_rec* record) {
  if (record == nullptr) return -1;
  return qo_factory_find_dsc(id, nullptr, type, code, record) != 0 ? 0 : -1;
}

extern "C" int qo_factory_description_u(int type, int code, qo_uchar* out) {
  if (out == nullptr) return -1;
  out[0] = 0;
  qo_database_rec rec;
  if (qo_factory_description_get(0, type, code, &rec) != 0) return -1;
  qo_strncpy_u(out, rec.description.text, kDescriptionUnits);
  return 0;
}

extern "C" int qo_factory_description(int type, int code, char* out) {
  if (out == nullptr) return -1;
  out[0] = 0;
  qo_uchar text[kDescriptionUnits];
  if (qo_factory_description_u(type, code, text) != 0) return -1;
  qo_str_uni_to_utf8(out, text, kDescriptionBytes);
  return 0;
}

extern "C" int qo_factory_codechange_lookup_old(int type, int code, qo_codechange_auth* old_side,
                                                qo_codechange_auth* new_side) {
  return codechange_lookup_key(type, code, QO_DB_KEY_OLDCODE, old_side, new_side);
}

extern "C" int qo_factory_codechange_lookup_new(int type, int code, qo_codechange_auth* old_side,
                                                qo_codechange_auth* new_side) {
  return codechange_lookup_key(type, code, QO_DB_KEY_NEWCODE, old_side, new_side);
}

extern "C" int qo_factory_codechange_lookup(int type, int code, qo_codechange_auth* old_side,
                                            qo_codechange_auth* new_side) {
  if (qo_factory_codechange_lookup_old(type, code, old_side, new_side) == 0) return 0;
  return qo_factory_codechange_lookup_new(type, code, old_side, new_side);
}

#endif
