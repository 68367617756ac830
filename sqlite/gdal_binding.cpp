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

// Modules of virtual tables that read nothing but their own database: SQLite's R*Tree, geopoly
// and full-text tables, and the index and query tables a SpatiaLite database is made with. A
// SQLite file holding a virtual table of any other module (one that reads a shapefile, a text
// file or another data source named in its definition) is refused.
constexpr const char* kDatabaseModules[] = {"rtree", "rtree_i32", "geopoly", "fts3", "fts4", "fts5",
                                            "VirtualSpatialIndex", "VirtualElementary", "VirtualKNN", "VirtualKNN2"};

// The kernel's pseudo file systems, by their magic number: their files look regular, but a
// read may block or never end (/proc/kmsg) or show the process's own state (/proc/self/environ).
constexpr unsigned long kPseudoFileSystems[] = {
    0x9fa0,      // proc
    0x62656572,  // sysfs
    0x64626720,  // debugfs
    0x74726163,  // tracefs
    0x73636673,  // securityfs
    0x62656570,  // configfs
    0x27e0eb,    // cgroup
    0x63677270,  // cgroup2
    0xcafe4a11,  // bpf
    0x6165676c,  // pstore
    0xde5e81e4,  // efivarfs
    0x65735543,  // fusectl
    0x42494e4d,  // binfmt_misc
    0x1cd1,      // devpts
    0x19800202,  // mqueue
    0xf97cff8c,  // selinuxfs
    0x43415d53,  // smackfs
    0x6e736673,  // nsfs
};

// Bounds of the walk through a GML file's schemas: the files read, the bytes of each, and the
// bytes of the data file's own start that are looked at for the schemas it names.
constexpr size_t kSchemaFiles = 64;
constexpr size_t kSchemaBytes = size_t{16} << 20;
constexpr size_t kHeaderBytes = size_t{64} << 10;
static_assert(kSchemaFiles == 64 && kSchemaBytes == size_t{16} << 20, "the refusal of larger schemas gives the numbers");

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

enum class NameBottom { regular, special, special_sibling, special_inside, pseudo, too_deep };

// What the walk down a name found besides its kind.
struct BottomFile {
    std::string path;                  // the regular file at the bottom, or empty (a directory, nothing)
    bool virtual_levels = false;       // reached through a virtual file system or a braced name
    std::vector<std::string> schemas;  // files beside it sharing its name that end in ".xsd"
    std::vector<std::string> texts;    // files beside it sharing its name (or in it) that end in ".prj" or ".gfs"
};

bool S_special_mode(mode_t mode) { return S_ISFIFO(mode) || S_ISCHR(mode) || S_ISBLK(mode) || S_ISSOCK(mode); }

bool S_ends_with_folded(const char* text, const char* suffix)
{
    const size_t n = strlen(text), m = strlen(suffix);
    return n >= m && strcasecmp(text + n - m, suffix) == 0;
}

// Whether PATH lies on one of the kernel's pseudo file systems, or under /proc or /sys once its
// links are followed (a file of those bound elsewhere keeps the path it names).
bool S_pseudo_file(const char* path)
{
    struct statfs fs;
    if (statfs(path, &fs) == 0) {
        for (unsigned long magic : kPseudoFileSystems) {
            if (static_cast<unsigned long>(fs.f_type) == magic) return true;
        }
    }
    char real[PATH_MAX];
    if (!realpath(path, real)) return false;
    for (const char* root : {"/proc", "/sys"}) {
        const size_t n = strlen(root);
        if (strncmp(real, root, n) == 0 && (real[n] == '\0' || real[n] == '/')) return true;
    }
    return false;
}

