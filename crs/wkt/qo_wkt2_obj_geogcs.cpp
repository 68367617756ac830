// WKT2 geodetic system GEODCRS (also read as GEODETICCRS) and the base system BASEGEODCRS
// of a projected system: a geographic coordinate system (datum, prime meridian, angular
// unit). GEODCRS["g",DATUM[...],CS[ellipsoidal,2],AXIS["Longitude (Lon)",east],AXIS[...],
// ANGLEUNIT[...]]: our x is the longitude, so east comes first. The axes give the unit when
// the system has none of its own; the system keeps no axis.
#include "crs/core/qo_datum.h"
#include "crs/core/qo_geogcs.h"
#include "crs/core/qo_header.h"
#include "crs/core/qo_primem.h"
#include "crs/wkt/qo_wkt2_utils.h"

namespace qo_wkt2_geogcs_impl {

using qo_wkt2::Own;
using qo_wkt2::ReadState;

// The axes carry no unit of their own. write_geodetic puts the system's ANGLEUNIT after them, and
// that is where read_geodetic finds the unit again.
constexpr char kAxes[] = "CS[ellipsoidal,2],AXIS[\"Longitude (Lon)\",east],AXIS[\"Latitude (Lat)\",north]";

// GEODCRS and BASEGEODCRS alike; only GEODCRS looks up AREA and BBOX. Without an error
// record a datum, axis or unit that fails to read counts as absent (its absence is then
// reported); a prime meridian that fails to read fails the system, which would otherwise
// be built on Greenwich.
void* read_geodetic(const qo_wkt_tokens* t, const char* auth, int start, int* next, qo_errext* err,
                    bool base)
{
    // Used both as the keyword expected and as the name in reports, so a GEODETICCRS is reported
    // under the short spelling.
    const char* kw = base ? "basegeodcrs" : "geodcrs";
    const int end = base ? qo_wkt::begin(t, start, next, 2, {"basegeodcrs"}, kw, kw, err)
                         : qo_wkt::begin(t, start, next, 2, {"geodcrs", "geodeticcrs"}, kw, kw, err);
    if (end < 0)
        return nullptr;
    const char* name = t->tokens[start + 1].text;
    ReadState st;
    Own id, datum, primem, unit;
    // The axes are kept only until their unit has been looked at; they are freed on return and do
    // not reach the system.
    qo_wkt2::AxisOwn axes[2];
    // Each branch moves i itself, as the loop has no step.
    for (int i = start + 2; i < end && st.go_on(err);) {
        const char* k = t->tokens[i].text;
        if (qo_wkt2::read_id(t, i, end, id, name, err, st))
            continue;
        if (!qo_wkt::is_element(t, i, end))
            i = qo_wkt::skip(t, i, end);
        else if (qo_wkt2_datum_check(k))
            qo_wkt2::read_child(t, i, end, datum, 405, name, qo_wkt2_datum_from_tokens, auth, err, st, true);
        else if (qo_wkt2_primem_check(k))
            qo_wkt2::read_child(t, i, end, primem, 412, name, qo_wkt2_primem_from_tokens, auth, err, st);
        else if (qo_wkt2_axis_check(k))
            qo_wkt2::read_axis(t, i, end, axes, 2, name, auth, err, st);
        else if (qo_wkt2_angunit_check(k))
            qo_wkt2::read_child(t, i, end, unit, 401, name, qo_wkt2_angunit_from_tokens, auth, err, st, true);
        else
            i = qo_wkt::skip(t, i, end);
    }
    // Taken before axes_unit, which may add a failure of its own. It records whether the loop was
    // stopped early, in which case a datum or unit may merely not have been reached and is not
    // reported as missing.
    const bool ended = !st.go_on(err);
    // The system's own ANGLEUNIT wins over that of the axes, yet the axes are examined either way,
    // since axes_unit can report on them. The unit is cloned because the axes free theirs: with
    // the degree given only inside both AXIS elements, the system gets its own copy of it.
    if (const qo_unit* u = qo_wkt2::axes_unit(axes, name, err, st); u && !unit)
        unit.reset(qo_angunit_clone(u));
    if (!ended && !datum)
        qo_wkt2::fail(err, st, 431, name);
    // Leaving out PRIMEM is no error and means Greenwich at longitude 0. Code 440 is therefore
    // reported only when that default cannot be made.
    if (!primem) {
        primem.reset(qo_wkt::keep_first(err, st.any(), [&] { return qo_primem_new_errext("Greenwich", 0.0, err); }));
        if (!primem && !ended)
            qo_wkt2::fail(err, st, 440, name);
    }
    // Tested last, because the axes may have supplied the unit above.
    if (!ended && !unit)
        qo_wkt2::fail(err, st, 427, name);
    // A base system gets no metadata, so the setter near the end is not reached for it.
    Own md(base ? nullptr : qo_wkt2::read_extents(t, start, end, false, auth, err, st));
    // The one gate before building: a failure from the loop, the axes, the defaults or the extents
    // ends here, and what was read is freed.
    if (st.any())
        return nullptr;
    char orig[80], empty[80] = "";
    const char* mapped = qo_wkt::map_name(0x1, name, auth, orig, empty);
    qo_geogcs* gcs = qo_geogcs_new_errext(mapped, static_cast<qo_datum*>(datum.get()),
                                          static_cast<qo_primem*>(primem.get()),
                                          static_cast<qo_angunit*>(unit.get()), err);
    if (!gcs)
        return nullptr;
    // The system owns its three parts only once it exists; on the null return above they are still
    // held here and freed.
    datum.release(), primem.release(), unit.release();
    qo_wkt2::finish(gcs, orig, id);
    if (md)
        qo_geogcs_metadata_set(gcs, static_cast<qo_metadata*>(md.release()));
    return gcs;
}

// Writes either form from the same object. BASEGEODCRS leaves out the axes and the metadata,
// GEODCRS has both.
int write_geodetic(const void* obj, const char* auth, int flags, int size, char* dst, bool base)
{
    int result;
    if (!qo_wkt::start_write(obj, qo_geogcs_p(obj) != 0, flags, size, dst, &result))
        return result;
    const qo_geogcs* gcs = static_cast<const qo_geogcs*>(obj);
    char nbuf[80];
    const char* name = qo_wkt2::written_name(obj, 0x1, auth, flags, nbuf);
    char id[qo_wkt2::kSmallBuf];
    // The nested writers below take their flags from this call, so it must come first.
    const int nested = qo_wkt2::id_text(obj, flags, id);
    char datum[qo_wkt2::kCsBuf], primem[qo_wkt2::kSmallBuf], unit[qo_wkt2::kSmallBuf], md[qo_wkt2::kSmallBuf];
    qo_wkt2_datum_to_str(qo_geogcs_datum(gcs), auth, nested, sizeof datum, datum);
    qo_wkt2_primem_to_str(qo_geogcs_primem(gcs), auth, nested, sizeof primem, primem);
    qo_wkt2_angunit_to_str(qo_geogcs_unit(gcs), auth, nested, sizeof unit, unit);
    char head[qo_wkt::kHeadBuf];
    qo_wkt2_header(head, base ? "BASEGEODCRS" : "GEODCRS", name);
    // md is not filled yet at this point, so the base form must not list it among its pieces.
    if (base)
        return qo_wkt::compose(dst, size, head, {datum, primem, unit, id}, qo_wkt::hidden_mark(obj, flags));
    qo_wkt2::metadata_text(qo_geogcs_metadata(gcs), auth, nested, md);
    // The order counts: the unit follows the axes it applies to, and the ID comes last.
    return qo_wkt::compose(dst, size, head, {datum, primem, kAxes, unit, md, id},
                           qo_wkt::hidden_mark(obj, flags));
}

}  // namespace qo_wkt2_geogcs_impl

