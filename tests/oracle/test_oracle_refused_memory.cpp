// Memory refused inside one call of an entry, then the call again without refusals: the failing
// call raises an error or answers what a process that never failed answers (never another answer
// with success), and the call run again answers that. Two layers refuse: the call interface's
// OCIMemoryAlloc (its k-th request, an OCI error), and the C library's malloc of the process
// (which operator new and the stand-in's own containers use: the k-th request once, or every
// request from the k-th on). Every k of a stride over the call's requests runs in a child forked
// from a process that loaded the library and made no call yet, so the agent's set-up is among
// them. QUILLET_OOM_FULL=1 runs every k (QUILLET_OOM_STRIDE=s every s-th).
#include "agent_relations.h"
#include "agent_operations.h"
#include "geometry_fixtures.h"

#include <atomic>
#include <cerrno>
#include <functional>
#include <memory>

// The C library's allocator of this process, refusing while armed (request k only, or every
// request from k on), is the test program's own (support/form/allocator.c): the plain form of the
// program links it, the sanitizer form keeps the sanitizers' allocator.

namespace {

using namespace mvgeom;

long EnvNumber(const char* name, long fallback)
{
    const char* v = std::getenv(name);
    return v && *v ? std::atol(v) : fallback;
}

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) out += {digits[c >> 4], digits[c & 15]};
    return out;
}

// What the last call left for its caller: the raised errors, else the outputs as text.
std::string Outcome(const std::string& outputs)
{
    const Raised raised = Errors();
    if (raised.empty()) return outputs;
    std::string out = "raised";
    for (const auto& [number, text] : raised) out += " " + std::to_string(number) + " " + text;
    return out;
}

std::string NumberText(const OCINumber& n)
{
    long long i = 0;
    double d = 0;
    if (H().number_get_int(&n, &i) == 0) return std::to_string(i);
    if (H().number_get_real(&n, &d) == 0) {
        char text[40];
        std::snprintf(text, sizeof text, "%.17g", d);
        return text;
    }
    return "?";
}

std::string ResultText(const AgentResult& r)
{
    std::string out = "numpts " + NumberText(r.numpts) + "/" + std::to_string(r.numpts_ind) + " entity " +
                      NumberText(r.entity) + " box";
    for (const OCINumber* n : {&r.minx, &r.miny, &r.maxx, &r.maxy}) out += " " + NumberText(*n);
    out += " area " + NumberText(r.area) + " length " + NumberText(r.length);
    return out + " points " + std::to_string(r.points_ind) + " " + Hex(LobText(r.points));
}

// One call of an entry: make builds its inputs and gives the entry's call (the only stretch
// in which memory is refused) and the reading of what the caller sees.
struct Prepared {
    std::function<void()> entry;
    std::function<std::string()> read;
};
struct Case {
    const char* name;
    std::function<Prepared()> make;
};

const Spref& Fixture()
{
    static const Spref sp;
    return sp;
}

Prepared RelationCall(int code, const Stored& g1, const Stored& g2, const char* matrix)
{
    struct In {
        OCINumber code{}, result{};
        sb2 ind = 5;
        AgentSpref sp;
        AgentGeometry a, b;
    };
    auto in = std::make_shared<In>();
    H().number_set_int(&in->code, code);
    H().number_set_real(&in->result, 0);
    in->sp = Fixture().Args();
    in->a = GeometryOf(g1);
    in->b = GeometryOf(g2);
    return {[in, matrix] {
                agent_SpatialRelations2(&in->code, matrix, matrix ? 0 : -1, &in->sp, &in->a, &in->b, &in->result,
                                        &in->ind);
            },
            [in] { return Outcome(in->ind == 0 ? NumberText(in->result) : "no answer " + std::to_string(in->ind)); }};
}

// A grid of 1e-9 degrees, as geographic data is stored.
const Spref& Degrees()
{
    static const Spref sp = [] {
        Spref d;
        d.falsex = d.falsey = -400;
        d.xyunits = 1e9;
        return d;
    }();
    return sp;
}

Prepared FromText(const char* wkt, const Spref& sp = Fixture())
{
    struct In {
        OCILobLocator* text;
        AgentSpref sp;
        AgentResult r;
    };
    auto in = std::make_shared<In>();
    in->text = H().lob_new(1);
    H().lob_set(in->text, wkt, std::strlen(wkt));
    in->sp = sp.Args();
    in->r = FreshResult();
    return {[in] { agent_GeometryFromText(in->text, 0, &in->sp, &in->r); },
            [in] { return Outcome(ResultText(in->r)); }};
}

