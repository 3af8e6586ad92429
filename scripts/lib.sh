# Helpers shared by the project's scripts.

# What each Debian package the scripts use provides, as the scripts look for
# it: "command NAME" (a program on PATH), "file PATTERN" (a header, a CMake
# package file or a library, where a glob pattern may stand for a version),
# or "python MODULE" (a module that Debian's /usr/bin/python3 imports: the
# Python the build runs the Python package's tests with, whatever other
# python3 comes first on PATH). A package counts as present when what it provides is there,
# whether dpkg installed it or not, so a machine without dpkg or apt-get
# that has everything runs the scripts as they are.
declare -A KOLTRA2_PACKAGE_PROVIDES=(
    [binutils]="command strings"
    [bash-completion]="file /usr/share/bash-completion/bash_completion"
    [chromium]="command chromium"
    [chromium-driver]="command chromedriver"
    [clang]="command clang"
    [clang-format]="command clang-format"
    [cmake]="command cmake"
    [dpkg-dev]="command dpkg-shlibdeps"
    [file]="command file"
    [g++]="command g++"
    [g++-mingw-w64-i686]="command i686-w64-mingw32-g++-posix"
    [googletest]="file /usr/src/googletest/CMakeLists.txt"
    [graphviz]="command dot"
    [help2man]="command help2man"
    [libbenchmark-dev]="file /usr/include/benchmark/benchmark.h"
    [libclang-rt-14-dev]="file /usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a"
    [libgmock-dev]="file /usr/include/gmock/gmock.h"
    [libgtest-dev]="file /usr/include/gtest/gtest.h"
    [git]="command git"
    [lintian]="command lintian"
    [libmicrohttpd-dev]="file /usr/include/microhttpd.h"
    [llvm]="command llvm-dlltool"
    [mmdebstrap]="command mmdebstrap"
    [make]="command make"
    [mono-mcs]="command mcs"
    [mono-runtime]="command mono"
    [ninja-build]="command ninja"
    [nlohmann-json3-dev]="file /usr/include/nlohmann/json.hpp"
    [pkg-config]="command pkg-config"
    [python3]="file /usr/bin/python3"
    [python3-mypy]="python mypy"
    [python3-pip]="python pip"
    [python3-pytest]="python pytest"
    [python3-selenium]="python selenium"
    [python3-setuptools]="python setuptools"
    # Debian's python3 leaves ensurepip, which venv needs, to python3-venv.
    [python3-venv]="python ensurepip"
    [python3-wheel]="python wheel"
    [time]="file /usr/bin/time"
    [valgrind]="command valgrind"
    [wine]="command wine"
    [wine32:i386]="file /usr/lib/wine/wine"
)

# The Debian packages each build needs, written once: one row a preset.
# KOLTRA2_PRESET_NEEDS is what its configure and build cannot do without;
# KOLTRA2_PRESET_USES what its configure finds and uses when it is there
# (the suites that run only where their tools are: a browser, Graphviz,
# Mono, lintian; git, through which the tree's layers are read).
# scripts/check-package-lists.py configures each preset and fails when
# something it finds comes from a package neither row names.
declare -A KOLTRA2_PRESET_NEEDS=(
    [dev]="cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev nlohmann-json3-dev help2man libmicrohttpd-dev python3 python3-setuptools python3-wheel"
    # The ci preset compiles the C++ header's call forms with clang++ too.
    [ci]="cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev nlohmann-json3-dev help2man libmicrohttpd-dev python3 python3-setuptools python3-wheel clang"
    [asan]="cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev nlohmann-json3-dev help2man libmicrohttpd-dev python3 python3-setuptools python3-wheel clang"
    [bench]="cmake ninja-build g++ pkg-config nlohmann-json3-dev help2man libmicrohttpd-dev libbenchmark-dev python3 python3-setuptools python3-wheel"
    [fuzz]="cmake ninja-build clang libclang-rt-14-dev"
    # The cross build compiles Debian's GoogleTest sources and runs its
    # programs under Wine; the release ZIP's MSVC import libraries come from
    # llvm-dlltool.
    [mingw]="cmake ninja-build g++-mingw-w64-i686 wine wine32:i386 googletest llvm nlohmann-json3-dev"
)
declare -A KOLTRA2_PRESET_USES=(
    [dev]="dpkg-dev git lintian chromium chromium-driver graphviz mono-mcs mono-runtime"
    [ci]="dpkg-dev git lintian chromium chromium-driver graphviz mono-mcs mono-runtime"
    [asan]="dpkg-dev git lintian chromium chromium-driver graphviz mono-mcs mono-runtime"
    [bench]="python3 dpkg-dev"
    # clang's build takes LLVM's archiver, linker and binary tools when
    # they are there.
    [fuzz]="llvm lld dpkg-dev"
    [mingw]="python3"
)

