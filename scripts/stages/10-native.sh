# The native build with warnings as errors, and its whole test suite, the
# install and the .deb and .tar.gz packages (dpkg-dev, file) included.
set -euo pipefail
source scripts/lib.sh
stage "native build and tests"
require_packages cmake ninja-build g++ libgtest-dev libgmock-dev pkg-config dpkg-dev file
cmake --preset ci
cmake --build --preset ci
ctest --preset ci
