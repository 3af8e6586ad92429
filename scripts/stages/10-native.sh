# The native build with warnings as errors, and its whole test suite, the
# install and the Debian and .tar.gz packages (dpkg-dev, file; lintian checks
# the Debian ones) included. The tool's JSON needs nlohmann-json3-dev, its
# manual page help2man; the motion page is tested in headless Chromium and
# the DOT graph through Graphviz (chromium, graphviz); the C# declarations
# are compiled and run by Mono (mono-mcs, mono-runtime). The control center
# needs libmicrohttpd-dev, and is tested in Chromium driven by Selenium
# (chromium-driver, python3-selenium).
set -euo pipefail
source scripts/lib.sh
stage "native build and tests"
require_packages cmake ninja-build g++ libgtest-dev libgmock-dev pkg-config dpkg-dev file \
    nlohmann-json3-dev help2man libmicrohttpd-dev \
    python3 python3-pytest python3-setuptools python3-wheel python3-pip python3-venv python3-mypy \
    chromium graphviz lintian mono-mcs mono-runtime \
    chromium-driver python3-selenium
cmake --preset ci
cmake --build --preset ci
ctest --preset ci
