#!/usr/bin/python3
# Generates the built-in definition tables (crs/db/builtin/*.cpp) and the expectations file
# tests/data/builtin_db_expect.txt from the EPSG rows of the proj.db that Debian's proj-data
# package installs, plus optional SpatiaLite reference-system names. Run by hand:
#   /usr/bin/python3 tools/gen_builtin_db.py [--proj-db PATH] [--spatialite-db PATH | --no-spatialite]
# The build never runs this script; its output is committed.
#
# Naming rule (documented here, applied to every EPSG name):
#   1. A few tokens are spelled out wherever they stand as words: "WGS 84" -> "WGS 1984",
#      "WGS 72" -> "WGS 1972".
#   2. Accented letters are reduced to their ASCII base letter; a plus sign that ends a word
#      stays in it ("CH1903+" and "CH1903" name two systems); any other character that is not
#      an ASCII letter or digit separates words; words are joined by one underscore.
#   3. Geographic systems get the prefix "GCS_", geodetic datums "D_".
#   4. Unit names are capitalised word by word with "metre" spelled "Meter"; a short list
#      (UNIT_NAMES) gives the usual spellings of the common units.
#   5. Names are cut to 79 characters.
#   6. Where a given synonym row names the object (AGD66 -> Australian_1966), the object takes that
#      name, so that the synonym and the "GCS_" prefix retry of the factory lead to it
#      (NAME_OVERRIDES).
#   7. A datum ensemble is named without its trailing word "ensemble", and the WGS 84 ensemble
#      takes the datum name that WKT1 texts of WGS 84 systems carry ("D_WGS_1984", NAME_OVERRIDES),
#      so that such texts compare equal to the built-in systems by datum name. The names these
#      datums had before stay synonyms (FORMER_NAMES), so texts written with them still lead there.
# Where the rule changes more than blanks and separators, the EPSG name and its EPSG aliases
# become synonyms (authority "EPSG") of the generated name.
import argparse
import collections
import decimal
import math
import os
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import unicodedata

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT_DIR = os.path.join(ROOT, "crs", "db", "builtin")
WRAP_DIR = os.path.join(ROOT, "crs", "db")
EXPECT = os.path.join(ROOT, "tests", "data", "builtin_db_expect.txt")
SCRIPT = "tools/gen_builtin_db.py"

# Object type bits.
T = dict(geogcs=0x1, projcs=0x2, geoxyzcs=0x4, vertcs=0x8, hvcoordsys=0x10, datum=0x20, vdatum=0x40,
         geogtran=0x80, linunit=0x100, angunit=0x200, primem=0x400, spheroid=0x800, method=0x1000,
         htmethod=0x2000, projection=0x4000, parameter=0x8000, verttran=0x80000, vtmethod=0x100000,
         paramunit=0x200000, scaleunit=0x400000, extent=0x2000000, areaunit=0x4000000,
         timeunit=0x8000000)

STATUS_DISCONTINUED = 32

# ---------------------------------------------------------------------------------------------
# Names, comparison and hash (the library's name rules)

IGNORED = set(" \t\n\r\f\v()-/\\_")


def name_key(s):
    """Significant bytes of a name, lower case: the order of the library's name comparison."""
    out = bytearray()
    for b in s.encode("utf-8"):
        c = chr(b)
        if c in IGNORED:
            continue
        if "A" <= c <= "Z":
            b += 32
        out.append(b)
    return bytes(out)


def str_hashcode(s):
    """h = h * 65599 + lower-case character over the significant characters, as signed 32 bits."""
    h = 0
    for b in name_key(s):
        h = (h * 65599 + b) & 0xFFFFFFFF
    return h - (1 << 32) if h & 0x80000000 else h


assert str_hashcode("ab") == 6363201 and str_hashcode("A-b") == 6363201 and str_hashcode("a (b)") == 6363201

TOKENS = [("WGS 84", "WGS 1984"), ("WGS 72", "WGS 1972")]


def ascii_words(s):
    s = unicodedata.normalize("NFKD", s)
    s = "".join(ch for ch in s if not unicodedata.combining(ch))
    words, cur = [], []
    for ch in s:
        if ch.isascii() and ch.isalnum():
            cur.append(ch)
        elif ch == "+" and cur:
            # A plus sign ending a word is part of the name ("CH1903+" is another system than
            # "CH1903"); one standing alone joins two names and separates words.
            cur.append(ch)
        elif cur:
            words.append("".join(cur))
            cur = []
    if cur:
        words.append("".join(cur))
    return words


def lib_name(epsg_name, prefix=""):
    s = epsg_name
    for a, b in TOKENS:
        s = re.sub(r"(?<![A-Za-z0-9])%s(?![A-Za-z0-9])" % re.escape(a), b, s)
    return (prefix + "_".join(ascii_words(s)))[:79]


NAME_OVERRIDES = {("geogcs", 4202): "GCS_Australian_1966", ("datum", 6326): "D_WGS_1984"}
FORMER_NAMES = {("datum", 6326): ["D_World_Geodetic_System_1984_ensemble"],
                ("datum", 6258): ["D_European_Terrestrial_Reference_System_1989_ensemble"]}

UNIT_NAMES = {9001: "Meter", 9002: "Foot", 9003: "Foot_US", 9036: "Kilometer", 9101: "Radian",
              9102: "Degree", 9105: "Grad", 9104: "Second", 9103: "Minute", 9201: "Unity",
              9202: "Parts_Per_Million", 1040: "Second", 1029: "Year"}


def unit_name(code, epsg_name):
    if code in UNIT_NAMES:
        return UNIT_NAMES[code]
    words = []
    for w in ascii_words(epsg_name):
        w = {"metre": "Meter", "metres": "Meters", "kilometre": "Kilometer", "centimetre": "Centimeter",
             "millimetre": "Millimeter"}.get(w, w)
        words.append(w[:1].upper() + w[1:])
    return "_".join(words)[:79]


def plural(display):
    words = display.split(" ")
    last = words[-1]
    if last.lower() == "foot":
        last = last[0] + "eet"
    elif not last.endswith("s") and last[:1].isalpha():
        last += "s"
    words[-1] = last
    return " ".join(words)


# ---------------------------------------------------------------------------------------------
# Units and value conversions


def sexagesimal_to_degrees(v, dm_only=False):
    d = decimal.Decimal(repr(float(v)))
    sign = -1 if d < 0 else 1
    d = abs(d)
    deg = int(d)
    frac = (d - deg) * 100
    mins = int(frac)
    secs = (frac - mins) * 100
    if dm_only:
        return sign * (deg + float(frac) / 60.0)
    return sign * (deg + mins / 60.0 + float(secs) / 3600.0)


# Angular units defined as exact fractions of a circle: their factors are computed here, since
# proj.db stores them rounded (degree 0.017453292519943278 instead of pi/180).
EXACT_ANGLES = {9102: math.pi / 180, 9122: math.pi / 180, 9103: math.pi / 10800, 9104: math.pi / 648000,
                9105: math.pi / 200, 9106: math.pi / 200, 9112: math.pi / 20000, 9113: math.pi / 2000000,
                9114: math.pi / 3200, 1031: math.pi / 648000000}


# Axis units that only say how degrees are written.
DEGREE_FORMS = {9107, 9108, 9110, 9111, 9115, 9116, 9117, 9118, 9119, 9120, 9121, 9122}


class Units:
    def __init__(self, db):
        self.rows = {}
        for r in db.execute("SELECT code, name, type, conv_factor, proj_short_name, deprecated FROM unit_of_measure "
                            "WHERE auth_name = 'EPSG'"):
            if r[0] in EXACT_ANGLES:
                r = r[:3] + (EXACT_ANGLES[r[0]],) + r[4:]
            self.rows[r[0]] = r

    def to_si(self, value, uom):
        """Value in radians, metres or unity."""
        uom = int(uom)
        if uom == 9110:
            return math.radians(sexagesimal_to_degrees(value))
        if uom == 9111:
            return math.radians(sexagesimal_to_degrees(value, dm_only=True))
        factor = self.rows[uom][3]
        if factor is None:
            raise ValueError("unit %d has no factor" % uom)
        return value * factor

    def factor(self, uom):
        return self.rows[int(uom)][3]

    def convert(self, value, uom, target_factor):
        """Value in the unit of the given factor; exact when the units agree, so that 15 degrees
        stay 15 and not 14.999999999999998 after a trip through radians."""
        uom = int(uom)
        if uom in (9110, 9111):
            deg = sexagesimal_to_degrees(value, dm_only=(uom == 9111))
            return deg if target_factor == EXACT_ANGLES[9102] else math.radians(deg) / target_factor
        f = self.factor(uom)
        if f == target_factor:
            return float(value)
        return value * f / target_factor