// AsText (text 1) or AsBinary (text 0) of g.
Prepared AsForm(const Stored& g, bool text)
{
    struct In {
        AgentSpref sp;
        AgentGeometry g;
        OCILobLocator* out;
        sb2 ind = 0;
    };
    auto in = std::make_shared<In>();
    in->sp = Fixture().Args();
    in->g = GeometryOf(g);
    in->out = H().lob_new(text ? 1 : 0);
    return {[in, text] {
                if (text) agent_AsText(&in->sp, &in->g, &in->out, &in->ind);
                else agent_AsBinary(&in->sp, &in->g, &in->out, &in->ind);
            },
            [in, text] {
                const std::string bytes = LobText(in->out);
                return Outcome(std::to_string(in->ind) + " " + (text ? bytes : Hex(bytes)));
            }};
}

Prepared EnvelopeOf(const Stored& g)
{
    struct In {
        AgentSpref sp;
        AgentGeometry g;
        AgentResult r;
    };
    auto in = std::make_shared<In>();
    in->sp = Fixture().Args();
    in->g = GeometryOf(g);
    in->r = FreshResult();
    return {[in] { agent_Envelope(&in->sp, &in->g, &in->r); }, [in] { return Outcome(ResultText(in->r)); }};
}

std::vector<Case> Cases()
{
    static const Stored square = Make(8, {0, 0, 10, 0, 10, 10, 0, 10, 0, 0});
    static const Stored apart = Make(8, {20, 20, 30, 20, 30, 30, 20, 30, 20, 20});
    static const Stored across = Make(2, {-5, 5, 5, 6, 15, 4});
    static const Stored line = Make(4, {0, 0, 10, 10, 20, 0});
    std::vector<Case> cases;
    // Relations of shapes apart and crossing: a failed test is no "does not hold".
    for (int code : {1, 3, 6, 9, 11})
        for (const Stored* other : {&apart, &across}) {
            const char* matrix = code == 11 ? "T********" : nullptr;
            cases.push_back({"relation", [=] { return RelationCall(code, square, *other, matrix); }});
        }
    cases.push_back({"AsText", [] { return AsForm(square, true); }});
    cases.push_back({"AsBinary", [] { return AsForm(line, false); }});
    cases.push_back({"Envelope", [] { return EnvelopeOf(across); }});
    // A simple line stays simple (entity 4), not a line of unknown simplicity.
    cases.push_back({"simple line", [] { return FromText("LINESTRING (0 0, 10 10, 20 0)"); }});
    // An area whose cleaning joins the lobes of a hole that crosses its shell.
    cases.push_back({"cleaned area", [] {
                         return FromText("MULTIPOLYGON (((0 0, 10 0, 10 10, 0 10, 0 0)), ((20 0, 30 0, 30 10, 20 10, "
                                         "20 0), (25 4, 35 4, 35 6, 25 6, 25 4)))");
                     }});
    // A bow tie whose cleaning keeps both lobes, beside a triangle: never the triangle alone.
    cases.push_back({"kept lobes", [] {
                         return FromText("MULTIPOLYGON (((9.808534 49.312618, 9.741313 49.220561, 9.755336 49.240563, "
                                         "9.770237 49.214347, 9.786621 49.236709, 9.808534 49.312618)), ((10.2 49.2, "
                                         "10.3 49.2, 10.3 49.3, 10.2 49.2)))",
                                         Degrees());
                     }});
    return cases;
}

enum class Layer { OciMemory, MallocOnce, MallocFrom };

// In a child: the call with request k of the layer refused (k 0: none), then the call again;
// what each answered and how many requests the first made, written to fd.
// A report line: the newlines that end raised texts written as "\\n".
std::string OneLine(const std::string& text)
{
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return out;
}

[[noreturn]] void RunPoint(const Case& c, Layer layer, long k, int fd)
{
    alarm(60);
    long requests = 0;
    H().log_enable(layer == Layer::OciMemory ? 1 : 0);
    const Prepared first = c.make();
    if (layer == Layer::OciMemory) {
        if (k > 0) H().fail("OCIMemoryAlloc", static_cast<int>(k), "ORA-04030: out of process memory");
        first.entry();
        H().fail_clear();
        for (int i = 0; i < H().log_count(); ++i) requests += std::strncmp(H().log_entry(i), "OCIMemoryAlloc", 14) == 0;
    } else {
        qtest_refuse_allocations(k, layer == Layer::MallocFrom);
        first.entry();
        requests = qtest_stop_refusing();
    }
    const std::string during = first.read();
    const Prepared second = c.make();
    second.entry();
    const std::string again = second.read();
    const std::string report = std::to_string(requests) + "\n" + OneLine(during) + "\n" + OneLine(again) + "\n";
    const char* p = report.data();
    for (size_t left = report.size(); left > 0;) {
        const ssize_t n = write(fd, p, left);
        if (n <= 0) _exit(2);
        p += n, left -= static_cast<size_t>(n);
    }
    _exit(0);
}