# What each stage of scripts/stages/ installs: the packages of the preset it
# builds ("preset NAME": both of its rows), and what its own commands and
# tests run beyond the build.
declare -A KOLTRA2_STAGE_PACKAGES=(
    [05-format]="clang-format"
    # The suites' Python and its packages, the browser driven by Selenium,
    # and file, with which the package tests look at what they hold.
    [10-native]="preset ci file python3-pytest python3-setuptools python3-wheel python3-pip python3-venv python3-mypy python3-selenium"
    # Two release builds, packaged and taken apart (binutils: strings).
    [12-reproducible]="preset dev dpkg-dev binutils"
    [15-fresh-root]="mmdebstrap git"
    # The Windows tool's libmicrohttpd DLL is built from Debian's source
    # package, of libmicrohttpd-dev's version (scripts/microhttpd-source.sh;
    # dpkg-dev unpacks it, make builds it); a Linux client asks the control
    # center under Wine.
    [20-windows]="preset mingw libmicrohttpd-dev dpkg-dev make python3-pytest"
    [30-sanitizers]="preset asan python3-pytest python3-selenium"
    [40-valgrind]="preset ci valgrind"
    [50-fuzz]="preset fuzz"
    [60-bench-build]="preset bench time"
    # The README's blocks build the dev, ci, mingw and bench presets and the
    # Python package.
    [70-readme]="preset dev preset ci preset mingw preset bench dpkg-dev file time python3-setuptools python3-wheel python3-pip python3-venv"
    # It configures every preset.
    [80-package-lists]="preset dev preset ci preset asan preset bench preset fuzz preset mingw libmicrohttpd-dev dpkg-dev make"
)

# preset_packages PRESET: what PRESET's build cannot do without, one a line.
preset_packages() {
    [ -n "${KOLTRA2_PRESET_NEEDS[$1]+set}" ] || { echo "error: no preset $1 in scripts/lib.sh" >&2; return 1; }
    printf '%s\n' ${KOLTRA2_PRESET_NEEDS[$1]}
}

# preset_uses PRESET: what PRESET's configure uses when it is there.
preset_uses() {
    [ -n "${KOLTRA2_PRESET_USES[$1]+set}" ] || { echo "error: no preset $1 in scripts/lib.sh" >&2; return 1; }
    printf '%s\n' ${KOLTRA2_PRESET_USES[$1]}
}

# stage_packages STAGE: what STAGE installs, one a line, each once.
stage_packages() {
    [ -n "${KOLTRA2_STAGE_PACKAGES[$1]+set}" ] || { echo "error: no stage $1 in scripts/lib.sh" >&2; return 1; }
    local words=(${KOLTRA2_STAGE_PACKAGES[$1]}) i
    for ((i = 0; i < ${#words[@]}; i++)); do
        if [ "${words[$i]}" = preset ]; then
            i=$((i + 1))
            preset_packages "${words[$i]}" && preset_uses "${words[$i]}"
        else
            echo "${words[$i]}"
        fi
    done | awk '!seen[$0]++'
}

# require_stage_packages STAGE: require_packages with STAGE's list.
require_stage_packages() {
    local packages
    packages=$(stage_packages "$1") || exit 1
    require_packages $packages
}

# package_provides PKG: what PKG provides, in words, for a person.
package_provides() {
    local probe=${KOLTRA2_PACKAGE_PROVIDES[$1]:-}
    case "$probe" in
        command\ *) echo "the command ${probe#command }" ;;
        file\ *) echo "${probe#file }" ;;
        python\ *) echo "the Python module ${probe#python } (for /usr/bin/python3)" ;;
        *) echo "(nothing the scripts probe for)" ;;
    esac
}

# package_present PKG: true when what PKG provides is on this machine. A
# package the table does not know is asked of dpkg, where there is one.
package_present() {
    local probe=${KOLTRA2_PACKAGE_PROVIDES[$1]:-}
    case "$probe" in
        command\ *)
            command -v "${probe#command }" >/dev/null 2>&1
            ;;
        file\ *)
            local pattern=${probe#file } match
            for match in $pattern; do
                [ -e "$match" ] && return 0
            done
            return 1
            ;;
        python\ *)
            [ -x /usr/bin/python3 ] && /usr/bin/python3 -c "import ${probe#python }" >/dev/null 2>&1
            ;;
        *)
            command -v dpkg-query >/dev/null 2>&1 &&
                dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
            ;;
    esac
}

# missing_packages_message PKG...: each package with what it provides, one a
# line, for a person to install by hand.
missing_packages_message() {
    local pkg
    for pkg in "$@"; do
        echo "         $pkg: $(package_provides "$pkg")" >&2
    done
}

# require_packages PKG...: does nothing when what the Debian packages PKG...
# provide is on the machine already; else installs the missing ones through
# apt-get as root, or stops saying what to install by hand.
require_packages() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        if ! package_present "$pkg"; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if ! command -v apt-get >/dev/null 2>&1 || ! command -v dpkg >/dev/null 2>&1; then
        echo "error: this machine lacks what these Debian packages provide, and has no apt-get to install them:" >&2
        missing_packages_message "${missing[@]}"
        echo "       install the same with this system's own package manager, then run the script again" >&2
        exit 1
    fi
    if [ "$(id -u)" -ne 0 ]; then
        echo "error: these Debian packages are missing and installing them needs root:" >&2
        missing_packages_message "${missing[@]}"
        if [[ " ${missing[*]}" == *:i386* ]]; then
            echo "       run: sudo dpkg --add-architecture i386 && sudo apt-get update" >&2
        fi
        echo "       run: sudo apt-get install ${missing[*]}" >&2
        exit 1
    fi
    echo "== installing missing packages: ${missing[*]}"
    for pkg in "${missing[@]}"; do
        if [[ "$pkg" == *:i386 ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
            dpkg --add-architecture i386
        fi
    done
    if ! DEBIAN_FRONTEND=noninteractive apt-get update -q >/dev/null \
        || ! DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"; then
        echo "error: could not install: ${missing[*]}" >&2
        exit 1
    fi
}

stage() { echo; echo "==== $*"; }
