// Application errors of the morvane entry layer: raising through the agent, OCI's own
// error text, and the maps from shape-library statuses to application numbers, text codes,
// message texts and the shape library's database error codes.
#include "oracle/extproc_context.h"

#include "shape/model/sg_status_map.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Turns shape-library statuses into the numbers and texts a caller reports, and raises errors
// through the agent. A status goes through one of two tables, giving an application number or a
// database error code, and either result can then be looked up in the text table for its wording.
// The lookups are linear scans over constant tables and keep no state, so they can run in any
// order. Raising an error and reading OCI's text need a context whose agent pointer and error
// handle belong to the running call.
struct StatusNumber {
    int status;
    int number;
};

constexpr StatusNumber kOracleErrors[] = {
    {-2004, 20800}, {-2005, 20826}, {-2006, 20824}, {-2007, 20801}, {-2008, 20802}, {-2012, 20803},
    {-2013, 20804}, {-2015, 20805}, {-2016, 20806}, {-2018, 20602}, {-2019, 20821}, {-2020, 20603},
    {-2021, 20807}, {-2024, 20808}, {-2025, 20809}, {-2026, 20810}, {-2027, 20811}, {-2028, 20812},
    {-2029, 20822}, {-2030, 20813}, {-2031, 20814}, {-2032, 20815}, {-2033, 20816}, {-2034, 20817},
    {-2035, 20818}, {-2037, 20819}, {-2038, 20820}, {-2039, 20823}, {-2040, 20825}, {-2048, 20827},
};

// Twelve of the statuses in kOracleErrors have a code of their own here; the rest share the
// fallback -100.
constexpr StatusNumber kSqlErrors[] = {
    {-2004, -101}, {-2008, -102}, {-2018, -103}, {-2027, -104}, {-2028, -105}, {-2030, -106},
    {-2031, -107}, {-2032, -108}, {-2033, -109}, {-2034, -110}, {-2035, -111}, {-2021, -112},
};

struct CodeText {
    int code;
    const char* text;
};

// Every number the two status tables yield has a row here, but their fallbacks 38999 and -100 do
// not, so those come out as a blank text. The longest text has 58 characters, which with its
// terminator exactly fills a 59-byte buffer; a longer one would overrun it.
constexpr CodeText kTexts[] = {
    {-1, "Invalid text used to construct geometry"},
    {-5, "Shape has too many parts"},
    {-101, "Invalid shape"},
    {-102, "Shape integrity error"},
    {-103, "Memory allocation error"},
    {-104, "Polygon shells overlap"},
    {-105, "Too few points for geometry"},
    {-106, "Polygon does not close properly"},
    {-107, "Invalid outer polygon shell"},
    {-108, "Polygon has no area"},
    {-109, "Polygon has vertical line"},
    {-110, "Polygon outer shells overlap"},
    {-111, "Self intersecting segments"},
    {-112, "Geometry coordinates are outside current coordinate system"},
    {20001, "Error intializing context handle"},
    {20002, "Error convering spatial reference object"},
    {20003, "OCI datatype conversion error"},
    {20004, "Shape from Text error"},
    {20005, "NULL LOB locator"},
    {20006, "Text from shape error"},
    {20007, "Memory allocation error"},
    {20008, "Max shape points exceeded"},
    {20009, "Null spatial reference ID"},
    {20010, "Invalid relation function"},
    {20011, "Error generating shape"},
    {20012, "NULL LOB locator"},
    {20013, "Shape size error"},
    {20014, "Shape-to-WKB error"},
    {20015, "Shape from Binary error"},
    {20016, "Shape-to-rectangle error"},
    {20017, "Invalid geometry operator"},
    {20018, "Invalid geometry operation or function"},
    {20019, "Invalid ST_Relate matrix mask"},
    {20600, "Shape text error"},
    {20601, "Invalid spatial reference ID"},
    {20602, "Memory allocation error: out of system memory"},
    {20603, "Incompatible spatial references"},
    {20604, "Invalid byte stream"},
    {20605, "invalid geometry type"},
    {20606, "Parenthesis mismatch"},
    {20607, "Too many parts"},
    {20608, "Type mismatch"},
    {20609, "Shape text too long"},
    {20610, "Invalid parameter value"},
    {20612, "Invalid grid size"},
    {20613, "Grid size too small"},
    {20800, "Invalid shape"},
    {20801, "Incompatible shapes"},
    {20802, "Shape integrity error"},
    {20803, "Too many points"},
    {20804, "All slivers"},
    {20805, "Buffer is out of coordinate system boundary"},
    {20806, "Invalid System Units"},
    {20807, "Coordinate system is out of bounds"},
    {20808, "invalid coordinate system ID"},
    {20809, "Invalid coordinate system description"},
    {20810, "Projection error"},
    {20811, "Polygon shells overlap"},
    {20812, "Geometry has too few point"},
    {20813, "Invalid polygon closure"},
    {20814, "Invalid outer shell"},
    {20815, "Area of polygon is zero"},
    {20816, "Polygon has vertical line"},
    {20817, "Outer shells of the geometry overlap"},
    {20818, "Geometry is self intersecting"},
    {20819, "Invalid number of measures"},
    {20820, "Invalid number of parts"},
    {20821, "Invalid part offset"},
    {20822, "Invalid part separator"},
    {20823, "Binary too smal"},
    {20824, "Invalid entity type"},
    {20825, "Invalid byte order"},
    {20826, "Invalid part number"},
    {20827, "Nil shape not allowed"},
};