# ---------------------------------------------------------------------------------------------
# Library lists used by the mapping (names and codes of the definition lists)

PARAMS = {  # library parameter code -> (name, unit type: 0 none, 1 angle, 2 length, 4 scale)
    100001: ("False_Easting", 2), 100002: ("False_Northing", 2), 100003: ("Scale_Factor", 4),
    100004: ("Azimuth", 1), 100005: ("Height", 2), 100006: ("Vertical_Shift", 2), 100007: ("Direction", 0),
    100010: ("Central_Meridian", 1), 100011: ("Longitude_Of_Origin", 1), 100012: ("Longitude_Of_Center", 1),
    100013: ("Longitude_Of_1st_Point", 1), 100014: ("Longitude_Of_2nd_Point", 1),
    100020: ("Central_Parallel", 1), 100021: ("Latitude_Of_Origin", 1), 100022: ("Latitude_Of_Center", 1),
    100023: ("Latitude_Of_1st_Point", 1), 100024: ("Latitude_Of_2nd_Point", 1),
    100025: ("Standard_Parallel_1", 1), 100026: ("Standard_Parallel_2", 1),
    100027: ("Pseudo_Standard_Parallel_1", 1), 100035: ("Auxiliary_Sphere_Type", 0), 100036: ("Option", 0),
    100037: ("X_Scale", 4), 100038: ("Y_Scale", 4), 100039: ("XY_Plane_Rotation", 1),
    100040: ("X_Axis_Translation", 1), 100041: ("Y_Axis_Translation", 1), 100042: ("Z_Axis_Translation", 1),
    100043: ("X_Axis_Rotation", 1), 100044: ("Y_Axis_Rotation", 1), 100045: ("Z_Axis_Rotation", 1),
    100046: ("Scale_Difference", 1), 100047: ("Dataset_", 0),
    100048: ("X_Coordinate_of_Rotation_Origin", 1), 100049: ("Y_Coordinate_of_Rotation_Origin", 1),
    100050: ("Z_Coordinate_of_Rotation_Origin", 1), 100051: ("Longitude_Offset", 1),
    100052: ("Latitude_Offset", 1), 100060: ("Vertical_Offset", 2), 100061: ("Latitude_Of_Evaluation", 1),
    100062: ("Longitude_Of_Evaluation", 1), 100063: ("Inclination_North", 1),
    100064: ("Inclination_East", 1), 100065: ("Interpolation_Type", 0), 100070: ("Aspect_Ratio", 0),
}
P = {v[0]: k for k, v in PARAMS.items()}

PROJECTIONS = {
    43002: "Equidistant_Cylindrical", 43004: "Mercator", 43006: "Transverse_Mercator", 43007: "Albers",
    43020: "Lambert_Conformal_Conic", 43021: "Polyconic", 43024: "Bonne", 43028: "Cassini",
    43033: "Lambert_Azimuthal_Equal_Area", 43034: "Cylindrical_Equal_Area",
    43036: "Hotine_Oblique_Mercator_Azimuth_Natural_Origin", 43037: "Hotine_Oblique_Mercator_Azimuth_Center",
    43038: "Double_Stereographic", 43039: "Krovak", 43040: "New_Zealand_Map_Grid", 43041: "Orthographic",
    43053: "Rectified_Skew_Orthomorphic_Natural_Origin", 43054: "Rectified_Skew_Orthomorphic_Center",
    43061: "Equidistant_Cylindrical_Ellipsoidal", 43063: "Laborde_Oblique_Mercator",
    43066: "Polar_Stereographic_Variant_A", 43067: "Polar_Stereographic_Variant_B",
    43068: "Polar_Stereographic_Variant_C", 43069: "Mercator_Variant_A", 43085: "Equal_Earth",
    43104: "Mercator_Auxiliary_Sphere",
}

FE, FN = ("False_Easting", 8806), ("False_Northing", 8807)
FE_FO, FN_FO = ("False_Easting", 8826), ("False_Northing", 8827)
FE_PC, FN_PC = ("False_Easting", 8816), ("False_Northing", 8817)
NAT = [FE, FN, ("Central_Meridian", 8802), ("Latitude_Of_Origin", 8801)]
NAT_K = NAT + [("Scale_Factor", 8805)]
HOTINE = [("Scale_Factor", 8815), ("Azimuth", 8813), ("Longitude_Of_Center", 8812),
          ("Latitude_Of_Center", 8811)]

# Projection and parameter names of WKT1 as GDAL and PROJ write it, for the library's names. Where
# one name stands for two methods (Polar_Stereographic for variants A and B, Hotine_Oblique_Mercator
# with or without a rectified grid angle), the WKT1 reader picks the variant by the parameters given.
WKT1_GDAL_PROJECTIONS = {
    "Mercator_1SP": "Mercator_Variant_A", "Mercator_2SP": "Mercator",
    "Lambert_Conformal_Conic_1SP": "Lambert_Conformal_Conic",
    "Lambert_Conformal_Conic_2SP": "Lambert_Conformal_Conic", "Albers_Conic_Equal_Area": "Albers",
    "Polar_Stereographic": "Polar_Stereographic_Variant_A", "Oblique_Stereographic": "Double_Stereographic",
    "Equirectangular": "Equidistant_Cylindrical", "Cassini_Soldner": "Cassini",
    "Hotine_Oblique_Mercator": "Hotine_Oblique_Mercator_Azimuth_Natural_Origin",
    "VanDerGrinten": "Van_der_Grinten_I",
}
WKT1_GDAL_PARAMETERS = {"rectified_grid_angle": "XY_Plane_Rotation"}

# Projected systems left out of the tables: the deprecated web-map code whose name is that of a
# commercial product (the same system is 3857).
EXCLUDED_PROJCS = {900913: "deprecated duplicate of 3857 named after a product"}

