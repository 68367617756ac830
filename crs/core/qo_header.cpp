// The common object header: field access with the magic-word check, initialisation,
// clearing, deletion and copying. Text fields have fixed sizes; every text stored here
// is cut to fit its field.
#include "crs/core/qo_header.h"

#include "crs/core/qo_metadata.h"
#include "crs/core/qo_string.h"

namespace {

// Objects are handled through untyped pointers to a header at their start, and the magic word
// tells a live one from anything else. The getters and setters share a few helpers that take a
// pointer to a member and go through this check, so a null or dead object reads as 0 or empty text
// and refuses writes. Init, clear, delete and the copies cast without the check, so their callers
// must pass real header memory. Init sets the magic word and delete removes it, which bounds the
// time in which the accessors answer.
qo_header* live(const void* h)
{
    auto* header = static_cast<qo_header*>(const_cast<void*>(h));
    return header && header->magic == QO_MAGIC ? header : nullptr;
}

// An invalid object gives the same 0 as a stored zero; qo_header_is_valid tells the two apart.
int get_int(const void* h, int qo_header::*field)
{
    const qo_header* header = live(h);
    return header ? header->*field : 0;
}

int set_int(void* h, int qo_header::*field, int value)
{
    qo_header* header = live(h);
    if (!header)
        return 0;
    header->*field = value;
    return 1;
}

// The result points into the header itself, so it lasts no longer than the object and changes when
// the field is set again.
template <size_t N>
const char* get_text(const void* h, char (qo_header::*field)[N])
{
    const qo_header* header = live(h);
    return header ? header->*field : "";
}

// N is deduced from the field, so each text is cut to the size of its own array. Null text is
// stored as empty and still counts as success.
template <size_t N>
int set_text(void* h, char (qo_header::*field)[N], const char* text)
{
    qo_header* header = live(h);
    if (!header)
        return 0;
    qo_strncpy(header->*field, text ? text : "", static_cast<int>(N));
    return 1;
}

}  // namespace

