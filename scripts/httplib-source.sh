#!/usr/bin/env bash
# Fetches the header-only httplib.h of Debian's cpp-httplib source package,
# which a cross build (the Windows tool) compiles into the program. Debian's
# libcpp-httplib-dev holds the library built for this machine, with a header
# that only declares it; the source package holds the header whole. The
# version is libcpp-httplib-dev's (installed, else apt's candidate), so that
# both builds serve with the same code, Debian's patches applied.
#
#   scripts/httplib-source.sh [FOLDER]     (default build/deps/cpp-httplib)
#
# apt-get source reads a list of Debian's sources made in a temporary folder
# from this machine's own Debian entries; the machine's apt setup is left as
# it is. Nothing is done when FOLDER holds that version already.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:-build/deps/cpp-httplib}

version=$(dpkg-query -W -f='${Version}' libcpp-httplib-dev 2>/dev/null || true)
if [ -z "$version" ]; then
    version=$(apt-cache policy libcpp-httplib-dev 2>/dev/null | awk '/Candidate:/ { print $2 }')
fi
if [ -z "$version" ] || [ "$version" = "(none)" ]; then
    echo "error: apt knows no libcpp-httplib-dev, whose source package holds httplib.h" >&2
    exit 1
fi
if [ -f "$target/httplib.h" ] && [ "$(cat "$target/VERSION" 2>/dev/null)" = "$version" ]; then
    exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# apt downloads as its own user, which must reach the folder.
chmod 755 "$work"
mkdir -p "$work/parts" "$work/lists/partial" "$work/archives/partial" "$work/source"
: >"$work/sources.list"
for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$list" ] && grep -E '^deb [^#]*debian\.org' "$list" | sed 's/^deb /deb-src /' >>"$work/sources.list"
done
for sources in /etc/apt/sources.list.d/*.sources; do
    if [ -f "$sources" ] && grep -q 'debian\.org' "$sources"; then
        sed 's/^Types:.*/Types: deb-src/' "$sources" >"$work/parts/$(basename "$sources")"
    fi
done
apt=(-o "Dir::Etc::SourceList=$work/sources.list" -o "Dir::Etc::SourceParts=$work/parts"
     -o "Dir::State::Lists=$work/lists" -o "Dir::Cache::Archives=$work/archives"
     -o "Debug::NoLocking=1")
echo "== fetching Debian's source of cpp-httplib $version (for httplib.h)"
apt-get -q "${apt[@]}" update >/dev/null
(cd "$work/source" && apt-get -q "${apt[@]}" source "cpp-httplib=$version" >/dev/null 2>&1)
header=$(find "$work/source" -mindepth 2 -maxdepth 2 -name httplib.h | head -n 1)
if [ -z "$header" ]; then
    echo "error: Debian's source of cpp-httplib $version holds no httplib.h" >&2
    exit 1
fi
mkdir -p "$target"
cp "$header" "$target/httplib.h"
cp "$(dirname "$header")/LICENSE" "$target/LICENSE" 2>/dev/null || true
echo "$version" >"$target/VERSION"
echo "httplib.h of cpp-httplib $version in $target"