# EPSG conversion method -> (projection code, [(library parameter, EPSG parameter code)], fixed values).
# Methods missing here have no projection of this library; their systems are left out.
METHODS = {
    9807: (43006, NAT_K, {}),                                   # Transverse Mercator
    1111: (43006, NAT_K, {}),                                   # Transverse Mercator 3D
    9801: (43020, NAT_K, {}),                                   # Lambert Conic Conformal (1SP)
    9802: (43020, [FE_FO, FN_FO, ("Central_Meridian", 8822), ("Latitude_Of_Origin", 8821),
                   ("Standard_Parallel_1", 8823), ("Standard_Parallel_2", 8824)], {}),
    9804: (43069, NAT_K, {}),                                   # Mercator (variant A)
    9841: (43069, NAT_K, {}),                                   # Mercator (1SP) (Spherical)
    9805: (43004, [FE, FN, ("Central_Meridian", 8802), ("Standard_Parallel_1", 8823)], {}),
    1024: (43104, [FE, FN, ("Central_Meridian", 8802), ("Standard_Parallel_1", 8801)],
           {"Auxiliary_Sphere_Type": 0.0}),                      # Popular Visualisation Pseudo Mercator
    9806: (43028, NAT + [("Scale_Factor", None)], {"Scale_Factor": 1.0}),   # Cassini-Soldner
    9809: (43038, NAT_K, {}),                                   # Oblique Stereographic
    9810: (43066, NAT_K, {}),                                   # Polar Stereographic (variant A)
    9829: (43067, [FE, FN, ("Central_Meridian", 8833), ("Standard_Parallel_1", 8832)], {}),
    9830: (43068, [FE_FO, FN_FO, ("Central_Meridian", 8833), ("Standard_Parallel_1", 8832)], {}),
    9812: (43036, [FE, FN] + HOTINE, {}),                       # Hotine Oblique Mercator (variant A)
    9815: (43037, [FE_PC, FN_PC] + HOTINE, {}),                 # Hotine Oblique Mercator (variant B)
    9813: (43063, [FE, FN] + HOTINE, {}),                       # Laborde Oblique Mercator
    9811: (43040, [FE, FN, ("Longitude_Of_Origin", 8802), ("Latitude_Of_Origin", 8801)], {}),
    9818: (43021, NAT, {}),                                     # American Polyconic
    9819: (43039, [FE, FN, ("Pseudo_Standard_Parallel_1", 8818), ("Scale_Factor", 8819),
                   ("Azimuth", 1036), ("Longitude_Of_Center", 8833), ("Latitude_Of_Center", 8811)],
           {"X_Scale": 1.0, "Y_Scale": 1.0, "XY_Plane_Rotation": 0.0}),          # Krovak
    1041: (43039, [FE, FN, ("Pseudo_Standard_Parallel_1", 8818), ("Scale_Factor", 8819),
                   ("Azimuth", 1036), ("Longitude_Of_Center", 8833), ("Latitude_Of_Center", 8811)],
           {"X_Scale": -1.0, "Y_Scale": 1.0, "XY_Plane_Rotation": 90.0}),        # Krovak (North Orientated)
    9820: (43033, NAT, {}),                                     # Lambert Azimuthal Equal Area
    1027: (43033, NAT, {}),                                     # the same on a sphere
    9821: (43033, [FE, FN, ("Central_Meridian", 8829), ("Latitude_Of_Origin", 8828)], {}),
    9822: (43007, [FE_FO, FN_FO, ("Central_Meridian", 8822), ("Latitude_Of_Origin", 8821),
                   ("Standard_Parallel_1", 8823), ("Standard_Parallel_2", 8824)], {}),
    9834: (43034, [FE, FN, ("Central_Meridian", 8802), ("Standard_Parallel_1", 8823)], {}),
    9835: (43034, [FE, FN, ("Central_Meridian", 8802), ("Standard_Parallel_1", 8823)], {}),
    # Equidistant Cylindrical: older definitions give the standard parallel as the latitude of
    # natural origin and the meridian as the longitude of false origin.
    1028: (43061, [FE, FN, ("Central_Meridian", (8802, 8822)), ("Standard_Parallel_1", (8823, 8801))], {}),
    9842: (43061, [FE, FN, ("Central_Meridian", (8802, 8822)), ("Standard_Parallel_1", (8823, 8801))], {}),
    1029: (43002, [FE, FN, ("Central_Meridian", (8802, 8822)), ("Standard_Parallel_1", (8823, 8801))], {}),
    9823: (43002, [FE, FN, ("Central_Meridian", (8802, 8822)), ("Standard_Parallel_1", (8823, 8801))], {}),
    1078: (43085, [FE, FN, ("Central_Meridian", 8802)], {}),    # Equal Earth
    9827: (43024, [FE, FN, ("Central_Meridian", 8802), ("Standard_Parallel_1", 8801)], {}),
    9840: (43041, [FE, FN, ("Longitude_Of_Center", 8802), ("Latitude_Of_Center", 8801)], {}),
}

# Geographic transformation methods: EPSG method -> library method code.
GT_METHODS = {9601: 9601, 9603: 9603, 9604: 9604, 9605: 9605, 9606: 9606, 9607: 9607, 9636: 9636,
              9619: 9619, 9613: 9613, 9615: 9615}
GT_METHOD_NAMES = {109607: "Bursa_Wolf", 9607: "Coordinate_Frame", 109614: "GEOCON", 9603: "Geocentric_Translation",
                   9619: "Geographic_2D_Offset", 109613: "HARN", 9601: "Longitude_Rotation", 9604: "Molodensky",
                   9605: "Molodensky_Abridged", 9636: "Molodensky_Badekas", 9613: "NADCON", 9615: "NTv2",
                   109600: "Null", 9606: "Position_Vector", 109601: "Unit_Change"}
VT_METHODS = {9616: 129616, 1046: 129657, 9658: 129658}
VT_METHOD_NAMES = {129616: "Vertical_Offset", 129657: "Vertical_Offset_and_Slope", 129658: "VERTCON"}

# EPSG parameters of the offset methods (Longitude rotation, Geographic2D offsets), in arc-seconds.
GT_PARAMS = {8601: "Latitude_Offset", 8602: "Longitude_Offset"}
# Ordinates 1 and 2 of the evaluation point are its latitude and longitude.
VT_PARAMS = {8603: "Vertical_Offset", 8730: "Inclination_North", 8731: "Inclination_East",
             8617: "Latitude_Of_Evaluation", 8618: "Longitude_Of_Evaluation"}


# ---------------------------------------------------------------------------------------------
# Reading proj.db


