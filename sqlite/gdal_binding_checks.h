// The checks a data-source name passes before GDAL opens it, shared by the binding's files:
// where the name leads (gdal_binding_names.cpp) and what the files there say
// (gdal_binding_contents.cpp). gdal_binding.cpp puts them together into one refusal.
#pragma once
#include <stddef.h>

#include <string>
#include <vector>
#include "sqlite/gdal_binding.h"

namespace gdal_checks {

enum class NameBottom { regular, special, special_sibling, special_inside, pseudo, too_deep };

// What the walk down a name found besides its kind.
struct BottomFile {
    std::string path;                  // the regular file at the bottom, or empty (a directory, nothing)
    bool virtual_levels = false;       // reached through a virtual file system or a braced name
    std::vector<std::string> schemas;  // files beside it sharing its name that end in ".xsd"
    std::vector<std::string> texts;    // files beside it sharing its name (or in it) that end in ".prj" or ".gfs"
};

bool S_ends_with_folded(const char* text, const char* suffix);
// What a name reads at every level of its virtual file systems, down to the file at the bottom.
NameBottom S_name_bottom(const char* name, BottomFile& bottom);
// Up to LIMIT bytes of the regular file PATH into OUT; false when it cannot be read or is not a
// regular file. *LONGER tells whether the file goes on after them.
bool S_read_regular(const std::string& path, size_t limit, std::string& out, bool* longer = nullptr);
// The text of an XML attribute value with its entity and character references replaced (UTF-8).
std::string S_xml_unescaped(const std::string& value);
// Why the GML file BOTTOM may not be read for the schema files it leads GDAL to, or null.
const char* S_schema_refusal(const BottomFile& bottom);

// GDAL hands the coordinate-system texts of some formats to PROJ as they stand (a GeoJSON "crs"
// name, a GML srsName or .gfs SRSName, a CSV file's .prj), and a PROJ string names a file to read
// with "init=<file>:<section>": such a text makes PROJ open that file, a FIFO or /proc/kmsg as
// well. The finder reads a text as its format decodes it (JSON string escapes, XML references)
// and finds "init=" where a PROJ key may start (at the start of a string or value, after white
// space or "+"), but for PROJ's own "init=epsg:" and "init=IGNF:" resources.
enum class TextForm { plain, json, xml };

constexpr const char* kInitFile =
    "data sources whose coordinate-system texts name a file for PROJ to read (init=) are not accepted as data sources";

// Whether the file NAME holds a coordinate-system text naming a file for PROJ.
bool S_names_init_file(const GlobalFuncInfo* info, const std::string& name, bool through_gdal, const TextForm* form);
// The name with its extension replaced by EXTENSION, as GDAL names the files beside a data source.
std::string S_with_extension(const std::string& name, const char* extension);
// Why the SQLite database PATH may not be opened by GDAL, or null.
const char* S_sqlite_refusal(const std::string& path);

}  // namespace gdal_checks