// Whether the directory DIRECTORY holds a FIFO, a device, a socket or a file of the kernel's
// pseudo file systems (a symbolic link is taken as what it names) whose name begins with the
// PREFIX_LENGTH bytes at PREFIX, ASCII letters in either case. A directory that cannot be read
// holds none. With BOTTOM, the paths of the other entries so named that end in ".xsd" go to its
// schemas, those that end in ".prj" or ".gfs" to its texts.
bool S_special_entry(const char* directory, const char* prefix, size_t prefix_length,
                     BottomFile* bottom = nullptr)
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
        case DT_DIR: break;
        case DT_FIFO:
        case DT_CHR:
        case DT_BLK:
        case DT_SOCK: found = true; break;
        case DT_REG: found = S_pseudo_file((std::string(directory) + "/" + entry->d_name).c_str()); break;
        default: {  // a link, or a file system that does not tell the type
            struct stat st;
            found = fstatat(dirfd(listing), entry->d_name, &st, 0) == 0 &&
                    (S_special_mode(st.st_mode) ||
                     (!S_ISDIR(st.st_mode) && S_pseudo_file((std::string(directory) + "/" + entry->d_name).c_str())));
        }
        }
        if (!found && bottom && entry->d_type != DT_DIR) {
            if (S_ends_with_folded(entry->d_name, ".xsd"))
                bottom->schemas.push_back(std::string(directory) + "/" + entry->d_name);
            else if (S_ends_with_folded(entry->d_name, ".prj") || S_ends_with_folded(entry->d_name, ".gfs"))
                bottom->texts.push_back(std::string(directory) + "/" + entry->d_name);
        }
    }
    closedir(listing);
    return found;
}

// What GDAL reaches through the LENGTH bytes at PATH: the leading parts of the path are looked
// at in turn up to the first that is not a directory (a name inside an archive names the archive
// first). A FIFO, a device or a socket there answers special; a file of the kernel's pseudo file
// systems answers pseudo. GDAL also opens the files beside a data source that share its name up
// to the first dot (".dbf" and ".prj" beside ".shp", ".gfs" and ".xsd" beside ".gml",
// ".aux.xml"), in either case, and every file of a directory data source: one of those that is a
// FIFO, a device, a socket or a kernel file answers special_sibling or special_inside, as GDAL
// would block on it or read it.
// A regular file reached is named in BOTTOM with the schemas beside it. Only the first PATH_MAX
// bytes can name a file.
NameBottom S_file_bottom(const char* path, size_t length, BottomFile& bottom)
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
        if (S_pseudo_file(part)) return NameBottom::pseudo;
        bottom.path = part;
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
        return S_special_entry(directory, file, stem, &bottom) ? NameBottom::special_sibling : NameBottom::regular;
    }
    if (n > 0 && S_pseudo_file(part)) return NameBottom::pseudo;
    BottomFile inside;
    if (n > 0 && S_special_entry(part, "", 0, &inside)) return NameBottom::special_inside;
    bottom.texts = std::move(inside.texts);
    return NameBottom::regular;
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
NameBottom S_name_bottom(const char* name, BottomFile& bottom)
{
    const char* p = name;
    size_t length = strlen(name);
    for (int level = 0;; ++level) {
        if (level > kNameLevels) return NameBottom::too_deep;
        if (S_starts(p, length, "/vsi")) {
            bottom.virtual_levels = true;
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
            bottom.virtual_levels = true;
            BottomFile literal_bottom;
            const NameBottom literal = S_file_bottom(p, length, literal_bottom);
            if (literal != NameBottom::regular) return literal;
            const size_t braced = S_braced_length(p, length);
            if (braced == 0) return NameBottom::regular;  // GDAL's archives cannot read it
            p += 1;
            length = braced - 2;
            continue;
        }
        return S_file_bottom(p, length, bottom);
    }
}

// Up to LIMIT bytes of the regular file PATH into OUT (opened without blocking, so that a file
// changed into a FIFO since it was looked at is not waited on); false when it cannot be read or
// is not a regular file. *LONGER tells whether the file goes on after them.
bool S_read_regular(const std::string& path, size_t limit, std::string& out, bool* longer = nullptr)
{
    out.clear();
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok) {
        char buffer[65536];
        while (out.size() <= limit) {
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) ok = false;
            if (n <= 0) break;
            out.append(buffer, static_cast<size_t>(n));
        }
    }
    close(fd);
    if (longer) *longer = out.size() > limit;
    if (out.size() > limit) out.resize(limit);
    return ok;
}

