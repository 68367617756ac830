// PROJ.4 projection tables: every projection keyword with its reader and writer, and the
// keyword that writes a system of each projection code of the library (the first row of a code
// wins). morvane has no Equal Earth projection, so its tables have no "eqearth" rows.
#include <strings.h>

#include "crs/xmlproj4/qo_proj4.h"

// Ties PROJ.4 keywords to functions and projection codes through two arrays, each closed by a null
// name. Reading uses only the first: keyword to reader. Writing uses both: code to keyword in
// pj_pids, then keyword to writer in pj_projections, so a keyword in pj_pids needs a row in the
// other array or the system cannot be written. The row macro builds the text and both function
// names from one word, so a member's functions must carry exactly its keyword.
#define QO_PROJ4_ROW(N) {#N, qo_proj4_prj_inp_##N, qo_proj4_prj_out_##N},

#ifdef QUILLET_MORVANE_REVISION
// Both macros expand to nothing in this build, so the row and the code disappear together and no
// code is left naming a missing keyword.
#define QO_PROJ4_QUILLET_ROW(N)
#define QO_PROJ4_QUILLET_PID(N, CODE)
#else
#define QO_PROJ4_QUILLET_ROW(N) QO_PROJ4_ROW(N)
// The comma is part of the macro, so the table lines use it without one; a separate comma would
// break the build in which it expands to nothing.
#define QO_PROJ4_QUILLET_PID(N, CODE) {N, CODE},
#endif

