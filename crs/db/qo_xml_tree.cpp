// The XML element tree: creation, linking, searching and freeing of qo_xd elements and
// their attributes. An element is one block (record, name, an empty text byte); a text
// that is not empty has its own block of its length. Walks over subtrees are iterative,
// so a deep tree costs no stack.
#include <cctype>
#include <cstring>
#include <new>

#include "crs/core/qo_memory.h"
#include "crs/db/qo_xml.h"
#include "crs/db/qo_xml_internal.h"

namespace {

// The element's inline empty text, the last byte of its block.
char* inline_text(qo_xd* e)
{
    // Found from the name's length, so a name may be changed in place but never made longer or
    // shorter.
    return e->name + std::strlen(e->name) + 1;
}

// Tells whether the text has a block of its own to free; the inline byte goes with the element's
// block.
bool own_text(qo_xd* e)
{
    return e->text != inline_text(e);
}

// Looks at no more than max + 1 characters and answers max + 1 for anything longer, so callers
// need only compare with max: a name of 500 characters gives 64 for the limit 63.
size_t bounded_len(const char* s, size_t max)
{
    size_t n = 0;
    while (n <= max && s[n])
        ++n;
    return n;
}

bool name_ok(const char* name)
{
    return name && *name && bounded_len(name, QO_XD_NAME_MAX) <= QO_XD_NAME_MAX;
}

// A null text is accepted and stands for an empty one, unlike a null or empty name.
bool text_ok(const char* text)
{
    return !text || bounded_len(text, QO_XD_TEXT_MAX) <= QO_XD_TEXT_MAX;
}

char* copy_text(const char* text)
{
    const size_t n = std::strlen(text);
    char* t = static_cast<char*>(qo_vxml_malloc(static_cast<int>(n + 1)));
    if (t)
        std::memcpy(t, text, n + 1);
    return t;
}

void upper_name(qo_xd* e, int flags)
{
    // Only bit 0x20 of the flags has an effect here. Lookups ignore case, so it changes the stored
    // name but not what is found.
    if (!(flags & 0x20))
        return;
    for (char* p = e->name; *p; ++p)
        *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
}

bool named(const qo_xd* e, const char* name)
{
    return qo_vxml_strcmp_ci(e->name, name) == 0;
}

void free_attrs(qo_xd_attr* a)
{
    while (a) {
        qo_xd_attr* next = a->next;
        qo_vxml_free(a);
        a = next;
    }
}

}  // namespace

namespace qo_xml {

// Lays out record, name, terminator and the inline text byte in one block; hence len + 2. For
// "crs" the name starts right behind the record and the text four bytes later. The name need not
// be terminated, and length 0 is allowed for qo_xd_new.
qo_xd* make_element(int kind, const char* name, size_t len)
{
    if (len > QO_XD_NAME_MAX)
        return nullptr;
    void* block = qo_vxml_malloc(static_cast<int>(sizeof(qo_xd) + len + 2));
    if (!block)
        return nullptr;
    // The empty braces set every link to null, which the linking and freeing functions rely on.
    qo_xd* e = new (block) qo_xd{};
    e->kind = kind;
    e->name = reinterpret_cast<char*>(e + 1);
    if (len)
        std::memcpy(e->name, name, len);
    e->name[len] = '\0';
    e->text = e->name + len + 1;
    e->text[0] = '\0';
    return e;
}

// The caller keeps used and cap between calls, and used must equal the text's length, since it is
// both the write position and the amount copied when the block grows.
bool append_text(qo_xd* e, const char* s, int len, int* used, int* cap)
{
    const int room = QO_XD_TEXT_MAX - *used;
    if (len > room)
        len = room;
    // Covers an empty piece and a text already at its limit: the excess is dropped and the call
    // still succeeds.
    if (len <= 0)
        return true;
    const int need = *used + len + 1;
    if (need > *cap) {
        // Doubling keeps the number of copies low when text comes in small pieces. With 20 bytes
        // in a block of 32, adding 50 needs 71, so the size goes from 64 to 128.
        int grown = *cap ? *cap * 2 : 32;
        while (grown < need)
            grown *= 2;
        if (grown > QO_XD_TEXT_MAX + 1)
            grown = QO_XD_TEXT_MAX + 1;
        char* t = static_cast<char*>(qo_vxml_malloc(grown));
        if (!t)
            return false;
        // The copy includes the terminator; on first growth that is just the inline empty byte.
        std::memcpy(t, e->text, static_cast<size_t>(*used) + 1);
        // With capacity 0 the old text lies inside the element's own block and must not be freed
        // by itself.
        if (*cap)
            qo_vxml_free(e->text);
        e->text = t;
        *cap = grown;
    }
    std::memcpy(e->text + *used, s, static_cast<size_t>(len));
    *used += len;
    e->text[*used] = '\0';
    return true;
}

}  // namespace qo_xml

