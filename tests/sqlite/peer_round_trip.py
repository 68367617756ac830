#!/usr/bin/python3
"""Peer side of the geometry round trip (tests/sqlite/peer_round_trip_test.cpp), run with
Debian's interpreter, which has GDAL's and shapely's bindings.

  encode IN OUT  IN holds "label<TAB>wkt" lines; OUT gets "label<TAB>writer<TAB>hex" lines: the
                 geometry as OGR writes it (ISO and flag-form type words, both byte orders) and as
                 shapely writes it (both byte orders; shapely carries no measures, so only the
                 kinds without M).
  check IN GPKG  IN holds "label<TAB>reader<TAB>expected<TAB>actual" lines, where expected and
                 actual are "wkt:TEXT", "wkb:HEX" or "gpkg:FID" (feature FID of layer rt of the
                 GeoPackage GPKG); reader is "ogr" (actual read by OGR) or "shapely" (actual read
                 by shapely, compared without measures). The expected side is always read by OGR.
                 Prints one line per geometry that differs; nothing when all agree.

Two geometries agree when they have the same kind, the same dimensions, the same emptiness and
the same coordinates (to 1e-9) in the same order of parts and rings; a ring may start at another
vertex and run the other way (writers orient rings as their model wants).
"""
import struct
import sys

from osgeo import gdal, ogr

ogr.UseExceptions()
gdal.PushErrorHandler("CPLQuietErrorHandler")


def ring_key(points):
    """A closed ring without its closing point, from its least vertex, in the lesser direction."""
    open_ring = points[:-1] if len(points) > 1 and points[0] == points[-1] else points
    if not open_ring:
        return tuple(points)
    best = None
    for seq in (open_ring, open_ring[::-1]):
        k = seq.index(min(seq))
        rotated = tuple(seq[k:] + seq[:k])
        best = rotated if best is None or rotated < best else best
    return best


def rounded(values):
    return tuple(round(v, 9) + 0.0 for v in values)


def ogr_points(g, z, m):
    out = []
    for i in range(g.GetPointCount()):
        p = [g.GetX(i), g.GetY(i)]
        if z:
            p.append(g.GetZ(i))
        if m:
            p.append(g.GetM(i))
        out.append(rounded(p))
    return out


def ogr_canon(g, drop_m=False):
    """kind, z, m, empty, coordinates of an OGR geometry."""
    flat = ogr.GT_Flatten(g.GetGeometryType())
    name = ogr.GeometryTypeToName(flat).upper().replace(" ", "")
    z, m = bool(g.Is3D()), bool(g.IsMeasured()) and not drop_m
    return (name, z, m, bool(g.IsEmpty()), ogr_body(g, flat, z, m))


def ogr_body(g, flat, z, m):
    if flat in (ogr.wkbPoint, ogr.wkbLineString):
        return tuple(ogr_points(g, z, m)) if not g.IsEmpty() else ()
    if flat == ogr.wkbPolygon:
        return tuple(ring_key(ogr_points(g.GetGeometryRef(i), z, m)) for i in range(g.GetGeometryCount()))
    sub = {ogr.wkbMultiPoint: ogr.wkbPoint, ogr.wkbMultiLineString: ogr.wkbLineString,
           ogr.wkbMultiPolygon: ogr.wkbPolygon}[flat]
    return tuple(ogr_body(g.GetGeometryRef(i), sub, z, m) for i in range(g.GetGeometryCount()))


def shapely_canon(g):
    """The same form from a shapely geometry (no measures). shapely keeps no z on an empty
    geometry: an empty one answers None for z, which matches either."""
    name = g.geom_type.upper()
    z = bool(g.has_z) if not g.is_empty else None
    return (name, z, False, bool(g.is_empty), shapely_body(g, z))


def shapely_body(g, z):
    if g.is_empty:
        return ()
    kind = g.geom_type
    pts = lambda coords: [rounded(c[:3] if z else c[:2]) for c in coords]
    if kind in ("Point", "LineString"):
        return tuple(pts(g.coords))
    if kind == "Polygon":
        return tuple(ring_key(pts(r.coords)) for r in [g.exterior] + list(g.interiors))
    return tuple(shapely_body(part, z) for part in g.geoms)


