# The native build with warnings as errors, and its whole test suite, the
# install and the Debian and .tar.gz packages (lintian checks the Debian
# ones) included. The motion page is tested in headless Chromium, the DOT
# graph through Graphviz, the C# declarations under Mono, the control center
# in Chromium driven by Selenium: the packages of each are the ci preset's
# and this stage's rows in scripts/lib.sh.
set -euo pipefail
source scripts/lib.sh
stage "native build and tests"
require_stage_packages 10-native
cmake --preset ci
cmake --build --preset ci
ctest --preset ci
