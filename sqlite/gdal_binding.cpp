// Loading GDAL into a connection and opening OGR data sources. The library is opened by
// path with the dynamic loader and its entry points are bound by name into the context;
// data-source names are checked before GDAL sees them and relative ones are joined to the
// main database's directory, so the process's working directory never changes.
#include "sqlite/gdal_binding.h"

#include <ctype.h>
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <string.h>
#include <strings.h>

#include <memory>
#include <iterator>
#include <new>
#include <optional>
#include <sstream>
#include <mutex>
#include <string>
#include <vector>
#include "shape/model/support/jxs_mutex.h"
#include "shape/model/support/jxs_path.h"
#include "sqlite/sql_identifiers.h"

extern "C" int KIV_SQL_funcs_init(sqlite3* db, char** pzErrMsg, const sqlite3_api_routines* pApi);
#include "sqlite/gdal_binding_checks.h"

namespace {

constexpr int kAutoExtensionCancelSince = 3008007;  // sqlite3_cancel_auto_extension
constexpr size_t kDirectoryBytes = 4096;

constexpr const char* kEntryPointNames[] = {
#define GDAL_ENTRY_NAME(slot, name, result, params) name,
    GDAL_ENTRY_POINTS(GDAL_ENTRY_NAME) GDAL_OPTIONAL_ENTRY_POINTS(GDAL_ENTRY_NAME)
#undef GDAL_ENTRY_NAME
};
static_assert(sizeof kEntryPointNames / sizeof kEntryPointNames[0] == GDAL_ENTRY_POINT_COUNT);

// Virtual file systems of GDAL that read only the local file or memory their name gives.
constexpr const char* kLocalFileSystems[] = {"zip", "gzip", "tar", "7z", "rar", "mem", "subfile"};
// Local virtual file systems that read other files named in their file ("/vsisparse/" reads
// its regions from whatever names its XML file gives, a server's or a FIFO): refused, as
// those names are never checked.
constexpr const char* kRedirectingFileSystems[] = {"sparse"};

// GDAL's configuration options that keep its drivers from fetching what a file names, set for
// the calling thread while the extension opens a data source: the GML driver's download of the
// schema a WFS answer names and its resolution of remote xlink references.
constexpr const char* kOfflineOptions[][2] = {{"GML_DOWNLOAD_WFS_SCHEMA", "NO"}, {"GML_SKIP_RESOLVE_ELEMS", "ALL"}};

// GDAL's vector drivers a data source may be opened with. Each reads the named file, the files
// beside it that share its name, or the files of a named directory, and follows no file name
// written inside a file but those the extension checks first: a GML file's schemas and a SQLite
// file's virtual tables. Every other driver (virtual layers, database clients, web services,
// formats whose files name table or label files elsewhere) is never tried. The shapefile driver
// is found by the file extension it declares.
constexpr const char* kAllowedDrivers[] = {"GPKG", "SQLite", "GeoJSON", "GeoJSONSeq", "GML",
                                           "CSV", "KML", "LIBKML", "FlatGeobuf"};
constexpr const char* kShapefileExtension = "shp";
// The allowed drivers that read names written in their file: offered only for a regular file
// named without a virtual file system, whose names the extension has read; the SQLite ones only
// for a file that is a SQLite database.
constexpr const char* kSqliteDrivers[] = {"GPKG", "SQLite"};
constexpr const char* kSchemaDriver = "GML";
// The allowed driver that reads a directory inside an archive as one data source, each table with
// the coordinate-system text beside it: offered there only for a name with a table's extension.
constexpr const char* kTableDirectoryDriver = "CSV";

constexpr unsigned kOpenVector = 0x04;  // GDAL_OF_VECTOR
constexpr unsigned kOpenUpdate = 0x01;  // GDAL_OF_UPDATE

bool S_is_word_char(char c) { return isalnum(static_cast<unsigned char>(c)) || c == '_'; }

enum class FileSystemKind { local, redirecting, remote };

// The kind of the virtual file-system handler that starts at P ("/vsi...").
FileSystemKind S_file_system_kind(const char* p)
{
    const char* word = p + 4;
    size_t length = 0;
    while (S_is_word_char(word[length])) ++length;
    const auto named = [&](const char* known) { return strlen(known) == length && strncasecmp(word, known, length) == 0; };
    for (const char* redirecting : kRedirectingFileSystems) {
        if (named(redirecting)) return FileSystemKind::redirecting;
    }
    for (const char* local : kLocalFileSystems) {
        if (named(local)) return FileSystemKind::local;
    }
    return FileSystemKind::remote;
}

// The name with a relative path joined to the directory of the main database file (host
// allocator), or null to use the name as given.
char* S_resolved_name(sqlite3* db, const char* name)
{
    if (name[0] == '/') return nullptr;
    const char* file = sqlite3_db_filename(db, "main");
    if (!file || !*file) return nullptr;
    char directory[kDirectoryBytes];
    if (JXS_pathdir(file, directory, sizeof directory) != 0) return nullptr;
    return sqlite3_mprintf("%s/%s", directory, name);
}

// The library that development packages install; runtime packages install only the file
// named with the library's interface number.
constexpr const char* kDefaultLibrary = "libgdal.so";
// Interface numbers of GDAL's runtime library, newest first (26 is GDAL 3.0).
constexpr int kNewestRuntime = 40;
constexpr int kOldestRuntime = 26;

// The newest runtime library of GDAL that the dynamic loader finds by its bare name, in its
// own search path; null when none opens.
void* S_open_runtime_library()
{
    for (int n = kNewestRuntime; n >= kOldestRuntime; --n) {
        char name[32];
        sqlite3_snprintf(sizeof name, name, "%s.%d", kDefaultLibrary, n);
        if (void* library = dlopen(name, RTLD_LAZY)) return library;
    }
    dlerror();
    return nullptr;
}

}  // namespace

