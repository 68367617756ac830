// XML writer: a qo_xd tree back to XML text, into a bounded buffer, a C stream or a file,
// or piecewise (root start tag, one record at a time, root end tag). The mode chooses
// indentation, line breaks, attributes on lines of their own, the empty-element form and
// the prolog. Texts and attribute values are escaped; the walk is iterative.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "crs/db/qo_xml.h"
#include "crs/db/qo_xml_internal.h"

namespace {

// The three slots take the version, the encoding and the line end, in that order.
const char kProlog[] = "<?xml version=\"%s\" encoding=\"%s\"?>%s";

void set_msg(char* msg, const char* format, ...) __attribute__((format(printf, 2, 3)));
void set_msg(char* msg, const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    // Cuts a long message to QO_XD_MSG_SIZE and terminates it, so msg must have room for that many
    // bytes.
    std::vsnprintf(msg, QO_XD_MSG_SIZE, format, ap);
    va_end(ap);
}

// The writer's state. Each piece is composed in a buffer and handed to the write routine
// in one call; a piece longer than the buffer goes out in parts.
class qo_vxml_put_state {
 public:
    qo_vxml_put_state(void* dest, qo_vxml_write_rtn write, char* msg, int mode)
        : dest_(dest), write_(write), msg_(msg), mode_(mode)
    {
    }

    int mode() const { return mode_; }
    // Tests the low three bits, while indent_char accepts just the values 1 and 2, so another
    // nonzero value breaks lines without indenting.
    bool lines() const { return (mode_ & 0x7) != 0; }
    char indent_char() const
    {
        const int k = mode_ & QO_VXML_INDENT_MASK;
        return k == 1 ? ' ' : k == 2 ? '\t' : '\0';
    }
    bool failed() const { return rc_ != 0; }
    int result() const { return rc_; }

    // Flushes only when more bytes arrive at a full buffer, so a piece of exactly 8192 bytes still
    // goes out in one call. A piece of 10000 goes out as 8192 and then 1808. After a failed write
    // the remaining bytes are dropped, which lets callers compose a whole piece and check once at
    // end_piece.
    void add(const char* s, size_t len)
    {
        while (len > 0 && rc_ == 0) {
            if (n_ == sizeof buf_)
                flush();
            size_t k = sizeof buf_ - n_;
            if (k > len)
                k = len;
            std::memcpy(buf_ + n_, s, k);
            n_ += k;
            s += k;
            len -= k;
        }
    }
    void add(const char* s) { add(s, std::strlen(s)); }
    void add(char c) { add(&c, 1); }
    void newline()
    {
        if (lines())
            add('\n');
    }
    void indent(int depth)
    {
        const char c = indent_char();
        for (int k = 0; c && k < depth; ++k)
            add(c);
    }
    // Escaped text or attribute value.
    void escaped(const char* s)
    {
        // Read as unsigned, so the bytes of multibyte UTF-8 characters are 128 and up and pass
        // through; as negative chars they would fall under the control test.
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p; ++p)
            escape_byte(*p);
    }
    // Ends the piece: hands what was composed to the write routine.
    int end_piece()
    {
        flush();
        return rc_;
    }

 private:
    void escape_byte(unsigned char c)
    {
        switch (c) {
        case '&': add("&amp;"); return;
        case '<': add("&lt;"); return;
        case '>': add("&gt;"); return;
        case '"': add("&quot;"); return;
        case '\'': add("&apos;"); return;
        // Tab, line feed and carriage return go out as character references because an XML reader
        // turns a literal one in an attribute value into a space.
        case '\t': add("&#x09;"); return;
        case '\n': add("&#x0a;"); return;
        case '\r': add("&#x0d;"); return;
        case 127: add("^?"); return;
        default: break;
        }
        // XML 1.0 has no form for the other control characters, not even a reference, so byte 1
        // becomes the two characters ^A (1 + 64 = 65). A reader gets those two characters back,
        // not the byte.
        if (c < 32) {
            const char caret[2] = {'^', static_cast<char>(c + 64)};
            add(caret, 2);
        } else {
            add(static_cast<char>(c));
        }
    }
    void flush()
    {
        if (n_ > 0 && rc_ == 0)
            rc_ = write_(dest_, buf_, static_cast<int>(n_), msg_);
        // Emptied after a failure too, so that add has room in the buffer until its loop sees rc_
        // and stops.
        n_ = 0;
    }

