# The native build with warnings as errors, and its whole test suite, the
# install and the .deb and .tar.gz packages (dpkg-dev, file) included, and
# the motion page in headless Chromium and the DOT graph through Graphviz
# (chromium, graphviz, python3).
set -euo pipefail
source scripts/lib.sh
stage "native build and tests"
require_packages cmake ninja-build g++ libgtest-dev libgmock-dev pkg-config dpkg-dev file \
    python3 python3-pytest python3-setuptools python3-wheel python3-pip python3-venv python3-mypy \
    chromium graphviz
cmake --preset ci
cmake --build --preset ci
ctest --preset ci
