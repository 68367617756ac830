// The stand-in call interface and its harness. One agent process holds one environment,
// service context, session and error handle; memory is tracked per block with its duration
// so that call memory can be poisoned and freed when the call ends; LOBs are byte strings.
// No exception leaves a function of the interface: the error handle's text and the raised
// errors live in fixed arrays, so that raising and reporting need no memory, and a request
// the stand-in cannot serve for want of memory is an OCI error with "out of memory" in it.
#include "oracle/oci/oci.h"
#include "oracle/oci/oci_harness.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct OCIEnv { int tag; };
struct OCISvcCtx { int tag; };
struct OCISession { int tag; };
// A text of at most N - 1 bytes kept in place: setting it allocates nothing (a longer text is
// cut).
template <size_t N>
class FixedText {
public:
    bool empty() const { return size_ == 0; }
    size_t size() const { return size_; }
    const char* data() const { return text_; }
    const char* c_str() const { return text_; }
    void clear() { size_ = 0, text_[0] = 0; }
    // The text and then the suffix.
    void set(const char* p, size_t n, const char* suffix = "")
    {
        size_ = 0;
        append(p, n);
        append(suffix, std::strlen(suffix));
    }

private:
    void append(const char* p, size_t n)
    {
        const size_t room = N - 1 - size_;
        if (n > room) n = room;
        std::memcpy(text_ + size_, p, n);
        size_ += n;
        text_[size_] = 0;
    }
    size_t size_ = 0;
    char text_[N] = {0};
};

struct OCIError {
    FixedText<1024> text;  // pending message, newline-terminated; empty: nothing pending
    int code = 0;
};
struct OCIExtProcContext { int tag; };
// A LOB's bytes: a short one (most stored geometries) inside the locator itself, so that
// reading it touches the memory the locator is in; a longer one in a string of its own.
class LobBytes {
public:
    size_t size() const { return on_heap_ ? heap_.size() : size_; }
    const char* data() const { return on_heap_ ? heap_.data() : inline_; }
    char* data() { return on_heap_ ? heap_.data() : inline_; }
    void clear() { assign(nullptr, 0); }
    void assign(const char* p, size_t n)
    {
        if (n <= kInline) {
            if (n) std::memmove(inline_, p, n);  // p may point into these bytes
            heap_.clear();
            on_heap_ = false;
            size_ = n;
        } else {
            heap_.assign(p, n);
            on_heap_ = true;
        }
    }
    // Grows or shrinks to n bytes, new ones set to fill; once moved out the bytes stay out.
    void resize(size_t n, char fill)
    {
        if (on_heap_) {
            heap_.resize(n, fill);
        } else if (n <= kInline) {
            if (n > size_) std::memset(inline_ + size_, fill, n - size_);
            size_ = n;
        } else {
            heap_.assign(inline_, size_);
            heap_.resize(n, fill);
            on_heap_ = true;
        }
    }

private:
    static constexpr size_t kInline = 96;
    bool on_heap_ = false;
    size_t size_ = 0;
    std::string heap_;
    char inline_[kInline];
};

struct OCILobLocator {
    bool clob = false;
    bool temporary = false;
    LobBytes data;
};
struct OCIColl {
    int kind = 0;
    std::vector<OCINumber> numbers;
    std::vector<void*> pointers;  // locators or row ids
    std::vector<sb2> indicators;
};
struct OCIIter {
    const OCIColl* coll;
    size_t next = 0;
};

