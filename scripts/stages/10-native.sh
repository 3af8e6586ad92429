# The native build with warnings as errors, and its whole test suite, the
# install and the .deb and .tar.gz packages (dpkg-dev, file) included. The
# tool's JSON needs nlohmann-json3-dev, its manual page help2man.
set -euo pipefail
source scripts/lib.sh
stage "native build and tests"
require_packages cmake ninja-build g++ libgtest-dev libgmock-dev pkg-config dpkg-dev file \
    nlohmann-json3-dev help2man
cmake --preset ci
cmake --build --preset ci
ctest --preset ci
