#!/usr/bin/python3
"""The README's list of SQL functions, made from the extension's function table
(sqlite/function_registry.cpp: name, argument count, flags and argument names of each row), which
the build's helper program function_rows prints (tools/function_rows.cpp).

    tools/gen_function_list.py [--rows PROGRAM]            rewrites the list in README.md
    tools/gen_function_list.py [--rows PROGRAM] --check    exits 1 when README.md's list is not the current one

PROGRAM is the built helper, build/tools/function_rows unless given; build it first
(cmake --build build --target function_rows) so that it prints the current table.
The list sits between the two marker lines below; everything else in README.md is left alone.
"""
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ROWS_PROGRAM = os.path.join(ROOT, "build", "tools", "function_rows")
README = os.path.join(ROOT, "README.md")
BEGIN = "<!-- function list: made by tools/gen_function_list.py from sqlite/function_registry.cpp -->"
END = "<!-- end of function list -->"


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


# What a function does where its name or the flags alone would mislead, shown after its entry.
NOTES = {
    "ActualMainIsReadOnly": "makes `main` read-only for the rest of the connection (every later write to it fails "
                            "with \"not authorized\") and answers whether it was read-only before (0 the first time)",
}


def rows(program):
    """The table's rows in registration order, as the helper prints them: name, argument count,
    "scalar" or "aggregate", flags joined by "|" ("-" for none), arguments; tab-separated."""
    if not os.path.exists(program):
        sys.exit("gen_function_list.py: %s is missing: build it (cmake --build build --target function_rows)"
                 % program)
    done = subprocess.run([program], stdout=subprocess.PIPE, text=True, encoding="utf-8")
    if done.returncode != 0:
        sys.exit("gen_function_list.py: %s failed" % program)
    found = []
    for line in done.stdout.splitlines():
        fields = line.split("\t")
        if len(fields) != 5 or fields[2] not in ("scalar", "aggregate"):
            sys.exit("gen_function_list.py: %s printed a row this script does not read: %r" % (program, line))
        name, count, kind, flags, arguments = fields
        flags = set(flags.split("|"))
        found.append({"name": name, "count": int(count), "direct": "top_level_only" in flags,
                      "innocuous": "innocuous" in flags, "gpkg": "geopackage_only" in flags,
                      "aggregate": kind == "aggregate", "arguments": arguments})
    if not found:
        sys.exit("gen_function_list.py: %s printed no rows" % program)
    return found


def function_list(program):
    by_name = {}
    for row in rows(program):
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
            if name in NOTES:
                notes.append(NOTES[name])
            lines.append("- " + calls + (" — " + ", ".join(notes) if notes else ""))
        lines.append("")
    lines.append(END)
    return "\n".join(lines)


def main(argv):
    program = ROWS_PROGRAM
    if "--rows" in argv:
        at = argv.index("--rows")
        if at + 1 >= len(argv):
            sys.exit("gen_function_list.py: --rows names the helper program")
        program = argv[at + 1]
    readme = open(README, encoding="utf-8").read()
    if BEGIN not in readme or END not in readme:
        sys.exit("gen_function_list.py: README.md lacks the marker lines of the function list")
    head = readme[:readme.index(BEGIN)]
    tail = readme[readme.index(END) + len(END):]
    current = head + function_list(program) + tail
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
