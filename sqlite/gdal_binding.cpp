// Loading GDAL into a connection and opening OGR data sources. The library is opened by
// path with the dynamic loader and its entry points are bound by name into the context;
// data-source names are checked before GDAL sees them and relative ones are joined to the
// main database's directory, so the process's working directory never changes.
#include "sqlite/gdal_binding.h"

#include <ctype.h>
#include <dirent.h>
#include <dlfcn.h>
#include <limits.h>
#include <sys/stat.h>
#include <string.h>
#include <strings.h>

#include <memory>
#include <new>
#include <mutex>
#include <string>
#include <vector>
#include "shape/model/support/jxs_mutex.h"
#include "shape/model/support/jxs_path.h"
#include "sqlite/sql_identifiers.h"

extern "C" int KIV_SQL_funcs_init(sqlite3* db, char** pzErrMsg, const sqlite3_api_routines* pApi);

namespace {

constexpr int kAutoExtensionCancelSince = 3008007;  // sqlite3_cancel_auto_extension
constexpr size_t kDirectoryBytes = 4096;
// How deep the virtual file systems of a data-source name may nest (each "/vsi.../" and each
// braced name counts one), so that checking every level stays cheap.
constexpr int kNameLevels = 32;
static_assert(kNameLevels == 32, "the refusal of deeper names gives the number");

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

// GDAL's drivers that a data source is never opened with: those that open another data source,
// a database server or a web service on the file's or the name's say, or run a program, or
// download schemas. Every other vector driver of the loaded GDAL may open the name.
constexpr const char* kRefusedDrivers[] = {
    "OGR_VRT", "VRT", "PostgreSQL", "PostGISRaster", "MySQL", "ODBC", "PGeo", "MSSQLSpatial", "OGR_OGDI", "OCI",
    "DB2ODBC", "HANA", "MongoDBv3", "CouchDB", "Cloudant", "ADBC", "Walk", "Geomedia", "WFS", "OAPIF", "OGCAPI",
    "CSW", "EEDA", "Elasticsearch", "Carto", "AmigoCloud", "PLSCENES", "NGW", "HTTP", "WMS", "WMTS", "WCS",
    "DAAS", "GPSBabel", "GMLAS", "OGR_PDS", "OGR_GRASS", "OGR_DODS", "Memory", "PGDUMP", nullptr};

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

namespace {

enum class NameBottom { regular, special, special_sibling, special_inside, too_deep };

bool S_special_mode(mode_t mode) { return S_ISFIFO(mode) || S_ISCHR(mode) || S_ISBLK(mode) || S_ISSOCK(mode); }

// Whether the directory DIRECTORY holds a FIFO, a device or a socket (a symbolic link is taken
// as what it names) whose name begins with the PREFIX_LENGTH bytes at PREFIX, ASCII letters in
// either case. A directory that cannot be read holds none.
bool S_special_entry(const char* directory, const char* prefix, size_t prefix_length)
{
    DIR* listing = opendir(directory);
    if (!listing) return false;
    bool found = false;
    while (!found) {
        const dirent* entry = readdir(listing);
        if (!entry) break;
        size_t i = 0;
        while (i < prefix_length && entry->d_name[i] && S_ascii_fold(entry->d_name[i]) == S_ascii_fold(prefix[i])) ++i;
        if (i < prefix_length) continue;
        switch (entry->d_type) {
        case DT_REG:
        case DT_DIR: break;
        case DT_FIFO:
        case DT_CHR:
        case DT_BLK:
        case DT_SOCK: found = true; break;
        default: {  // a link, or a file system that does not tell the type
            struct stat st;
            found = fstatat(dirfd(listing), entry->d_name, &st, 0) == 0 && S_special_mode(st.st_mode);
        }
        }
    }
    closedir(listing);
    return found;
}

// What GDAL reaches through the LENGTH bytes at PATH: the leading parts of the path are looked
// at in turn up to the first that is not a directory (a name inside an archive names the archive
// first). A FIFO, a device or a socket there answers special. GDAL also opens the files beside a
// data source that share its name up to the first dot (".dbf" and ".prj" beside ".shp", ".gfs"
// beside ".gml", ".aux.xml"), in either case, and every file of a directory data source: one of
// those that is a FIFO, a device or a socket answers special_sibling or special_inside, as GDAL
// would block on it. Only the first PATH_MAX bytes can name a file.
NameBottom S_file_bottom(const char* path, size_t length)
{
    char part[PATH_MAX + 1];
    const size_t n = length < PATH_MAX ? length : PATH_MAX;
    memcpy(part, path, n);
    part[n] = '\0';
    for (size_t end = 1; end <= n; ++end) {
        if (end < n && part[end] != '/') continue;
        const char kept = part[end];
        part[end] = '\0';
        struct stat st;
        const bool exists = stat(part, &st) == 0;
        if (!exists) return NameBottom::regular;
        if (S_ISDIR(st.st_mode)) {
            part[end] = kept;
            continue;
        }
        if (!S_ISREG(st.st_mode)) return NameBottom::special;
        // The file's directory and its name up to the first dot.
        char* slash = strrchr(part, '/');
        const char* file = slash ? slash + 1 : part;
        const char* dot = strchr(file, '.');
        const size_t stem = dot ? static_cast<size_t>(dot - file) : strlen(file);
        const char* directory = ".";
        if (slash == part) directory = "/";
        else if (slash) {
            *slash = '\0';
            directory = part;
        }
        return S_special_entry(directory, file, stem) ? NameBottom::special_sibling : NameBottom::regular;
    }
    return n > 0 && S_special_entry(part, "", 0) ? NameBottom::special_inside : NameBottom::regular;
}

// The length of the braced part that starts the LENGTH bytes at NAME ("{...}", braces nesting
// as GDAL's archive handlers read them), or 0 when the braces do not close.
size_t S_braced_length(const char* name, size_t length)
{
    size_t depth = 0;
    for (size_t i = 0; i < length; ++i) {
        if (name[i] == '{') ++depth;
        else if (name[i] == '}' && --depth == 0) return i + 1;
    }
    return 0;
}

bool S_starts(const char* text, size_t length, const char* prefix)
{
    const size_t n = strlen(prefix);
    return length >= n && memcmp(text, prefix, n) == 0;
}

// What a name reads at every level of its virtual file systems, down to the file at the
// bottom: "/vsizip/", "/vsitar/" and the other archives name their archive in braces, which
// may nest ("/vsizip/{/vsigzip//d/a.gz}/b"), or as the leading part of the rest;
// "/vsisubfile/offset_size," and "/vsigzip/" are followed by the file's name. Braces after any
// handler are looked into, and the text is also taken as it stands, so that whichever way GDAL
// reads the name the file it reaches is checked. Memory files ("/vsimem/") have none. The walk
// is bounded: a name nested deeper than kNameLevels answers too_deep.
NameBottom S_name_bottom(const char* name)
{
    const char* p = name;
    size_t length = strlen(name);
    for (int level = 0;; ++level) {
        if (level > kNameLevels) return NameBottom::too_deep;
        if (S_starts(p, length, "/vsi")) {
            if (S_starts(p, length, "/vsimem/")) return NameBottom::regular;
            const void* slash = memchr(p + 4, '/', length - 4);
            if (!slash) return NameBottom::regular;
            size_t skip = static_cast<size_t>(static_cast<const char*>(slash) - p) + 1;
            if (S_starts(p, length, "/vsisubfile/")) {
                const void* comma = memchr(p + skip, ',', length - skip);
                if (!comma) return NameBottom::regular;  // GDAL cannot read it
                skip = static_cast<size_t>(static_cast<const char*>(comma) - p) + 1;
            }
            p += skip;
            length -= skip;
            continue;
        }
        if (length > 0 && *p == '{') {
            const NameBottom literal = S_file_bottom(p, length);
            if (literal != NameBottom::regular) return literal;
            const size_t braced = S_braced_length(p, length);
            if (braced == 0) return NameBottom::regular;  // GDAL's archives cannot read it
            p += 1;
            length = braced - 2;
            continue;
        }
        return S_file_bottom(p, length);
    }
}

}  // namespace

extern "C" const char* S_OGR_DataSourceRefusal(sqlite3* db, const char* name)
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
    switch (S_name_bottom(joined ? joined.get() : name)) {
    case NameBottom::regular: break;
    case NameBottom::special: return "only regular files and directories are accepted as data sources";
    case NameBottom::special_sibling:
        return "files beside a FIFO, a device or a socket of the same name are not accepted as data sources";
    case NameBottom::special_inside:
        return "directories that hold a FIFO, a device or a socket are not accepted as data sources";
    case NameBottom::too_deep: return "virtual file systems nested more than 32 deep are not accepted as data sources";
    }
    return nullptr;
}

