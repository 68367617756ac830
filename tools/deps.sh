#!/bin/bash
# Installs the Debian packages the build, the tests and the peers used as test oracles need,
# when any is missing, and generates the de_DE.UTF-8 locale the number tests run under.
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
