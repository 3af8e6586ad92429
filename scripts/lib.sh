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
    [lintian]="command lintian"
    [libmicrohttpd-dev]="file /usr/include/microhttpd.h"
    [llvm]="command llvm-dlltool"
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