def same(expected, actual):
    if actual[1] is None:  # shapely's empty geometry: z unknown
        expected = expected[:1] + (None,) + expected[2:]
    return expected == actual


def flag_form(wkb):
    """The WKB with every ISO type word (1000 Z, 2000 M, 3000 ZM) in flag form."""
    out = bytearray(wkb)

    def walk(pos):
        order = "<" if out[pos] == 1 else ">"
        code = struct.unpack_from(order + "I", out, pos + 1)[0]
        base, dim = code % 1000, code // 1000
        flags = (0x80000000 if dim in (1, 3) else 0) | (0x40000000 if dim in (2, 3) else 0)
        struct.pack_into(order + "I", out, pos + 1, base | flags)
        width = 8 * (2 + (dim in (1, 3)) + (dim in (2, 3)))
        pos += 5
        if base == 1:
            return pos + width
        count = struct.unpack_from(order + "I", out, pos)[0]
        pos += 4
        if base == 2:
            return pos + count * width
        if base == 3:
            for _ in range(count):
                n = struct.unpack_from(order + "I", out, pos)[0]
                pos += 4 + n * width
            return pos
        for _ in range(count):
            pos = walk(pos)
        return pos

    walk(0)
    return bytes(out)


def encode(inp, outp):
    try:
        from shapely import wkt as swkt, wkb as swkb
    except ImportError:
        swkt = None
    lines = []
    for line in open(inp):
        label, text = line.rstrip("\n").split("\t")
        g = ogr.CreateGeometryFromWkt(text)
        for order, tag in ((ogr.wkbNDR, "ndr"), (ogr.wkbXDR, "xdr")):
            iso = bytes(g.ExportToIsoWkb(order))
            lines.append((label, "ogr-iso-" + tag, iso.hex()))
            lines.append((label, "ogr-flag-" + tag, flag_form(iso).hex()))
        if swkt is not None and not g.IsMeasured():
            s = swkt.loads(text)
            for big, tag in ((False, "ndr"), (True, "xdr")):
                lines.append((label, "shapely-" + tag, swkb.dumps(s, big_endian=big).hex()))
    with open(outp, "w") as f:
        for row in lines:
            f.write("\t".join(row) + "\n")
    if swkt is None:
        print("shapely is missing: tools/deps.sh installs python3-shapely")


def load_ogr(source, layer):
    kind, _, value = source.partition(":")
    if kind == "wkt":
        return ogr.CreateGeometryFromWkt(value)
    if kind == "wkb":
        return ogr.CreateGeometryFromWkb(bytes.fromhex(value))
    feature = layer.GetFeature(int(value))
    return feature.GetGeometryRef().Clone()


def load_shapely(source):
    from shapely import wkt as swkt, wkb as swkb
    kind, _, value = source.partition(":")
    return swkt.loads(value) if kind == "wkt" else swkb.loads(bytes.fromhex(value))


def check(inp, gpkg):
    ds = gdal.OpenEx(gpkg, gdal.OF_VECTOR) if gpkg != "-" else None
    layer = ds.GetLayerByName("rt") if ds else None
    bad = 0
    for line in open(inp):
        label, reader, expected, actual = line.rstrip("\n").split("\t")
        try:
            want_geometry = load_ogr(expected, layer)
            if reader == "shapely":
                want = ogr_canon(want_geometry, drop_m=True)
                got = shapely_canon(load_shapely(actual))
            else:
                want = ogr_canon(want_geometry)
                got = ogr_canon(load_ogr(actual, layer))
        except Exception as e:  # a reader refusing the value is a disagreement too
            want, got = "readable", "%s: %s" % (type(e).__name__, e)
        if not same(want, got):
            bad += 1
            if bad <= 40:
                print("%s [%s] %s\n  expected %s\n  got      %s" % (label, reader, actual[:120], want, got))
    if bad > 40:
        print("... %d disagreements in all" % bad)


if __name__ == "__main__":
    if sys.argv[1] == "encode":
        encode(sys.argv[2], sys.argv[3])
    else:
        check(sys.argv[2], sys.argv[3])