struct PointRun {
    bool loader_stop = false;  // the dynamic loader's own stop (a thread's block of thread-local data)
    int signal = 0;
    bool ok = false;
    long requests = 0;
    std::string during, again;
};

PointRun Forked(const Case& c, Layer layer, long k)
{
    PointRun r;
    int fds[2], err_fds[2];
    if (pipe(fds) != 0 || pipe(err_fds) != 0) return r;
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        close(err_fds[0]);
        dup2(err_fds[1], 2);
        close(err_fds[1]);
        RunPoint(c, layer, k, fds[1]);
    }
    close(fds[1]);
    close(err_fds[1]);
    std::string text, err;
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    for (ssize_t n; (n = read(err_fds[0], buffer, sizeof buffer)) > 0;) err.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    close(err_fds[0]);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return r;
    r.loader_stop = err.find("cannot allocate memory for thread-local data") != std::string::npos;
    if (WIFSIGNALED(status)) {
        r.signal = WTERMSIG(status);
        return r;
    }
    const size_t a = text.find('\n'), b = a == std::string::npos ? a : text.find('\n', a + 1);
    if (b == std::string::npos || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return r;
    r.requests = std::atol(text.substr(0, a).c_str());
    r.during = text.substr(a + 1, b - a - 1);
    r.again = text.substr(b + 1, text.size() - b - 2);
    r.ok = true;
    return r;
}

// Every k of the stride for each case in a process that loaded the library; the faults found.
void Sweep(Layer layer, long ci_stride)
{
    const bool full = EnvNumber("QUILLET_OOM_FULL", 0) != 0;
    const long stride = std::max(1L, full ? EnvNumber("QUILLET_OOM_STRIDE", 1) : ci_stride);
    InFreshProcess([&] {
        std::vector<std::string> faults;
        long points = 0;
        for (const Case& c : Cases()) {
            const PointRun base = Forked(c, Layer::OciMemory, 0);
            ASSERT_TRUE(base.ok) << c.name << ": signal " << base.signal;
            ASSERT_EQ(base.during, base.again) << c.name;
            ASSERT_EQ(base.during.rfind("raised", 0), std::string::npos) << c.name << ": " << base.during;
            long requests = base.requests;
            if (layer != Layer::OciMemory) requests = Forked(c, layer, 0).requests;
            ASSERT_GT(requests, 0) << c.name;
            // The stride starts at a point of its own per case, so that the cases cover different
            // remainders.
            for (long k = 1 + (points % stride); k <= requests; k += stride) {
                ++points;
                const PointRun r = Forked(c, layer, k);
                const std::string where = std::string(c.name) + " k=" + std::to_string(k) + ": ";
                if (r.loader_stop) continue;  // the loader's own stop, out of our reach
                if (r.signal) faults.push_back(where + "signal " + std::to_string(r.signal));
                else if (!r.ok) faults.push_back(where + "no report");
                else if (r.during != base.during && r.during.rfind("raised", 0) != 0)
                    faults.push_back(where + "answered " + r.during + " instead of " + base.during);
                else if (r.again != base.during)
                    faults.push_back(where + "again " + r.again + " instead of " + base.during);
            }
        }
        std::string listed;
        for (size_t i = 0; i < faults.size() && i < 12; ++i) listed += faults[i] + "\n";
        EXPECT_TRUE(faults.empty()) << faults.size() << " faults of " << points << " points:\n" << listed;
        if (full) std::printf("%ld points, %zu faults\n", points, faults.size());
    });
}

TEST(MorvaneRefusedMemory, CallMemoryRefusedRaisesOrAnswersAndLeavesNothingBehind) { Sweep(Layer::OciMemory, 15); }

TEST(MorvaneRefusedMemory, MallocRefusedOnceRaisesOrAnswersAndLeavesNothingBehind)
{
    if (!qtest_owns_allocator()) GTEST_SKIP() << "the sanitizer's allocator cannot be replaced";
    Sweep(Layer::MallocOnce, 61);
}

TEST(MorvaneRefusedMemory, MallocRefusedFromThenOnRaisesOrAnswers)
{
    if (!qtest_owns_allocator()) GTEST_SKIP() << "the sanitizer's allocator cannot be replaced";
    Sweep(Layer::MallocFrom, 89);
}

}  // namespace
