// The generic definition-string operations of every object: the short forms fill in
// the missing arguments (no authority, WKT1, a 3072-byte buffer, any type) and call the
// formatter table.
#include "crs/core/qo_formatter.h"
#include "crs/core/qo_object.h"

extern "C" {

// Turns objects into definition strings and strings into objects by forwarding to two formatter
// calls, qo_formatter_object_to_str and qo_formatter_str_to_object. The writers with a length hand
// back the formatter's int result; the others funnel through qo_object_to_string_auth_ext and hand
// back the buffer. The readers differ only in which of mask, authority and error record the caller
// supplies. No state is kept here.
int qo_object_to_string_auth_len(const void* obj, const char* auth, int flags, int len, char* buf)
{
    return qo_formatter_object_to_str(obj, auth, flags, len, buf);
}

int qo_object_to_string_len(const void* obj, int flags, int len, char* buf)
{
    return qo_formatter_object_to_str(obj, nullptr, flags, len, buf);
}

// The formatter's result is dropped, so a caller that must see it has to use a _len form. The
// length passed is fixed, so buf must hold QO_OBJECT_STRING_SIZE bytes.
char* qo_object_to_string_auth_ext(const void* obj, const char* auth, int flags, char* buf)
{
    qo_formatter_object_to_str(obj, auth, flags, QO_OBJECT_STRING_SIZE, buf);
    return buf;
}

char* qo_object_to_string(const void* obj, char* buf)
{
    return qo_object_to_string_auth_ext(obj, nullptr, 0, buf);
}

char* qo_object_to_string_auth(const void* obj, const char* auth, char* buf)
{
    return qo_object_to_string_auth_ext(obj, auth, 0, buf);
}

char* qo_object_to_string_ext(const void* obj, int flags, char* buf)
{
    return qo_object_to_string_auth_ext(obj, nullptr, flags, buf);
}

void* qo_object_from_string_auth_by_type_errext(int mask, const char* text, const char* auth,
                                                qo_errext* err)
{
    return qo_formatter_str_to_object(mask, text, auth, err);
}

// Mask 0 places no limit on the type, so the caller must find out what kind of object came back
// before using the untyped pointer.
void* qo_object_from_string(const char* text)
{
    return qo_formatter_str_to_object(0, text, nullptr, nullptr);
}

void* qo_object_from_string_auth(const char* text, const char* auth)
{
    return qo_formatter_str_to_object(0, text, auth, nullptr);
}

void* qo_object_from_string_errext(const char* text, qo_errext* err)
{
    return qo_formatter_str_to_object(0, text, nullptr, err);
}

void* qo_object_from_string_auth_errext(const char* text, const char* auth, qo_errext* err)
{
    return qo_formatter_str_to_object(0, text, auth, err);
}

// The mask takes the place of the 0 that the untyped forms pass. With no error record handed over,
// the caller has only the returned pointer to go by.
void* qo_object_from_string_by_type(int mask, const char* text)
{
    return qo_formatter_str_to_object(mask, text, nullptr, nullptr);
}

void* qo_object_from_string_auth_by_type(int mask, const char* text, const char* auth)
{
    return qo_formatter_str_to_object(mask, text, auth, nullptr);
}

void* qo_object_from_string_by_type_errext(int mask, const char* text, qo_errext* err)
{
    return qo_formatter_str_to_object(mask, text, nullptr, err);
}

}  // extern "C"
