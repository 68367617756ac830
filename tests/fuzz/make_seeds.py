#!/usr/bin/python3
# Writes the small seed corpus of the decoder fuzz targets into corpus/<target>/. Each seed is
# the target's control byte(s) followed by a valid encoding of a small shape, so the fuzzer
# starts from inputs that reach deep into each reader. Run from anywhere; files are rewritten.
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def put(target, name, data):
    d = os.path.join(HERE, "corpus", target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


# ---- compressed feature: control, point count (2 bytes LE), byte string ----
def varint(v):
    neg, mag = v < 0, abs(v)
    b = (mag & 0x3F) | (0x40 if neg else 0)
    mag >>= 6
    out = bytearray()
    while mag:
        out.append(b | 0x80)
        b = mag & 0x7F
        mag >>= 7
    out.append(b)
    return bytes(out)


def deltas(values):
    return [values[0]] + [values[i] - values[i - 1] for i in range(1, len(values))]


def feature(control, pts, z=None, m=None, anno=b"", abits=0, cad=None, high=0, raw=None):
    content = (1 if z else 0) | (2 if m else 0) | (4 if anno else 0) | (8 if cad is not None else 0)
    if high:
        content |= 0x10
    if raw is not None:
        body = raw
    else:
        xs, ys = deltas([p[0] for p in pts]), deltas([p[1] for p in pts])
        body = b"".join(varint(x) + varint(y) for x, y in zip(xs, ys))
        for arr in (z, m):
            if arr:
                body += b"".join(varint(v) for v in deltas(arr))
    body += anno
    if cad is not None:
        body += varint(len(cad)) + cad
    length = varint(len(body)).ljust(4, b"\0")
    head = length + bytes([0, content, abits, high])
    return bytes([control]) + struct.pack("<H", len(pts)) + head + body


ENT = {"point": 1, "line": 2, "simple": 3, "area": 4, "multiline": 6, "multiarea": 8}
MODE1 = 0x10
put("comp_feature", "point", feature(ENT["point"] | MODE1, [(1000, 2000)]))
put("comp_feature", "line_zm_separator",
    feature(ENT["multiline"] | MODE1, [(10, 10), (20, 15), (-1, 0), (30, 30), (40, 5)],
            z=[1, 2, 0, 4, 5], m=[7, 8, -1, 9, 10]))
put("comp_feature", "square",
    feature(ENT["area"] | MODE1, [(0, 0), (0, 100), (100, 100), (100, 0), (0, 0)]))
anno = (varint(-5) + varint(0) + varint(70000) + varint(0) + struct.pack("<4d", 1, 2.5, 3, 4)
        + varint(1) + varint(1) + varint(50) + varint(60))
put("comp_feature", "anno_cad", feature(ENT["point"] | 0xC0, [(1, 2)], anno=anno, abits=1,
                                          cad=b"xyz"))
circle = struct.pack(">IIqqqi", 1, 0, 500, 600, 10, 20)
put("comp_feature", "circle", feature(ENT["area"] | MODE1, [(0, 0)] * 20, high=1, raw=circle))


# ---- WKB: control, bytes ----
def wkb_point(x, y, order="<", code=1, extra=()):
    return bytes([1 if order == "<" else 0]) + struct.pack(order + "I" + "d" * (2 + len(extra)),
                                                           code, x, y, *extra)


def wkb_ring(pts, order="<"):
    return struct.pack(order + "I", len(pts)) + b"".join(struct.pack(order + "dd", *p) for p in pts)


SQUARE = [(0, 0), (10, 0), (10, 10), (0, 10), (0, 0)]
HOLE = [(2, 2), (2, 4), (4, 4), (4, 2), (2, 2)]
put("wkb", "point", b"\0" + wkb_point(1, 2))
put("wkb", "point_zm_be", b"\0" + wkb_point(1, 2, ">", 3001, (3, 4)))
put("wkb", "line_z", b"\0" + b"\1" + struct.pack("<II", 1002, 3)
    + b"".join(struct.pack("<ddd", x, y, z) for x, y, z in [(0, 0, 1), (5, 5, 2), (9, 1, 3)]))
poly = b"\1" + struct.pack("<II", 3, 2) + wkb_ring(SQUARE)[0:4] + wkb_ring(SQUARE)[4:] + wkb_ring(HOLE)
put("wkb", "polygon_hole", b"\0" + poly)
put("wkb", "polygon_trusted", b"\1" + poly)
far = [(x + 20, y) for x, y in SQUARE]
put("wkb", "multipolygon_be", b"\0" + b"\0" + struct.pack(">II", 6, 2)
    + b"\0" + struct.pack(">II", 3, 1) + wkb_ring(SQUARE, ">")
    + b"\0" + struct.pack(">II", 3, 1) + wkb_ring(far, ">"))
put("wkb", "multipoint", b"\0" + b"\1" + struct.pack("<II", 4, 2) + wkb_point(1, 2) + wkb_point(3, 4))
put("wkb", "multiline_mixed_order", b"\0" + b"\0" + struct.pack(">II", 5, 2)
    + b"\1" + struct.pack("<II", 2, 2) + struct.pack("<4d", 0, 0, 1, 1)
    + b"\0" + struct.pack(">II", 2, 2) + struct.pack(">4d", 5, 5, 6, 7))

# ---- WKT: control (expected kind 0, any), text ----
for name, text in [("point", "POINT (1 2)"), ("point_zm", "POINT ZM (1 2 3 4)"),
                   ("multipoint", "MULTIPOINT ((1 2), (3 4))"),
                   ("line_m", "LINESTRING M (0 0 1, 5 5 2, 9 1 3)"),
                   ("polygon_hole", "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (2 2, 2 4, 4 4, 4 2, 2 2))"),
                   ("multiline", "MULTILINESTRING ((0 0, 1 1), (5 5, 6 7))"),
                   ("multipolygon_z", "MULTIPOLYGON Z (((0 0 1, 10 0 1, 10 10 1, 0 10 1, 0 0 1)),"
                                      " ((20 0 2, 30 0 2, 30 10 2, 20 10 2, 20 0 2)))"),
                   ("empty", "POLYGON EMPTY")]:
    put("wkt", name, b"\0" + text.encode())


# ---- shape buffer: control, record ----
def box(pts):
    xs, ys = [p[0] for p in pts], [p[1] for p in pts]
    return struct.pack("<4d", min(xs), min(ys), max(xs), max(ys))


def multi(kind, parts, z=False, m=False):
    pts = [p for part in parts for p in part]
    starts, at = [], 0
    for part in parts:
        starts.append(at)
        at += len(part)
    rec = struct.pack("<i", kind) + box(pts) + struct.pack("<ii", len(parts), len(pts))
    rec += struct.pack("<%di" % len(parts), *starts)
    rec += b"".join(struct.pack("<dd", *p) for p in pts)
    for on, base in ((z, 1.0), (m, 100.0)):
        if on:
            vals = [base + i % (len(pts) - 1) for i in range(len(pts))]
            rec += struct.pack("<dd", min(vals), max(vals)) + struct.pack("<%dd" % len(vals), *vals)
    return rec


put("shape_buffer", "point", b"\0" + struct.pack("<idd", 1, 1, 2))
put("shape_buffer", "point_z", b"\0" + struct.pack("<idddd", 11, 1, 2, 3, 4))
put("shape_buffer", "polyline", b"\0" + multi(3, [[(0, 0), (5, 5), (9, 1)], [(20, 20), (21, 25)]]))
put("shape_buffer", "polygon_hole", b"\4" + multi(5, [SQUARE, HOLE]))
put("shape_buffer", "polygon_zm", b"\0" + multi(15, [SQUARE], z=True, m=True))
put("shape_buffer", "multipoint_m", b"\0" + struct.pack("<i", 28) + box([(1, 2), (3, 4)])
    + struct.pack("<i", 2) + struct.pack("<4d", 1, 2, 3, 4) + struct.pack("<4d", 5, 6, 5, 6))


# ---- SQL: control (bit 0 GeoPackage, bit 1 text), function selector, value ----
# Native blobs as the extension writes them (SRID 4326), then WKB, GeoPackage blobs and texts.
NATIVE = {
    "circle": "64E610000C000000100880C88CBEC91780D8EBFE931880D8EBFE931880E8CABFDE182400000000100001"
              "00000001000000000000005F75E7840000000061C9F36800000000012A05F2000000000C",
    "point": "64E610000100000004010C0000000000000080A8B3D7AB1780D08991B317",
    "multipolygon": "64E610000B00000018488080DD9DA4178080DD9DA41780B0FADF831980B0FADF83190106940100000000"
                    "00008080DD9DA4178080DD9DA4178090DFC04A00008090DFC04AC090DFC04A0000C090DFC04AC180DD9D"
                    "A417C080DD9DA41781A09B9FB91880A09B9FB9188090DFC04A00008090DFC04AC090DFC04A0000C090DF"
                    "C04A",
    "polygon_hole": "64E610000A000000100886010000000000008080DD9DA4178080DD9DA4178090DFC04A00008090DFC0"
                    "4AC090DFC04A0000C090DFC04A80D0ACF30E80D0ACF30E0080D0ACF30E80D0ACF30E0000C0D0ACF30EC0"
                    "D0ACF30E00",
    "line_zm": "64E61000020000000F04260000000003000080A8B3D7AB1780B0B0AA951780A0D9E61D80E8888743B0FCD9B9"
               "07C0F104A0C2E2B90780B518",
    "multiline": "64E61000050000001444010338000000000000008080DD9DA4178080DD9DA41780A8D6B90780A8D6B907C1"
                 "A8B3D7AB17C0A8B3D7AB1781C88CBEC91780C88CBEC91780A8D6B90780D0ACF30E",
}
for i, (name, hexed) in enumerate(sorted(NATIVE.items())):
    put("sql", "native_" + name, bytes([0, 7 * i]) + bytes.fromhex(hexed))
put("sql", "native_empty", bytes([0, 3]))


def gpkg(srs_id, wkb):
    return b"GP\0\1" + struct.pack("<i", srs_id) + wkb


put("sql", "gpkg_point", bytes([1, 5]) + gpkg(4326, wkb_point(1, 2)))
put("sql", "gpkg_polygon_hole", bytes([1, 11]) + gpkg(4326, poly))
put("sql", "gpkg_multipolygon_be", bytes([1, 17]) + gpkg(0, b"\0" + struct.pack(">II", 6, 2)
    + b"\0" + struct.pack(">II", 3, 1) + wkb_ring(SQUARE, ">")
    + b"\0" + struct.pack(">II", 3, 1) + wkb_ring(far, ">")))
put("sql", "wkb_polygon_hole", bytes([0, 23]) + poly)
for i, text in enumerate(["POINT (1 2)", "MULTIPOLYGON Z (((0 0 1, 10 0 1, 10 10 1, 0 10 1, 0 0 1)),"
                          " ((20 0 2, 30 0 2, 30 10 2, 20 10 2, 20 0 2)))",
                          "LINESTRING M (0 0 1, 5 5 2, 9 1 3)"]):
    put("sql", "text_%d" % i, bytes([2 | (i & 1), 29 + 6 * i]) + text.encode())
