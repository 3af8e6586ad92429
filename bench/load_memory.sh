#!/usr/bin/env bash
# Peak memory and time of one load, each in a process of its own
# (koltra2_load_once: KOLTRA2_LoadMotion on the simulated board, pauses
# counted, not waited for), measured by GNU time: a 256-node file, a
# 100,000-node file of 10 MB and the same with links scattered over it
# (both refused: an image holds 256 nodes), 10 MB of bare poses, every line a
# node (refused), and 100 MB of short lines before a 256-node motion (loaded). The simulated board's own memory (its mirror and
# board, 32 MiB) is in every figure.
#
# usage: bench/load_memory.sh [--quick] [BUILD_DIR]
#   --quick: a hundredth of the sizes, for a smoke run (CI's bench stage).
#   BUILD_DIR defaults to build/bench; it is configured and built with the
#   bench preset when it does not hold the programs yet.
set -euo pipefail
cd "$(dirname "$0")/.."

scale=1
if [ "${1:-}" = "--quick" ]; then
    scale=100
    shift
fi
build=${1:-build/bench}
load_once=$build/bench/koltra2_load_once
make_motion=$build/bench/koltra2_make_motion
if [ ! -x /usr/bin/time ]; then
    echo "error: GNU time is missing: apt-get install time" >&2
    exit 1
fi
if [ ! -x "$load_once" ] || [ ! -x "$make_motion" ]; then
    if [ "$build" != build/bench ]; then
        echo "error: $build holds no koltra2_load_once and koltra2_make_motion" >&2
        exit 1
    fi
    cmake --preset bench >/dev/null
    cmake --build --preset bench >/dev/null
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

nodes=$((100000 / scale))
short_lines=$((12500000 / scale)) # 8 bytes each: 100 MB
"$make_motion" v1r4 ansi 256 "$work/nodes-256.motion"
"$make_motion" --axes 1 v1r4 ansi "$nodes" "$work/nodes-$nodes.motion"
"$make_motion" --axes 1 v1r4 ansi "$nodes" scattered "$work/nodes-$nodes-scattered.motion"
"$make_motion" --short-lines "$short_lines" v1r4 ansi 256 "$work/short-lines.motion"
# Every line a node: 1,300,000 bare WORD_N poses in 10 MB.
{
    printf '_MOTION_FORMAT:[POSEDEF_WORD_N]\r\n'
    awk -v n=$((1300000 / scale)) 'BEGIN { for (i = 0; i < n; i++) printf "_POSE:\r\n" }'
} >"$work/poses-dense.motion"

printf '%-26s %12s %7s %14s %11s %9s\n' "file" "bytes" "result" "peak memory" "load" "process"
for file in nodes-256 "nodes-$nodes" "nodes-$nodes-scattered" poses-dense short-lines; do
    path=$work/$file.motion
    /usr/bin/time -f '%M %e' -o "$work/time.out" "$load_once" "$path" >"$work/load.out"
    read -r result code _ host_ms _ <"$work/load.out"
    read -r peak_kb seconds <"$work/time.out"
    [ "$result" = result ] || { echo "error: unexpected output from $load_once" >&2; exit 1; }
    printf '%-26s %12d %7s %11d KB %8.1f ms %7.2f s\n' "$file" "$(stat -c %s "$path")" "$code" \
        "$peak_kb" "$host_ms" "$seconds"
done