extern "C" {

// Row macros bring their own commas, so they stand side by side. New rows go before the null row,
// where the look-up stops.
const pj_projection_row pj_projections[] = {
    QO_PROJ4_ROW(aea) QO_PROJ4_ROW(aeqd) QO_PROJ4_ROW(aitoff) QO_PROJ4_ROW(bonne) QO_PROJ4_ROW(cass)
    QO_PROJ4_ROW(cea) QO_PROJ4_ROW(comill) QO_PROJ4_ROW(crast) QO_PROJ4_ROW(eck1) QO_PROJ4_ROW(eck2)
    QO_PROJ4_ROW(eck3) QO_PROJ4_ROW(eck4) QO_PROJ4_ROW(eck5) QO_PROJ4_ROW(eck6) QO_PROJ4_ROW(eck_greif)
    QO_PROJ4_ROW(eqc) QO_PROJ4_ROW(eqdc) QO_PROJ4_QUILLET_ROW(eqearth) QO_PROJ4_ROW(gall) QO_PROJ4_ROW(geos)
    QO_PROJ4_ROW(gnom) QO_PROJ4_ROW(goode) QO_PROJ4_ROW(hammer) QO_PROJ4_ROW(igh) QO_PROJ4_ROW(krovak)
    QO_PROJ4_ROW(labrd) QO_PROJ4_ROW(laea) QO_PROJ4_ROW(lcc) QO_PROJ4_ROW(lcc) QO_PROJ4_ROW(loxim)
    QO_PROJ4_ROW(mbtfpq) QO_PROJ4_ROW(merc) QO_PROJ4_ROW(mill) QO_PROJ4_ROW(moll) QO_PROJ4_ROW(natearth)
    QO_PROJ4_ROW(natearth2) QO_PROJ4_ROW(nsper) QO_PROJ4_ROW(nzmg) QO_PROJ4_ROW(omerc) QO_PROJ4_ROW(ortho)
    QO_PROJ4_ROW(patterson) QO_PROJ4_ROW(poly) QO_PROJ4_ROW(qsc) QO_PROJ4_ROW(qua_aut) QO_PROJ4_ROW(robin)
    QO_PROJ4_ROW(sinu) QO_PROJ4_ROW(somerc) QO_PROJ4_ROW(stere) QO_PROJ4_ROW(sterea) QO_PROJ4_ROW(tcea)
    QO_PROJ4_ROW(times) QO_PROJ4_ROW(tmerc) QO_PROJ4_ROW(tpeqd) QO_PROJ4_ROW(ups) QO_PROJ4_ROW(utm)
    QO_PROJ4_ROW(vandg) QO_PROJ4_ROW(wag4) QO_PROJ4_ROW(wag5) QO_PROJ4_ROW(wag7) QO_PROJ4_ROW(wink1)
    QO_PROJ4_ROW(wink2) QO_PROJ4_ROW(wintri)
    {nullptr, nullptr, nullptr},
};

// Several codes may share a keyword: 43004, 43104, 43069 and 43070 are all written as merc. Where
// a code has two keywords the order matters: 43037 gives somerc and not omerc, and 43059 gives
// goode and not igh.
const pj_pid_row pj_pids[] = {
    {"aitoff", 43043}, {"aea", 43007}, {"aeqd", 43032}, {"aeqd", 43132}, {"bonne", 43024}, {"cass", 43028},
    {"crast", 43046}, {"qsc", 43055}, {"cea", 43034}, {"comill", 43080}, {"sterea", 43038}, {"eck1", 43015},
    {"eck2", 43014}, {"eck3", 43013}, {"eck4", 43012}, {"eck4", 43112}, {"eck5", 43011}, {"eck6", 43010},
    {"eck6", 43110}, {"eck_greif", 43073}, QO_PROJ4_QUILLET_PID("eqearth", 43085) {"eqdc", 43027},
    {"eqc", 43002}, {"eqc", 43102}, {"mbtfpq", 43045}, {"gall", 43016}, {"tmerc", 43005}, {"geos", 43084},
    {"gnom", 43047}, {"gnom", 43147}, {"goode", 43059}, {"igh", 43059}, {"hammer", 43071}, {"somerc", 43037},
    {"omerc", 43037}, {"omerc", 43036}, {"omerc", 43035}, {"omerc", 43025}, {"omerc", 43054}, {"omerc", 43053},
    {"krovak", 43039}, {"labrd", 43063}, {"laea", 43033}, {"laea", 43133}, {"lcc", 43020}, {"loxim", 43023},
    {"merc", 43004}, {"merc", 43104}, {"merc", 43069}, {"merc", 43070}, {"mill", 43003}, {"mill", 43103},
    {"moll", 43009}, {"moll", 43109}, {"natearth", 43077}, {"natearth2", 43078}, {"nsper", 43049},
    {"nzmg", 43040}, {"ortho", 43041}, {"ortho", 43141}, {"patterson", 43079}, {"poly", 43021},
    {"qua_aut", 43022}, {"qua_aut", 43072}, {"robin", 43030}, {"sinu", 43008}, {"ups", 43066}, {"stere", 43026},
    {"stere", 43126}, {"stere", 43050}, {"stere", 43051}, {"tcea", 43082}, {"times", 43048}, {"tmerc", 43006},
    {"tpeqd", 43031}, {"utm", 43081}, {"vandg", 43029}, {"vandg", 43129}, {"wag4", 43074}, {"wag5", 43075},
    {"wag7", 43076}, {"wink1", 43018}, {"wink2", 43019}, {"wintri", 43042},
    {nullptr, 0},
};

// Letter case is ignored, nothing else: "tmerc " names no projection.
const pj_projection_row* qo_proj4_tbl_lookup_projection(const char* name)
{
    // strcasecmp must not be given a null pointer, so a null name is answered here.
    if (!name)
        return nullptr;
    for (const pj_projection_row* r = pj_projections; r->name; ++r) {
        if (strcasecmp(r->name, name) == 0)
            return r;
    }
    return nullptr;
}

// Null means that the library's projection has no PROJ.4 keyword; qo_proj4_str_from_projcs then
// returns -1.
const pj_pid_row* qo_proj4_tbl_lookup_pid(int code)
{
    for (const pj_pid_row* r = pj_pids; r->name; ++r) {
        if (r->code == code)
            return r;
    }
    return nullptr;
}

}  // extern "C"