namespace oci_standin {

struct Block {
    size_t size;
    int duration;
};

struct Injection {
    int kth;  // -1 every call
    int seen = 0;
    std::string text;
};

// An error raised with ociepmsg; the text as the agent received it (at most 8,191 bytes,
// the length of the library's own messages).
struct Raised {
    int number = 0;
    FixedText<8192> text;
};
constexpr size_t kRaisedKept = 16;

struct State {
    OCIEnv env{1};
    OCISvcCtx svc{2};
    OCISession session{3};
    OCIError err;
    OCIExtProcContext agent{4};
    std::unordered_map<void*, Block> blocks;
    std::map<std::string, void*, std::less<>> values;
    ub4 next_key = 0;
    Raised raised[kRaisedKept];  // the first errors raised during the call
    size_t raised_count = 0;       // how many were raised (beyond kRaisedKept: counted only)
    std::vector<std::string> log;
    std::map<std::string, Injection, std::less<>> injections;
    std::string charset = "AL32UTF8";
    unsigned long long last_offer = 0;
    int last_write_csid = -1;
    bool in_call = false;
    // Locators live as long as the process, as the agent's do; they are handed out from
    // blocks in order, so that a walk over many of them reads memory in order.
    std::vector<std::unique_ptr<OCILobLocator[]>> locator_blocks;
    size_t locators_left = 0;
};

// What every call asks first, kept apart from the state so that the question needs no call
// and no first-use guard: whether calls are logged and whether any failure is injected.
// Constant-initialised, so it holds before any other code of the process runs.
struct Switches {
    bool log_on = true;
    bool armed = false;  // mirrors !state().injections.empty()
};
constinit Switches switches;

// Lives as long as the process, like the agent's, in static storage: taking it first
// allocates nothing (its containers start empty), so no first call can fail for it.
State& state()
{
    alignas(State) static unsigned char storage[sizeof(State)];
    static State* s = new (storage) State();
    return *s;
}

const char* duration_name(int d)
{
    switch (d) {
    case OCI_DURATION_PROCESS: return "process";
    case OCI_DURATION_CALLOUT: return "callout";
    case OCI_DURATION_SESSION: return "session";
    default: return "other";
    }
}

// The log is the harness's record of the calls: an entry that cannot be kept for want of
// memory is left out rather than failing the call it records.
void append_log(const char* name)
{
    try {
        state().log.emplace_back(name);
    } catch (const std::bad_alloc&) {
    }
}

// Every interface call passes here first: with the log off nothing is built, so a call costs
// no allocation or formatting.
inline void log_call(const char* name)
{
    if (switches.log_on) append_log(name);
}

// A memory call's entry: the name, the duration name and the size (or only the size).
void log_memory(const char* name, const char* duration, unsigned long size)
{
    if (!switches.log_on) return;
    State& s = state();
    try {
        std::string entry(name);
        if (duration) entry.append(" ").append(duration);
        entry.append(" ").append(std::to_string(size));
        s.log.push_back(std::move(entry));
    } catch (const std::bad_alloc&) {
    }
}

bool injected_lookup(const char* name, OCIError* err);

// True when an injected failure hits this call of name; the error handle then holds its text.
// Without injections (every run but the failure tests) this is one test of a flag.
inline bool injected(const char* name, OCIError* err = nullptr)
{
    return switches.armed && injected_lookup(name, err);
}

bool injected_lookup(const char* name, OCIError* err)
{
    auto& inj = state().injections;
    auto it = inj.find(std::string_view(name));
    if (it == inj.end()) return false;
    Injection& f = it->second;
    ++f.seen;
    if (f.kth != -1 && f.seen != f.kth) return false;
    OCIError* e = err ? err : &state().err;
    e->text.set(f.text.data(), f.text.size(), "\n");
    e->code = 1;
    if (f.kth != -1) {
        inj.erase(it);
        switches.armed = !inj.empty();
    }
    return true;
}

sword fail(OCIError* err, const char* text)
{
    OCIError* e = err ? err : &state().err;
    e->text.set(text, std::strlen(text), "\n");
    e->code = 1;
    return OCI_ERROR;
}

// Runs the body of an interface function that may grow the stand-in's own containers; a
// request for memory they cannot serve fails the call with "<name>: out of memory" in the
// error handle instead of throwing out of a C function.
template <typename Body>
sword guarded(const char* name, OCIError* err, Body body)
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        char text[128];
        std::snprintf(text, sizeof text, "%s: out of memory", name);
        return fail(err, text);
    }
}

OCILobLocator* new_locator()
{
    constexpr size_t kPerBlock = 256;
    State& s = state();
    if (s.locators_left == 0) {
        s.locator_blocks.push_back(std::make_unique<OCILobLocator[]>(kPerBlock));
        s.locators_left = kPerBlock;
    }
    return &s.locator_blocks.back()[kPerBlock - s.locators_left--];
}

// A cleared block recorded with its duration; null when either the block or its record
// cannot be had.
void* allocate(size_t size, int duration)
{
    void* p = std::calloc(1, size == 0 ? 1 : size);
    if (!p) return nullptr;
    try {
        state().blocks[p] = Block{size, duration};
    } catch (const std::bad_alloc&) {
        std::free(p);
        return nullptr;
    }
    return p;
}