extern "C" void* S_dllibrary_get_func(void* library, const char* name, char** error)
{
    dlerror();
    void* address = dlsym(library, name);
    if (!address) {
        const char* why = dlerror();
        *error = sqlite3_mprintf("Unable to find function %s: %s", name, why ? why : "");
    }
    return address;
}

extern "C" int S_OGR_Initialize(GlobalFuncInfo* info, char** error)
{
    if (info->gdal_loaded) return 0;
    // The value is copied at once: the environment may change under another thread.
    const char* set = JXS_getenv("KIVGDALLIB");
    char* path = sqlite3_mprintf("%s", set ? set : kDefaultLibrary);
    if (!path) {
        *error = nullptr;
        return 1;
    }
    void* library = dlopen(path, RTLD_LAZY);
    if (!library) {
        const char* why = dlerror();
        char* first = sqlite3_mprintf("%s", why ? why : "");
        // Without a name from the environment, the runtime library of an installed GDAL.
        if (!set) library = S_open_runtime_library();
        if (!library) {
            *error = set ? sqlite3_mprintf("Unable to open library %s: %s", path, first ? first : "")
                         : sqlite3_mprintf("Unable to open library %s: %s; no %s.N of an installed GDAL either: "
                                           "set KIVGDALLIB to the path of GDAL's library",
                                           path, first ? first : "", kDefaultLibrary);
            sqlite3_free(first);
            sqlite3_free(path);
            return 1;
        }
        sqlite3_free(first);
    }
    sqlite3_free(path);
    for (int i = 0; i < GDAL_ENTRY_POINT_COUNT; ++i) {
        void* address = nullptr;
        if (i < GDAL_REQUIRED_ENTRY_POINT_COUNT) {
            if (!(address = S_dllibrary_get_func(library, kEntryPointNames[i], error))) {
                dlclose(library);
                return 1;
            }
        } else {
            address = dlsym(library, kEntryPointNames[i]);
            dlerror();
        }
        info->gdal_functions[i] = reinterpret_cast<void (*)(void)>(address);
    }
    // The handle is kept by the loader for the life of the process; each connection that
    // binds GDAL opens it once more. GDAL's drivers are registered once per process and
    // library, by one thread while connections starting GDAL together wait: the registration
    // is not safe to run from several threads at once.
    {
        static std::mutex registering;
        static void* registered = nullptr;
        std::lock_guard<std::mutex> lock(registering);
        if (registered != library) {
            GDAL_CALL(info, OGRRegisterAll)();
            registered = library;
        }
    }
    info->gdal_loaded = 1;
    return 0;
}

using namespace gdal_checks;