class Gen:
    def __init__(self, db, spl):
        self.db = db
        self.spl = spl
        self.units = Units(db)
        self.version = dict(db.execute("SELECT key, value FROM metadata"))["EPSG.VERSION"].lstrip("v")
        self.tables = {}        # type name -> list of data tuples, name first (extent: code first)
        self.names = {}         # (type, code) -> (library name, EPSG name)
        self.deprecated = collections.defaultdict(set)
        self.codechange = collections.defaultdict(list)
        self.descr = collections.defaultdict(dict)
        self.areas = collections.defaultdict(dict)       # type -> code -> (extent code, accuracy)
        self.pools = {}
        self.expect = []
        self.skipped = collections.Counter()

    def q(self, sql, *args):
        return self.db.execute(sql, args).fetchall()

    def usage_extent(self, table, code):
        r = self.q("SELECT extent_code FROM usage WHERE object_table_name = ? AND object_auth_name = 'EPSG' "
                   "AND object_code = ? AND extent_auth_name = 'EPSG' ORDER BY extent_code LIMIT 1", table, code)
        return int(r[0][0]) if r else 0

    def add(self, tname, code, epsg_name, lname, deprecated, table):
        self.names[(tname, code)] = (lname, epsg_name)
        if deprecated:
            self.deprecated[tname].add(code)
        self.descr[tname][code] = epsg_name
        if table:
            self.areas[tname][code] = (self.usage_extent(table, code), 0.0)

    # -- units -------------------------------------------------------------------------------
    def gen_units(self):
        lin, ang, scale, param, time = [], [], [], [], []
        for code, name, typ, factor, short, dep in sorted(self.units.rows.values()):
            if factor is None or "per year" in name or "per second" in name:
                continue
            lname = unit_name(code, name)
            disp = lname.replace("_", " ")
            abbr = short or ""
            if typ == "length" and (1024 <= code <= 1100 or 9000 <= code <= 9099 or 9300 <= code <= 9399):
                refcode = 109404 if code == 9001 else 0   # Square_Meters, as the given Meter row has it
                lin.append((lname, code, disp, plural(disp), abbr, factor, refcode))
                self.add("linunit", code, name, lname, dep, None)
            elif typ == "angle" and (1024 <= code <= 1100 or 9100 <= code <= 9199):
                ang.append((lname, code, disp, plural(disp), abbr, factor))
                self.add("angunit", code, name, lname, dep, None)
            elif typ == "scale" and code == 9203:
                param.append((lname, code, disp, plural(disp), abbr, factor))
                self.add("paramunit", code, name, lname, dep, None)
            elif typ == "scale" and (9200 <= code <= 9299 or code == 1028):
                scale.append((lname, code, disp, plural(disp), abbr, factor))
                self.add("scaleunit", code, name, lname, dep, None)
            elif typ == "time" and (1024 <= code <= 1100 or 9500 <= code <= 9599):
                time.append((lname, code, disp, plural(disp), abbr, factor))
                self.add("timeunit", code, name, lname, dep, None)
        # The given Meter row: {"Meter", 9001, "Meter", "Meters", "m", 1.0, 109404}.
        lin = [r if r[1] != 9001 else ("Meter", 9001, "Meter", "Meters", "m", 1.0, 109404) for r in lin]
        self.tables.update(linunit=lin, angunit=ang, scaleunit=scale, paramunit=param, timeunit=time)

    # -- spheroids, prime meridians, datums -------------------------------------------------------
    def gen_spheroids(self):
        rows = []
        for code, name, a, uom, invf, b, dep in self.q(
                "SELECT code, name, semi_major_axis, uom_code, inv_flattening, semi_minor_axis, deprecated "
                "FROM ellipsoid WHERE auth_name = 'EPSG' AND celestial_body_auth_name = 'PROJ' "
                "AND celestial_body_code = 'EARTH'"):
            a_m = self.units.to_si(a, uom)
            if invf is not None:
                f = 0.0 if invf == 0 else 1.0 / invf
            else:
                f = (a - b) / a
            lname = lib_name(name)
            rows.append((lname, code, a_m, f))
            self.add("spheroid", code, name, lname, dep, None)
        self.tables["spheroid"] = rows

    def gen_primems(self):
        rows = []
        for code, name, lon, uom, dep in self.q(
                "SELECT code, name, longitude, uom_code, deprecated FROM prime_meridian WHERE auth_name = 'EPSG'"):
            deg = self.units.convert(lon, uom, self.units.factor(9102))
            lname = lib_name(name)
            rows.append((lname, code, deg))
            self.add("primem", code, name, lname, dep, None)
        self.tables["primem"] = rows

    def gen_datums(self):
        rows = []
        sph = {r[1] for r in self.tables["spheroid"]}
        for code, name, ell, pm, dep in self.q(
                "SELECT code, name, ellipsoid_code, prime_meridian_code, deprecated FROM geodetic_datum "
                "WHERE auth_name = 'EPSG' AND ellipsoid_auth_name = 'EPSG'"):
            if int(ell) not in sph:
                self.skipped["datum: spheroid not on Earth"] += 1
                continue
            lname = NAME_OVERRIDES.get(("datum", code), lib_name(re.sub(r" ensemble$", "", name), "D_"))
            rows.append((lname, code, int(ell)))
            self.add("datum", code, name, lname, dep, "geodetic_datum")
        self.tables["datum"] = rows
        self.datum_pm = {r[0]: int(r[1]) for r in self.q(
            "SELECT code, prime_meridian_code FROM geodetic_datum WHERE auth_name = 'EPSG'")}
        vrows = []
        for code, name, dep in self.q("SELECT code, name, deprecated FROM vertical_datum WHERE auth_name = 'EPSG'"):
            lname = lib_name(name)
            vrows.append((lname, code))
            self.add("vdatum", code, name, lname, dep, "vertical_datum")
        self.tables["vdatum"] = vrows

    # -- coordinate systems ---------------------------------------------------------------------
    def axis_uom(self, cs_code):
        r = self.q("SELECT uom_code, orientation FROM axis WHERE auth_name = 'EPSG' AND "
                   "coordinate_system_auth_name = 'EPSG' AND coordinate_system_code = ? "
                   "ORDER BY coordinate_system_order", cs_code)
        return (int(r[0][0]) if r and r[0][0] is not None else 0), (r[0][1] if r else "")

    def gen_geogcs(self):
        rows = []
        datums = {r[1] for r in self.tables["datum"]}
        ang = {r[1] for r in self.tables["angunit"]}
        for code, name, cs, datum, dep in self.q(
                "SELECT code, name, coordinate_system_code, datum_code, deprecated FROM geodetic_crs "
                "WHERE auth_name = 'EPSG' AND type = 'geographic 2D' AND datum_auth_name = 'EPSG'"):
            uom, _ = self.axis_uom(cs)
            if uom in DEGREE_FORMS:
                uom = 9102        # a written form of degrees (DMS, hemisphere...) is the degree
            if int(datum) not in datums or uom not in ang:
                self.skipped["geogcs: datum or unit missing"] += 1
                continue
            lname = NAME_OVERRIDES.get(("geogcs", code), lib_name(name, "GCS_"))
            rows.append((lname, code, int(datum), self.datum_pm[int(datum)], uom))
            self.add("geogcs", code, name, lname, dep, "geodetic_crs")
        # The given row {"GCS_HD1909", 3819, 1024, 8901, 9102}.
        rows = [r if r[1] != 3819 else ("GCS_HD1909", 3819, 1024, 8901, 9102) for r in rows]
        self.tables["geogcs"] = rows

    def gen_projcs(self):
        rows, pool_c, pool_v = [], [], []
        gcs = {r[1]: r for r in self.tables["geogcs"]}
        angf = {r[1]: r[5] for r in self.tables["angunit"]}
        linf = {r[1]: r[5] for r in self.tables["linunit"]}
        sql = ("SELECT p.code, p.name, p.coordinate_system_code, p.geodetic_crs_code, p.deprecated, "
               "c.method_code, c.* FROM projected_crs p JOIN conversion_table c ON "
               "c.auth_name = p.conversion_auth_name AND c.code = p.conversion_code "
               "WHERE p.auth_name = 'EPSG' AND p.geodetic_crs_auth_name = 'EPSG' AND c.method_auth_name = 'EPSG' "
               "ORDER BY p.code")
        cols = None
        for rec in self.db.execute(sql):
            if cols is None:
                cols = [d[0] for d in self.db.execute(sql).description]
            code, name, cs, base, dep, method = rec[:6]
            if int(code) in EXCLUDED_PROJCS:
                self.skipped["projcs: " + EXCLUDED_PROJCS[int(code)]] += 1
                continue
            conv = dict(zip(cols[6:], rec[6:]))
            base = int(base)
            if base not in gcs:
                self.skipped["projcs: base system missing"] += 1
                continue
            if int(method) not in METHODS:
                self.skipped["projcs: method %s has no projection" % method] += 1
                continue
            uom, _ = self.axis_uom(cs)
            if uom not in linf:
                self.skipped["projcs: unit missing"] += 1
                continue
            epsg_params = {}
            for i in range(1, 8):
                pc = conv.get("param%d_code" % i)
                if pc is not None:
                    epsg_params[int(pc)] = (conv["param%d_value" % i], conv["param%d_uom_code" % i])
            prj, mapping, fixed = METHODS[int(method)]
            gcs_ang = angf[gcs[base][4]]
            values, si = {}, {}
            ok = True
            for pname, epsg_code in mapping:
                if epsg_code is None:
                    continue
                # A tuple lists the EPSG parameters that may stand for one parameter, first found wins.
                found = [c for c in (epsg_code if isinstance(epsg_code, tuple) else (epsg_code,)) if c in epsg_params]
                if not found:
                    ok = False
                    break
                v, vu = epsg_params[found[0]]
                kind = PARAMS[P[pname]][1]
                si[P[pname]] = self.units.to_si(v, vu)
                values[P[pname]] = self.units.convert(v, vu, gcs_ang if kind == 1 else linf[uom] if kind == 2 else 1.0)
            if not ok:
                self.skipped["projcs: parameter missing"] += 1
                continue
            for pname, v in fixed.items():
                kind = PARAMS[P[pname]][1]
                values.setdefault(P[pname], v)
                si.setdefault(P[pname], math.radians(v) if kind == 1 else v)
            if int(method) == 9812 or int(method) == 9815:
                # A rectified grid angle other than the azimuth needs the rectified skew form.
                gamma = epsg_params.get(8814)
                if gamma is not None and abs(self.units.to_si(*gamma) - si[P["Azimuth"]]) > 1e-12:
                    prj = 43053 if int(method) == 9812 else 43054
                    si[P["XY_Plane_Rotation"]] = self.units.to_si(*gamma)
                    values[P["XY_Plane_Rotation"]] = self.units.convert(gamma[0], gamma[1], gcs_ang)
            first = len(pool_c)
            for pc in sorted(values):
                pool_c.append(pc)
                pool_v.append(values[pc])
            lname = lib_name(name)
            rows.append((lname, code, base, prj, uom, first, len(values)))
            self.add("projcs", code, name, lname, dep, "projected_crs")
            self.expect.append(("projcs", code, base, prj, uom, linf[uom], gcs_ang, si))
        self.tables["projcs"] = rows
        self.pools["projcs"] = (pool_c, pool_v)

    def gen_vertcs(self):
        rows = []
        vd = {r[1] for r in self.tables["vdatum"]}
        lin = {r[1] for r in self.tables["linunit"]}
        for code, name, cs, datum, dep in self.q(
                "SELECT code, name, coordinate_system_code, datum_code, deprecated FROM vertical_crs "
                "WHERE auth_name = 'EPSG' AND datum_auth_name = 'EPSG'"):
            uom, orient = self.axis_uom(cs)
            if int(datum) not in vd or uom not in lin:
                self.skipped["vertcs: datum or unit missing"] += 1
                continue
            direction = -1.0 if orient == "down" else 1.0
            lname = lib_name(name)
            rows.append((lname, code, int(datum), uom, 0.0, direction))
            self.add("vertcs", code, name, lname, dep, "vertical_crs")
        self.tables["vertcs"] = rows

    def gen_compound(self):
        gcs = {r[1] for r in self.tables["geogcs"]}
        pcs = {r[1] for r in self.tables["projcs"]}
        vcs = {r[1] for r in self.tables["vertcs"]}
        rows, pairs = [], set()
        for code, name, h, v, dep in self.q(
                "SELECT code, name, horiz_crs_code, vertical_crs_code, deprecated FROM compound_crs "
                "WHERE auth_name = 'EPSG' AND horiz_crs_auth_name = 'EPSG' AND vertical_crs_auth_name = 'EPSG'"):
            h, v = int(h), int(v)
            if v not in vcs or (h not in gcs and h not in pcs):
                self.skipped["hvcoordsys: part missing"] += 1
                continue
            if h in gcs:
                pairs.add((h, v))
            if not 5000 <= code <= 7599:
                self.skipped["hvcoordsys: code outside the type's range"] += 1
                continue
            lname = lib_name(name)
            rows.append((lname, code, h, v))
            self.add("hvcoordsys", code, name, lname, dep, "compound_crs")
        pairs.add((3824, 115800))   # the given pair
        self.tables["hvcoordsys"] = rows
        self.tables["geoxyzcs"] = []
        self.gcsvcs = sorted(pairs)

    # -- transformations ----------------------------------------------------------------------
    def gen_geogtran(self):
        gcs = {r[1] for r in self.tables["geogcs"]}
        rows, pool_c, pool_v = [], [], []
        items = []
        hcols = None
        hsql = ("SELECT * FROM helmert_transformation_table WHERE auth_name = 'EPSG' AND method_auth_name = 'EPSG' "
                "AND source_crs_auth_name = 'EPSG' AND target_crs_auth_name = 'EPSG'")
        cur = self.db.execute(hsql)
        hcols = [d[0] for d in cur.description]
        for rec in cur:
            r = dict(zip(hcols, rec))
            m = int(r["method_code"])
            if m not in GT_METHODS:
                self.skipped["geogtran: method %d" % m] += 1
                continue
            vals = {}
            for k, pn in (("tx", "X_Axis_Translation"), ("ty", "Y_Axis_Translation"), ("tz", "Z_Axis_Translation")):
                if r[k] is not None:
                    vals[P[pn]] = self.units.convert(r[k], r["translation_uom_code"], 1.0)
            for k, pn in (("rx", "X_Axis_Rotation"), ("ry", "Y_Axis_Rotation"), ("rz", "Z_Axis_Rotation")):
                if r[k] is not None:   # arc-seconds
                    vals[P[pn]] = self.units.convert(r[k], r["rotation_uom_code"], self.units.factor(9104))
            if r["scale_difference"] is not None:   # parts per million
                vals[P["Scale_Difference"]] = self.units.convert(r["scale_difference"], r["scale_difference_uom_code"],
                                                                 self.units.factor(9202))
            for k, pn in (("px", "X_Coordinate_of_Rotation_Origin"), ("py", "Y_Coordinate_of_Rotation_Origin"),
                          ("pz", "Z_Coordinate_of_Rotation_Origin")):
                if r[k] is not None:
                    vals[P[pn]] = self.units.convert(r[k], r["pivot_uom_code"], 1.0)
            items.append((r["code"], r["name"], int(r["source_crs_code"]), int(r["target_crs_code"]),
                          GT_METHODS[m], None, vals, r["accuracy"], r["deprecated"]))
        for rec in self.q("SELECT code, name, method_code, source_crs_code, target_crs_code, accuracy, grid_name, "
                          "grid2_name, deprecated FROM grid_transformation WHERE auth_name = 'EPSG' AND "
                          "method_auth_name = 'EPSG' AND source_crs_auth_name = 'EPSG' AND "
                          "target_crs_auth_name = 'EPSG'"):
            code, name, m, s, t, acc, g1, g2, dep = rec
            if int(m) not in GT_METHODS:
                continue
            stem = os.path.splitext(os.path.basename(g1))[0]
            items.append((code, name, int(s), int(t), GT_METHODS[int(m)], stem, {P["Dataset_"]: 0.0}, acc, dep))
        ocols = [d[0] for d in self.db.execute("SELECT * FROM other_transformation LIMIT 0").description]
        for rec in self.db.execute("SELECT * FROM other_transformation WHERE auth_name = 'EPSG' AND "
                                   "method_auth_name = 'EPSG' AND source_crs_auth_name = 'EPSG' AND "
                                   "target_crs_auth_name = 'EPSG'").fetchall():
            r = dict(zip(ocols, rec))
            m = int(r["method_code"])
            if m not in (9601, 9619):
                continue
            vals = {}
            for i in range(1, 8):
                pc = r.get("param%d_code" % i)
                if pc is None:
                    continue
                pn = GT_PARAMS.get(int(pc))
                if pn is None:
                    continue
                vals[P[pn]] = self.units.convert(r["param%d_value" % i], r["param%d_uom_code" % i],
                                                 self.units.factor(9104))
            items.append((r["code"], r["name"], int(r["source_crs_code"]), int(r["target_crs_code"]), m, None,
                          vals, r["accuracy"], r["deprecated"]))
        for code, name, s, t, m, ds, vals, acc, dep in sorted(items, key=lambda x: int(x[0])):
            if s not in gcs or t not in gcs:
                self.skipped["geogtran: system missing"] += 1
                continue
            first = len(pool_c)
            for pc in sorted(vals):
                pool_c.append(pc)
                pool_v.append(vals[pc])
            lname = lib_name(name)
            rows.append((lname, int(code), s, t, m, ds, first, len(vals)))
            table = ("grid_transformation" if ds else "helmert_transformation" if m not in (9601, 9619)
                     else "other_transformation")
            self.add("geogtran", int(code), name, lname, dep, None)
            self.areas["geogtran"][int(code)] = (self.usage_extent(table, int(code)), float(acc) if acc else -1.0)
        self.tables["geogtran"] = rows
        self.pools["geogtran"] = (pool_c, pool_v)

    def gen_verttran(self):
        vcs = {r[1] for r in self.tables["vertcs"]}
        gcs = {r[1] for r in self.tables["geogcs"]}
        rows, pool_c, pool_v = [], [], []
        ocols = [d[0] for d in self.db.execute("SELECT * FROM other_transformation LIMIT 0").description]
        items = []
        for rec in self.db.execute("SELECT * FROM other_transformation WHERE auth_name = 'EPSG' AND "
                                   "method_auth_name = 'EPSG' AND method_code IN (9616, 1046)").fetchall():
            r = dict(zip(ocols, rec))
            vals = {}
            for i in range(1, 8):
                pc = r.get("param%d_code" % i)
                if pc is None:
                    continue
                pn = VT_PARAMS.get(int(pc))
                if pn is None:
                    continue
                kind = PARAMS[P[pn]][1]
                # Inclinations in arc-seconds, other angles in degrees, lengths in metres.
                target = (self.units.factor(9104) if pn.startswith("Inclination") else
                          self.units.factor(9102) if kind == 1 else 1.0)
                vals[P[pn]] = self.units.convert(r["param%d_value" % i], r["param%d_uom_code" % i], target)
            interp = r.get("interpolation_crs_code")
            coordsys = int(interp) if interp is not None and int(interp) in gcs else 0
            items.append((int(r["code"]), r["name"], coordsys, int(r["source_crs_code"]), int(r["target_crs_code"]),
                          VT_METHODS[int(r["method_code"])], None, vals, r["accuracy"], r["deprecated"],
                          "other_transformation"))
        for code, name, s, t, acc, g1, dep in self.q(
                "SELECT code, name, source_crs_code, target_crs_code, accuracy, grid_name, deprecated "
                "FROM grid_transformation WHERE auth_name = 'EPSG' AND method_code = '9658'"):
            stem = os.path.splitext(os.path.basename(g1))[0]
            items.append((int(code), name, 0, int(s), int(t), 129658, stem, {P["Dataset_"]: 0.0}, acc, dep,
                          "grid_transformation"))
        for code, name, cs, s, t, m, ds, vals, acc, dep, table in sorted(items):
            if s not in vcs or t not in vcs:
                self.skipped["verttran: system missing"] += 1
                continue
            first = len(pool_c)
            for pc in sorted(vals):
                pool_c.append(pc)
                pool_v.append(vals[pc])
            lname = lib_name(name)
            rows.append((lname, code, cs, s, t, m, ds, first, len(vals)))
            self.add("verttran", code, name, lname, dep, None)
            self.areas["verttran"][code] = (self.usage_extent(table, code), float(acc) if acc else -1.0)
        self.tables["verttran"] = rows
        self.pools["verttran"] = (pool_c, pool_v)

    def gen_extents(self):
        rows = []
        for code, name, s, n, w, e in self.q(
                "SELECT code, name, south_lat, north_lat, west_lon, east_lon FROM extent WHERE auth_name = 'EPSG' "
                "AND south_lat IS NOT NULL"):
            rows.append((int(code), name, s, n, w, e))
        self.tables["extent"] = rows
        self.extent_names = {r[0]: r[1] for r in rows}

    def gen_codechanges(self):
        tmap = {"geodetic_crs": "geogcs", "projected_crs": "projcs", "vertical_crs": "vertcs",
                "compound_crs": "hvcoordsys", "geodetic_datum": "datum", "vertical_datum": "vdatum",
                "ellipsoid": "spheroid", "prime_meridian": "primem", "unit_of_measure": None,
                "helmert_transformation": "geogtran", "grid_transformation": "geogtran",
                "other_transformation": "geogtran"}
        for table, old, new in self.q(
                "SELECT table_name, deprecated_code, replacement_code FROM deprecation WHERE "
                "deprecated_auth_name = 'EPSG' AND replacement_auth_name = 'EPSG' AND (source IS NULL OR source = 'EPSG')"):
            t = tmap.get(table)
            if t is None:
                continue
            have = {r[1] for r in self.tables[t]}
            if int(new) in have:
                self.codechange[t].append((int(old), int(new)))

    # -- synonyms -----------------------------------------------------------------------------
    def synonyms(self):
        syn = collections.defaultdict(list)
        alias = collections.defaultdict(list)
        tmap = {"geodetic_crs": "geogcs", "projected_crs": "projcs", "vertical_crs": "vertcs",
                "compound_crs": "hvcoordsys", "geodetic_datum": "datum", "vertical_datum": "vdatum",
                "ellipsoid": "spheroid", "prime_meridian": "primem",
                "helmert_transformation": "geogtran", "grid_transformation": "geogtran",
                "other_transformation": "geogtran"}
        for table, code, alt in self.q("SELECT table_name, code, alt_name FROM alias_name WHERE auth_name = 'EPSG' "
                                       "AND source = 'EPSG'"):
            t = tmap.get(table)
            if t and not alt.strip().isdigit():   # a bare number would be read as a code
                alias[(t, int(code))].append(alt)
                if t == "geogtran":
                    alias[("verttran", int(code))].append(alt)
        for (t, code), (lname, ename) in sorted(self.names.items()):
            for s in [ename] + alias.get((t, code), []) + FORMER_NAMES.get((t, code), []):
                if name_key(s) != name_key(lname):
                    syn[t].append((s, lname, "EPSG", 0))
            if self.spl and (t, code) in self.spl:
                s = self.spl[(t, code)]
                if name_key(s) != name_key(lname):
                    syn[t].append((s, lname, "SpatiaLite", 0))
        # Method, projection and parameter names of EPSG for the library's.
        mnames = dict(self.q("SELECT code, name FROM conversion_method WHERE auth_name = 'EPSG'"))
        mnames.update(dict(self.q("SELECT DISTINCT method_code, method_name FROM grid_transformation "
                                  "WHERE method_auth_name = 'EPSG'")))
        mnames.update(dict(self.q("SELECT DISTINCT method_code, method_name FROM other_transformation "
                                  "WHERE method_auth_name = 'EPSG'")))
        mnames.update({9603: "Geocentric translations (geog2D domain)", 9606: "Position Vector transformation (geog2D domain)",
                       9607: "Coordinate Frame rotation (geog2D domain)", 9636: "Molodensky-Badekas (CF geog2D domain)",
                       9604: "Molodensky", 9605: "Abridged Molodensky"})
        for m, (prj, mapping, _) in sorted(METHODS.items()):
            if int(m) in mnames and name_key(mnames[int(m)]) != name_key(PROJECTIONS[prj]):
                syn["projection"].append((mnames[int(m)], PROJECTIONS[prj], "EPSG", 0))
        for m, lib in sorted(GT_METHODS.items()):
            if m in mnames and name_key(mnames[m]) != name_key(GT_METHOD_NAMES[lib]):
                syn["method"].append((mnames[m], GT_METHOD_NAMES[lib], "EPSG", 0))
        for m, lib in sorted(VT_METHODS.items()):
            if int(m) in mnames and name_key(mnames[int(m)]) != name_key(VT_METHOD_NAMES[lib]):
                syn["vtmethod"].append((mnames[int(m)], VT_METHOD_NAMES[lib], "EPSG", 0))
        pnames = dict(self.q("SELECT code, name FROM conversion_param WHERE auth_name = 'EPSG'"))
        seen = set()
        for m, (prj, mapping, _) in sorted(METHODS.items()):
            for pname, ec in mapping:
                if ec is not None and ec in pnames and (ec, pname) not in seen:
                    seen.add((ec, pname))
        by_epsg = collections.defaultdict(set)
        for ec, pname in seen:
            by_epsg[ec].add(pname)
        for ec, libs in sorted(by_epsg.items()):
            if len(libs) == 1 and name_key(pnames[ec]) != name_key(next(iter(libs))):
                syn["parameter"].append((pnames[ec], next(iter(libs)), "EPSG", 0))
        # The given rows.
        given = {
            "geogcs": [("AGD66", "Australian_1966", "EPSG", 0)],
            "projection": [("Albers_Conical_Equal_Area", "Albers", None, 0)],
            "vtmethod": [("EGM08_bl", "EGM08_Bilinear", None, 0)],
            "spheroid": [("Airy 1830 (EPSG ID 7001)", "Airy_1830", "Oracle", 0)],
        }
        # The WKT1 spellings that GDAL and PROJ write (and PostGIS keeps), without authority so
        # that every reader applies them (WKT1_GDAL_PROJECTIONS, WKT1_GDAL_PARAMETERS).
        for t, table in (("projection", WKT1_GDAL_PROJECTIONS), ("parameter", WKT1_GDAL_PARAMETERS)):
            given.setdefault(t, []).extend((s, lib, None, 0) for s, lib in sorted(table.items()))
        # A synonym never shadows the actual name of another object of its type: the lookup by
        # synonym comes first, so "Equidistant Cylindrical" (EPSG's name of the ellipsoidal
        # method) would turn every Equidistant_Cylindrical into the ellipsoidal projection.
        actual = collections.defaultdict(set)
        for (t, code), (lname, ename) in self.names.items():
            actual[t].add(name_key(lname))
        actual["projection"] |= {name_key(n) for n in PROJECTIONS.values()} | list_names("QO_PROJLIST_ROWS")
        actual["method"] |= {name_key(n) for n in GT_METHOD_NAMES.values()}
        actual["vtmethod"] |= {name_key(n) for n in VT_METHOD_NAMES.values()}
        actual["parameter"] |= {name_key(n) for n, _ in PARAMS.values()}
        out = {}
        for t in SYN_TYPES:
            rows = list(given.get(t, []))
            keys = {(name_key(r[0]), name_key(r[2] or "")) for r in rows}
            seen_rows = set()
            for r in syn.get(t, []):
                k = (name_key(r[0]), name_key(r[2] or ""))
                if k in keys or (k, r[1]) in seen_rows:
                    continue
                if k[0] in actual[t] and k[0] != name_key(r[1]):
                    self.skipped["synonym: names another object of its type"] += 1
                    continue
                seen_rows.add((k, r[1]))
                rows.append(r)
            rows.sort(key=lambda r: (name_key(r[0]), name_key(r[2] or ""), r[1]))
            # A synonym that names two objects under one authority keeps only the first.
            dedup, last = [], None
            for r in rows:
                k = (name_key(r[0]), name_key(r[2] or ""))
                if k == last:
                    continue
                last = k
                dedup.append(r)
            out[t] = dedup
        return out


