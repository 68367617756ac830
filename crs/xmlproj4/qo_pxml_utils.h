// Rules shared by the element readers and writers of the XML definition form: reports,
// attribute numbers read with a check, synonym mapping of names, the header of objects
// read, the walk over child elements with its slots and duplicate reports, and on the
// writer side the written name, the AUTHORITY and DISPNAME decisions on the flags and the
// assembly of an element from its children.
#ifndef QO_PXML_UTILS_H
#define QO_PXML_UTILS_H

#include <memory>

#include "crs/core/qo_object.h"
#include "crs/xmlproj4/qo_pxml.h"

namespace qo_pxml {

constexpr int kStrXml = 0x20000;
constexpr int kUpper = 0x20;  // upper-case element names when building

struct ObjDel {
    void operator()(void* p) const { qo_object_del(p); }
};
using Own = std::unique_ptr<void, ObjDel>;

struct TreeDel {
    void operator()(qo_xd* p) const { qo_xd_free_list(p); }
};
using Tree = std::unique_ptr<qo_xd, TreeDel>;

using Reader = void* (*)(const qo_xd*, const char*, qo_errext*);
using Writer = qo_xd* (*)(const void*, const char*, int);

// A report of level error, category definition strings; a null message takes the code's text.
void report(qo_errext* err, int code, const char* name, const char* message = nullptr);

// The attribute's value, or null when absent.
const char* attr(const qo_xd* e, const char* name);
// The number in an attribute that is present; reports 475 under name when it is no number.
bool number(const char* text, const char* what, const char* name, double* v, qo_errext* err);
bool integer(const char* text, const char* what, const char* name, int* v, qo_errext* err);

// The canonical name of a name read; orig (80) receives the name as first given.
const char* map_name(int type, const char* name, const char* auth, char* orig, char* empty);
// Status "from a string", the XML kind and, when not empty, the name as first given.
void finish_header(void* obj, const char* orig);

// The walk over an element's children. A failure (a duplicate, a bad parameter) marks the
// object failed; the first failure's report is kept in the record while later children
// are read, since each child reader clears the record on entry.
class Walk {
 public:
    Walk(const char* name, qo_errext* err) : name_(name), err_(err) {}
    bool failed() const { return failed_; }
    // Reads the child into slot with reader; a filled slot is a duplicate (code dup).
    void read(const qo_xd* child, Own& slot, int dup, Reader reader, const char* auth);
    // Reads a PARAMETER child into the slot the parameter list gives it (604, 411).
    void parameter(const qo_xd* child, void** slots, const char* auth);
    // Marks the object failed with a report of code under the object's name.
    void fail(int code, const char* message = nullptr);

 private:
    void keep();
    const char* name_;
    qo_errext* err_;
    bool failed_ = false;
    qo_errext saved_{};
};

// AUTHORITY, DISPNAME and (for the objects that own one) METADATA children.
struct Common {
    Own authority, dispname, metadata;
    // Reads the child when it is one of these kinds; false for any other kind.
    bool read(Walk& w, const qo_xd* child, int type, bool with_metadata, const char* auth);
    // Attaches authority and display name (the metadata is the caller's to attach).
    void hand_over(void* obj);
};

// The element's type bit by its name, 0 for a name that is no type.
int child_type(const qo_xd* child);

void delete_slots(void** slots);

// ---- Writer side ----------------------------------------------------------------------------

// A valid object of the type, not hidden unless flag 0x4000 asks for hidden objects.
bool writable(const void* obj, bool type_ok, int flags);
// The name to write: own name under 0x80, the synonym table's text with an authority, else
// the name as first given when set, else the own name.
const char* written_name(const void* obj, int type, const char* auth, int flags, char* buf);

// The element of an object under construction: its DISPNAME and AUTHORITY are decided on
// the flags first (clearing the outermost-only settings for the children) and appended
// after the type's own children.
class Element {
 public:
    Element(const void* obj, const char* elem_name, int flags, bool with_authority = true);
    bool ok() const { return e_ != nullptr; }
    // Flags for the children.
    int flags() const { return child_flags_; }
    void attr(const char* name, const char* value);
    void number(const char* name, double v);
    void integer(const char* name, int v);
    void child(qo_xd* c);
    // Appends METADATA (unless 0x8000), DISPNAME and AUTHORITY and hands the element over.
    qo_xd* finish(const void* metadata = nullptr, const char* auth = nullptr);

 private:
    Tree e_;
    Tree dispname_, authority_;
    int child_flags_;
    bool failed_ = false;
};

void write_parameters(Element& el, void* const* slots, const char* auth);

}  // namespace qo_pxml

#endif
