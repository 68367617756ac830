#!/bin/bash
# Builds the libFuzzer targets of tests/fuzz with clang (fuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) against the library layers, then runs each for a time.
#   tools/fuzz.sh [seconds per target, default 60] [target ...]
#   (targets: comp_feature wkb wkt shape_buffer sql; sql runs the SQL layer in SQLite)
# The seed corpus of tests/fuzz/corpus/<target> is copied into the build's own corpus, which
# grows across runs; crashing inputs land in build-fuzz/artifacts/<target>/ and fail the run.
# Needs clang and libclang-rt-14-dev (installed when missing); CI does not run this.
set -e
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-60}
shift || true
TARGETS=${*:-"comp_feature wkb wkt shape_buffer sql"}
BUILD=${FUZZ_BUILD:-build-fuzz}
JOBS=${FUZZ_JOBS:-4}

for p in clang libclang-rt-14-dev; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq && apt-get install -y -qq clang libclang-rt-14-dev >/dev/null
    break
  fi
done

SAN="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUILLET_TESTS=OFF -DQUILLET_BENCH=OFF \
  "-DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link $SAN" \
  "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link $SAN" >/dev/null
# The quillet layers, the SQL layer among them: the decoder targets pull in only what they reach.
LIBS=$(ninja -C "$BUILD" -t targets all | sed -n 's/^\(lib[a-z0-9_]*\.a\):.*/\1/p' |
  grep -v -e '_morvane\.a$' -e '^liboracle')
ninja -C "$BUILD" -j "$JOBS" $LIBS
LINK=""
for l in $LIBS; do LINK="$LINK $BUILD/$l"; done
DEPS=$(pkg-config --libs icu-uc icu-io icu-i18n expat zlib sqlite3)

status=0
for t in $TARGETS; do
  bin="$BUILD/fuzz/${t}_fuzz"
  mkdir -p "$BUILD/fuzz" "$BUILD/corpus/$t" "$BUILD/artifacts/$t"
  clang++ -std=c++20 -g -O1 -fsanitize=fuzzer $SAN -I. -Itests/fuzz \
    "tests/fuzz/${t}_fuzz.cpp" -o "$bin" -Wl,--start-group $LINK -Wl,--end-group $DEPS -lpthread -ldl -lm
  cp -n tests/fuzz/corpus/"$t"/* "$BUILD/corpus/$t/" 2>/dev/null || true
  echo "== $t: ${SECONDS_EACH}s"
  if ! UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ASAN_OPTIONS=detect_leaks=1 \
      "$bin" -max_total_time="$SECONDS_EACH" -rss_limit_mb=4096 -timeout=20 -print_final_stats=1 \
      -artifact_prefix="$BUILD/artifacts/$t/" "$BUILD/corpus/$t" 2>"$BUILD/fuzz/$t.log"; then
    echo "!! $t failed: see $BUILD/fuzz/$t.log and $BUILD/artifacts/$t/"
    grep -m5 -E 'ERROR|runtime error|check failed' "$BUILD/fuzz/$t.log" || true
    status=1
  else
    grep -E 'stat::number_of_executed_runs|cov:' "$BUILD/fuzz/$t.log" | tail -2
  fi
done
exit $status
