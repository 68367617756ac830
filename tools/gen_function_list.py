#!/usr/bin/python3
"""The README's list of SQL functions, made from the extension's function table
(sqlite/function_registry.cpp: name, argument count, flags and argument names of each row).

    tools/gen_function_list.py            rewrites the list in README.md
    tools/gen_function_list.py --check    exits 1 when README.md's list is not the current one

The list sits between the two marker lines below; everything else in README.md is left alone.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
REGISTRY = os.path.join(ROOT, "sqlite", "function_registry.cpp")
README = os.path.join(ROOT, "README.md")
BEGIN = "<!-- function list: made by tools/gen_function_list.py from sqlite/function_registry.cpp -->"
END = "<!-- end of function list -->"

# {stage, "name", count, flags, scalar, step, final, "arguments"}; flags are FunctionFlag names joined by "|",
# or 0.
ROW = re.compile(
    r'\{S::(\w+),\s*"(\w+)",\s*(-?\d+),\s*([\w\s|]+?),\s*(\w+),\s*(\w+),\s*(\w+),\s*"([^"]*)"\}')


# Groups in the order the list shows them, by the first name that belongs to each.
GROUPS = [
    ("Catalogs and spatial indexes", {
        "CreateOGCTables", "AddGeometryColumn", "DropGeometryMetadata", "RenameGeometryTable", "CreateSpatialIndex",
        "RebuildSpatialIndex", "RebuildAllSpatialIndexes", "DropSpatialIndex", "InsertIndexEntry", "UpdateIndexEntry",
        "GeometryColumnCheck", "GeometryColumnShape", "GeometryColumnsChanged", "RefreshGeometryColumnChecks",
        "PondrelType", "Next_RowID", "Next_GlobalID", "pdl_transaction_time"}),
    ("GeoPackage", {
        "CreateGpkgTables", "EnterGpkgContents", "CheckGpkgMetadata", "GPKG_IsAssignable", "DumpGpkgGeometry",
        "CheckGpkgGeometry"}),
    ("GDAL data sources and GML", {
        "ST_VogrListLayers", "ST_VogrLayerInfo", "ST_VogrLayerExtent", "ST_VogrListDrivers", "ST_VogrTableDataSource",
        "ST_VogrTableLayer", "ST_AsGML", "ST_GeomFromGML"}),
    ("Connection", {"GetAuthorizerInfo", "ActualMainIsReadOnly"}),
    ("Numbers and text", {
        "lower", "upper", "acos", "asin", "atan", "cos", "cosh", "sin", "sinh", "tan", "tanh", "sign", "ceiling",
        "floor", "log", "log10", "mod", "round", "truncate", "power", "stddev", "stddev_samp", "stddev_pop",
        "ApproxEq"}),
    ("Geometries", None),  # every other row
]


def rows():
    text = open(REGISTRY, encoding="utf-8").read()
    table = text[text.index("const FunctionRow kRows[] = {"):]
    table = table[:table.index("\n};")]
    found = []
    for m in ROW.finditer(table):
        flags = {f.strip() for f in m.group(4).split("|")}
        found.append({"name": m.group(2), "count": int(m.group(3)), "direct": "kTopLevelOnly" in flags,
                      "innocuous": "kInnocuous" in flags, "gpkg": "kGeoPackageOnly" in flags,
                      "aggregate": m.group(5) == "nullptr", "arguments": m.group(8)})
    if len(found) != table.count("{S::"):
        sys.exit("gen_function_list.py: a row of %s has a form this script does not read" % REGISTRY)
    return found


def function_list():
    by_name = {}
    for row in rows():
        by_name.setdefault(row["name"], []).append(row)
    lines = [BEGIN, ""]
    placed = set()
    for title, names in GROUPS:
        members = [n for n in by_name if (n in names if names is not None else n not in placed)]
        placed.update(members)
        lines.append("**%s**" % title)
        lines.append("")
        for name in members:
            forms = by_name[name]
            forms.sort(key=lambda r: (r["count"] < 0, r["count"]))
            calls = ", ".join("`%s(%s)`" % (name, r["arguments"]) for r in forms)
            notes = []
            if forms[0]["aggregate"]:
                notes.append("aggregate")
            if all(r["direct"] for r in forms):
                notes.append("top-level only")
            elif not any(r["innocuous"] for r in forms):
                notes.append("trusted schema only")
            if all(r["gpkg"] for r in forms):
                notes.append("GeoPackage only")
            lines.append("- " + calls + (" — " + ", ".join(notes) if notes else ""))
        lines.append("")
    lines.append(END)
    return "\n".join(lines)


def main(argv):
    readme = open(README, encoding="utf-8").read()
    if BEGIN not in readme or END not in readme:
        sys.exit("gen_function_list.py: README.md lacks the marker lines of the function list")
    head = readme[:readme.index(BEGIN)]
    tail = readme[readme.index(END) + len(END):]
    current = head + function_list() + tail
    if "--check" in argv:
        if current != readme:
            print("README.md's function list is not the one of sqlite/function_registry.cpp: "
                  "run tools/gen_function_list.py")
            return 1
        return 0
    if current != readme:
        open(README, "w", encoding="utf-8").write(current)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
