// XML reader: expat parses text from a buffer, a stream or a file, 1024 bytes at a time,
// into a qo_xd tree, whole or one record (child of the root) at a time through a callback.
// The parser allocates through the library's hooks. Documents come from outside (SQL data,
// definition files), so nesting is bounded, no external entity is ever loaded and expat's
// own limits on entity expansion stay in force.
#include <expat.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "crs/core/qo_memory.h"
#include "crs/core/qo_path.h"
#include "crs/db/qo_xml.h"
#include "crs/db/qo_xml_internal.h"

namespace {

// Size of one read and of the stack buffer in qo_vxml_get_cb. From a stream fgets stops at a
// newline and keeps a byte for the terminator, so a long line arrives in pieces of at most 1023
// bytes.
constexpr int kChunk = 1024;

void* Expat_malloc(size_t size)
{
    return qo_allocate_rtn(size, 0, 0);
}

void* Expat_realloc(void* p, size_t size)
{
    return qo_reallocate_rtn(p, size, 0, 0);
}

// Expat may free a null pointer, as the C free allows, so null is filtered out before the
// library's hook is called.
void Expat_free(void* p)
{
    if (p)
        qo_deallocate_rtn(p, 0, 0);
}

const XML_Memory_Handling_Suite kSuite = {Expat_malloc, Expat_realloc, Expat_free};

void set_msg(char* msg, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Cuts the message to 255 characters and a terminator, so msg must point to at least
// QO_XD_MSG_SIZE bytes.
void set_msg(char* msg, const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(msg, QO_XD_MSG_SIZE, format, ap);
    va_end(ap);
}

// State the handlers share during one parse. An element waits in open until the next tag shows
// what it is: a start tag makes it a group, its own end tag an item. Only then is it linked under
// parent, so open is outside the tree unless it is the root.
struct qo_vxml_parse_state {
    XML_Parser parser = nullptr;
    qo_xd* open = nullptr;   // start tag read, no child and no end tag yet
    qo_xd* root = nullptr;
    qo_xd* parent = nullptr; // group that finished elements join
    // Set by the root's end tag or by the end of the input; either ends the read loop.
    int done = 0;
    int text_len = 0;        // text collected for open
    int text_cap = 0;        // size of open's own text block, 0 while it has none
    int depth = 0;           // elements started and not ended
    qo_vxml_record_cb callback = nullptr;
    void* callback_data = nullptr;
    char* msg = nullptr;
    bool failed = false;     // a handler stopped the parser; msg says why
};

// Stops the parse from inside a handler with a located message.
void fail(qo_vxml_parse_state* s, const char* what)
{
    // The first failure wins, so a later one cannot overwrite its message.
    if (s->failed)
        return;
    s->failed = true;
    set_msg(s->msg, "line %d: col %d: %s", static_cast<int>(XML_GetCurrentLineNumber(s->parser)),
            static_cast<int>(XML_GetCurrentColumnNumber(s->parser)), what);
    // XML_FALSE makes the stop final, and XML_Parse then answers an error. Expat may still call a
    // handler after this, which is why the element and text handlers test failed first.
    XML_StopParser(s->parser, XML_FALSE);
}

bool attr_fits(const char* name, const char* value)
{
    const size_t ln = std::strlen(name);
    return ln > 0 && ln <= QO_XD_NAME_MAX && std::strlen(value) <= QO_XD_TEXT_MAX;
}

// Settles the waiting element as a group and opens a new one. For <a><b><c/>, the tag of b makes a
// the parent; the tag of c links b under a and makes b the parent, while c waits in open.
void XMLCALL qo_vxml_beg_elem(void* data, const XML_Char* name, const XML_Char** atts)
{
    auto* s = static_cast<qo_vxml_parse_state*>(data);
    if (s->failed)
        return;
    // The 32nd level is accepted; the 33rd stops the parse before an element is made for it.
    if (++s->depth > QO_XD_MAX_DEPTH) {
        char what[64];
        std::snprintf(what, sizeof what, "elements nested deeper than %d levels", QO_XD_MAX_DEPTH);
        fail(s, what);
        return;
    }
    if (qo_xd* o = s->open) {
        o->kind = QO_XD_KIND_GROUP;
        if (o != s->root)
            qo_xd_add_item(s->parent, o);
        s->parent = o;
        // The group's text is complete here, because open stays null after a child ends and later
        // text is dropped: in <a>x<b/>y</a>, a keeps x and loses y.
        qo_vxml_strip(o->text);
        s->open = nullptr;
    }
    const size_t len = std::strlen(name);
    if (len > QO_XD_NAME_MAX) {
        fail(s, "element name longer than 63 characters");
        return;
    }
    qo_xd* e = qo_xml::make_element(QO_XD_KIND_NONE, name, len);
    if (!e) {
        fail(s, "No memory");
        return;
    }
    s->open = e;
    // Both counters describe open, so they restart with each element; capacity 0 tells append_text
    // that the text is still the inline empty one.
    s->text_len = 0;
    s->text_cap = 0;
    if (!s->root)
        s->root = e;
    for (int k = 0; atts[k]; k += 2) {
        // An attribute outside the limits is left out and the read goes on. Testing it here means
        // that a failure of qo_xd_add_attr below can only be a lack of memory.
        if (!attr_fits(atts[k], atts[k + 1]))
            continue;
        if (qo_xd_add_attr(e, atts[k], atts[k + 1]) != 0) {
            fail(s, "No memory");
            return;
        }
    }
}

// Expat may deliver one run of text in several calls, each without a terminator, so the pieces are
// joined by length.
void XMLCALL qo_vxml_char_data(void* data, const XML_Char* chars, int len)
{
    auto* s = static_cast<qo_vxml_parse_state*>(data);
    if (s->failed || !s->open)
        return;
    if (!qo_xml::append_text(s->open, chars, len, &s->text_len, &s->text_cap))
        fail(s, "No memory");
}

void XMLCALL qo_vxml_end_elem(void* data, const XML_Char*)
{
    auto* s = static_cast<qo_vxml_parse_state*>(data);
    if (s->failed)
        return;
    --s->depth;
    if (qo_xd* e = s->open) {
        // An element without children: an item.
        s->open = nullptr;
        s->text_len = s->text_cap = 0;
        qo_vxml_strip(e->text);
        e->kind = QO_XD_KIND_ITEM;
        if (e == s->root) {
            s->done = 1;
            return;
        }
        // A childless record is shown before it is linked, so its parent and siblings are still
        // null. After 0 it is freed alone; after any other answer it joins the tree. Either way
        // the reader keeps ownership, and the callback must not free it.
        if (s->callback && s->parent == s->root && s->callback(s->callback_data, e) == 0) {
            qo_xd_free(e);
            return;
        }
        qo_xd_add_item(s->parent, e);
        return;
    }
    // A group ends; the root's own end ends the document.
    if (s->depth == 0) {
        s->done = 1;
        return;
    }
    // The group was linked when its first child started, so its parent is known; if that is the
    // root, a whole record has just ended.
    s->parent = s->parent->parent;
    // The callback gets the root's whole child list, so elements kept by earlier answers come
    // before the new record. After 0 the whole list is freed, and root->child must be cleared or
    // later links and discard would reach freed memory.
    if (s->callback && s->parent == s->root && s->callback(s->callback_data, s->root->child) == 0) {
        qo_xd_free_list(s->root->child);
        s->root->child = nullptr;
    }
}

void XMLCALL qo_vxml_proc_inst(void*, const XML_Char*, const XML_Char*) {}

// Frees what a failed read built: the tree and an element not linked into it yet.
void discard(qo_vxml_parse_state& s)
{
    // A root that is still open is freed by the list call below, so freeing it here as well would
    // free it twice.
    if (s.open && s.open != s.root)
        qo_xd_free(s.open);
    qo_xd_free_list(s.root);
    s.open = s.root = nullptr;
}

}  // namespace

extern "C" {

char* qo_vxml_strip(char* text)
{
    if (!text)
        return text;
    size_t n = std::strlen(text);
    while (n > 0 && std::isspace(static_cast<unsigned char>(text[n - 1])))
        --n;
    text[n] = '\0';
    return text;
}

// Hands out the text in slices and moves the position on: 2500 bytes asked for 1024 at a time come
// as 1024, 1024 and 452, then 0.
int qo_vxml_load_buf_rtn(void* source, char* buf, int size, char*)
{
    auto* src = static_cast<qo_vxml_buf_source*>(source);
    if (src->position >= src->length)
        return 0;
    int n = src->length - src->position;
    if (n > size)
        n = size;
    std::memcpy(buf, src->text + src->position, static_cast<size_t>(n));
    src->position += n;
    return n;
}

int qo_vxml_load_fp_rtn(void* source, char* buf, int size, char* msg)
{
    FILE* fp = static_cast<FILE*>(source);
    // fgets answers null both at the end and on an error; ferror tells them apart.
    if (!std::fgets(buf, size, fp)) {
        if (std::ferror(fp)) {
            set_msg(msg, "Error in read");
            return -1;
        }
        return 0;
    }
    return static_cast<int>(std::strlen(buf));
}

qo_xd* qo_vxml_get_cb(void* source, qo_vxml_read_rtn read, qo_vxml_record_cb cb, void* cb_data,
                      char* msg)
{
    msg[0] = '\0';
    qo_vxml_parse_state s;
    s.callback = cb;
    s.callback_data = cb_data;
    s.msg = msg;
    // The null encoding leaves the choice to the document, and the null separator keeps namespace
    // processing off, so prefixes stay part of the names.
    s.parser = XML_ParserCreate_MM(nullptr, &kSuite, nullptr);
    if (!s.parser) {
        set_msg(msg, "Cannot create parser struct");
        return nullptr;
    }
    XML_SetUserData(s.parser, &s);
    XML_SetElementHandler(s.parser, qo_vxml_beg_elem, qo_vxml_end_elem);
    XML_SetCharacterDataHandler(s.parser, qo_vxml_char_data);
    XML_SetProcessingInstructionHandler(s.parser, qo_vxml_proc_inst);

    char buf[kChunk];
    long handed = 0;
    bool ok = true;
    for (;;) {
        int n = 0;
        if (!s.done) {
            // Cleared before each read so that a source failing without a message gets the general
            // one.
            msg[0] = '\0';
            n = read(source, buf, kChunk, msg);
            if (n < 0) {
                if (!msg[0])
                    set_msg(msg, "Error in read");
                ok = false;
                break;
            }
            if (n == 0)
                s.done = 1;
        }
        const char* p = buf;
        if (handed == 0) {
            if (s.done) {
                set_msg(msg, "Empty input stream");
                ok = false;
                break;
            }
            // An XML declaration is valid only at the very start, so leading white space is
            // skipped, over several chunks if need be. Positions in messages count from the first
            // character handed to expat.
            while (n > 0 && std::isspace(static_cast<unsigned char>(*p)))
                ++p, --n;
            if (n == 0)
                continue;
        }
        // At the end of the input this passes no bytes but sets the final flag, which makes expat
        // report a document left incomplete.
        if (XML_Parse(s.parser, p, n, s.done) == XML_STATUS_ERROR) {
            // After a handler's stop expat knows only that it was aborted, so the message written
            // by fail is kept.
            if (!s.failed)
                set_msg(msg, "line %d: col %d: %s", static_cast<int>(XML_GetCurrentLineNumber(s.parser)),
                        static_cast<int>(XML_GetCurrentColumnNumber(s.parser)),
                        XML_ErrorString(XML_GetErrorCode(s.parser)));
            ok = false;
            break;
        }
        // Once the root has ended no further chunk is read; what follows it was parsed only as far
        // as it lay in this chunk.
        if (s.done)
            break;
        handed += n;
    }
    XML_ParserFree(s.parser);
    if (!ok) {
        discard(s);
        return nullptr;
    }
    return s.root;
}

qo_xd* qo_vxml_get(void* source, qo_vxml_read_rtn read, char* msg)
{
    return qo_vxml_get_cb(source, read, nullptr, nullptr, msg);
}

qo_xd* qo_vxml_load_buf_cb(const char* text, qo_vxml_record_cb cb, void* cb_data, char* msg)
{
    char own[QO_XD_MSG_SIZE];
    // The message is optional here, but qo_vxml_get_cb writes to it without a test, so a local
    // buffer stands in.
    if (!msg)
        msg = own;
    msg[0] = '\0';
    if (!text) {
        set_msg(msg, "NULL buffer pointer");
        return nullptr;
    }
    if (!*text) {
        set_msg(msg, "Empty buffer");
        return nullptr;
    }
    qo_vxml_buf_source src{text, static_cast<int>(std::strlen(text)), 0};
    return qo_vxml_get_cb(&src, qo_vxml_load_buf_rtn, cb, cb_data, msg);
}

qo_xd* qo_vxml_load_buf(const char* text, char* msg)
{
    return qo_vxml_load_buf_cb(text, nullptr, nullptr, msg);
}

qo_xd* qo_vxml_load_fp_cb(FILE* fp, qo_vxml_record_cb cb, void* cb_data, char* msg)
{
    char own[QO_XD_MSG_SIZE];
    if (!msg)
        msg = own;
    msg[0] = '\0';
    if (!fp) {
        set_msg(msg, "NULL stream pointer");
        return nullptr;
    }
    return qo_vxml_get_cb(fp, qo_vxml_load_fp_rtn, cb, cb_data, msg);
}

qo_xd* qo_vxml_load_fp(FILE* fp, char* msg)
{
    return qo_vxml_load_fp_cb(fp, nullptr, nullptr, msg);
}

qo_xd* qo_vxml_load_file_cb(const char* path, qo_vxml_record_cb cb, void* cb_data, char* msg)
{
    char own[QO_XD_MSG_SIZE];
    if (!msg)
        msg = own;
    msg[0] = '\0';
    // The name "-" reads standard input, which is left open; a file opened below is closed here.
    if (path && std::strcmp(path, "-") == 0)
        return qo_vxml_load_fp_cb(stdin, cb, cb_data, msg);
    FILE* fp = path ? qo_path_fopen(path, "r") : nullptr;
    if (!fp) {
        set_msg(msg, "Cannot open input file %s", path ? path : "");
        return nullptr;
    }
    qo_xd* root = qo_vxml_get_cb(fp, qo_vxml_load_fp_rtn, cb, cb_data, msg);
    std::fclose(fp);
    return root;
}

qo_xd* qo_vxml_load_file(const char* path, char* msg)
{
    return qo_vxml_load_file_cb(path, nullptr, nullptr, msg);
}

}  // extern "C"