namespace {

// The extension's own entry is withdrawn from SQLite's automatic extensions for the life of the
// object (where SQLite can withdraw one), so that connections opened meanwhile (GDAL's, the
// schema check's) do not load it; it is registered again after, when it was registered before.
class OwnEntryWithdrawn {
public:
    OwnEntryWithdrawn()
        : withdrawn_(sqlite3_libversion_number() >= kAutoExtensionCancelSince && sqlite3_cancel_auto_extension(entry()) != 0)
    {
    }
    ~OwnEntryWithdrawn()
    {
        if (withdrawn_) sqlite3_auto_extension(entry());
    }
    OwnEntryWithdrawn(const OwnEntryWithdrawn&) = delete;
    OwnEntryWithdrawn& operator=(const OwnEntryWithdrawn&) = delete;

private:
    static void (*entry())(void) { return reinterpret_cast<void (*)(void)>(KIV_SQL_funcs_init); }
    bool withdrawn_;
};

// What the checks learnt of a data source that GDAL may open.
struct SourceFacts {
    bool plain_file = false;  // a regular file named without a virtual file system
    bool sqlite = false;      // ... that is a SQLite database
    // Through a virtual file system, a name that may be a directory, which the CSV driver would
    // read whole (every table and its .prj, unread by the checks): any name without a table's
    // extension.
    bool virtual_directory = false;
};

// Why NAME is refused (a fixed text) or null, with FACTS filled for a name that is not.
const char* S_source_refusal(sqlite3* db, const GlobalFuncInfo* info, const char* name, SourceFacts& facts)
{
    if (!name) return "no data source name";
    const char* first = name;
    while (isspace(static_cast<unsigned char>(*first))) ++first;
    if (*first == '<') return "inline definitions are not accepted as data sources";
    if (strstr(name, "://")) return "URLs are not accepted as data sources";
    // A virtual file system starts the name or a name nested in another one's ("/vsizip//vsis3/..."),
    // so a directory whose name merely begins with "vsi" is not taken for one.
    for (const char* p = strstr(name, "/vsi"); p; p = strstr(p + 1, "/vsi")) {
        if (p != name && S_is_word_char(p[-1])) continue;
        switch (S_file_system_kind(p)) {
        case FileSystemKind::local: break;
        case FileSystemKind::redirecting:
            return "virtual file systems that read other files named in a file are not accepted as data sources";
        case FileSystemKind::remote: return "remote file systems are not accepted as data sources";
        }
    }
    // "PG:dbname=...", "WFS:...": a driver connection string names a server, not a file.
    size_t i = 0;
    while (S_is_word_char(name[i])) ++i;
    if (i >= 2 && name[i] == ':' && isalpha(static_cast<unsigned char>(name[0])))
        return "connection strings are not accepted as data sources";
    if (!db) return nullptr;
    // The name resolved as GDAL will get it.
    const std::unique_ptr<char, void (*)(void*)> joined(S_resolved_name(db, name), sqlite3_free);
    BottomFile bottom;
    switch (S_name_bottom(joined ? joined.get() : name, bottom)) {
    case NameBottom::regular: break;
    case NameBottom::special: return "only regular files and directories are accepted as data sources";
    case NameBottom::special_sibling:
        return "files beside a FIFO, a device, a socket or a kernel file of the same name are not accepted as data "
               "sources";
    case NameBottom::special_inside:
        return "directories that hold a FIFO, a device, a socket or a kernel file are not accepted as data sources";
    case NameBottom::pseudo:
        return "files of the kernel's pseudo file systems (/proc, /sys and the like) are not accepted as data sources";
    case NameBottom::too_deep: return "virtual file systems nested more than 32 deep are not accepted as data sources";
    }
    // Coordinate-system texts naming files for PROJ: in the data file (read through GDAL inside an
    // archive, where GDAL's file reading is bound), the files beside it, or those of a directory.
    const std::string resolved = joined ? joined.get() : name;
    if (bottom.virtual_levels) {
        facts.virtual_directory = true;
        for (const char* table : {".csv", ".tsv", ".psv", ".txt"}) {
            if (S_ends_with_folded(resolved.c_str(), table)) facts.virtual_directory = false;
        }
        if (S_names_init_file(info, resolved, true, nullptr)) return kInitFile;
        const TextForm plain = TextForm::plain, xml = TextForm::xml;
        if (S_names_init_file(info, S_with_extension(resolved, "prj"), true, &plain) ||
            S_names_init_file(info, S_with_extension(resolved, "gfs"), true, &xml))
            return kInitFile;
    } else {
        if (!bottom.path.empty() && S_names_init_file(info, bottom.path, false, nullptr)) return kInitFile;
        for (const std::string& text : bottom.texts) {
            const TextForm form = S_ends_with_folded(text.c_str(), ".gfs") ? TextForm::xml : TextForm::plain;
            if (S_names_init_file(info, text, false, &form)) return kInitFile;
        }
    }
    if (bottom.path.empty() || bottom.virtual_levels) return nullptr;
    facts.plain_file = true;
    if (const char* why = S_schema_refusal(bottom)) return why;
    static const char kSqliteHeader[] = "SQLite format 3";  // with its terminating zero: 16 bytes
    std::string start;
    if (S_read_regular(bottom.path, sizeof kSqliteHeader, start) && start.size() == sizeof kSqliteHeader &&
        memcmp(start.data(), kSqliteHeader, sizeof kSqliteHeader) == 0) {
        facts.sqlite = true;
        OwnEntryWithdrawn withdrawn;
        if (const char* why = S_sqlite_refusal(bottom.path)) return why;
    }
    return nullptr;
}

// A fetch of GDAL's that never reaches the network: it answers a failed transfer with an error
// text, as GDAL's own fetch does when it cannot connect, which every caller in GDAL handles.
// USER_DATA is the context. Null (GDAL fetches by itself) only when GDAL's allocator fails.
void* S_refused_fetch(const char*, const char* const*, GDALProgressFunc, void*, CPLHTTPFetchWriteFunc, void*,
                      void* user_data)
{
    static const char kWhy[] = "network access is disabled for data sources opened from SQL";
    const auto* info = static_cast<const GlobalFuncInfo*>(user_data);
    auto* result = static_cast<CPLHTTPResult*>(GDAL_CALL(info, VSICalloc)(1, sizeof(CPLHTTPResult)));
    if (!result) return nullptr;
    result->nStatus = 1;  // as an unsupported protocol
    if (auto* why = static_cast<char*>(GDAL_CALL(info, VSICalloc)(1, sizeof kWhy))) {
        memcpy(why, kWhy, sizeof kWhy);
        result->pszErrBuf = why;
    }
    return result;
}

// For the life of the object, on the calling thread, GDAL fetches nothing a file names: its
// HTTP fetch is replaced by one that fails (where the library can replace it) and the options
// of kOfflineOptions are set, their former values of the thread restored after.
class GdalOffline {
public:
    explicit GdalOffline(const GlobalFuncInfo* info) : info_(info)
    {
        for (size_t i = 0; i < kOptionCount; ++i) {
            const char* former = GDAL_CALL(info_, CPLGetThreadLocalConfigOption)(kOfflineOptions[i][0], nullptr);
            had_[i] = former != nullptr;
            if (former) former_[i] = former;
            GDAL_CALL(info_, CPLSetThreadLocalConfigOption)(kOfflineOptions[i][0], kOfflineOptions[i][1]);
        }
        if (info_->gdal_functions[GDAL_CPLHTTPPushFetchCallback] && info_->gdal_functions[GDAL_CPLHTTPPopFetchCallback] &&
            info_->gdal_functions[GDAL_VSICalloc])
            pushed_ = GDAL_CALL(info_, CPLHTTPPushFetchCallback)(S_refused_fetch, const_cast<GlobalFuncInfo*>(info_)) != 0;
    }
    ~GdalOffline()
    {
        if (pushed_) GDAL_CALL(info_, CPLHTTPPopFetchCallback)();
        for (size_t i = 0; i < kOptionCount; ++i) {
            GDAL_CALL(info_, CPLSetThreadLocalConfigOption)(kOfflineOptions[i][0], had_[i] ? former_[i].c_str() : nullptr);
        }
    }
    GdalOffline(const GdalOffline&) = delete;
    GdalOffline& operator=(const GdalOffline&) = delete;

private:
    static constexpr size_t kOptionCount = sizeof kOfflineOptions / sizeof kOfflineOptions[0];
    const GlobalFuncInfo* info_;
    std::string former_[kOptionCount];
    bool had_[kOptionCount] = {};
    bool pushed_ = false;
};

bool S_listed(const char* name, const char* const* list, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        if (strcasecmp(list[i], name) == 0) return true;
    }
    return false;
}