// The text of an XML attribute value with its entity and character references replaced (UTF-8);
// a reference that does not read is kept as written.
std::string S_xml_unescaped(const std::string& value)
{
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        const size_t end = value[i] == '&' ? value.find(';', i) : std::string::npos;
        if (end == std::string::npos || end - i > 12) {
            out += value[i];
            continue;
        }
        const std::string name = value.substr(i + 1, end - i - 1);
        unsigned long code = 0;
        if (name == "amp") code = '&';
        else if (name == "lt") code = '<';
        else if (name == "gt") code = '>';
        else if (name == "quot") code = '"';
        else if (name == "apos") code = '\'';
        else if (name.size() > 1 && name[0] == '#') {
            char* stop = nullptr;
            code = name[1] == 'x' || name[1] == 'X' ? strtoul(name.c_str() + 2, &stop, 16) : strtoul(name.c_str() + 1, &stop, 10);
            if (!stop || *stop || code == 0 || code > 0x10ffff) code = 0;
        }
        if (code == 0) {
            out += value[i];
            continue;
        }
        if (code < 0x80) out += static_cast<char>(code);
        else if (code < 0x800) {
            out += static_cast<char>(0xc0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3f));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xe0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (code & 0x3f));
        } else {
            out += static_cast<char>(0xf0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (code & 0x3f));
        }
        i = end;
    }
    return out;
}

