# The benchmarks build, and each runs once, briefly: a smoke check only. The
# figures are not looked at, so a slow machine cannot fail it.
set -euo pipefail
source scripts/lib.sh
stage "benchmarks build and run once"
require_packages cmake ninja-build g++ libbenchmark-dev time nlohmann-json3-dev help2man \
    pkg-config libmicrohttpd-dev python3
cmake --preset bench
cmake --build --preset bench
# The 100 MB load takes half a minute; it is run by hand (bench/README.md).
build/bench/bench/koltra2_bench --benchmark_min_time=0.01 --benchmark_filter=-BM_LoadHundredMegabytes
bench/load_memory.sh --quick
build/bench/bench/koltra2_check_bench --benchmark_min_time=0.01
build/bench/bench/koltra2_motion_bench --benchmark_min_time=0.01
bench/serve_load.py --quick
build/bench/bench/koltra2_tool_bench --benchmark_min_time=0.01