// The newline is needed: JXS_lastOciError cuts the last character of whatever it holds, so without
// it this text would lose its final letter.
constexpr char kNoMessage[] = "Unable to retrieve message\n";

}  // namespace

extern "C" {

// The result is -1 whether or not the agent accepted the error, so a caller can return it directly
// as its own failure.
int JXS_raise_application_error(ExtProcInfo* ctx, int number, const char* format, ...)
{
    char text[8192];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);  // bounded: a longer message is cut
    va_end(args);
    // Length 0 tells the agent that the text ends at its terminator. A refusal reaches only
    // JXS_debugf, which has an empty body, so the caller does not learn of it.
    if (ociepmsg(ctx->with_context, number, text, 0) == 1) JXS_debugf(ctx, "Unable to raise exception");
    return -1;
}

// The text lives in call memory or is a constant, so the caller must neither free it nor keep it
// beyond the call.
const char* JXS_lastOciError(ExtProcInfo* ctx)
{
    char* text = static_cast<char*>(ociepacm(ctx->with_context, 256));
    if (!text) return "Unable to retrieve message";  // no call memory: fixed text
    // Placed before OCI is asked, so that the buffer holds a terminated text even if OCIErrorGet
    // writes nothing.
    std::memcpy(text, kNoMessage, sizeof kNoMessage);
    sb4 code = 0;
    // Only the first error record is read, and its numeric code is dropped.
    OCIErrorGet(ctx->errhp, 1, nullptr, &code, reinterpret_cast<OraText*>(text), 255, OCI_HTYPE_ERROR);
    size_t n = std::strlen(text);
    // OCI ends its messages with a newline, which is cut here; the length test keeps an empty text
    // from being written at index -1.
    if (n > 0) text[n - 1] = '\0';
    return text;
}

// Status -2018 gives 20602, for example, while a status without a row, such as -2001, gives 38999.
// Zero means success and stays zero.
int KivSgToOracleError(int status)
{
    if (status == 0) return 0;
    for (const auto& e : kOracleErrors)
        if (e.status == status) return e.number;
    return 38999;
}

// Status -2004 gives -101, worded "Invalid shape". Status -2013 has no row and gives -100, for
// which KivSgToSqlErrMsg writes a single space.
int KivSgToSqlError(int status)
{
    if (status == 0) return 0;
    for (const auto& e : kSqlErrors)
        if (e.status == status) return e.number;
    return -100;
}

void KivSgToSqlErrMsg(int code, char* buffer)
{
    for (const auto& e : kTexts) {
        if (e.code == code) {
            std::strcpy(buffer, e.text);  // every text fits the 59 bytes callers provide
            return;
        }
    }
    // An unknown code leaves a one-space string, so the buffer is set on every path.
    std::strcpy(buffer, " ");
}

// Statuses from -2050 to -2001, and -2999, go on to JXS_map_shape_error_to_kiv. Anything else but
// zero, -2051 or a positive value for instance, becomes -1.
int JXS_map_shape_error_to_kiv2(int status)
{
    if (status == 0) return 0;
    if ((status <= -2001 && status >= -2050) || status == -2999) return JXS_map_shape_error_to_kiv(status);
    return -1;
}

// Only the first dot counts: "A.B.C" yields "B.C". The result points into the caller's string and
// lives as long as it does. Without a dot, 38999 comes back and out is not written.
int KivGetFunctionName(const char* qualified, const char** out)
{
    const char* dot = std::strchr(qualified, '.');
    if (!dot) return 38999;
    *out = dot + 1;
    return 0;
}

}  // extern "C"
