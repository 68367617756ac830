// Message tables of the coordinate-system library: the English table, the list of
// language tables, the choice of the current table (QOLANG or qo_err_language_set) and
// the look-up of a code's text. A new code is one row, in ascending code order, before
// the end row.
#include <atomic>
#include <cstdio>

#include "crs/core/qo_error.h"
#include "crs/core/qo_path.h"
#include "crs/core/qo_string.h"

extern "C" {

// The look-up in qo_err_num_to_str walks these rows from the top and stops at the first negative
// code, so the -1 row must stay last: a row placed after it would not be found, and without it the
// walk would run past the array. Its text "None" is not handed out by that look-up. Give a code
// one row only, since the first row with it wins. Texts may repeat, as 107 and 128 share one
// wording, so a text alone does not identify its code.
const qo_err_entry qo_errlist_en[] = {
    {0, "No error"},
    {1, "No memory"},
    {101, "Code value in objedit entry is out of range"},
    {102, "Duplicate code in objedit entry"},
    {103, "Invalid token/keyword count for object in objedit entry"},
    {104, "Invalid object name in objedit entry"},
    {105, "Token/keyword count in objedit entry exceeds 64"},
    {106, "Unbalanced quotes in objedit entry"},
    {107, "Duplicate parameter code in objedit entry"},
    {108, "Extra parameter for method in objedit entry"},
    {109, "Invalid parameter count in objedit entry"},
    {110, "Invalid parameter code for object in objedit entry"},
    {111, "Semi-major axis in objedit entry is <= 0"},
    {112, "Flattening inverse in objedit entry is not 0 and is < 1"},
    {113, "Unit factor in objedit entry is <= 0"},
    {114, "Longitude in objedit entry is < -180 or > 180"},
    {115, "Invalid coordsys type for vtmethod"},
    {116, "Missing value for parameter in objedit entry"},
    {117, "Missing parameter for method in objedit entry"},
    {118, "Missing parameter for vtmethod in objedit entry"},
    {119, "Missing direction parameter in objedit entry"},
    {120, "Missing vertical shift parameter in objedit entry"},
    {121, "Missing unit token/keyword in objedit entry"},
    {122, "Missing coordsys and vertcs in objedit entry"},
    {123, "Missing coordsys in verttran entry"},
    {124, "Wrong unit type in objedit entry"},
    {125, "Empty directory name"},
    {126, "Directory name too long"},
    {127, "Name not a directory"},
    {128, "Duplicate parameter code in objedit entry"},
    {129, "Duplicate name in objedit entry"},
    {130, "Duplicate unit in objedit entry"},
    {131, "Code not found"},
    {132, "Name not found"},
    {133, "Name too long"},
    {134, "Invalid status"},
    {135, "Coderange overlap"},
    {201, "Factory code is not in range for object"},
    {202, "Invalid factory code"},
    {203, "Invalid geographic CS factory code"},
    {204, "Invalid projected CS factory code"},
    {205, "Invalid vertical CS factory code"},
    {206, "Invalid datum factory code"},
    {207, "Invalid vertical datum factory code"},
    {208, "Invalid datum or vertical datum factory code"},
    {209, "Invalid geographic transformation factory code"},
    {210, "Invalid unit factory code"},
    {211, "Invalid angular unit factory code"},
    {212, "Invalid linear unit factory code"},
    {213, "Invalid prime meridian factory code"},
    {214, "Invalid spheroid factory code"},
    {215, "Invalid method factory code"},
    {216, "Invalid htmethod factory code"},
    {217, "Invalid projection factory code"},
    {218, "Invalid parameter factory code"},
    {219, "Invalid coordinate system factory code"},
    {220, "Invalid vertcs1 factory code"},
    {221, "Invalid vertcs2 factory code"},
    {222, "Invalid vtmethod factory code"},
    {223, "Invalid object type for code"},
    {224, "Wrong unit type"},
    {225, "No range matches"},
    {226, "Multiple range matches"},
    {227, "Macro not found"},
    {228, "Macro wrong type"},
    {301, "Longitude argument is < -180 or > 180"},
    {302, "Semimajor axis argument is <= 0"},
    {303, "Flattening argument is < 0 or > 1"},
    {304, "Unit factor argument is <= 0"},
    {305, "Invalid method name argument"},
    {306, "Invalid htmethod name argument"},
    {307, "Invalid vtmethod name argument"},
    {308, "Invalid parameter name argument"},
    {309, "Invalid projection name argument"},
    {310, "Invalid num_values argument for array"},
    {311, "Invalid authority code argument"},
    {312, "Invalid coordsys type"},
    {313, "Invalid areainfo code"},
    {320, "Null or invalid authority name argument"},
    {321, "Null or invalid vertical datum name argument"},
    {322, "Null or invalid angular unit object argument"},
    {323, "Null or invalid linear unit object argument"},
    {324, "Null or invalid unit object argument"},
    {325, "Null or invalid array object argument"},
    {326, "Null or invalid values array argument"},
    {327, "Null or invalid spheroid object argument"},
    {328, "Null or invalid projection object argument"},
    {329, "Null or invalid prime meridian object argument"},
    {330, "Null parameters array argument"},
    {331, "Null or invalid geographic CS object argument"},
    {332, "Null or invalid geogcs1 object argument"},
    {333, "Null or invalid geogcs2 object argument"},
    {334, "Null or invalid datum object argument"},
    {335, "Null or invalid method object argument"},
    {336, "Null or invalid htmethod object argument"},
    {337, "Null or invalid hvdatum object argument"},
    {338, "Null or invalid coordsys object argument"},
    {339, "Null or invalid coordsys and vertcs object arguments"},
    {340, "Null forward or inverse function argument"},
    {341, "Null or invalid vertcs1 argument"},
    {342, "Null or invalid vertcs2 argument"},
    {343, "Null or invalid vtmethod argument"},
    {344, "Null or invalid areainfo name argument"},
    {345, "Null or invalid areainfo category"},
    {346, "Null or invalid dispname name argument"},
    {347, "Missing parameter"},
    {348, "Extra parameter"},
    {349, "Invalid projection code"},
    {350, "Invalid method code"},
    {351, "Invalid vtmethod code"},
    {352, "Invalid accuracy"},
    {353, "Missing extent"},
    {354, "Name too long"},
    {401, "Duplicate angular unit in WKT string"},
    {402, "Duplicate array in WKT string"},
    {403, "Duplicate authority in WKT string"},
    {404, "Duplicate coordsys in WKT string"},
    {405, "Duplicate datum in WKT string"},
    {406, "Duplicate geographic CS in WKT string"},
    {407, "Duplicate htmethod in WKT string"},
    {408, "Duplicate hvdatum in WKT string"},
    {409, "Duplicate linear unit in WKT string"},
    {410, "Duplicate method in WKT string"},
    {411, "Duplicate parameter in WKT string"},
    {412, "Duplicate prime meridian in WKT string"},
    {413, "Duplicate projected CS in WKT string"},
    {414, "Duplicate projection in WKT string"},
    {415, "Duplicate spheroid in WKT string"},
    {416, "Duplicate unit in WKT string"},
    {417, "Duplicate vtmethod in WKT string"},
    {418, "Duplicate vertical CS in WKT string"},
    {419, "Longitude in WKT string is < -180 or > 180"},
    {420, "Semimajor axis in WKT string is <= 0"},
    {421, "Flattening inverse in WKT string is not 0 and is < 1"},
    {422, "Unit factor in WKT string is <= 0"},
    {423, "Invalid parameter name in WKT string"},
    {424, "Parameter in WKT string is not valid for object"},
    {425, "Num_values in WKT string is != number of values"},
    {426, "Invalid object type"},
    {427, "Missing angular unit in WKT string"},
    {428, "Missing array in WKT string"},
    {429, "Missing coordsys in WKT string"},
    {430, "Missing both coordsys and vertcs in WKT string"},
    {431, "Missing datum in WKT string"},
    {432, "Missing direction parameter in WKT string"},
    {433, "Missing geographic CS in WKT string"},
    {434, "Missing geogcs1 in WKT string"},
    {435, "Missing geogcs2 in WKT string"},
    {436, "Missing htmethod in WKT string"},
    {437, "Missing hvdatum in WKT string"},
    {438, "Missing linear unit in WKT string"},
    {439, "Missing method in WKT string"},
    {440, "Missing prime meridian in WKT string"},
    {441, "Missing projection in WKT string"},
    {442, "Missing spheroid in WKT string"},
    {443, "Missing vertcs1 in WKT string"},
    {444, "Missing vertcs2 in WKT string"},
    {445, "Missing vtmethod in WKT string"},
    {446, "Missing unit in WKT string"},
    {447, "Missing vertical shift parameter in WKT string"},
    {448, "Missing num_values in WKT string"},
    {449, "Missing longitude value in WKT string"},
    {450, "Missing parameter value in WKT string"},
    {451, "Missing semimajor axis in WKT string"},
    {452, "Missing flattening value in WKT string"},
    {453, "Missing parameter for method in WKT string"},
    {454, "Extra parameter for method in WKT string"},
    {455, "Missing unit conversion factor in WKT string"},
    {456, "Null WKT string"},
    {457, "Empty WKT string"},
    {458, "Expecting ',' or '[' in WKT string"},
    {459, "Insufficient tokens in WKT string"},
    {460, "Invalid object level in WKT string"},
    {461, "Unrecognized object keyword in WKT string"},
    {462, "Token start in WKT string is out of range"},
    {463, "Invalid syntax"},
    {464, "Missing closing ] character(s) in WKT string"},
    {465, "Name not found in WKT string"},
    {466, "Object type keyword not found in WKT string"},
    {467, "WKT string length exceeds max characters"},
    {468, "Token count in WKT string exceeds 256"},
    {469, "Unbalanced quotes in WKT string"},
    {470, "Duplicate display name"},
    {471, "Missing extent"},
    {472, "Duplicate metadata"},
    {473, "Missing authority code"},
    {474, "Missing authority name"},
    {475, "Invalid numeric string"},
    {476, "Duplicate axis"},
    {477, "Mismatched units"},
    {478, "Missing axis"},
    {501, "Database error"},
    {502, "Database is read-only"},
    {503, "Invalid name syntax"},
    {504, "NULL object pointer"},
    {505, "Invalid code value"},
    {506, "Invalid database ID"},
    {507, "Database is disabled"},
    {508, "Cannot find entry point"},
    {509, "Code marked do-not-use"},
    {510, "Cannot load library"},
    {511, "DLL returned NULL routine vector"},
    {512, "Database name too long"},
    {513, "Database language too long"},
    {514, "Table not found"},
    {515, "Field not found"},
    {516, "Operation not supported"},
    {517, "Database not found"},
    {518, "Empty database name"},
    {519, "Invalid field count"},
    {520, "Cannot connect"},
    {521, "Invalid type"},
    {522, "Cannot create directory"},
    {601, "Null string"},
    {602, "Invalid string"},
    {603, "Invalid type"},
    {604, "Invalid parameter"},
    {701, "Missing proj keyword"},
    {702, "Missing axis value"},
    {703, "Missing axis flattening"},
    {704, "Missing parameter"},
    {705, "Init name not found"},
    {706, "Ellipse name not found"},
    {707, "Datum name not found"},
    {708, "Proj name not found"},
    {709, "Linunit name not found"},
    {710, "Invalid linunit factor"},
    {711, "Invalid ellipse semimajor axis"},
    {712, "Invalid ellipse semiminor axis"},
    {713, "Invalid ellipse eccentricity"},
    {714, "Invalid ellipse e-squared"},
    {715, "Invalid ellipse flattening"},
    {716, "Invalid ellipse inverse flattening"},
    {717, "Invalid towgs84 parameter"},
    {718, "Invalid nadgrids parameter"},
    {719, "Invalid init syntax"},
    {720, "Init file not found"},
    {721, "Geocent CRS not supported"},
    {801, "Invalid or not supported projection property"},
    {802, "Null or invalid gcs extent"},
    {803, "Null or invalid geogcs object argument"},
    {804, "Null or invalid geogcs string"},
    {805, "Null or invalid projcs string"},
    {-1, "None"},
};

// Language name, rows and row count. The count comes from the array's own size, less 1 for the end
// row, so a new row is counted without an edit here: three messages and the end row would make 4 -
// 1 = 3. The division works because the array is defined above with its full bound; applied to a
// pointer it would give a wrong number.
const qo_err_table qo_errtbl_en = {"en", qo_errlist_en,
                                   static_cast<int>(sizeof qo_errlist_en / sizeof qo_errlist_en[0]) - 1};

// The closing null pointer stops the search in chosen_table. The first entry doubles as the
// fallback and is used without a null test, so the list must not be empty. A further language
// needs its own qo_err_table placed before the null; order matters, because the first match is
// taken.
const qo_err_table *const qo_msg_tbl_list[] = {&qo_errtbl_en, nullptr};

}  // extern "C"