using namespace qo_wkt2_geogcs_impl;

extern "C" int qo_wkt2_geogcs_check(const char* token)
{
    return qo_wkt::keyword_is(token, {"geodcrs", "geodeticcrs"}) ? 1 : 0;
}

extern "C" int qo_wkt2_base_geodcrs_check(const char* token)
{
    return qo_wkt::keyword_is(token, {"basegeodcrs"}) ? 1 : 0;
}

extern "C" void* qo_wkt2_geogcs_from_tokens(const qo_wkt_tokens* t, const char* auth, int start,
                                           int* next, qo_errext* err)
{
    return read_geodetic(t, auth, start, next, err, false);
}

extern "C" void* qo_wkt2_base_geodcrs_from_tokens(const qo_wkt_tokens* t, const char* auth, int start,
                                                 int* next, qo_errext* err)
{
    return read_geodetic(t, auth, start, next, err, true);
}

// A tokenizer report is passed on with the code's text before the tokenizer's message.
extern "C" void* qo_wkt2_geogcs_from_str(const char* text, const char* auth, qo_errext* err)
{
    if (!text || !*text)
        return nullptr;
    qo_wkt_tokens rec;
    // rc and rec.level are tested apart. A report that comes with rc 0 is passed on and the system
    // is still read; any other rc ends in null after the report.
    const int rc = qo_wkt2_str_to_tokens(&rec, text, "geodcrs", "geodeticcrs");
    if (rec.level != 0)
        qo_wkt::report_tokens(rec, "geodcrs", err, true);
    return rc == 0 ? qo_wkt2_geogcs_from_tokens(&rec, auth, 0, nullptr, err) : nullptr;
}

extern "C" void* qo_wkt2_base_geodcrs_from_str(const char* text, const char* auth, qo_errext* err)
{
    if (!text || !*text)
        return nullptr;
    qo_wkt_tokens rec;
    // BASEGEODCRS has a single spelling, so there is no second keyword to look for.
    const int rc = qo_wkt2_str_to_tokens(&rec, text, "basegeodcrs", nullptr);
    if (rec.level != 0)
        qo_wkt::report_tokens(rec, "basegeodcrs", err, true);
    return rc == 0 ? qo_wkt2_base_geodcrs_from_tokens(&rec, auth, 0, nullptr, err) : nullptr;
}

extern "C" int qo_wkt2_geogcs_to_str(const void* obj, const char* auth, int flags, int size, char* dst)
{
    return write_geodetic(obj, auth, flags, size, dst, false);
}

extern "C" int qo_wkt2_base_geodcrs_to_str(const void* obj, const char* auth, int flags, int size, char* dst)
{
    return write_geodetic(obj, auth, flags, size, dst, true);
}
