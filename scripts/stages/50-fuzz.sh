# The fuzz targets, built with clang's libFuzzer under ASan and UBSan, each
# run from its seed corpus for a bounded time (the three side by side). Any
# crash, leak, sanitizer report or broken property fails the stage; the input
# that found it is kept in build/fuzz/findings/<target>/. A finding that is
# mended goes to tests/fuzz/regressions/<target>/ so the unit suite replays it.
set -euo pipefail
source scripts/lib.sh
stage "fuzzing (libFuzzer, ASan + UBSan)"
require_stage_packages 50-fuzz
cmake --preset fuzz
cmake --build --preset fuzz

SECONDS_PER_TARGET=60
declare -A MAX_LEN=([motion_lines]=12000 [fields]=4096 [motion_load]=20000)
out=build/fuzz/runs
rm -rf "$out" && mkdir -p "$out"
pids=()
for target in motion_lines fields motion_load; do
    mkdir -p "$out/$target/corpus" "build/fuzz/findings/$target"
    build/fuzz/fuzz/${target}_fuzzer "$out/$target/corpus" "fuzz/corpus/$target" \
        -dict=fuzz/motion_file.dict -max_len="${MAX_LEN[$target]}" \
        -max_total_time="$SECONDS_PER_TARGET" -timeout=30 -rss_limit_mb=4096 \
        -print_final_stats=1 -artifact_prefix="build/fuzz/findings/$target/" \
        >"$out/$target/log" 2>&1 &
    pids+=("$!")
done
failed=0
i=0
for target in motion_lines fields motion_load; do
    if wait "${pids[$i]}"; then
        echo "-- $target: $(grep -E '^stat::number_of_executed_units' "$out/$target/log" | awk '{print $2}') runs, no finding"
    else
        echo "-- $target: FINDING (input kept in build/fuzz/findings/$target/)"
        tail -n 60 "$out/$target/log"
        failed=1
    fi
    i=$((i + 1))
done
exit "$failed"