def list_names(macro):
    """Name keys of the rows of an in-code definition list, read from the list's row macro
    (each row names its record by the method's name in lower case)."""
    text = open(os.path.join(ROOT, "crs", "core", "qo_deflist_rows.h")).read()
    m = re.search(r"#define %s\(X(?:, Q)?\)(.*?)\n\n" % macro, text, re.S)
    return {name_key(r) for r in re.findall(r"\b[XQ]\((\w+)\)", m.group(1))} if m else set()


SYN_TYPES = ["angunit", "areaunit", "datum", "geogcs", "geogtran", "geoxyzcs", "htmethod", "hvcoordsys",
             "linunit", "method", "parameter", "paramunit", "primem", "projcs", "projection", "scaleunit",
             "spheroid", "timeunit", "vdatum", "vertcs", "verttran", "vtmethod"]

# Directory order and the data row layout of each type.
DIRECTORY = ["geogcs", "projcs", "vertcs", "geoxyzcs", "hvcoordsys", "datum", "vdatum", "geogtran", "verttran",
             "angunit", "linunit", "timeunit", "paramunit", "scaleunit", "areaunit", "primem", "spheroid",
             "method", "htmethod", "vtmethod", "projection", "parameter", "extent"]
ROW_TYPE = dict(geogcs="geogcs", projcs="projcs", vertcs="vertcs", geoxyzcs="compound", hvcoordsys="compound",
                datum="datum", vdatum="vdatum", geogtran="geogtran", verttran="verttran", linunit="linunit",
                areaunit="linunit", angunit="angunit", timeunit="angunit", paramunit="angunit",
                scaleunit="angunit", primem="primem", spheroid="spheroid", extent="extent")