// The names of the loaded GDAL's drivers a data source of FACTS may be opened with, ended by a
// null: those of kAllowedDrivers and the shapefile driver; the schema-reading driver only for a
// plain file, the SQLite ones only for a plain SQLite file, the CSV driver inside an archive only
// for a table's name.
void S_allowed_drivers(const GlobalFuncInfo* info, const SourceFacts& facts, std::vector<const char*>& allowed)
{
    const int count = GDAL_CALL(info, OGRGetDriverCount)();
    const auto metadata = info->gdal_functions[GDAL_GDALGetMetadataItem] ? GDAL_CALL(info, GDALGetMetadataItem) : nullptr;
    for (int i = 0; i < count; ++i) {
        OGRSFDriverH driver = GDAL_CALL(info, OGRGetDriver)(i);
        const char* name = driver ? GDAL_CALL(info, OGR_Dr_GetName)(driver) : nullptr;
        if (!name) continue;
        bool usable = S_listed(name, kAllowedDrivers, std::size(kAllowedDrivers));
        if (!usable && metadata) {
            const char* extension = metadata(driver, "DMD_EXTENSION", nullptr);
            usable = extension && strcasecmp(extension, kShapefileExtension) == 0;
        }
        if (usable && !facts.plain_file && strcasecmp(name, kSchemaDriver) == 0) usable = false;
        if (usable && !facts.sqlite && S_listed(name, kSqliteDrivers, std::size(kSqliteDrivers))) usable = false;
        if (usable && facts.virtual_directory && strcasecmp(name, kTableDirectoryDriver) == 0) usable = false;
        if (usable) allowed.push_back(name);
    }
    allowed.push_back(nullptr);
}

}  // namespace

