#!/bin/bash
# The main job: installs what is missing, builds, and opens the sqlite3 shell on a database
# file (default quillet.db) with the extension loaded. Further arguments are passed to the
# shell as SQL to run, e.g. tools/run.sh my.db "SELECT 1".
set -e
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
# A configured build is only brought up to date (ninja configures again by itself when a
# CMakeLists.txt changed): the package check and the configuration run on the first use.
if [ ! -f "$ROOT/build/build.ninja" ] || ! command -v sqlite3 >/dev/null; then
  bash "$ROOT/tools/deps.sh" >&2
  # The configuration of tools/test.sh, so that neither rebuilds what the other built.
  cmake -S "$ROOT" -B "$ROOT/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" >/dev/null
fi
# Build messages go to standard error: standard output is the shell's alone.
cmake --build "$ROOT/build" --target quillet >&2
DB="${1:-quillet.db}"
[ $# -gt 0 ] && shift
exec sqlite3 -cmd ".load $ROOT/build/libquillet" "$DB" "$@"