extern "C" {

// A plain cast with no magic check, unlike the other getters; it relies on the header being at the
// very start of the object.
qo_header* qo_header_get(const void* obj)
{
    return static_cast<qo_header*>(const_cast<void*>(obj));
}

int qo_header_is_valid(const void* h)
{
    return live(h) != nullptr;
}

// One shared bit is enough, so a mask may combine several types: type 4 matches mask 6 (4 & 6 = 4)
// but not mask 3, and a mask of 0 matches nothing.
int qo_header_is_type(const void* h, int mask)
{
    const qo_header* header = live(h);
    return header && (header->type & mask) ? 1 : 0;
}

int qo_header_get_type(const void* h) { return get_int(h, &qo_header::type); }
int qo_header_get_status(const void* h) { return get_int(h, &qo_header::status); }
int qo_header_get_dbid(const void* h) { return get_int(h, &qo_header::dbid); }
int qo_header_get_code(const void* h) { return get_int(h, &qo_header::code); }
int qo_header_get_orig_code(const void* h) { return get_int(h, &qo_header::orig_code); }
int qo_header_get_hidden(const void* h) { return get_int(h, &qo_header::hidden); }
int qo_header_get_str_type(const void* h) { return get_int(h, &qo_header::str_type); }

const char* qo_header_get_name(const void* h) { return get_text(h, &qo_header::name); }
const char* qo_header_get_orig_name(const void* h) { return get_text(h, &qo_header::orig_name); }
const char* qo_header_get_auth_name(const void* h) { return get_text(h, &qo_header::auth_name); }
const char* qo_header_get_auth_ver(const void* h) { return get_text(h, &qo_header::auth_ver); }

// The type tests of the objects rest on this field, so changing it also changes which accessors
// and delete functions accept the object.
int qo_header_set_type(void* h, int v) { return set_int(h, &qo_header::type, v); }
int qo_header_set_status(void* h, int v) { return set_int(h, &qo_header::status, v); }
int qo_header_set_dbid(void* h, int v) { return set_int(h, &qo_header::dbid, v); }
int qo_header_set_code(void* h, int v) { return set_int(h, &qo_header::code, v); }
int qo_header_set_orig_code(void* h, int v) { return set_int(h, &qo_header::orig_code, v); }
int qo_header_set_hidden(void* h, int v) { return set_int(h, &qo_header::hidden, v); }
int qo_header_set_str_type(void* h, int v) { return set_int(h, &qo_header::str_type, v); }

int qo_header_set_name(void* h, const char* t) { return set_text(h, &qo_header::name, t); }
int qo_header_set_orig_name(void* h, const char* t) { return set_text(h, &qo_header::orig_name, t); }
int qo_header_set_auth_name(void* h, const char* t) { return set_text(h, &qo_header::auth_name, t); }
int qo_header_set_auth_ver(void* h, const char* t) { return set_text(h, &qo_header::auth_ver, t); }

// Meant for fresh memory: the authority and display name pointers are overwritten without being
// released, so calling this on a header that owns them would leak both.
void qo_header_init(void* h, int type, const char* name)
{
    auto* header = static_cast<qo_header*>(h);
    if (!header)
        return;
    header->magic = QO_MAGIC;
    header->type = type;
    header->status = QO_STATUS_NONE;
    header->dbid = 0;
    // No code is marked by -1, while the original code starts at 0.
    header->code = -1;
    header->orig_code = 0;
    header->hidden = 0;
    header->str_type = 0;
    qo_strncpy(header->name, name ? name : "", QO_HEADER_NAME_SIZE);
    header->orig_name[0] = '\0';
    header->auth_name[0] = '\0';
    header->auth_ver[0] = '\0';
    header->authority = nullptr;
    header->dispname = nullptr;
}

// Drops the code, authority and display name but keeps the magic word, type, name, original name,
// status, dbid and hidden flag, so the object stays live and usable.
void qo_header_clear(void* h)
{
    auto* header = static_cast<qo_header*>(h);
    if (!header)
        return;
    qo_authority_del(header->authority);
    // Nulling the pointers keeps a later clear or delete from releasing the same objects twice.
    header->authority = nullptr;
    qo_dispname_del(header->dispname);
    header->dispname = nullptr;
    header->code = -1;
    header->orig_code = 0;
    header->str_type = 0;
    header->auth_name[0] = '\0';
    header->auth_ver[0] = '\0';
}

void qo_header_del(void* h)
{
    auto* header = static_cast<qo_header*>(h);
    if (!header)
        return;
    qo_header_clear(header);
    // The memory is not freed here; the owner does that. With the magic word gone, the checked
    // accessors refuse the object in the meantime.
    header->magic = 0;
}

// Copies the plain fields only and leaves the destination's authority and display name as they
// are, so the two headers never come to share an owned pointer. The type is copied too, so both
// should be the same kind of object.
void qo_header_copy_int(void* dst, const void* src)
{
    auto* d = static_cast<qo_header*>(dst);
    const auto* s = static_cast<const qo_header*>(src);
    if (!d || !s)
        return;
    d->magic = QO_MAGIC;
    d->type = s->type;
    d->status = s->status;
    d->dbid = s->dbid;
    d->code = s->code;
    d->orig_code = s->orig_code;
    d->hidden = s->hidden;
    d->str_type = s->str_type;
    qo_strncpy(d->name, s->name, QO_HEADER_NAME_SIZE);
    qo_strncpy(d->orig_name, s->orig_name, QO_HEADER_NAME_SIZE);
    qo_strncpy(d->auth_name, s->auth_name, QO_HEADER_NAME_SIZE);
    qo_strncpy(d->auth_ver, s->auth_ver, QO_HEADER_VER_SIZE);
}

// The destination must already be initialised, because its old authority and display name are
// deleted before the clones are stored. It must also be a different object from the source, whose
// own pointers are cloned after those deletions.
void qo_header_copy(void* dst, const void* src)
{
    auto* d = static_cast<qo_header*>(dst);
    const auto* s = static_cast<const qo_header*>(src);
    if (!d || !s)
        return;
    qo_header_copy_int(d, s);
    qo_authority_del(d->authority);
    d->authority = qo_authority_clone(s->authority);
    qo_dispname_del(d->dispname);
    d->dispname = qo_dispname_clone(s->dispname);
}

}  // extern "C"
