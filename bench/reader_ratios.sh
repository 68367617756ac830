#!/bin/sh
# The per-row point readers (ST_AsText with 15 digits, ST_AsBinary, sum(ST_X), ST_Point) side by
# side with SpatiaLite on one pinned CPU, over the same 1,000,000 stored points (peer_ratios, its
# repetitions interleaved), for this build and, with OTHER_LIB, for another build of the library
# (an older commit built beside), so that the two sets of ratios to the peer can be compared:
#
#   bench/reader_ratios.sh BUILD [OTHER_LIB] [CPU]
#
# Times on a shared machine drift: compare the ratios of one run, not times across runs.
set -e
build=$1; other=${2:-}; cpu=${3:-3}
filter='--benchmark_filter=^(ST_AsText|ST_AsBinary|sum\(ST_X\)|ST_Point) '
run() { taskset -c "$cpu" "$build/bench/peer_ratios" "$filter" "$@" 2>/dev/null | sed -n '/^row (medians/,$p' | grep -v ' nan  *nan '; }
echo "== this build"; run
if [ -n "$other" ]; then echo "== $other"; run "--lib=$other"; fi
