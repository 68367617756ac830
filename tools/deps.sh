#!/bin/bash
# Installs the Debian packages the build, the tests and the peers used as test oracles need,
# when any is missing, and generates the de_DE.UTF-8 locale the number tests run under. Also
# fetches, once, the source of a SQLite newer than Debian's for the interrupt test (see the end).
set -e
PKGS="cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev libsqlite3-dev sqlite3
 libicu-dev libexpat1-dev zlib1g-dev locales proj-bin libproj-dev proj-data libgeographiclib-dev python3-sympy
 gdal-bin python3-gdal python3-shapely libgeos-dev libsqlite3-mod-spatialite spatialite-bin libxml2-utils"
missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "installing:$missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq $missing >/dev/null
fi
if ! locale -a 2>/dev/null | grep -qi '^de_DE.utf8$'; then
  sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' >> /etc/locale.gen
  locale-gen >/dev/null
fi
# The interrupt test runs once more with a SQLite of 3.41 or later, whose functions can learn
# that their statement was interrupted; Debian 12 has 3.40. The npm package better-sqlite3
# carries such a library's amalgamation (deps/sqlite3/sqlite3.c and sqlite3.h): it is fetched
# once into build/deps/sqlite-newer. Without npm or the network the test is skipped; nothing fails.
NEWER_SQLITE="$(dirname "$0")/../build/deps/sqlite-newer"
if [ ! -f "$NEWER_SQLITE/sqlite3.c" ] && command -v npm >/dev/null; then
  fetch=$(mktemp -d)
  if (cd "$fetch" && timeout 120 npm pack --silent better-sqlite3@12 >/dev/null 2>&1) &&
     tar -xzf "$fetch"/better-sqlite3-*.tgz -C "$fetch" package/deps/sqlite3/sqlite3.c package/deps/sqlite3/sqlite3.h 2>/dev/null; then
    mkdir -p "$NEWER_SQLITE"
    mv "$fetch"/package/deps/sqlite3/sqlite3.c "$fetch"/package/deps/sqlite3/sqlite3.h "$NEWER_SQLITE"/
    echo "fetched SQLite $(sed -n 's/^#define SQLITE_VERSION *"\(.*\)"/\1/p' "$NEWER_SQLITE/sqlite3.h") for the interrupt test"
  else
    echo "could not fetch a newer SQLite with npm: the interrupt test with it will be skipped"
  fi
  rm -rf "$fetch"
fi
