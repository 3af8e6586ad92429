# The native build with warnings as errors, and its whole test suite.
set -euo pipefail
source scripts/lib.sh
stage "native build and tests"
require_packages cmake ninja-build g++ libgtest-dev libgmock-dev pkg-config
cmake --preset ci
cmake --build --preset ci
ctest --preset ci
