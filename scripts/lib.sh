# Helpers shared by the project's scripts.

# require_packages PKG...: installs the Debian packages that are missing, or
# stops with a clear message when that cannot be done.
require_packages() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "== installing missing packages: ${missing[*]}"
    if [ "$(id -u)" -ne 0 ]; then
        echo "error: these Debian packages are missing and installing them needs root: ${missing[*]}" >&2
        if [[ " ${missing[*]}" == *:i386* ]]; then
            echo "       run: sudo dpkg --add-architecture i386 && sudo apt-get update" >&2
        fi
        echo "       run: sudo apt-get install ${missing[*]}" >&2
        exit 1
    fi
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
