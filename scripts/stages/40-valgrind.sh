# The end-to-end suite (the shipped shared library, real pauses) under
# valgrind's memcheck: any memory error or any leak, reachable blocks
# included, fails the stage. Nothing is suppressed.
set -euo pipefail
source scripts/lib.sh
stage "valgrind memcheck of the end-to-end tests"
require_packages cmake ninja-build g++ libgtest-dev libgmock-dev pkg-config valgrind python3 \
    nlohmann-json3-dev help2man libmicrohttpd-dev
cmake --preset ci
cmake --build --preset ci --target koltra2_e2e_tests
valgrind --tool=memcheck --error-exitcode=1 --leak-check=full --show-leak-kinds=all \
    --errors-for-leak-kinds=all --track-origins=yes --num-callers=30 \
    build/ci/tests/koltra2_e2e_tests
