# Every suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer:
# any out-of-bounds access, use after free, double free, leak or undefined
# behaviour stops the test that caused it and fails the stage. The suite
# includes the page and graph tests (chromium, graphviz, python3) and the
# control center's, over HTTP and in a browser (libmicrohttpd-dev,
# python3-pytest, python3-selenium, chromium-driver).
set -euo pipefail
source scripts/lib.sh
stage "sanitizer build and tests (ASan + UBSan)"
require_stage_packages 30-sanitizers
cmake --preset asan
cmake --build --preset asan
ctest --preset asan
