// Helpers shared by the WKT2 readers and writers (see qo_wkt2_utils.h).
#include "crs/wkt/qo_wkt2_utils.h"

#include "crs/core/qo_header.h"
#include "crs/core/qo_metadata.h"
#include "crs/core/qo_object.h"
#include "crs/core/qo_synonym.h"

namespace qo_wkt2 {

bool deeper(const qo_wkt_tokens* t, int i, int end, int depth)
{
    return i >= end || t->tokens[i].depth > depth + 1;
}

void read_child(const qo_wkt_tokens* t, int& i, int end, Own& slot, int dup, const char* elem_name,
                TokenReader reader, const char* auth, qo_errext* err, ReadState& st,
                bool absent_on_failure)
{
    if (slot) {
        keep_first(err, st, [&]() -> void* {
            qo_wkt::report(err, dup, elem_name, elem_name);
            return nullptr;
        });
        st.failed = true;
        i = qo_wkt::skip(t, i, end);
        return;
    }
    int next = i + 1;
    void* obj = keep_first(err, st, [&] { return reader(t, auth, i, &next, err); });
    i = next > i ? next : qo_wkt::skip(t, i, end);
    if (!obj && !(absent_on_failure && !err))
        st.failed = true;
    slot.reset(obj);
}

bool read_id(const qo_wkt_tokens* t, int& i, int end, Own& id, const char* elem_name,
             qo_errext* err, ReadState& st)
{
    if (!qo_wkt2_authority_check(t->tokens[i].text))
        return false;
    read_child(t, i, end, id, 403, elem_name, qo_wkt2_authority_from_tokens, nullptr, err, st);
    return true;
}

void finish(void* obj, const char* orig, Own& id)
{
    qo_header_set_status(obj, 2);
    qo_header_set_str_type(obj, kStrWkt2);
    if (orig && *orig)
        qo_header_set_orig_name(obj, orig);
    if (id && qo_object_authority_set(obj, static_cast<qo_authority*>(id.get())))
        id.release();
}

const char* written_name(const void* obj, int type, const char* auth, int flags, char* buf)
{
    const char* name = qo_header_get_name(obj);
    if (flags & 0x80)
        return name;
    if (auth && *auth) {
        char empty[80] = "";
        const char* r = qo_synonym_lookup_by_act(type, name, auth, empty, buf);
        return r && *r ? r : name;
    }
    const char* orig = qo_header_get_orig_name(obj);
    return orig && *orig ? orig : name;
}

int id_text(const void* obj, int flags, char* buf)
{
    buf[0] = '\0';
    const int a = flags & 0x3;
    if (a != 1 && a != 2)
        return flags;
    const int nested = a == 1 ? flags & ~0x3 : flags;
    if (void* au = qo_object_authority(const_cast<void*>(obj)))
        qo_wkt2_authority_to_str(au, nullptr, nested | static_cast<int>(0x80000000u), kSmallBuf, buf);
    return nested;
}

void* from_text(const char* text, const char* auth, qo_errext* err, const char* keyword,
                const char* alt, const char* type_kw, TokenReader reader)
{
    if (!text || !*text)
        return nullptr;
    qo_wkt_tokens rec;
    const int rc = qo_wkt2_str_to_tokens(&rec, text, keyword, alt);
    if (rec.level != 0)
        qo_wkt::report_tokens(rec, type_kw, err, false);
    if (rc != 0)
        return nullptr;
    return reader(&rec, auth, 0, nullptr, err);
}

}  // namespace qo_wkt2
