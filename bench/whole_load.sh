#!/usr/bin/env bash
# The whole-process figure: loads the largest motion file the V1R4 compiler
# takes exactly (256 nodes whose poses give 62 axis values each) through the
# koltra2 tool, with the board's real pauses, and sets the wall time beside
# the pauses the board needs for its image.
#
# usage: bench/whole_load.sh [utf16|ansi] [BUILD_DIR]
#   BUILD_DIR defaults to build/bench; it is configured and built with the
#   bench preset when it does not hold the tool yet.
set -euo pipefail
cd "$(dirname "$0")/.."

encoding=${1:-utf16}
build=${2:-build/bench}
case "$encoding" in
    utf16 | ansi) ;;
    *) echo "usage: bench/whole_load.sh [utf16|ansi] [BUILD_DIR]" >&2; exit 64 ;;
esac

tool=$build/bin/koltra2
make_motion=$build/bench/koltra2_make_motion
if [ ! -x "$tool" ] || [ ! -x "$make_motion" ]; then
    if [ "$build" != build/bench ]; then
        echo "error: $build holds no koltra2 tool and koltra2_make_motion" >&2
        exit 1
    fi
    cmake --preset bench >/dev/null
    cmake --build --preset bench >/dev/null
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
motion=$work/v1r4-$encoding-256.motion
"$make_motion" v1r4 "$encoding" 256 "$motion"

# The image length, from the tool's offline compile of the same file.
"$tool" compile "$motion" -o "$work/image.bin" >/dev/null
length=$(stat -c %s "$work/image.bin")
transfers=$(( (length + 249) / 250 ))
floor_ms=$(( transfers * 80 ))

# The same process with a status request only: what starting the tool and
# asking the board cost, apart from the load.
start=$(date +%s%N)
"$tool" status >/dev/null
end=$(date +%s%N)
status_us=$(( (end - start) / 1000 ))

status=0
start=$(date +%s%N)
"$tool" load "$motion" >"$work/load.out" 2>&1 || status=$?
end=$(date +%s%N)
if [ "$status" -ne 0 ] || ! grep -q "KOLTRA2_OK" "$work/load.out"; then
    echo "error: the load failed:" >&2
    cat "$work/load.out" >&2
    exit 1
fi
wall_us=$(( (end - start) / 1000 ))

awk -v file="$(stat -c %s "$motion")" -v image="$length" -v transfers="$transfers" \
    -v floor_ms="$floor_ms" -v wall_us="$wall_us" -v status_us="$status_us" \
    -v encoding="$encoding" 'BEGIN {
    wall_ms = wall_us / 1000
    printf "motion file:  V1R4, %s, 256 nodes, 62 axes, %d bytes\n", encoding, file
    printf "image:        %d bytes, %d transfers of 250 bytes\n", image, transfers
    printf "pause floor:  %d ms (ceil(%d / 250) x 80 ms)\n", floor_ms, image
    printf "wall time:    %.1f ms (koltra2 load, the whole process)\n", wall_ms
    printf "wall / floor: %.4f (%.2f%% above the floor)\n", wall_ms / floor_ms,
           100 * (wall_ms - floor_ms) / floor_ms
    printf "for scale:    %.1f ms for koltra2 status alone (process start and one status request)\n",
           status_us / 1000
}'
