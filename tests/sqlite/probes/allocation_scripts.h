// The script that the allocation-failure probes run: a native catalog and a GeoPackage, each
// built, written, indexed, queried and checked by the SQL functions of the extension. One
// statement a line; the whole script runs under allocation_failure_probe, each statement of it
// alone under call_failure_probe.
#pragma once

// Two SQL texts that sweep_script cuts at each newline, so a statement must fit on one line and
// the last needs its newline or it is dropped. Each statement builds on the tables and rows left
// by those before it, and one that fails ends the script there. The line's position is its name,
// native.5 for the spatial index, so an inserted line renumbers all that follow. Statements 23 to
// 27 here, from BEGIN to COMMIT, are executed but not probed singly: the text "BEGIN;" is matched
// exactly and the rest find autocommit off. That leaves 23 of 28 to be counted.
const char kNativeScript[] = R"(SELECT CreateOGCTables();
CREATE TABLE parcels(id INTEGER PRIMARY KEY, name TEXT);
SELECT AddGeometryColumn(NULL, 'parcels', 'shape', 32632, 'multipolygon');
INSERT INTO parcels(name, shape) VALUES ('a', ST_GeomFromText('POLYGON ((500000 5000000, 500100 5000000, 500100 5000100, 500000 5000100, 500000 5000000))', 32632));
SELECT CreateSpatialIndex(NULL, 'parcels', 'shape', 'RTREEXY');
INSERT INTO parcels(name, shape) VALUES ('b', ST_GeomFromText('POLYGON ((500050 5000050, 500150 5000050, 500150 5000150, 500050 5000150, 500050 5000050))', 32632));
INSERT INTO parcels(name, shape) SELECT 'c' || id, ST_GeomFromText('POLYGON ((500200 5000000, 500300 5000000, 500300 5000100, 500200 5000000))', 32632) FROM parcels;
CREATE TABLE sites(id INTEGER PRIMARY KEY);
SELECT AddGeometryColumn(NULL, 'sites', 'geom', 4326, 'point');
INSERT INTO sites(geom) SELECT ST_Transform(ST_Point(500000 + 10 * id, 5000000, 32632), 4326) FROM parcels;
UPDATE parcels SET shape = ST_Buffer(shape, 5) WHERE name = 'a';
SELECT ST_AsText(ST_Intersection(a.shape, b.shape)) FROM parcels a, parcels b WHERE a.id < b.id;
SELECT ST_Area(ST_Union(a.shape, b.shape)) FROM parcels a, parcels b WHERE a.id < b.id;
SELECT ST_AsText(ST_Aggr_Union(shape)) FROM parcels;
SELECT p.name FROM parcels p WHERE p.id IN (SELECT rowid FROM st_vtspindex_interface WHERE f_table_name = 'parcels' AND filter_shape = ST_Point(500060, 5000060, 32632));
SELECT ST_AsGML(shape) FROM parcels;
SELECT ST_AsText(ST_Transform(shape, 4326)) FROM parcels;
INSERT INTO parcels(name, shape) VALUES ('d', ST_GeomFromText('POLYGON ((500400 5000000, 500500 5000000, 500500 5000100, 500400 5000000))', 32632));
DELETE FROM parcels WHERE name = 'b';
CREATE TABLE polygons(g BLOB);
INSERT INTO polygons(g) VALUES (ST_GeomFromText('POLYGON ((500000 5000000, 500100 5000000, 500100 5000100, 500000 5000000))', 32632));
CREATE TABLE roads(id INTEGER PRIMARY KEY, geom BLOB);
BEGIN;
INSERT INTO st_geometry_columns(f_table_name, f_geometry_column, geometry_type, coord_dimension, srid, spatial_index_type) VALUES ('roads', 'geom', 6, 2, 32632, 'NONE');
INSERT INTO roads(geom) SELECT g FROM polygons;
INSERT INTO roads(geom) SELECT g FROM polygons;
COMMIT;
INSERT INTO roads(geom) SELECT g FROM polygons;
)";

// Runs in a database file of its own, so sites, polygons and roads do not clash with the tables of
// those names above. With no transaction in it, all 20 statements are probed singly, as gpkg.1 to
// gpkg.20. Row order matters for the queries: gpkg.6 copies the one row present, giving 'copy 1',
// and gpkg.7 adds 'field', so the self-join on a.id < b.id compares three pairs. The point 7.445,
// 46.945 lies inside 'meadow' and its copy but west of 'field', which starts at 7.46. The roads
// table is registered by plain INSERTs, which must precede the rows written to it if those are to
// meet a registered column.
const char kGeoPackageScript[] = R"(SELECT CreateGpkgTables();
CREATE TABLE sites(id INTEGER PRIMARY KEY, name TEXT);
SELECT AddGeometryColumn(NULL, 'sites', 'geom', 4326, 'multipolygon');
INSERT INTO sites(name, geom) VALUES ('meadow', ST_GeomFromText('POLYGON ((7.44 46.94, 7.45 46.94, 7.45 46.95, 7.44 46.95, 7.44 46.94))', 4326));
SELECT CreateSpatialIndex(NULL, 'sites', 'geom', 'RTREEXY');
INSERT INTO sites(name, geom) SELECT 'copy ' || id, geom FROM sites;
INSERT INTO sites(name, geom) VALUES ('field', ST_GeomFromText('POLYGON ((7.46 46.94, 7.48 46.94, 7.48 46.96, 7.46 46.94))', 4326));
SELECT name FROM sites WHERE id IN (SELECT rowid FROM temp.st_gpvtspindex_interface WHERE f_table_name = 'sites' AND filter_shape = ST_Point(7.445, 46.945, 4326));
SELECT ST_AsText(ST_Intersection(a.geom, b.geom)) FROM sites a, sites b WHERE a.id < b.id;
SELECT ST_Area(geom, 'meter') FROM sites;
SELECT ST_AsGML(geom) FROM sites;
UPDATE sites SET geom = ST_Buffer(geom, 0.001) WHERE name = 'field';
SELECT CheckGpkgMetadata();
CREATE TABLE polygons(g BLOB);
INSERT INTO polygons(g) VALUES (ST_GeomFromText('POLYGON ((7.44 46.94, 7.45 46.94, 7.45 46.95, 7.44 46.94))', 4326));
CREATE TABLE roads(id INTEGER PRIMARY KEY, geom BLOB);
INSERT INTO gpkg_contents(table_name, data_type, srs_id) VALUES ('roads', 'features', 4326);
INSERT INTO gpkg_geometry_columns(table_name, column_name, geometry_type_name, srs_id, z, m) VALUES ('roads', 'geom', 'MULTIPOLYGON', 4326, 0, 0);
INSERT INTO roads(geom) SELECT g FROM polygons;
INSERT INTO roads(geom) SELECT g FROM polygons;
)";