namespace {

// The current message table; a process global chosen by the first message from QOLANG
// (threads asking together wait for it) unless qo_err_language_set chose it before.
std::atomic<const qo_err_table*> g_current{nullptr};

// Maps a language name to a table and never answers null, which the users of current_table depend
// on, since they dereference the table unchecked. An unlisted language is not reported: it gets
// the first table, just like no language at all.
const qo_err_table* chosen_table(const char* language)
{
    // The pointer is tested before its first character is read. Null and empty both mean the
    // default table, and neither reaches the comparison below.
    if (!language || !*language)
        return qo_msg_tbl_list[0];
    for (const qo_err_table* const* t = qo_msg_tbl_list; *t; ++t) {
        if (qo_strncmp_ci2(language, (*t)->language) == 0)
            return *t;
    }
    return qo_msg_tbl_list[0];
}

// Gives the table to use, settling it on the first need. Once g_current is set, one acquire load
// is the whole cost; before that, one thread runs the initializer of the static while others
// arriving wait for it, as C++ guarantees for function-local statics. QOLANG is therefore read
// here at most once in the process, and not at all when qo_err_language_set came before the first
// message. The result is non-null, because g_current is only ever set to answers of chosen_table.
const qo_err_table* current_table()
{
    if (const qo_err_table* table = g_current.load(std::memory_order_acquire))
        return table;
    static const bool settled = [] {
        const qo_err_table* none = nullptr;
        // The exchange stores only while g_current is still null. If qo_err_language_set stores
        // its table after the load above but before this point, the exchange fails and that
        // explicit choice stays; a plain store would overwrite it with the one from QOLANG.
        g_current.compare_exchange_strong(none, chosen_table(qo_getenv("QOLANG")));
        return true;
    }();
    (void)settled;
    // Loaded again instead of taking the table chosen above, since the exchange may have lost to
    // an explicit choice, or this thread may only have waited while another ran the initializer.
    return g_current.load(std::memory_order_acquire);
}

}  // namespace