using qo_xml::WalkStack;

extern "C" {

void* qo_vxml_malloc(int size)
{
    return qo_allocate_rtn(static_cast<size_t>(size), 0, 0);
}

void qo_vxml_free(void* p)
{
    if (p)
        qo_deallocate_rtn(p, 0, 0);
}

// Answers the difference of the first lower-cased bytes that differ, or 0: "abc" against "ABD"
// gives -1. Null compares as an empty string. The bytes are read as unsigned, as tolower requires.
int qo_vxml_strcmp_ci(const char* a, const char* b)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(a ? a : "");
    const unsigned char* q = reinterpret_cast<const unsigned char*>(b ? b : "");
    for (;; ++p, ++q) {
        const int d = std::tolower(*p) - std::tolower(*q);
        if (d != 0 || *p == 0)
            return d;
    }
}

qo_xd* qo_xd_new(void)
{
    return qo_xml::make_element(QO_XD_KIND_NONE, "", 0);
}

qo_xd* qo_xd_new_grp_e(const char* name, int flags)
{
    if (!name_ok(name))
        return nullptr;
    qo_xd* e = qo_xml::make_element(QO_XD_KIND_GROUP, name, std::strlen(name));
    if (e)
        upper_name(e, flags);
    return e;
}

qo_xd* qo_xd_new_grp(const char* name)
{
    return qo_xd_new_grp_e(name, 0);
}

qo_xd* qo_xd_new_item_e(const char* name, const char* text, int flags)
{
    if (!name_ok(name) || !text_ok(text))
        return nullptr;
    qo_xd* e = qo_xml::make_element(QO_XD_KIND_ITEM, name, std::strlen(name));
    if (!e)
        return nullptr;
    upper_name(e, flags);
    // An empty text keeps the inline byte, so no second block is made for it.
    if (text && *text) {
        char* t = copy_text(text);
        if (!t) {
            qo_xd_free(e);
            return nullptr;
        }
        e->text = t;
    }
    return e;
}

qo_xd* qo_xd_new_item(const char* name, const char* text)
{
    return qo_xd_new_item_e(name, text, 0);
}

// Links a single element or a whole list behind the last sibling and answers the head, which is
// the element itself when the list is null. Parents are not set here; qo_xd_add_item does that.
qo_xd* qo_xd_append(qo_xd* list, qo_xd* element)
{
    if (!list)
        return element;
    if (!element)
        return list;
    qo_xd* last = list;
    // The walk to the end needs list to be in no cycle, so an element must not be appended to a
    // list that already holds it.
    while (last->next)
        last = last->next;
    last->next = element;
    element->prev = last;
    return list;
}

qo_xd* qo_xd_add_item(qo_xd* parent, qo_xd* element)
{
    if (!parent || !element)
        return parent;
    parent->child = qo_xd_append(parent->child, element);
    // The element may bring following siblings with it, and each of them needs the new parent.
    for (qo_xd* e = element; e; e = e->next)
        e->parent = parent;
    return parent;
}

int qo_xd_add_attr(qo_xd* element, const char* name, const char* value)
{
    if (!element || !name_ok(name) || !text_ok(value))
        return -1;
    if (!value)
        value = "";
    const size_t ln = std::strlen(name), lv = std::strlen(value);
    // One block holds the record, name and value with their terminators, so free_attrs releases an
    // attribute with a single call.
    void* block = qo_vxml_malloc(static_cast<int>(sizeof(qo_xd_attr) + ln + lv + 2));
    if (!block)
        return -1;
    qo_xd_attr* a = new (block) qo_xd_attr{};
    a->name = reinterpret_cast<char*>(a + 1);
    std::memcpy(a->name, name, ln + 1);
    a->value = a->name + ln + 1;
    std::memcpy(a->value, value, lv + 1);
    if (!element->attr) {
        element->attr = a;
        return 0;
    }
    // Attributes keep the order they were added in. Names are not checked for duplicates, and
    // qo_xd_get_attr answers the first match.
    qo_xd_attr* last = element->attr;
    while (last->next)
        last = last->next;
    last->next = a;
    a->prev = last;
    return 0;
}

int qo_xd_count(const qo_xd* list)
{
    int n = 0;
    for (; list; list = list->next)
        ++n;
    return n;
}