AREAINFO_TYPES = ("geogcs", "projcs", "vertcs")
AREACODE_TYPES = ("geogcs", "projcs", "vertcs", "geoxyzcs", "hvcoordsys", "geogtran", "verttran")
ABBR = dict(geogcs="GCS", projcs="PCS", vertcs="VCS", geoxyzcs="XYZ", hvcoordsys="HVC", datum="DAT", vdatum="VDT",
            geogtran="GTF", verttran="VTF", linunit="LIN", angunit="ANG", timeunit="TIM", paramunit="PRM",
            scaleunit="DAZ", areaunit="ARE", primem="PRI", spheroid="SPH")


# ---------------------------------------------------------------------------------------------
# Emitting C++


def c_str(s):
    if s is None:
        return "nullptr"
    out = ['"']
    for b in s.encode("utf-8"):
        c = chr(b)
        if c in '"\\':
            out.append("\\" + c)
        elif 32 <= b < 127 and c != "?":
            out.append(c)
        else:
            out.append("\\%03o" % b)
    out.append('"')
    return "".join(out)


def c_num(v):
    if isinstance(v, float):
        r = repr(v)
        if "inf" in r or "nan" in r:
            raise ValueError(r)
        return r if ("." in r or "e" in r) else r + ".0"
    return str(v)


