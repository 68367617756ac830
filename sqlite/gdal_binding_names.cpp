// Where a data-source name leads GDAL: the walk down its virtual file systems to the file or
// directory at the bottom, the files beside it that GDAL also opens, and the schema files a GML
// file names. A name that reaches a FIFO, a device, a socket or a kernel file is refused before
// GDAL sees it.
#include "sqlite/gdal_binding_checks.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <sstream>
#include <utility>
#include "sqlite/sql_identifiers.h"

namespace gdal_checks {
namespace {

// How deep the virtual file systems of a data-source name may nest (each "/vsi.../" and each
// braced name counts one), so that checking every level stays cheap.
constexpr int kNameLevels = 32;
static_assert(kNameLevels == 32, "the refusal of deeper names gives the number");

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

bool S_special_mode(mode_t mode) { return S_ISFIFO(mode) || S_ISCHR(mode) || S_ISBLK(mode) || S_ISSOCK(mode); }

}  // namespace

bool S_ends_with_folded(const char* text, const char* suffix)
{
    const size_t n = strlen(text), m = strlen(suffix);
    return n >= m && strcasecmp(text + n - m, suffix) == 0;
}

namespace {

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

}  // namespace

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
bool S_read_regular(const std::string& path, size_t limit, std::string& out, bool* longer)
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

namespace {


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

}  // namespace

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

}  // namespace gdal_checks