extern "C" const char* S_OGR_DataSourceRefusal(sqlite3* db, const GlobalFuncInfo* info, const char* name)
{
    SourceFacts facts;
    try {
        return S_source_refusal(db, info && info->gdal_loaded ? info : nullptr, name, facts);
    } catch (const std::bad_alloc&) {
        return "not enough memory to check the data source";
    }
}

extern "C" const char* S_OGR_UnopenedReason(sqlite3* db, const char* name)
{
    if (!name) return nullptr;
    if (strncmp(name, "/vsi", 4) != 0) {
        const std::unique_ptr<char, void (*)(void*)> joined(db ? S_resolved_name(db, name) : nullptr, sqlite3_free);
        struct stat st;
        if (stat(joined ? joined.get() : name, &st) != 0) return nullptr;
    }
    return "no driver that data sources are opened with reads it (GeoPackage, SQLite, shapefile, GeoJSON, GeoJSON "
           "sequence, GML, CSV, KML, FlatGeobuf; GML, GeoPackage and SQLite only as files named directly)";
}

extern "C" OGRDataSourceH S_OGR_Open(sqlite3* db, GlobalFuncInfo* info, const char* name, int update)
{
    if (!info->gdal_loaded) return nullptr;
    // GDAL opens SQLite files with the same SQLite library: the extension must not load itself
    // into those connections (nor into the check of a SQLite file's schema).
    OwnEntryWithdrawn withdrawn;
    char* resolved = nullptr;
    OGRDataSourceH source = nullptr;
    try {
        SourceFacts facts;
        if (!S_source_refusal(db, info, name, facts)) {
            resolved = S_resolved_name(db, name);
            OgrQuietErrors quiet(info);
            GdalOffline offline(info);
            std::vector<const char*> allowed;
            S_allowed_drivers(info, facts, allowed);
            source = GDAL_CALL(info, GDALOpenEx)(resolved ? resolved : name, kOpenVector | (update ? kOpenUpdate : 0),
                                                 allowed.data(), nullptr, nullptr);
        }
    } catch (const std::bad_alloc&) {
        source = nullptr;  // the open fails as it would for GDAL's own lack of memory
    }
    sqlite3_free(resolved);
    return source;
}
