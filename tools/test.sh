#!/bin/bash
# Installs what is missing, builds both deliverables with the tests, and runs every test, once
# with the libraries as delivered and once with their AddressSanitizer/UndefinedBehaviorSanitizer
# forms.
set -e
cd "$(dirname "$0")/.."
bash tools/deps.sh
JOBS=$(nproc)
# One build holds both passes: the libraries optimised without debug information, and beside
# them their ASan/UBSan forms, at -O1 with line tables (build/san/). The test programs compile
# once, unoptimised, and are linked twice: <name> with the plain libraries, <name>_san with the
# sanitizer forms (the quillet form of each layer program and the morvane entry tests; the plain
# pass runs both forms). tools/run.sh configures build/ the same way and builds the extension
# alone. The benchmarks, which no test runs, are built only with QUILLET_BENCH=1.
SANITIZE=ON
[ "${QUILLET_SKIP_SANITIZE:-0}" = 1 ] && SANITIZE=OFF
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DQUILLET_SANITIZE_FORMS=$SANITIZE \
  -DQUILLET_BENCH="$([ "${QUILLET_BENCH:-0}" = 1 ] && echo ON || echo OFF)" >/dev/null
cmake --build build -j "$JOBS"
# The plain tests and the sanitizer forms side by side, the longest first. Sweeps beside the
# peers and the allocation-failure sweeps take a sample; switches in the environment take the
# whole sets (README, "Developer notes"), among them QUILLET_OOM_FULL=1 (every failure point),
# QUILLET_CONIC_SEAM_ALL=1, QUILLET_POLAR_RINGS_ALL=1, QUILLET_MERCATOR_SEAM_ALL=1 and
# QUILLET_CASSINI_PEER_ALL=1 (every Cassini system at 75 x 75 points of its area).
(cd build && ctest --output-on-failure -j "$JOBS")
# QUILLET_VALGRIND=1: the encodings tests once more under valgrind, in the release build, which
# finds reads of uninitialised memory that AddressSanitizer does not see: those of the shape
# model (WKB, WKT, the binary codec and the other binary forms), and the SQL functions that read
# and write WKB and WKT, whose callers give the shape model its working records; and the buffer
# tests (corridors, arcs, the planar, grid and geodesic buffers, the buffers of the SQL layer),
# where an offset or an arc drawn from an unset point reads as a plausible number. Left out: the
# geodesic buffer of many segments (a quarter of an hour there) and one planar case whose area
# moves beyond its tolerance under valgrind, which computes long double at double precision.
# Off by default: it takes a few minutes.
if [ "${QUILLET_VALGRIND:-0}" = 1 ]; then
  command -v valgrind >/dev/null || apt-get install -y valgrind
  valgrind -q --error-exitcode=1 build/tests/test_shape_model \
    --gtest_filter='Wkb*:Wkt*:GeosWkb*:Varint*:CompFeature*:SqlServer*:TrustedBinary*'
  valgrind -q --error-exitcode=1 build/tests/test_sqlite \
    --gtest_filter='NativeGeometry.WellKnownBinaryFollowsTheOgcLayout:NativeGeometry.BinaryAndTextRoundTrip:NativeGeometry.CutWkbSaysTheBlobIsTruncated'
  valgrind -q --error-exitcode=1 build/tests/test_shape_operations \
    --gtest_filter='Corridor.*:ArcIntersections.*:PlanarBuffer.*:BufferEntry.*:BufferUnits.*:BufferGridReturn.*:EngineBuffers.*:BufferAtCollapse.*:BufferBesideGeos.*:PointLikeLineBuffer.*:-BufferUnits.GeodesicBufferOfManySegments:PlanarBuffer.GrowingFillsNarrowHolesAndShrinkingKeepsPartsApart'
  valgrind -q --error-exitcode=1 build/tests/test_sqlite --gtest_filter='RefusedOperands.*:BufferGrids.*'
fi
# QUILLET_TSAN=1 adds a ThreadSanitizer pass over the threaded tests: several threads, each on
# its own connection, making the first uses of the coordinate systems and of GDAL at once, and
# the memory hooks' process scopes entered by many threads. Not in CI: its build takes long.
if [ "${QUILLET_TSAN:-0}" = 1 ]; then
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DQUILLET_SANITIZE_THREAD=ON -DQUILLET_BENCH=OFF -DQUILLET_MORVANE_TESTS=OFF >/dev/null
  cmake --build build-tsan -j "$JOBS" --target quillet first_use_probe test_crs_core
  export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tools/tsan.supp"
  build-tsan/tests/test_crs_core --gtest_filter='MemoryHooks*'
  for sql in "SELECT ST_AsText(ST_Transform(ST_GeomFromText('POINT (7 46)', 4326), 32632))|POINT (" \
             "SELECT ST_AsText(ST_Transform(ST_Point(1, 45, 4326), 3857))|POINT ( 111319.49" \
             "SELECT ST_AsGML(ST_Point(1, 2, 4326))|<gml:Point"; do
    build-tsan/tests/first_use_probe build-tsan/libquillet.so 6 "${sql%%|*}" "${sql##*|}" >/dev/null
  done
  echo "ThreadSanitizer pass: no race reported"
fi
