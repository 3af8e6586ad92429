# The native build with warnings as errors, and its whole test suite, the
# install and the .deb and .tar.gz packages (dpkg-dev, file) included. The
# tool's JSON needs nlohmann-json3-dev, its manual page help2man, its
# control center libcpp-httplib-dev; the motion page is tested in headless
# Chromium and the DOT graph through Graphviz (chromium, graphviz), the
# control center in Chromium driven by Selenium (chromium-driver,
# python3-selenium).
set -euo pipefail
source scripts/lib.sh
stage "native build and tests"
require_packages cmake ninja-build g++ libgtest-dev libgmock-dev pkg-config dpkg-dev file \
    nlohmann-json3-dev help2man libcpp-httplib-dev \
    python3 python3-pytest python3-setuptools python3-wheel python3-pip python3-venv python3-mypy \
    chromium graphviz chromium-driver python3-selenium
cmake --preset ci
cmake --build --preset ci
ctest --preset ci