// The search begins with list itself and stays among its siblings; to go on after a hit, pass the
// hit's next.
qo_xd* qo_xd_find_next(const qo_xd* list, const char* name)
{
    for (; list; list = list->next)
        if (named(list, name))
            return const_cast<qo_xd*>(list);
    return nullptr;
}

// Pre-order: each element, then its subtree, then its next sibling. The stack holds the
// sibling to go on with once a subtree is done.
qo_xd* qo_xd_find(const qo_xd* list, const char* name)
{
    WalkStack<const qo_xd*> resume;
    const qo_xd* e = list;
    for (;;) {
        while (e) {
            if (named(e, name))
                return const_cast<qo_xd*>(e);
            if (e->child) {
                // Only a sibling that exists is pushed, so the stack grows with the nesting and
                // not with the number of elements. Null is also the answer when it cannot grow.
                if (e->next && !resume.push(e->next))
                    return nullptr;
                e = e->child;
            } else {
                e = e->next;
            }
        }
        if (resume.empty())
            return nullptr;
        e = resume.pop();
    }
}

// Follows only the first child at each level: from a holding b and c, it tests a, b and the first
// child of b, but never c.
qo_xd* qo_xd_find_down(const qo_xd* element, const char* name)
{
    for (; element; element = element->child)
        if (named(element, name))
            return const_cast<qo_xd*>(element);
    return nullptr;
}

// Walks a dotted path starting among the element's children, so its own name is not part of the
// path. Each part takes the first match without going back: for "a.b", a second a is not tried
// when the first has no b.
qo_xd* qo_xd_find_patt(const qo_xd* element, const char* path)
{
    if (!element || !path || !*path)
        return nullptr;
    const qo_xd* found = element;
    const char* p = path;
    for (;;) {
        const char* dot = std::strchr(p, '.');
        const size_t len = dot ? static_cast<size_t>(dot - p) : std::strlen(p);
        // Empty parts, as in "a..b" or "a.", find nothing; the upper limit also keeps the copy
        // within part.
        if (len == 0 || len > QO_XD_NAME_MAX)
            return nullptr;
        char part[QO_XD_NAME_MAX + 1];
        std::memcpy(part, p, len);
        part[len] = '\0';
        found = qo_xd_find_next(found->child, part);
        if (!found)
            return nullptr;
        if (!dot)
            return const_cast<qo_xd*>(found);
        p = dot + 1;
    }
}

const char* qo_xd_find_attr(const qo_xd* list, const char* elem_name, const char* attr_name,
                            const char* attr_value, const char* dflt)
{
    if (!list || !attr_name || !*attr_name || !attr_value || !*attr_value)
        return dflt;
    for (; list; list = list->next) {
        // A null or empty element name matches every element in the list.
        if (elem_name && *elem_name && !named(list, elem_name))
            continue;
        // The answer is the element's text, not the attribute's value, and it belongs to the
        // element.
        for (const qo_xd_attr* a = list->attr; a; a = a->next)
            if (qo_vxml_strcmp_ci(a->name, attr_name) == 0 &&
                qo_vxml_strcmp_ci(a->value, attr_value) == 0)
                return list->text;
    }
    return dflt;
}

const char* qo_xd_get_attr(const qo_xd* element, const char* name, const char* dflt)
{
    if (!element || !name || !*name)
        return dflt;
    // An attribute with an empty value answers "", not the default.
    for (const qo_xd_attr* a = element->attr; a; a = a->next)
        if (qo_vxml_strcmp_ci(a->name, name) == 0)
            return a->value;
    return dflt;
}

// Frees the element with its attributes and text, but neither frees its children nor unlinks it
// from its neighbours; callers see to both first.
int qo_xd_free(qo_xd* element)
{
    if (!element)
        return 0;
    free_attrs(element->attr);
    // Must come before the block is freed, since the test reads the name inside it.
    if (own_text(element))
        qo_vxml_free(element->text);
    element->~qo_xd();
    qo_vxml_free(element);
    return 0;
}

// Each element's children are spliced in right behind it before it is freed, so the whole
// forest becomes one list that is freed front to back.
int qo_xd_free_list(qo_xd* list)
{
    qo_xd* e = list;
    while (e) {
        if (e->child) {
            // For a with children b and c, followed by d, the list becomes a, b, c, d. Only next
            // is kept right, as nothing here reads prev or parent.
            qo_xd* last = e->child;
            while (last->next)
                last = last->next;
            last->next = e->next;
            e->next = e->child;
            e->child = nullptr;
        }
        // Read after the splice, so it leads to the first child if there was one, and before the
        // element is gone.
        qo_xd* next = e->next;
        qo_xd_free(e);
        e = next;
    }
    return 0;
}

}  // extern "C"