extern "C" {

// Takes effect for the whole process, not just the calling thread, and works before or after the
// first message. Null or empty selects the first table of the list; it does not go back to QOLANG.
void qo_err_language_set(const char* language)
{
    // The store is unconditional, so the last call wins over earlier ones and over QOLANG. A
    // look-up already running in another thread finishes on the table it loaded, which stays valid
    // because the tables are constants of static duration.
    g_current.store(chosen_table(language), std::memory_order_release);
}

// Copies the name of the table in use, so after a request for an unlisted language the answer is
// the fallback's name, "en". The buffer must hold the name and its terminator, 3 bytes for "en";
// no size is passed to the copy.
char* qo_err_language_get(char* buf)
{
    // Runs even when buf is null, so such a call still settles the table from QOLANG if none was
    // chosen yet.
    const qo_err_table* table = current_table();
    if (buf)
        qo_strcpy(buf, table->language);
    return buf;
}

// Writes the text of a code in the current language into buf, which must have room for
// QO_ERR_TEXT_SIZE characters. A code without a row yields its decimal digits instead of a
// failure: 101 finds the third row, while 314 falls in a gap of the table and yields "314".
char* qo_err_num_to_str(char* buf, int code)
{
    if (!buf)
        return nullptr;
    // current_table is called once, at the loop's start, so the whole walk stays in one table even
    // if the language changes meanwhile. The ascending order is not used to stop early; an unknown
    // code costs a pass to the end row. The end test comes before the comparison, so asking for -1
    // does not match the end row and gives "-1", not "None".
    for (const qo_err_entry* row = current_table()->rows; row->code >= 0; ++row) {
        if (row->code == code) {
            qo_strncpy(buf, row->text, QO_ERR_TEXT_SIZE);
            return buf;
        }
    }
    std::snprintf(buf, QO_ERR_TEXT_SIZE, "%d", code);
    return buf;
}

}  // extern "C"