// The values of every schemaLocation attribute in the XML text TEXT (any prefix, any element:
// xsi:schemaLocation of a document, the schemaLocation of a schema's include, import or
// redefine), references replaced; each value is given whole and, where it holds white space,
// also as its words (xsi:schemaLocation pairs namespaces with files).
void S_schema_locations(const std::string& text, std::vector<std::string>& out)
{
    static const char kAttribute[] = "schemaLocation";
    const size_t n = sizeof kAttribute - 1;
    for (size_t at = text.find(kAttribute); at != std::string::npos; at = text.find(kAttribute, at + n)) {
        if (at > 0 && !(isspace(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == ':')) continue;
        size_t i = at + n;
        while (i < text.size() && isspace(static_cast<unsigned char>(text[i]))) ++i;
        if (i >= text.size() || text[i] != '=') continue;
        ++i;
        while (i < text.size() && isspace(static_cast<unsigned char>(text[i]))) ++i;
        if (i >= text.size() || (text[i] != '"' && text[i] != '\'')) continue;
        const size_t close = text.find(text[i], i + 1);
        if (close == std::string::npos) continue;
        const std::string value = S_xml_unescaped(text.substr(i + 1, close - i - 1));
        out.push_back(value);
        std::istringstream words(value);
        std::string word;
        int count = 0;
        while (words >> word) {
            if (++count > 1 || word != value) out.push_back(word);
        }
    }
}

// The directory part of PATH ("" when it has none, "/" for the root).
std::string S_directory_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return "";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string S_joined(const std::string& directory, const std::string& name)
{
    if (directory.empty() || name.empty() || name[0] == '/') return name;
    return directory == "/" ? "/" + name : directory + "/" + name;
}

constexpr const char* kSchemaSpecial =
    "GML files whose schemas name a FIFO, a device, a socket or a file of the kernel's pseudo file systems are "
    "not accepted as data sources";
constexpr const char* kSchemaRemote = "GML files whose schemas name remote or virtual files are not accepted as data sources";
constexpr const char* kSchemaLarge =
    "GML files whose schemas span more than 64 files or 16 MiB a file are not accepted as data sources";

// Why the GML file BOTTOM may not be read for the schema files it leads GDAL to: the schemas
// beside it and the schemas they include, and the schemas its own start names (xsi:schemaLocation).
// Each name found is taken relative to the file it was found in and to the data file's directory
// (GDAL resolves includes against the first schema's), and must name no FIFO, device, socket,
// pseudo-file-system file, remote or virtual file; regular files named are read in turn, up to
// kSchemaFiles of them. Web addresses (http, https) are left: the extension makes GDAL's fetch of
// them fail. Null when nothing is refused.
const char* S_schema_refusal(const BottomFile& bottom)
{
    const std::string home = S_directory_of(bottom.path);
    std::vector<std::string> queue = bottom.schemas;
    std::vector<std::pair<dev_t, ino_t>> seen;
    const auto found_in = [&](const std::string& text, const std::string& directory) -> const char* {
        std::vector<std::string> values;
        S_schema_locations(text, values);
        for (const std::string& value : values) {
            if (value.empty() || strncasecmp(value.c_str(), "http://", 7) == 0 ||
                strncasecmp(value.c_str(), "https://", 8) == 0)
                continue;
            if (value.find("://") != std::string::npos || value.compare(0, 4, "/vsi") == 0) return kSchemaRemote;
            for (const std::string& candidate : {S_joined(directory, value), S_joined(home, value)}) {
                if (candidate.compare(0, 4, "/vsi") == 0) return kSchemaRemote;
                struct stat st;
                if (stat(candidate.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
                if (!S_ISREG(st.st_mode) || S_pseudo_file(candidate.c_str())) return kSchemaSpecial;
                if (queue.size() >= kSchemaFiles * kSchemaFiles) return kSchemaLarge;
                queue.push_back(candidate);
            }
        }
        return nullptr;
    };
    std::string text;
    if (S_read_regular(bottom.path, kHeaderBytes, text)) {
        size_t i = text.compare(0, 3, "\xef\xbb\xbf") == 0 ? 3 : 0;
        while (i < text.size() && isspace(static_cast<unsigned char>(text[i]))) ++i;
        if (i < text.size() && text[i] == '<') {
            if (const char* why = found_in(text, home)) return why;
        }
    }
    for (size_t next = 0; next < queue.size(); ++next) {
        struct stat st;
        if (stat(queue[next].c_str(), &st) != 0) continue;
        if (!S_ISREG(st.st_mode)) return kSchemaSpecial;
        const std::pair<dev_t, ino_t> id{st.st_dev, st.st_ino};
        bool known = false;
        for (const auto& s : seen) known = known || s == id;
        if (known) continue;
        if (seen.size() >= kSchemaFiles) return kSchemaLarge;
        seen.push_back(id);
        bool longer = false;
        if (!S_read_regular(queue[next], kSchemaBytes, text, &longer)) continue;
        if (longer) return kSchemaLarge;
        if (const char* why = found_in(text, S_directory_of(queue[next]))) return why;
    }
    return nullptr;
}

// GDAL hands the coordinate-system texts of some formats to PROJ as they stand (a GeoJSON "crs"
// name, a GML srsName or .gfs SRSName, a CSV file's .prj), and a PROJ string names a file to read
// with "init=<file>:<section>": such a text makes PROJ open that file, a FIFO or /proc/kmsg as
// well. The finder reads a text as its format decodes it (JSON string escapes, XML references)
// and finds "init=" where a PROJ key may start (at the start of a string or value, after white
// space or "+"), but for PROJ's own "init=epsg:" and "init=IGNF:" resources.
enum class TextForm { plain, json, xml };

class InitFinder {
public:
    explicit InitFinder(TextForm form) : form_(form) {}
    bool found() const { return found_; }
    // The next N bytes of the text. A long piece that holds no escape or reference and no "="
    // after "init" can only complete a key begun before it or begin one at its end: its first and
    // last bytes are read, the rest is skipped.
    void feed(const char* p, size_t n)
    {
        constexpr size_t kEdge = 32;
        size_t i = 0;
        if (form_ != TextForm::plain && n > 4 * kEdge && !may_hold_key(p, n)) {
            for (; i < kEdge && !found_; ++i) byte(static_cast<unsigned char>(p[i]));
            if (!found_ && matched_ == 0 && !in_reference_ && json_ == 1) {
                boundary_ = true;  // at worst a key is found where a word ends: a refusal, never a miss
                i = n - kEdge;
            }
        }
        for (; i < n && !found_; ++i) byte(static_cast<unsigned char>(p[i]));
    }
    void end() { decoded(-1); }

private:
    bool may_hold_key(const char* p, size_t n) const
    {
        if (memchr(p, form_ == TextForm::json ? '\\' : '&', n)) return true;
        for (const char* e = static_cast<const char*>(memchr(p + 4, '=', n - 4)); e;
             e = static_cast<const char*>(memchr(e + 1, '=', static_cast<size_t>(p + n - e - 1)))) {
            if ((e[-4] | 0x20) == 'i' && (e[-3] | 0x20) == 'n' && (e[-2] | 0x20) == 'i' && (e[-1] | 0x20) == 't')
                return true;
        }
        return false;
    }
    void byte(unsigned char c)
    {
        if (form_ == TextForm::plain) return decoded(c);
        if (form_ == TextForm::json) {
            // Escapes are read everywhere and a quote is a boundary: "init=" outside a string is no
            // JSON, so whether a byte lies in a string need not be followed.
            switch (json_) {
            case 1:
                if (c == '\\') json_ = 2;
                else if (c == '"') decoded(-1);
                else decoded(c);
                return;
            case 2:
                json_ = 1;
                if (c == 'u') {
                    json_ = 3;
                    hex_ = 0;
                    return;
                }
                return decoded(c == 'n' || c == 't' || c == 'r' || c == 'b' || c == 'f' ? ' ' : c);
            default: {  // the four digits of \uXXXX
                const int digit = isdigit(c) ? c - '0' : isxdigit(c) ? (tolower(c) - 'a' + 10) : -1;
                if (digit < 0) {
                    json_ = 1;
                    return byte(c);
                }
                hex_ = hex_ * 16 + static_cast<unsigned>(digit);
                if (++json_ == 7) {
                    json_ = 1;
                    decoded(hex_ < 0x80 ? static_cast<int>(hex_) : 0);
                }
                return;
            }
            }
        }
        // XML: references are replaced; a quote or the end of a tag starts a value.
        if (in_reference_) {
            if (c != ';' && reference_.size() < 10) {
                reference_ += static_cast<char>(c);
                return;
            }
            in_reference_ = false;
            const std::string text = c == ';' ? S_xml_unescaped("&" + reference_ + ";") : "&" + reference_;
            for (char d : text) decoded(static_cast<unsigned char>(d));
            if (c != ';') byte(c);
            return;
        }
        if (c == '&') {
            in_reference_ = true;
            reference_.clear();
            return;
        }
        if (c == '"' || c == '\'' || c == '>') return decoded(-1);
        decoded(c);
    }
    // One decoded character (-1: a boundary, such as the start or end of a string).
    void decoded(int c)
    {
        if (c == -1 || c == ' ' || c == '+' || (c >= '\t' && c <= '\r')) {
            if (matched_ == 5 && !exempt()) found_ = true;
            matched_ = 0;
            boundary_ = true;
            return;
        }
        if (matched_ == 5) {  // after "init=": the resource's first letters
            if (after_.size() < 5) after_ += static_cast<char>(tolower(c));
            if (after_.size() == 5) {
                found_ = !exempt();
                matched_ = 0;
                boundary_ = false;
            }
            return;
        }
        static const char kKey[] = "init=";
        if (matched_ > 0 || boundary_) {
            if (tolower(c) == kKey[matched_]) {
                if (++matched_ == 5) after_.clear();
            } else {
                matched_ = 0;
            }
        }
        boundary_ = false;
    }
    bool exempt() const { return after_.compare(0, 5, "epsg:") == 0 || after_.compare(0, 5, "ignf:") == 0; }

    TextForm form_;
    bool found_ = false;
    bool boundary_ = true;
    int matched_ = 0;
    std::string after_;
    int json_ = 1;  // 1 plain, 2 after a backslash, 3 to 6 in the digits of \uXXXX
    unsigned hex_ = 0;
    bool in_reference_ = false;
    std::string reference_;
};

constexpr const char* kInitFile =
    "data sources whose coordinate-system texts name a file for PROJ to read (init=) are not accepted as data sources";

// Reads a whole file in chunks for a finder: a local file without blocking (FD), or a file
// through GDAL (HANDLE).
class ChunkReader {
public:
    ChunkReader(const GlobalFuncInfo* info, const std::string& name, bool through_gdal) : info_(info)
    {
        if (through_gdal) {
            if (info_ && info_->gdal_functions[GDAL_VSIFOpenL] && info_->gdal_functions[GDAL_VSIFReadL] &&
                info_->gdal_functions[GDAL_VSIFCloseL]) {
                quiet_.emplace(info_);  // an archive that does not read says so to no one
                handle_ = GDAL_CALL(info_, VSIFOpenL)(name.c_str(), "rb");
            }
            return;
        }
        fd_ = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        struct stat st;
        if (fd_ >= 0 && (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~ChunkReader()
    {
        if (fd_ >= 0) close(fd_);
        if (handle_) GDAL_CALL(info_, VSIFCloseL)(handle_);
    }
    ChunkReader(const ChunkReader&) = delete;
    ChunkReader& operator=(const ChunkReader&) = delete;
    bool opened() const { return fd_ >= 0 || handle_; }
    // The next bytes into BUFFER: their count, 0 at the end or on an error.
    size_t next(char* buffer, size_t size)
    {
        if (handle_) return GDAL_CALL(info_, VSIFReadL)(buffer, 1, size, handle_);
        for (;;) {
            const ssize_t n = fd_ >= 0 ? read(fd_, buffer, size) : 0;
            if (n < 0 && errno == EINTR) continue;
            return n > 0 ? static_cast<size_t>(n) : 0;
        }
    }

private:
    const GlobalFuncInfo* info_;
    std::optional<OgrQuietErrors> quiet_;
    int fd_ = -1;
    void* handle_ = nullptr;
};

// Whether the file NAME holds a coordinate-system text naming a file for PROJ; FORM null: the
// form is told by the file's first byte that is not white space ("{" or "[" JSON, "<" XML; any
// other: none is looked for).
bool S_names_init_file(const GlobalFuncInfo* info, const std::string& name, bool through_gdal, const TextForm* form)
{
    ChunkReader reader(info, name, through_gdal);
    if (!reader.opened()) return false;
    std::vector<char> buffer(size_t{1} << 16);
    std::unique_ptr<InitFinder> finder(form ? new InitFinder(*form) : nullptr);
    for (size_t n; (n = reader.next(buffer.data(), buffer.size())) > 0;) {
        size_t from = 0;
        if (!finder) {
            while (from < n && (isspace(static_cast<unsigned char>(buffer[from])) || buffer[from] == '\x1e' ||
                                static_cast<unsigned char>(buffer[from]) >= 0x80))  // a byte-order mark too
                ++from;
            if (from == n) continue;
            const char c = buffer[from];
            if (c == '{' || c == '[') finder = std::make_unique<InitFinder>(TextForm::json);
            else if (c == '<') finder = std::make_unique<InitFinder>(TextForm::xml);
            else return false;
        }
        finder->feed(buffer.data() + from, n - from);
        if (finder->found()) return true;
    }
    if (!finder) return false;
    finder->end();
    return finder->found();
}

// The name with its extension (after the last dot of its last part) replaced by EXTENSION, as
// GDAL names the files beside a data source.
std::string S_with_extension(const std::string& name, const char* extension)
{
    const size_t slash = name.rfind('/');
    const size_t dot = name.rfind('.');
    const std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? name.substr(0, dot) : name;
    return stem + "." + extension;
}

// One token of SQL text at P, white space and comments skipped as SQLite skips them: a word, a
// quoted name (its content, quotes undone) or one other character. False at the end of the text.
bool S_sql_token(const char*& p, std::string& token, bool& quoted)
{
    for (;;) {
        while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
        if (p[0] == '-' && p[1] == '-') {
            while (*p && *p != '\n') ++p;
        } else if (p[0] == '/' && p[1] == '*') {
            const char* end = strstr(p + 2, "*/");
            p = end ? end + 2 : p + strlen(p);
        } else {
            break;
        }
    }
    token.clear();
    quoted = false;
    if (!*p) return false;
    const auto word_char = [](char c) { return isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || (c & 0x80); };
    if (word_char(*p)) {
        while (word_char(*p)) token += *p++;
        return true;
    }
    if (*p == '"' || *p == '\'' || *p == '`' || *p == '[') {
        const char close = *p == '[' ? ']' : *p;
        quoted = true;
        ++p;
        while (*p) {
            if (*p == close) {
                if (close != ']' && p[1] == close) {
                    token += close;
                    p += 2;
                    continue;
                }
                ++p;
                break;
            }
            token += *p++;
        }
        return true;
    }
    token += *p++;
    return true;
}

// Whether the schema text SQL creates a virtual table ("CREATE VIRTUAL TABLE [IF NOT EXISTS]
// [schema.]name USING module"); its module goes to MODULE, empty when the text does not read.
bool S_virtual_table_module(const char* sql, std::string& module)
{
    std::string token;
    bool quoted = false;
    const auto next_is = [&](const char* word) {
        return S_sql_token(sql, token, quoted) && !quoted && strcasecmp(token.c_str(), word) == 0;
    };
    module.clear();
    if (!next_is("CREATE") || !next_is("VIRTUAL")) return false;
    if (!next_is("TABLE")) return true;
    if (!S_sql_token(sql, token, quoted)) return true;
    if (!quoted && strcasecmp(token.c_str(), "IF") == 0) {
        const char* after_if = sql;
        std::string probe;
        bool probe_quoted = false;
        if (S_sql_token(after_if, probe, probe_quoted) && !probe_quoted && strcasecmp(probe.c_str(), "NOT") == 0) {
            if (!next_is("NOT") || !next_is("EXISTS") || !S_sql_token(sql, token, quoted)) return true;
        }
    }
    // The name is read; an optional ".name" follows, then USING.
    if (!S_sql_token(sql, token, quoted)) return true;
    if (!quoted && token == ".") {
        if (!S_sql_token(sql, token, quoted) || !S_sql_token(sql, token, quoted)) return true;
    }
    if (quoted || strcasecmp(token.c_str(), "USING") != 0) return true;
    if (S_sql_token(sql, token, quoted) && !token.empty() && (quoted || isalpha(static_cast<unsigned char>(token[0])) ||
                                                              token[0] == '_' || (token[0] & 0x80)))
        module = token;
    return true;
}

constexpr const char* kSqliteUnreadable = "SQLite files whose schema cannot be read are not accepted as data sources";
constexpr const char* kSqliteVirtualTables =
    "SQLite files holding virtual tables that may read other files are not accepted as data sources";

// Why the SQLite database PATH may not be opened by GDAL: a virtual table of a module other than
// those of kDatabaseModules (such a table reads the files its definition names when GDAL lists
// it), or a schema that cannot be read. SQLite runs every schema row whose text begins with
// "CREATE", so every row is read, whatever its type. The database is opened read-only on the
// host's SQLite, with no extension of ours loaded into it.
const char* S_sqlite_refusal(const std::string& path)
{
    sqlite3* check = nullptr;
    const char* why = kSqliteUnreadable;
    if (sqlite3_open_v2(path.c_str(), &check, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(check, 2000);
        sqlite3_stmt* rows = nullptr;
        if (sqlite3_prepare_v2(check, "SELECT sql FROM sqlite_master WHERE sql IS NOT NULL", -1, &rows, nullptr) ==
            SQLITE_OK) {
            why = nullptr;
            int step;
            while (!why && (step = sqlite3_step(rows)) == SQLITE_ROW) {
                const char* sql = reinterpret_cast<const char*>(sqlite3_column_text(rows, 0));
                std::string module;
                if (!sql || !S_virtual_table_module(sql, module)) continue;
                bool known = false;
                for (const char* m : kDatabaseModules) known = known || strcasecmp(m, module.c_str()) == 0;
                if (!known) why = kSqliteVirtualTables;
            }
            if (!why && step != SQLITE_DONE) why = kSqliteUnreadable;
        }
        sqlite3_finalize(rows);
    }
    sqlite3_close(check);
    return why;
}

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
