#!/bin/sh
# Instructions of the per-row readers (whole statement, 100,000 rows, callgrind), for this build
# and, with OTHER, for another build of the library (an older commit built beside), side by side:
#
#   bench/reader_costs.sh BUILD DIR [OTHER_LIB OTHER_DIR] [CASE ...]
#
# BUILD is this tree's build folder (its bench/reads_whole_cost and libquillet.so); DIR and
# OTHER_DIR hold each library's databases (reads_whole_cost --make, run here when missing).
# Prints one line a case: the two counts and their ratio.
set -e
build=$1; dir=$2; shift 2
other=""; odir=""
case "$1" in *.so) other=$1; odir=$2; shift 2;; esac
cases=${*:-"native/1/scan native/1/srid native/1/astext native/1/asbinary native/1/sumx
  native/5/srid native/97/scan native/97/srid native/97/isempty native/97/dimension native/97/coorddim
  native/97/is3d native/97/ismeasured native/97/entity native/97/minx gpkg/97/srid gpkg/97/isempty"}
tool=$build/bench/reads_whole_cost
mkdir -p "$dir"; "$tool" --make "$dir" >/dev/null
[ -n "$other" ] && mkdir -p "$odir" && "$tool" --lib "$other" --make "$odir" >/dev/null
count() {  # LIB DIR CASE
    valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file=/dev/null "$tool" --lib "$1" "$2" "$3" 2>&1 |
        sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
printf '%-22s %14s %14s %7s\n' case this other ratio
for c in $cases; do
    a=$(count "$build/libquillet.so" "$dir" "$c")
    if [ -n "$other" ]; then
        b=$(count "$other" "$odir" "$c")
        printf '%-22s %14s %14s %7.2f\n' "$c" "$a" "$b" "$(echo "$a / $b" | bc -l)"
    else
        printf '%-22s %14s\n' "$c" "$a"
    fi
done