void release(void* p)
{
    auto& b = state().blocks;
    auto it = b.find(p);
    if (it == b.end()) return;
    std::memset(p, 0xA5, it->second.size);  // poisoned, so stale pointers read garbage
    b.erase(it);
    std::free(p);
}

enum NumberKind : ub1 { kNone = 0, kInt = 1, kReal = 2, kBad = 3 };

// CLOBs hold UTF-8 and count characters: the bytes of chars characters from bytes p on (at
// most limit bytes), and the characters of n bytes.
size_t utf8_bytes(const char* p, size_t limit, size_t chars)
{
    size_t i = 0;
    for (; i < limit && chars > 0; --chars) {
        ++i;
        while (i < limit && (static_cast<unsigned char>(p[i]) & 0xC0) == 0x80) ++i;
    }
    return i;
}

size_t utf8_chars(const char* p, size_t n)
{
    size_t c = 0;
    for (size_t i = 0; i < n; ++i) c += (static_cast<unsigned char>(p[i]) & 0xC0) != 0x80;
    return c;
}

int64_t read_signed(const void* p, uword len, bool is_signed, bool* ok)
{
    *ok = true;
    switch (len) {
    case 1: return is_signed ? *static_cast<const int8_t*>(p) : *static_cast<const uint8_t*>(p);
    case 2: return is_signed ? *static_cast<const int16_t*>(p) : *static_cast<const uint16_t*>(p);
    case 4: return is_signed ? *static_cast<const int32_t*>(p) : *static_cast<const uint32_t*>(p);
    case 8: return *static_cast<const int64_t*>(p);
    default: *ok = false; return 0;
    }
}

}  // namespace oci_standin

using namespace oci_standin;