    void* dest_;
    qo_vxml_write_rtn write_;
    char* msg_;
    int mode_;
    // The first nonzero result of the write routine; once set, nothing more is written through
    // this object.
    int rc_ = 0;
    // Bytes composed but not yet handed on. No destructor flushes them, so a function that adds
    // must finish with end_piece.
    size_t n_ = 0;
    char buf_[8192];
};

using State = qo_vxml_put_state;

// Asked by both the start tag and close_group, whose answers must agree, or an element ended with
// "/>" would get an end tag as well. Attributes do not count as content. The text must not be
// null.
bool empty_form(const State& st, const qo_xd* e)
{
    return !(st.mode() & QO_VXML_NO_EMPTY) && !e->child && !e->text[0];
}

int qo_vxml_save_start_tag(State& st, const qo_xd* e, int depth)
{
    st.indent(depth);
    st.add('<');
    st.add(e->name);
    // Without an indent character the flag has no effect and attributes stay on the tag's line.
    const bool attr_lines = (st.mode() & QO_VXML_ATTR_LINES) && st.indent_char();
    // Each attribute line is a piece of its own. With space indentation at depth 0, element a with
    // x="1" gives the lines "<a", " x="1"" and " >", the last two indented by depth + 1.
    if (e->attr && attr_lines) {
        st.add('\n');
        if (st.end_piece())
            return st.result();
    }
    for (const qo_xd_attr* a = e->attr; a; a = a->next) {
        if (attr_lines) {
            st.indent(depth + 1);
        } else {
            st.add(' ');
        }
        st.add(a->name);
        st.add("=\"");
        st.escaped(a->value);
        st.add('"');
        if (attr_lines) {
            st.add('\n');
            if (st.end_piece())
                return st.result();
        }
    }
    if (e->attr && attr_lines)
        st.indent(depth + 1);
    if (empty_form(st, e))
        st.add('/');
    st.add('>');
    st.newline();
    return st.end_piece();
}

// Start tag and leading text of a group.
int open_group(State& st, const qo_xd* e, int depth)
{
    if (qo_vxml_save_start_tag(st, e, depth))
        return st.result();
    // The text is indented like the group's children, one level below its tag.
    if (e->text[0]) {
        st.indent(depth + 1);
        st.escaped(e->text);
        st.newline();
    }
    return st.end_piece();
}

int close_group(State& st, const qo_xd* e, int depth)
{
    // The start tag has already closed the element.
    if (empty_form(st, e))
        return 0;
    st.indent(depth);
    st.add("</");
    st.add(e->name);
    st.add('>');
    st.newline();
    return st.end_piece();
}

int write_item(State& st, const qo_xd* e, int depth)
{
    if (qo_vxml_save_start_tag(st, e, depth))
        return st.result();
    // The negation of empty_form, so keep the two in step. A child keeps an item off the empty
    // form, though the walk does not descend into items.
    if ((st.mode() & QO_VXML_NO_EMPTY) || e->text[0] || e->child) {
        st.escaped(e->text);
        st.add("</");
        st.add(e->name);
        st.add('>');
    }
    st.newline();
    return st.end_piece();
}

// One element at the given depth as a group, whatever its kind, with its descendants:
// groups are opened and closed around their children, items written whole, other kinds
// left out. A stack of open groups replaces recursion.
int qo_vxml_save_list(State& st, const qo_xd* top, int depth)
{
    if (open_group(st, top, depth))
        return st.result();
    qo_xml::WalkStack<const qo_xd*> open;
    // The write result is still 0 when a push fails, so -1 reports it.
    if (!open.push(top))
        return -1;
    // Throughout the loop, open holds the groups started but not ended, the last being cur's
    // parent, and d is depth plus their number, the level at which cur is written.
    const qo_xd* cur = top->child;
    int d = depth + 1;
    for (;;) {
        while (cur) {
            if (cur->kind == QO_XD_KIND_GROUP) {
                if (open_group(st, cur, d) || !open.push(cur))
                    return st.failed() ? st.result() : -1;
                ++d;
                cur = cur->child;
                continue;
            }
            if (cur->kind == QO_XD_KIND_ITEM && write_item(st, cur, d))
                return st.result();
            cur = cur->next;
        }
        // The siblings have run out, so their parent ends one level up. For a top at depth 0
        // holding a group with one item, the item is written at 2, the group closed at 1 and the
        // top at 0.
        const qo_xd* done = open.pop();
        --d;
        if (close_group(st, done, d))
            return st.result();
        // Checked before moving to done->next, because the siblings of top are the caller's
        // business: qo_vxml_put walks them itself, and qo_vxml_save_ent writes one element only.
        if (open.empty())
            return 0;
        cur = done->next;
    }
}

