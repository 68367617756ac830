// The common pattern of the PROJ.4 projection members: a member names its keywords, each stored
// in one parameter, and the projection code it reads as; its reader stores every keyword (all
// are tried, so each missing one is reported) and its writer writes the prolog (projection name,
// geographic part, unit and false origin) and then its keywords in order. Members with rules of
// their own use the same pieces.
#ifndef QO_PROJ4_MEMBERS_H
#define QO_PROJ4_MEMBERS_H

#include <iterator>

#include "crs/xmlproj4/proj4_internal.h"

namespace proj4 {

// How a keyword is written and read: longitudes and latitudes as PROJ.4 angles (E/W, N/S),
// other angles (alpha, azi, gamma) as numbers of degrees, heights as numbers; the scale factor
// "k_0" (or "k") is always optional and written as 1 when the system has none.
enum class Kind { Lon, Lat, Angle, Height, Scale };

struct Key {
  const char* key;
  int code;
  Kind kind;
  bool optional;
};

struct Member {
  const char* name;
  int read_as;
  const Key* keys;
  int count;
};

// Writes "+proj=<name>", the geographic part, the unit and, when asked, the false origin.
void prolog(Out& out, const qo_projcs* pcs, const char* name, int flags, bool origin);
// Writes one keyword of the system.
void write_key(Out& out, const qo_projcs* pcs, const Key& key);
// Reads one keyword into the parameters; false after a report.
bool read_key(const qo_token_list* list, qo_parameter** parms, const Key& key, qo_errext* err);

qo_projection* read_member(qo_token_list* list, qo_parameter** parms, qo_errext* err, const Member& m);
int write_member(const qo_projcs* pcs, int flags, int size, char* buf, const Member& m);

}  // namespace proj4

// A member of the common pattern: its keyword list, reader and writer.
#define QO_PROJ4_SIMPLE_MEMBER(N, CODE, ...)                                                          \
  namespace proj4 {                                                                                   \
  constexpr Key k_##N[] = {__VA_ARGS__};                                                              \
  constexpr Member m_##N = {#N, CODE, k_##N, static_cast<int>(std::size(k_##N))};                     \
  }                                                                                                   \
  extern "C" qo_projection* qo_proj4_prj_inp_##N(qo_token_list* list, qo_parameter** parms,          \
                                                 qo_errext* err) {                                    \
    return proj4::read_member(list, parms, err, proj4::m_##N);                                        \
  }                                                                                                   \
  extern "C" int qo_proj4_prj_out_##N(const qo_projcs* pcs, int flags, int size, char* buf) {        \
    return proj4::write_member(pcs, flags, size, buf, proj4::m_##N);                                  \
  }

#endif