extern "C" {

sword ociepgoe(OCIExtProcContext* with_context, OCIEnv** envh, OCISvcCtx** svch, OCIError** errh)
{
    log_call("ociepgoe");
    if (!with_context || injected("ociepgoe")) return OCI_ERROR;
    *envh = &state().env;
    *svch = &state().svc;
    *errh = &state().err;
    return OCI_SUCCESS;
}

int ociepmsg(OCIExtProcContext* with_context, int error_number, const char* error_message, size_t len)
{
    log_call("ociepmsg");
    if (!with_context || injected("ociepmsg")) return 1;
    State& s = state();
    if (s.raised_count < kRaisedKept) {
        Raised& r = s.raised[s.raised_count];
        r.number = error_number;
        r.text.set(error_message, len ? len : std::strlen(error_message));
    }
    ++s.raised_count;
    return 0;
}

void* ociepacm(OCIExtProcContext* with_context, size_t amount)
{
    log_call("ociepacm");
    if (!with_context || injected("ociepacm")) return nullptr;
    return allocate(amount, OCI_DURATION_CALLOUT);
}

sword OCIAttrGet(const void* trgthndlp, ub4 trghndltyp, void* attributep, ub4* sizep, ub4 attrtype,
                 OCIError* errhp)
{
    log_call("OCIAttrGet");
    if (injected("OCIAttrGet", errhp)) return OCI_ERROR;
    if (trgthndlp != &state().svc || trghndltyp != OCI_HTYPE_SVCCTX || attrtype != OCI_ATTR_SESSION)
        return fail(errhp, "OCIAttrGet: unsupported handle or attribute");
    *static_cast<OCISession**>(attributep) = &state().session;
    if (sizep) *sizep = sizeof(OCISession*);
    return OCI_SUCCESS;
}

sword OCIContextGetValue(void* hdl, OCIError* err, const ub1* key, ub1 keylen, void** ctx_value)
{
    log_call("OCIContextGetValue");
    (void)hdl;
    if (injected("OCIContextGetValue", err)) return OCI_ERROR;
    auto it = state().values.find(std::string_view(reinterpret_cast<const char*>(key), keylen));
    *ctx_value = it == state().values.end() ? nullptr : it->second;  // unknown key: no value
    return OCI_SUCCESS;
}

sword OCIContextGenerateKey(void* hdl, OCIError* err, ub4* key)
{
    log_call("OCIContextGenerateKey");
    (void)hdl;
    if (injected("OCIContextGenerateKey", err)) return OCI_ERROR;
    *key = ++state().next_key;
    return OCI_SUCCESS;
}

sword OCIContextSetValue(void* hdl, OCIError* err, OCIDuration duration, const ub1* key, ub1 keylen,
                         void* ctx_value)
{
    log_call("OCIContextSetValue");
    (void)hdl;
    (void)duration;
    if (injected("OCIContextSetValue", err)) return OCI_ERROR;
    return guarded("OCIContextSetValue", err, [&] {
        state().values[std::string(reinterpret_cast<const char*>(key), keylen)] = ctx_value;
        return OCI_SUCCESS;
    });
}

sword OCIMemoryAlloc(void* hdl, OCIError* err, void** mem, OCIDuration dur, ub4 size, ub4 flags)
{
    log_memory("OCIMemoryAlloc", duration_name(dur), size);
    (void)hdl;
    (void)flags;
    *mem = nullptr;
    if (injected("OCIMemoryAlloc", err)) return OCI_ERROR;
    *mem = allocate(size, dur);
    return *mem ? OCI_SUCCESS : fail(err, "OCIMemoryAlloc: out of memory");
}

sword OCIMemoryResize(void* hdl, OCIError* err, void** mem, ub4 newsize, ub4 flags)
{
    log_memory("OCIMemoryResize", nullptr, newsize);
    (void)hdl;
    (void)flags;
    if (injected("OCIMemoryResize", err)) return OCI_ERROR;
    auto it = state().blocks.find(*mem);
    if (it == state().blocks.end()) return fail(err, "OCIMemoryResize: unknown block");
    Block old = it->second;
    void* grown = allocate(newsize, old.duration);
    if (!grown) return fail(err, "OCIMemoryResize: out of memory");
    std::memcpy(grown, *mem, old.size < newsize ? old.size : newsize);
    release(*mem);
    *mem = grown;
    return OCI_SUCCESS;
}

sword OCIMemoryFree(void* hdl, OCIError* err, void* mem)
{
    log_call("OCIMemoryFree");
    (void)hdl;
    if (injected("OCIMemoryFree", err)) return OCI_ERROR;
    if (!mem || !state().blocks.count(mem)) return fail(err, "OCIMemoryFree: unknown block");
    release(mem);
    return OCI_SUCCESS;
}

sword OCIDescriptorAlloc(const void* parenth, void** descpp, ub4 type, size_t xtramem_sz, void** usrmempp)
{
    log_call("OCIDescriptorAlloc");
    (void)parenth;
    (void)xtramem_sz;
    (void)usrmempp;
    if (injected("OCIDescriptorAlloc") || type != OCI_DTYPE_LOB) return OCI_ERROR;
    return guarded("OCIDescriptorAlloc", nullptr, [&] {
        *descpp = new_locator();
        return OCI_SUCCESS;
    });
}

sword OCILobCreateTemporary(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub2 csid, ub1 csfrm,
                            ub1 lobtype, boolean cache, OCIDuration duration)
{
    log_call("OCILobCreateTemporary");
    (void)svchp;
    (void)csid;
    (void)csfrm;
    (void)cache;
    (void)duration;
    if (injected("OCILobCreateTemporary", errhp)) return OCI_ERROR;
    if (!locp) return fail(errhp, "OCILobCreateTemporary: null locator");
    locp->clob = lobtype == OCI_TEMP_CLOB;
    locp->temporary = true;
    locp->data.clear();
    return OCI_SUCCESS;
}

sword OCILobGetLength2(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, oraub8* lenp)
{
    log_call("OCILobGetLength2");
    (void)svchp;
    if (injected("OCILobGetLength2", errhp)) return OCI_ERROR;
    if (!locp) return fail(errhp, "OCILobGetLength2: null locator");
    *lenp = locp->clob ? utf8_chars(locp->data.data(), locp->data.size()) : locp->data.size();
    return OCI_SUCCESS;
}

sword OCILobRead2(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, oraub8* byte_amtp,
                  oraub8* char_amtp, oraub8 offset, void* bufp, oraub8 bufl, ub1 piece, void* ctxp,
                  void* cbfp, ub2 csid, ub1 csfrm)
{
    log_call("OCILobRead2");
    (void)svchp;
    (void)piece;
    (void)ctxp;
    (void)cbfp;
    (void)csid;
    (void)csfrm;
    state().last_offer = bufl;
    if (injected("OCILobRead2", errhp)) return OCI_ERROR;
    if (!locp || offset < 1) return fail(errhp, "OCILobRead2: bad locator or offset");
    oraub8 want = locp->clob ? *char_amtp : *byte_amtp;
    oraub8 avail = offset - 1 <= locp->data.size() ? locp->data.size() - (offset - 1) : 0;
    const char* from = locp->data.data() + (offset - 1);
    if (locp->clob) want = utf8_bytes(from, avail, want);  // offsets stay bytes: CLOB tests start at 1
    oraub8 n = want < avail ? want : avail;
    if (n > bufl) n = bufl;
    std::memcpy(bufp, from, n);
    *byte_amtp = n;
    if (char_amtp) *char_amtp = locp->clob ? utf8_chars(from, n) : n;
    return OCI_SUCCESS;
}

sword OCILobWrite2(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, oraub8* byte_amtp,
                   oraub8* char_amtp, oraub8 offset, void* bufp, oraub8 buflen, ub1 piece, void* ctxp,
                   void* cbfp, ub2 csid, ub1 csfrm)
{
    log_call("OCILobWrite2");
    (void)svchp;
    (void)piece;
    (void)ctxp;
    (void)cbfp;
    (void)csfrm;
    state().last_write_csid = csid;
    if (injected("OCILobWrite2", errhp)) return OCI_ERROR;
    if (!locp || offset < 1) return fail(errhp, "OCILobWrite2: bad locator or offset");
    oraub8 n = locp->clob ? *char_amtp : *byte_amtp;
    if (n > buflen) return fail(errhp, "OCILobWrite2: amount exceeds the buffer");
    oraub8 chars = n;
    if (locp->clob) n = utf8_bytes(static_cast<const char*>(bufp), buflen, chars);
    size_t at = offset - 1;
    if (locp->data.size() < at + n)
        if (sword rc = guarded("OCILobWrite2", errhp, [&] { return locp->data.resize(at + n, '\0'), OCI_SUCCESS; }))
            return rc;
    std::memcpy(locp->data.data() + at, bufp, n);  // any tail beyond stays
    *byte_amtp = n;
    *char_amtp = chars;
    return OCI_SUCCESS;
}

sword OCILobCopy2(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* dst_locp, OCILobLocator* src_locp,
                  oraub8 amount, oraub8 dst_offset, oraub8 src_offset)
{
    log_call("OCILobCopy2");
    (void)svchp;
    if (injected("OCILobCopy2", errhp)) return OCI_ERROR;
    if (!dst_locp || !src_locp || dst_offset < 1 || src_offset < 1 ||
        src_offset - 1 + amount > src_locp->data.size())
        return fail(errhp, "OCILobCopy2: bad locator, offset or amount");
    if (src_locp->clob)  // a character amount: its bytes
        amount = utf8_bytes(src_locp->data.data() + (src_offset - 1), src_locp->data.size() - (src_offset - 1), amount);
    size_t at = dst_offset - 1;
    if (dst_locp->data.size() < at + amount)
        if (sword rc = guarded("OCILobCopy2", errhp,
                               [&] { return dst_locp->data.resize(at + amount, '\0'), OCI_SUCCESS; }))
            return rc;
    // Source and destination may be one LOB with overlapping ranges.
    std::memmove(dst_locp->data.data() + at, src_locp->data.data() + (src_offset - 1), amount);
    return OCI_SUCCESS;
}

sword OCINumberToInt(OCIError* err, const OCINumber* number, uword rsl_length, uword rsl_flag, void* rsl)
{
    log_call("OCINumberToInt");
    if (injected("OCINumberToInt", err)) return OCI_ERROR;
    const ub1* p = number->OCINumberPart;
    int64_t v;
    if (p[0] == kInt) {
        std::memcpy(&v, p + 1, 8);
    } else if (p[0] == kReal) {
        double d;
        std::memcpy(&d, p + 1, 8);
        if (!(d > -9.2e18 && d < 9.2e18)) return fail(err, "number out of integer range");
        v = static_cast<int64_t>(d < 0 ? d - 0.5 : d + 0.5);
    } else {
        return fail(err, "number not convertible");
    }
    bool is_signed = rsl_flag == OCI_NUMBER_SIGNED;
    switch (rsl_length) {
    case 4:
        if (is_signed ? (v < INT32_MIN || v > INT32_MAX) : (v < 0 || v > UINT32_MAX))
            return fail(err, "number out of integer range");
        if (is_signed) *static_cast<int32_t*>(rsl) = static_cast<int32_t>(v);
        else *static_cast<uint32_t*>(rsl) = static_cast<uint32_t>(v);
        return OCI_SUCCESS;
    case 8:
        if (!is_signed && v < 0) return fail(err, "number out of integer range");
        std::memcpy(rsl, &v, 8);
        return OCI_SUCCESS;
    default:
        return fail(err, "unsupported integer length");
    }
}

sword OCINumberFromInt(OCIError* err, const void* inum, uword inum_length, uword inum_s_flag, OCINumber* number)
{
    log_call("OCINumberFromInt");
    if (injected("OCINumberFromInt", err)) return OCI_ERROR;
    bool ok;
    int64_t v = read_signed(inum, inum_length, inum_s_flag == OCI_NUMBER_SIGNED, &ok);
    if (!ok) return fail(err, "unsupported integer length");
    std::memset(number, 0, sizeof *number);
    number->OCINumberPart[0] = kInt;
    std::memcpy(number->OCINumberPart + 1, &v, 8);
    return OCI_SUCCESS;
}

sword OCINumberToReal(OCIError* err, const OCINumber* number, uword rsl_length, void* rsl)
{
    log_call("OCINumberToReal");
    if (injected("OCINumberToReal", err)) return OCI_ERROR;
    double d;
    if (ocih_number_get_real(number, nullptr) != 0) return fail(err, "number not convertible");
    ocih_number_get_real(number, &d);
    if (rsl_length == 8) *static_cast<double*>(rsl) = d;
    else if (rsl_length == 4) *static_cast<float*>(rsl) = static_cast<float>(d);
    else return fail(err, "unsupported real length");
    return OCI_SUCCESS;
}

sword OCINumberFromReal(OCIError* err, const void* rnum, uword rnum_length, OCINumber* number)
{
    log_call("OCINumberFromReal");
    if (injected("OCINumberFromReal", err)) return OCI_ERROR;
    double d;
    if (rnum_length == 8) d = *static_cast<const double*>(rnum);
    else if (rnum_length == 4) d = *static_cast<const float*>(rnum);
    else return fail(err, "unsupported real length");
    ocih_number_set_real(number, d);
    return OCI_SUCCESS;
}

sword OCINlsGetInfo(void* hndl, OCIError* errhp, OraText* buf, size_t buflen, ub2 item)
{
    log_call("OCINlsGetInfo");
    (void)hndl;
    if (injected("OCINlsGetInfo", errhp)) return OCI_ERROR;
    if (item != OCI_NLS_CHARACTER_SET || buflen <= state().charset.size())
        return fail(errhp, "OCINlsGetInfo: unsupported item or short buffer");
    std::memcpy(buf, state().charset.c_str(), state().charset.size() + 1);
    return OCI_SUCCESS;
}

ub2 OCINlsCharSetNameToId(void* envhp, const OraText* name)
{
    log_call("OCINlsCharSetNameToId");
    (void)envhp;
    if (injected("OCINlsCharSetNameToId") || !name) return 0;
    static const std::pair<const char*, ub2> ids[] = {
        {"US7ASCII", 1}, {"WE8ISO8859P1", 31}, {"AL32UTF8", 873}, {"AL16UTF16", 1000}};
    for (const auto& [n, id] : ids)
        if (std::strcmp(n, reinterpret_cast<const char*>(name)) == 0) return id;
    return 0;
}

sword OCIErrorGet(void* hndlp, ub4 recordno, OraText* sqlstate, sb4* errcodep, OraText* bufp, ub4 bufsiz,
                  ub4 type)
{
    log_call("OCIErrorGet");
    (void)sqlstate;
    OCIError* e = static_cast<OCIError*>(hndlp);
    if (!e || type != OCI_HTYPE_ERROR) return OCI_INVALID_HANDLE;
    if (recordno != 1 || e->text.empty()) return OCI_NO_DATA;
    if (errcodep) *errcodep = e->code;
    if (bufsiz > 0) {
        size_t n = e->text.size() < bufsiz - 1 ? e->text.size() : bufsiz - 1;
        std::memcpy(bufp, e->text.data(), n);
        bufp[n] = 0;
    }
    return OCI_SUCCESS;
}

sword OCIFileInit(void* hndl, OCIError* err)
{
    log_call("OCIFileInit");
    (void)hndl;
    return injected("OCIFileInit", err) ? OCI_ERROR : OCI_SUCCESS;
}

sword OCIFileTerm(void* hndl, OCIError* err)
{
    log_call("OCIFileTerm");
    (void)hndl;
    return injected("OCIFileTerm", err) ? OCI_ERROR : OCI_SUCCESS;
}

sword OCICollAppend(OCIEnv* env, OCIError* err, const void* elem, const void* elemind, OCIColl* coll)
{
    log_call("OCICollAppend");
    (void)env;
    if (injected("OCICollAppend", err)) return OCI_ERROR;
    if (!coll || !elem) return fail(err, "OCICollAppend: null collection or element");
    return guarded("OCICollAppend", err, [&] {
        // Room in both lists first, so that a refusal leaves the collection as it was.
        const size_t n = coll->indicators.size() + 1;
        if (coll->kind == 0) coll->numbers.reserve(n);
        else coll->pointers.reserve(n);
        coll->indicators.reserve(n);
        if (coll->kind == 0) coll->numbers.push_back(*static_cast<const OCINumber*>(elem));
        else coll->pointers.push_back(const_cast<void*>(elem));
        coll->indicators.push_back(elemind ? *static_cast<const sb2*>(elemind) : 0);
        return OCI_SUCCESS;
    });
}

sword OCICollTrim(OCIEnv* env, OCIError* err, sb4 trim_num, OCIColl* coll)
{
    log_call("OCICollTrim");
    (void)env;
    if (injected("OCICollTrim", err)) return OCI_ERROR;
    if (!coll || trim_num < 0 || static_cast<size_t>(trim_num) > coll->indicators.size())
        return fail(err, "OCICollTrim: more elements than the collection holds");
    size_t n = coll->indicators.size() - trim_num;
    coll->indicators.resize(n);
    if (coll->kind == 0) coll->numbers.resize(n);
    else coll->pointers.resize(n);
    return OCI_SUCCESS;
}

sword OCICollGetElem(OCIEnv* env, OCIError* err, const OCIColl* coll, sb4 index, boolean* exists,
                     void** elem, void** elemind)
{
    log_call("OCICollGetElem");
    (void)env;
    if (injected("OCICollGetElem", err)) return OCI_ERROR;
    if (!coll) return fail(err, "OCICollGetElem: null collection");
    OCIColl* c = const_cast<OCIColl*>(coll);
    if (index < 0 || static_cast<size_t>(index) >= c->indicators.size()) {
        *exists = 0;  // past the end: no element
        return OCI_SUCCESS;
    }
    *exists = 1;
    *elem = c->kind == 0 ? static_cast<void*>(&c->numbers[index]) : static_cast<void*>(&c->pointers[index]);
    if (elemind) *elemind = &c->indicators[index];
    return OCI_SUCCESS;
}

sword OCIIterCreate(OCIEnv* env, OCIError* err, const OCIColl* coll, OCIIter** itr)
{
    log_call("OCIIterCreate");
    (void)env;
    if (injected("OCIIterCreate", err)) return OCI_ERROR;
    if (!coll) return fail(err, "OCIIterCreate: null collection");
    *itr = new (std::nothrow) OCIIter{coll, 0};
    return *itr ? OCI_SUCCESS : fail(err, "OCIIterCreate: out of memory");
}

sword OCIIterNext(OCIEnv* env, OCIError* err, OCIIter* itr, void** elem, void** elemind, boolean* eoc)
{
    log_call("OCIIterNext");
    if (injected("OCIIterNext", err)) return OCI_ERROR;
    if (!itr) return fail(err, "OCIIterNext: null iterator");
    boolean exists = 0;
    OCICollGetElem(env, err, itr->coll, static_cast<sb4>(itr->next), &exists, elem, elemind);
    *eoc = !exists;
    if (exists) ++itr->next;
    return OCI_SUCCESS;
}

sword OCIIterDelete(OCIEnv* env, OCIError* err, OCIIter** itr)
{
    log_call("OCIIterDelete");
    (void)env;
    (void)err;
    if (itr) {
        delete *itr;
        *itr = nullptr;
    }
    return OCI_SUCCESS;
}

// ---- harness ----

OCIExtProcContext* ocih_call_begin(void)
{
    State& s = state();
    s.raised_count = 0;
    s.log.clear();
    s.err.text.clear();
    s.err.code = 0;
    s.in_call = true;
    return &s.agent;
}

int ocih_call_end(void)
{
    State& s = state();
    for (auto it = s.blocks.begin(); it != s.blocks.end();) {
        if (it->second.duration != OCI_DURATION_CALLOUT) {
            ++it;
            continue;
        }
        void* p = it->first;
        std::memset(p, 0xA5, it->second.size);  // poisoned, so stale pointers read garbage
        it = s.blocks.erase(it);
        std::free(p);
    }
    s.in_call = false;
    return static_cast<int>(s.raised_count);
}

int ocih_error_count(void) { return static_cast<int>(state().raised_count); }

int ocih_error_number(int index)
{
    const State& s = state();
    return index >= 0 && static_cast<size_t>(index) < std::min(s.raised_count, kRaisedKept) ? s.raised[index].number : 0;
}

const char* ocih_error_text(int index)
{
    const State& s = state();
    return index >= 0 && static_cast<size_t>(index) < std::min(s.raised_count, kRaisedKept) ? s.raised[index].text.c_str()
                                                                                          : nullptr;
}

void ocih_fail(const char* function, int kth, const char* text)
{
    try {
        state().injections[function] = Injection{kth, 0, text ? text : ""};
    } catch (const std::bad_alloc&) {
        return;  // not armed: the harness itself is out of memory
    }
    switches.armed = true;
}

void ocih_fail_clear(void)
{
    state().injections.clear();
    switches.armed = false;
}

void ocih_log_enable(int on) { switches.log_on = on != 0; }

int ocih_log_count(void) { return static_cast<int>(state().log.size()); }

const char* ocih_log_entry(int index)
{
    const auto& l = state().log;
    return index >= 0 && static_cast<size_t>(index) < l.size() ? l[index].c_str() : nullptr;
}

long ocih_memory_blocks(int duration)
{
    long n = 0;
    for (const auto& kv : state().blocks) n += kv.second.duration == duration;
    return n;
}

unsigned long long ocih_memory_bytes(int duration)
{
    unsigned long long n = 0;
    for (const auto& kv : state().blocks)
        if (kv.second.duration == duration) n += kv.second.size;
    return n;
}

// The harness's own requests for memory answer null or leave the LOB empty when refused.
OCILobLocator* ocih_lob_new(int clob)
{
    try {
        OCILobLocator* l = new_locator();
        l->clob = clob != 0;
        return l;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void ocih_lob_set(OCILobLocator* lob, const void* data, size_t len)
{
    try {
        lob->data.assign(static_cast<const char*>(data), len);
    } catch (const std::bad_alloc&) {
        lob->data.clear();
    }
}

const void* ocih_lob_data(const OCILobLocator* lob, size_t* len)
{
    if (len) *len = lob->data.size();
    return lob->data.data();
}

int ocih_lob_is_temporary(const OCILobLocator* lob) { return lob->temporary; }
unsigned long long ocih_lob_last_offer(void) { return state().last_offer; }
int ocih_lob_last_write_csid(void) { return state().last_write_csid; }

void ocih_number_set_int(OCINumber* number, long long value)
{
    std::memset(number, 0, sizeof *number);
    number->OCINumberPart[0] = kInt;
    int64_t v = value;
    std::memcpy(number->OCINumberPart + 1, &v, 8);
}

void ocih_number_set_real(OCINumber* number, double value)
{
    std::memset(number, 0, sizeof *number);
    number->OCINumberPart[0] = kReal;
    std::memcpy(number->OCINumberPart + 1, &value, 8);
}

void ocih_number_set_bad(OCINumber* number)
{
    std::memset(number, 0, sizeof *number);
    number->OCINumberPart[0] = kBad;
}

int ocih_number_get_int(const OCINumber* number, long long* value)
{
    if (number->OCINumberPart[0] != kInt) return -1;
    int64_t v;
    std::memcpy(&v, number->OCINumberPart + 1, 8);
    if (value) *value = v;
    return 0;
}

int ocih_number_get_real(const OCINumber* number, double* value)
{
    const ub1* p = number->OCINumberPart;
    if (p[0] == kInt) {
        int64_t v;
        std::memcpy(&v, p + 1, 8);
        if (value) *value = static_cast<double>(v);
        return 0;
    }
    if (p[0] != kReal) return -1;
    if (value) std::memcpy(value, p + 1, 8);
    return 0;
}

void ocih_set_charset(const char* name)
{
    try {
        state().charset = name;
    } catch (const std::bad_alloc&) {
    }
}

OCIColl* ocih_coll_new(int kind)
{
    OCIColl* c = new (std::nothrow) OCIColl();
    if (c) c->kind = kind;
    return c;
}

int ocih_coll_size(const OCIColl* coll) { return static_cast<int>(coll->indicators.size()); }

}  // extern "C"
