# The 32-bit Windows DLL: cross-built with MinGW-w64 (warnings as errors) and
# its whole test suite run under Wine, headless. wine32 needs the i386
# architecture, which require_packages adds when it installs it. The release
# ZIP's MSVC import library is made with llvm-dlltool (llvm). The tool's JSON
# comes from the same header-only nlohmann-json3-dev as the native build's;
# its control center links a DLL of Debian's libmicrohttpd, built from the
# source package of libmicrohttpd-dev's version, which apt-get source fetches
# (dpkg-dev unpacks it) and make builds with the MinGW-w64 compiler; a Linux
# client asks it under Wine (python3, python3-pytest).
set -euo pipefail
source scripts/lib.sh
stage "Windows DLL (i686, MinGW-w64) and its tests under Wine"
require_stage_packages 20-windows
started=$(date +%s)
scripts/microhttpd-source.sh
cmake --preset mingw
cmake --build --preset mingw
ctest --preset mingw
echo "== Windows leg: $(($(date +%s) - started)) s"