namespace {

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

// The names of the loaded GDAL's vector drivers but the refused ones, ended by a null.
void S_allowed_drivers(const GlobalFuncInfo* info, std::vector<const char*>& allowed)
{
    const int count = GDAL_CALL(info, OGRGetDriverCount)();
    for (int i = 0; i < count; ++i) {
        OGRSFDriverH driver = GDAL_CALL(info, OGRGetDriver)(i);
        const char* name = driver ? GDAL_CALL(info, OGR_Dr_GetName)(driver) : nullptr;
        if (!name) continue;
        bool refused = false;
        for (const char* const* r = kRefusedDrivers; *r && !refused; ++r) refused = strcasecmp(*r, name) == 0;
        if (!refused) allowed.push_back(name);
    }
    allowed.push_back(nullptr);
}

}  // namespace

extern "C" OGRDataSourceH S_OGR_Open(sqlite3* db, GlobalFuncInfo* info, const char* name, int update)
{
    if (!info->gdal_loaded || S_OGR_DataSourceRefusal(db, name)) return nullptr;
    // GDAL opens SQLite files with the same SQLite library: the extension must not load itself
    // into those connections.
    const auto entry = reinterpret_cast<void (*)(void)>(KIV_SQL_funcs_init);
    const bool can_cancel = sqlite3_libversion_number() >= kAutoExtensionCancelSince;
    const bool withdrawn = can_cancel && sqlite3_cancel_auto_extension(entry) != 0;
    char* resolved = S_resolved_name(db, name);
    OGRDataSourceH source = nullptr;
    try {
        OgrQuietErrors quiet(info);
        GdalOffline offline(info);
        std::vector<const char*> allowed;
        S_allowed_drivers(info, allowed);
        source = GDAL_CALL(info, GDALOpenEx)(resolved ? resolved : name, kOpenVector | (update ? kOpenUpdate : 0),
                                             allowed.data(), nullptr, nullptr);
    } catch (const std::bad_alloc&) {
        source = nullptr;  // the open fails as it would for GDAL's own lack of memory
    }
    sqlite3_free(resolved);
    if (withdrawn) sqlite3_auto_extension(entry);
    return source;
}