def c_val(v):
    if v is None or isinstance(v, str):
        return c_str(v)
    return c_num(v)


def row_text(r):
    return "{" + ", ".join(c_val(v) for v in r) + "}"


HEADER = ("// Generated by %s from the EPSG rows of proj.db (EPSG %s)%s. Do not edit.\n"
          "// %s\n#include \"crs/db/builtin/qo_db_builtin_tables.h\"\n\n")


class Writer:
    def __init__(self, gen, syn):
        self.g = gen
        self.syn = syn
        self.files = {}

    def emit_table(self, out, ctype, name, rows, extra=""):
        out.append("static const %s %s_rows[] = {\n" % (ctype, name))
        for r in rows:
            out.append("  " + row_text(r) + ",\n")
        if not rows:
            out.append("  {}\n")
        out.append("};\n")
        out.append("extern \"C\" const qo_db_builtin_tbl %s = {%s, %d, (int)sizeof(%s)};\n\n"
                   % (name, name + "_rows" if rows else "nullptr", len(rows), ctype))

    def type_file(self, t):
        g = self.g
        out = []
        rows = sorted(g.tables.get(t, []), key=(lambda r: r[0]) if t == "extent" else (lambda r: r[1]))
        rt = ROW_TYPE[t]
        ctype = "qo_db_builtin_%s_row" % rt
        out.append("static const %s %s_data_rows[] = {\n" % (ctype, t))
        for r in rows:
            out.append("  " + row_text(r) + ",\n")
        if not rows:
            out.append("  {}\n")
        out.append("};\n")
        if t in g.pools:
            pc, pv = g.pools[t]
            out.append("extern \"C\" const int qo_obj_%s_parm_macros[] = {\n" % t)
            for i in range(0, len(pc), 12):
                out.append("  " + ", ".join(str(x) for x in pc[i:i + 12]) + ",\n")
            out.append("};\nextern \"C\" const double qo_obj_%s_parm_values[] = {\n" % t)
            for i in range(0, len(pv), 6):
                out.append("  " + ", ".join(c_num(float(x)) for x in pv[i:i + 6]) + ",\n")
            out.append("};\n")
            pools = "qo_obj_%s_parm_macros, qo_obj_%s_parm_values" % (t, t)
        else:
            pools = "nullptr, nullptr"
        out.append("extern \"C\" const qo_db_builtin_data_tbl qo_obj_%s_data_tbl = {%s, %d, (int)sizeof(%s), %s};\n\n"
                   % (t, t + "_data_rows" if rows else "nullptr", len(rows), ctype, pools))
        if t == "extent":
            return out
        codes = [r[1] for r in rows]
        dep = g.deprecated.get(t, set())
        # Name index: by hash; equal hashes put current definitions before deprecated ones, then by code.
        idx = sorted(((str_hashcode(r[0]), r[1]) for r in rows), key=lambda x: (x[0], x[1] in dep, x[1]))
        out.append("static const qo_db_builtin_name_row %s_name_rows[] = {\n" % t)
        for i in range(0, len(idx), 6):
            out.append("  " + ", ".join("{%d, %d}" % x for x in idx[i:i + 6]) + ",\n")
        if not idx:
            out.append("  {}\n")
        out.append("};\nextern \"C\" const qo_db_builtin_name_tbl qo_obj_%s_name_tbl = {%s, %d};\n\n"
                   % (t, t + "_name_rows" if idx else "nullptr", len(idx)))
        self.emit_table(out, "qo_db_builtin_version_row", "qo_obj_%s_version_tbl" % t,
                        [(c, "EPSG", g.version) for c in codes])
        self.emit_table(out, "qo_db_builtin_description_row", "qo_obj_%s_description_tbl" % t,
                        [(c, g.descr[t][c]) for c in codes if c in g.descr[t]])
        self.emit_table(out, "qo_db_builtin_defstring_row", "qo_obj_%s_defstring_tbl" % t, self.macros(t, rows))
        self.emit_table(out, "qo_db_builtin_deprecated_row", "qo_obj_%s_deprecated_tbl" % t,
                        [(c, STATUS_DISCONTINUED) for c in sorted(dep)])
        self.emit_table(out, "qo_db_builtin_codechange_row", "qo_obj_%s_codechange_tbl" % t,
                        sorted(set(g.codechange.get(t, []))))
        if t in AREACODE_TYPES:
            self.emit_table(out, "qo_db_builtin_areacode_row", "qo_obj_%s_areacode_tbl" % t,
                            [(c,) + g.areas[t].get(c, (0, -1.0)) for c in codes])
        if t in AREAINFO_TYPES:
            info = []
            for c in codes:
                ext = g.areas[t].get(c, (0, 0))[0]
                if ext in g.extent_names:
                    area = g.extent_names[ext]
                    info.append((c, area.split(" - ")[0], area))
            self.emit_table(out, "qo_db_builtin_areainfo_row", "qo_obj_%s_areainfo_tbl" % t, info)
        if t in ("geogcs", "vertcs"):
            pairs = sorted(g.gcsvcs, key=(lambda p: (p[0], p[1])) if t == "geogcs" else (lambda p: (p[1], p[0])))
            self.emit_table(out, "qo_db_builtin_gcsvcs_row", "qo_obj_%s_gcsvcs_tbl" % t, pairs)
        if t in ("geogtran", "verttran"):
            self.emit_table(out, "qo_db_builtin_exception_row", "qo_obj_%s_exception_tbl" % t, [])
        return out

    def macros(self, t, rows):
        """Definition macro names: "QO_" + type abbreviation + "_" + name in capitals without its
        "GCS_" or "D_" prefix; a name met again (under the name comparison) gets its code appended."""
        seen, out = set(), []
        for r in rows:
            name = r[0]
            for prefix in ("GCS_", "D_"):
                if t in ("geogcs", "datum") and name.startswith(prefix):
                    name = name[len(prefix):]
            # Macro names are constant-style words: a plus sign kept in the name is left out.
            base = "QO_%s_%s" % (ABBR[t], name.replace("+", "").upper())
            m = base[:79]
            if name_key(m) in seen:
                suffix = "_%d" % r[1]
                m = base[:79 - len(suffix)] + suffix
            seen.add(name_key(m))
            out.append((r[1], m))
        out.sort(key=lambda x: name_key(x[1]))
        return out

    def synonym_file(self, types):
        out = []
        for t in types:
            rows = self.syn[t]
            out.append("static const qo_synonym_entry %s_syn_rows[] = {\n" % t)
            for r in rows:
                out.append("  " + row_text(r) + ",\n")
            if not rows:
                out.append("  {}\n")
            out.append("};\n")
            out.append("extern \"C\" const qo_synonym_table qo_obj_%s_synonym_tbl = {%s, %d};\n"
                       % (t, t + "_syn_rows" if rows else "nullptr", len(rows)))
            out.append("extern \"C\" const qo_synonym_table* qo_obj_%s_synonym_tbl_rtn(void) "
                       "{ return &qo_obj_%s_synonym_tbl; }\n\n" % (t, t))
        return out

    def directory_file(self):
        out = []
        for t in DIRECTORY:
            has_data = t in ROW_TYPE
            side = has_data and t != "extent"
            ref = lambda kind, cond: ("&qo_obj_%s_%s_tbl" % (t, kind)) if cond else "nullptr"
            out.append("  {0x%x, %s, %s, %s, %s, %s, %s, %s, %s, %s, %s, %s, %s},\n" % (
                T[t], ref("deprecated", side), ref("codechange", side),
                ("qo_obj_%s_synonym_tbl_rtn" % t) if t != "extent" else "nullptr",
                ref("data", has_data), ref("name", side), ref("version", side), ref("defstring", side),
                ref("areainfo", t in AREAINFO_TYPES), ref("areacode", t in AREACODE_TYPES),
                ref("description", side), ref("exception", t in ("geogtran", "verttran")),
                ref("gcsvcs", t in ("geogcs", "vertcs"))))
        return (["extern \"C\" const qo_db_builtin_obj_data_row qo_db_builtin_obj_data[] = {\n"] + out +
                ["  {0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "
                 "nullptr, nullptr},\n};\n"])

    def write_all(self, spl_note):
        groups = {
            "geogcs": ["geogcs"], "projcs": ["projcs"], "vertcs": ["vertcs", "geoxyzcs", "hvcoordsys"],
            "datums": ["datum", "vdatum", "spheroid", "primem"], "transformations": ["geogtran", "verttran"],
            "units": ["angunit", "linunit", "timeunit", "paramunit", "scaleunit", "areaunit"],
            "extents": ["extent"],
        }
        self.g.tables.setdefault("areaunit", [])
        files = {}
        for fname, types in groups.items():
            body = []
            for t in types:
                body += self.type_file(t)
            files["qo_db_builtin_%s.cpp" % fname] = ("The definition rows and side tables of %s." % ", ".join(types), body)
        files["qo_db_builtin_synonyms_projcs.cpp"] = ("The synonym table of projected systems.",
                                                      self.synonym_file(["projcs"]))
        files["qo_db_builtin_synonyms.cpp"] = ("The synonym tables of every type but projected systems.",
                                               self.synonym_file([t for t in SYN_TYPES if t != "projcs"]))
        files["qo_db_builtin_directory.cpp"] = ("The directory of the built-in tables, one row per object type.",
                                                self.directory_file())
        os.makedirs(OUT_DIR, exist_ok=True)
        for fname, (what, body) in files.items():
            text = HEADER % (SCRIPT, self.g.version, spl_note, what) + "".join(body)
            with open(os.path.join(OUT_DIR, fname), "w") as f:
                f.write(text)
            # The layer's source glob reads one folder only, so each table file is compiled through
            # a one-line unit beside the layer's other sources.
            wrap = os.path.join(WRAP_DIR, "qo_db_builtin_unit_" + fname[len("qo_db_builtin_"):])
            with open(wrap, "w") as f:
                f.write("// Compiles the generated table file crs/db/builtin/%s (made by %s)\n"
                        "// as one unit of the crs/db layer.\n#include \"crs/db/builtin/%s\"\n"
                        % (fname, SCRIPT, fname))
        return sorted(files)


