# The README's command blocks, run as written from a fresh copy of the
# checkout (scripts/readme-commands.sh): the quick start's demo, installing,
# the example hosts, the packages' workflows, the Python package, the
# benchmarks. They need what the stages before need.
set -euo pipefail
source scripts/lib.sh
stage "the README's commands, from a fresh copy"
require_packages cmake ninja-build g++ libgtest-dev libgmock-dev pkg-config dpkg-dev file \
    nlohmann-json3-dev help2man python3 python3-setuptools python3-wheel python3-pip python3-venv \
    g++-mingw-w64-i686 wine wine32:i386 googletest llvm libbenchmark-dev time
started=$(date +%s)
scripts/readme-commands.sh
echo "== README's commands: $(($(date +%s) - started)) s"
