# The end-to-end suite (the shipped shared library, real pauses) under
# valgrind's memcheck: any memory error or any leak, reachable blocks
# included, fails the stage. Nothing is suppressed.
set -euo pipefail
source scripts/lib.sh
stage "valgrind memcheck of the end-to-end tests"
require_stage_packages 40-valgrind
cmake --preset ci
cmake --build --preset ci --target koltra2_e2e_tests
valgrind --tool=memcheck --error-exitcode=1 --leak-check=full --show-leak-kinds=all \
    --errors-for-leak-kinds=all --track-origins=yes --num-callers=30 \
    build/ci/tests/koltra2_e2e_tests