// Sends the text unescaped, so it suits finished markup only.
int write_text(State& st, const char* text)
{
    st.add(text);
    return st.end_piece();
}

int qo_vxml_save_prolog(State& st)
{
    char prolog[96];
    // Comes to 39 characters, well within the array. The line break is written in every mode, even
    // one without line breaks elsewhere.
    std::snprintf(prolog, sizeof prolog, kProlog, "1.0", "UTF-8", "\n");
    return write_text(st, prolog);
}

// Writes nothing; it marks the place for output after the last end tag.
int qo_vxml_save_epilog(State&)
{
    return 0;
}

// Used for both root tags, so a null or empty name gives a matching pair.
const char* root_name(const char* root)
{
    return root && *root ? root : "XML";
}

}  // namespace

extern "C" {

int qo_vxml_save_buf_rtn(void* dest, const char* bytes, int count, char* msg)
{
    auto* sink = static_cast<qo_vxml_buf_sink*>(dest);
    // Counts the bytes that do not fit as well, so that total ends as the length of the whole
    // document.
    sink->total += count;
    if (sink->overflow == 0) {
        int k = 0;
        for (; k < count && sink->position < sink->capacity; ++k)
            sink->buffer[sink->position++] = bytes[k];
        if (k < count) {
            set_msg(msg, "Buffer length exceeded");
            sink->overflow = -1;
        }
    }
    // Stays in bounds when the buffer is full because capacity is one less than the buffer's size.
    sink->buffer[sink->position] = '\0';
    // Overflow is not reported as a failure, since that would stop the walk before total is
    // complete.
    return 0;
}

int qo_vxml_save_fp_rtn(void* dest, const char* bytes, int count, char* msg)
{
    // Written as one record of count bytes, so a partial write returns 0. A count of 0 would also
    // look like an error, but flush makes no call for an empty buffer.
    if (std::fwrite(bytes, static_cast<size_t>(count), 1, static_cast<FILE*>(dest)) != 1) {
        set_msg(msg, "Error in write");
        return -1;
    }
    return 0;
}

int qo_vxml_save_pm_rtn(void* dest, const char* bytes, int count, char* msg)
{
    return qo_vxml_save_fp_rtn(dest, bytes, count, msg);
}

// Needs a non-null msg; the qo_vxml_save_ functions that call it put a local buffer in place of a
// null one.
int qo_vxml_put(void* dest, qo_vxml_write_rtn write, const qo_xd* element, int mode, char* msg)
{
    msg[0] = '\0';
    if (!element) {
        set_msg(msg, "NULL data object");
        return -1;
    }
    State st(dest, write, msg, mode);
    if (!(mode & QO_VXML_EMBED) && qo_vxml_save_prolog(st))
        return st.result();
    for (const qo_xd* e = element; e; e = e->next) {
        // Returns the list's own result, as a failed push leaves st.result() at 0.
        if (const int rc = qo_vxml_save_list(st, e, 0))
            return rc;
    }
    if (!(mode & QO_VXML_EMBED))
        return qo_vxml_save_epilog(st);
    return 0;
}

// Returns 0 when the text fits, -1 for bad arguments or a failed walk, and on overflow the full
// length without the terminator. With size 11 and a 16-byte document, buf holds the first 10 bytes
// and a terminator, and the result is 16; a size of 17 would do.
int qo_vxml_save_buf(char* buf, int size, const qo_xd* element, int mode, char* msg)
{
    char own[QO_XD_MSG_SIZE];
    if (!msg)
        msg = own;
    msg[0] = '\0';
    if (!element) {
        set_msg(msg, "NULL object pointer");
        return -1;
    }
    if (!buf || size < 1) {
        set_msg(msg, "NULL buffer pointer");
        return -1;
    }
    qo_vxml_buf_sink sink{buf, size - 1, 0, 0, 0};
    buf[0] = '\0';
    const int rc = qo_vxml_put(&sink, qo_vxml_save_buf_rtn, element, mode, msg);
    if (rc != 0)
        return rc;
    if (sink.overflow) {
        set_msg(msg, "Buffer length exceeded");
        return sink.total;
    }
    return 0;
}

// Leaves the stream open and does not flush it, so an error in bytes the C library still buffers
// shows only when the caller flushes or closes.
int qo_vxml_save_fp(FILE* fp, const qo_xd* element, int mode, char* msg)
{
    char own[QO_XD_MSG_SIZE];
    if (!msg)
        msg = own;
    msg[0] = '\0';
    if (!element) {
        set_msg(msg, "NULL object pointer");
        return -1;
    }
    if (!fp) {
        set_msg(msg, "NULL stream pointer");
        return -1;
    }
    return qo_vxml_put(fp, qo_vxml_save_fp_rtn, element, mode, msg);
}

int qo_vxml_save_file(const char* path, const qo_xd* element, int mode, char* msg)
{
    char own[QO_XD_MSG_SIZE];
    if (!msg)
        msg = own;
    msg[0] = '\0';
    // Tested before the file is opened, since mode "w" would empty an existing one.
    if (!element) {
        set_msg(msg, "NULL object pointer");
        return -1;
    }
    if (path && std::strcmp(path, "-") == 0)
        return qo_vxml_save_fp(stdout, element, mode, msg);
    FILE* fp = path ? std::fopen(path, "w") : nullptr;
    if (!fp) {
        set_msg(msg, "Cannot open output file %s", path ? path : "");
        return -1;
    }
    int rc = qo_vxml_put(fp, qo_vxml_save_fp_rtn, element, mode, msg);
    // The close comes first in the test so that it runs after a failed write too. It flushes the
    // last buffered bytes and can be the first to report an error, but does not replace an earlier
    // one.
    if (std::fclose(fp) != 0 && rc == 0) {
        set_msg(msg, "Error in write");
        rc = -1;
    }
    return rc;
}

// Starts a document that qo_vxml_save_ent continues and qo_vxml_save_end finishes. Nothing is kept
// between the calls, so the caller passes the same stream, root and mode each time. The prolog is
// written whatever the mode's embed flag says.
int qo_vxml_save_beg(FILE* fp, const char* root, int mode, char* msg)
{
    char own[QO_XD_MSG_SIZE];
    if (!msg)
        msg = own;
    msg[0] = '\0';
    if (!fp) {
        set_msg(msg, "NULL file pointer");
        return -1;
    }
    State st(fp, qo_vxml_save_fp_rtn, msg, mode);
    if (qo_vxml_save_prolog(st))
        return st.result();
    st.add('<');
    st.add(root_name(root));
    st.add('>');
    st.newline();
    return st.end_piece();
}

int qo_vxml_save_ent(FILE* fp, const qo_xd* element, int mode, char* msg)
{
    char own[QO_XD_MSG_SIZE];
    if (!msg)
        msg = own;
    msg[0] = '\0';
    if (!fp) {
        set_msg(msg, "NULL file pointer");
        return -1;
    }
    if (!element) {
        set_msg(msg, "NULL data object");
        return -1;
    }
    State st(fp, qo_vxml_save_fp_rtn, msg, mode);
    // Depth 1 places the record under the root tag, which stands at 0.
    return qo_vxml_save_list(st, element, 1);
}

int qo_vxml_save_end(FILE* fp, const char* root, int mode, char* msg)
{
    char own[QO_XD_MSG_SIZE];
    if (!msg)
        msg = own;
    msg[0] = '\0';
    if (!fp) {
        set_msg(msg, "NULL file pointer");
        return -1;
    }
    State st(fp, qo_vxml_save_fp_rtn, msg, mode);
    st.add("</");
    st.add(root_name(root));
    st.add('>');
    st.newline();
    if (st.end_piece())
        return st.result();
    return qo_vxml_save_epilog(st);
}

}  // extern "C"