# ---------------------------------------------------------------------------------------------
# Expectations for the tests: values straight from proj.db, in SI units.


def write_expect(g):
    sph = {r[1]: r for r in g.tables["spheroid"]}
    dat = {r[1]: r for r in g.tables["datum"]}
    gcs = {r[1]: r for r in g.tables["geogcs"]}
    pm = {r[1]: r for r in g.tables["primem"]}
    lines = ["# Generated by %s from proj.db (EPSG %s). Values straight from proj.db, in metres and radians." %
             (SCRIPT, g.version),
             "# gcs code datum spheroid a inv_f primem_lon_rad angunit_rad name",
             "# pcs code gcs projection linunit_m angunit_rad n {param si}... name",
             "# vcs code vdatum linunit_m direction name"]

    def gcs_line(code):
        _, _, d, p, u = gcs[code]
        ell = dat[d][2]
        a, invf, b, auom = g.db.execute("SELECT semi_major_axis, inv_flattening, semi_minor_axis, uom_code FROM "
                                        "ellipsoid WHERE auth_name = 'EPSG' AND code = ?", (ell,)).fetchone()
        if invf is None:
            invf = a / (a - b) if a != b else 0.0
        lon, luom = g.db.execute("SELECT longitude, uom_code FROM prime_meridian WHERE auth_name = 'EPSG' AND code = ?",
                                 (p,)).fetchone()
        return "gcs %d %d %d %r %r %r %r %s" % (code, d, ell, g.units.to_si(a, auom), float(invf),
                                               g.units.to_si(lon, luom), g.units.factor(u), g.names[("geogcs", code)][0])
    # Every tenth geographic system, projected systems spread over all methods, every fourth vertical.
    for code in sorted(gcs)[::6]:
        lines.append(gcs_line(code))
    by_prj = collections.defaultdict(list)
    for e in g.expect:
        by_prj[e[3]].append(e)
    picked = []
    for prj, es in sorted(by_prj.items()):
        picked += es[::max(1, len(es) // 20)] if len(es) > 20 else es
    for _, code, base, prj, uom, linf, angf, si in sorted(picked, key=lambda e: e[1]):
        parts = " ".join("%d %r" % (k, float(v)) for k, v in sorted(si.items()))
        lines.append("pcs %d %d %d %r %r %d %s %s" % (code, base, prj, linf, angf, len(si), parts,
                                                     g.names[("projcs", code)][0]))
    for r in sorted(g.tables["vertcs"], key=lambda r: r[1])[::3]:
        lines.append("vcs %d %d %r %r %s" % (r[1], r[2], g.units.factor(r[3]), r[5], r[0]))
    with open(EXPECT, "w") as f:
        f.write("\n".join(lines) + "\n")
    return len(lines) - 4


def spatialite_names(path, gen):
    if path is None:
        exe = shutil.which("spatialite")
        if exe is None:
            return None
        tmp = tempfile.mkdtemp()
        path = os.path.join(tmp, "srs.sqlite")
        subprocess.run([exe, path, "SELECT InitSpatialMetadata(1);"], check=True, capture_output=True)
    db = sqlite3.connect(path)
    out = {}
    for srid, name in db.execute("SELECT srid, ref_sys_name FROM spatial_ref_sys WHERE lower(auth_name) = 'epsg'"):
        for t in ("geogcs", "projcs", "vertcs"):
            if (t, srid) in gen.names:
                out[(t, srid)] = name
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--proj-db", default="/usr/share/proj/proj.db")
    ap.add_argument("--spatialite-db", default=None)
    ap.add_argument("--no-spatialite", action="store_true")
    a = ap.parse_args()
    db = sqlite3.connect("file:%s?mode=ro" % a.proj_db, uri=True)
    g = Gen(db, None)
    g.gen_units()
    g.gen_spheroids()
    g.gen_primems()
    g.gen_datums()
    g.gen_geogcs()
    g.gen_projcs()
    g.gen_vertcs()
    g.gen_compound()
    g.gen_geogtran()
    g.gen_verttran()
    g.gen_extents()
    g.gen_codechanges()
    spl_note = ""
    if not a.no_spatialite:
        g.spl = spatialite_names(a.spatialite_db, g)
        if g.spl is None:
            print("spatialite not found: no SpatiaLite synonyms", file=sys.stderr)
        else:
            spl_note = " and SpatiaLite reference-system names"
    syn = g.synonyms()
    files = Writer(g, syn).write_all(spl_note)
    n = write_expect(g)
    for t in DIRECTORY:
        if t in g.tables:
            print("%-10s %6d rows  %5d synonyms" % (t, len(g.tables[t]), len(syn.get(t, []))))
    print("expectations: %d lines; files: %s" % (n, ", ".join(files)))
    for k, v in sorted(g.skipped.items()):
        print("skipped %5d  %s" % (v, k))


if __name__ == "__main__":
    main()
