#!/usr/bin/env bash
# Builds the DLL of Debian's libmicrohttpd for the Windows tool, from the
# library's Debian source package of libmicrohttpd-dev's version (installed,
# else apt's candidate), Debian's patches applied, so that both builds serve
# with the same code: a DLL for i686-w64-mingw32 (LGPL 2.1 or later, linked
# as a DLL, never statically), its import library, its header and its
# licence.
#
#   scripts/microhttpd-source.sh [FOLDER]     (default build/deps/microhttpd)
#
# FOLDER then holds include/microhttpd.h, bin/libmicrohttpd-12.dll,
# lib/libmicrohttpd.dll.a, COPYING and VERSION. apt-get source reads a list
# of Debian's sources made in a temporary folder from this machine's own
# Debian entries; the machine's apt setup is left as it is. Nothing is done
# when FOLDER holds that version already.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:-build/deps/microhttpd}
host=i686-w64-mingw32

version=$(dpkg-query -W -f='${Version}' libmicrohttpd-dev 2>/dev/null || true)
if [ -z "$version" ]; then
    version=$(apt-cache policy libmicrohttpd-dev 2>/dev/null | awk '/Candidate:/ { print $2 }')
fi
if [ -z "$version" ] || [ "$version" = "(none)" ]; then
    echo "error: apt knows no libmicrohttpd-dev, whose source package the DLL is built from" >&2
    exit 1
fi
if [ -f "$target/bin/libmicrohttpd-12.dll" ] && [ "$(cat "$target/VERSION" 2>/dev/null)" = "$version" ]; then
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
echo "== fetching Debian's source of libmicrohttpd $version"
apt-get -q "${apt[@]}" update >/dev/null
(cd "$work/source" && apt-get -q "${apt[@]}" source "libmicrohttpd=$version" >/dev/null 2>&1)
source=$(find "$work/source" -mindepth 1 -maxdepth 1 -type d -name 'libmicrohttpd-*' | head -n 1)
if [ -z "$source" ] || [ ! -f "$source/configure" ]; then
    echo "error: Debian's source of libmicrohttpd $version holds no configure script" >&2
    exit 1
fi

echo "== building libmicrohttpd $version as a DLL for $host"
(cd "$source" && ./configure -q --host=$host --prefix="$work/installed" \
    --enable-shared --disable-static --disable-https --without-gnutls --disable-doc \
    --disable-examples --disable-curl --disable-nls >"$work/configure.log" 2>&1) || {
    cat "$work/configure.log" >&2
    exit 1
}
make -s -C "$source/src/microhttpd" -j"$(nproc)" >"$work/make.log" 2>&1 || {
    tail -n 40 "$work/make.log" >&2
    exit 1
}
make -s -C "$source/src/microhttpd" install >/dev/null
make -s -C "$source/src/include" install >/dev/null

rm -rf "$target"
mkdir -p "$target/include" "$target/bin" "$target/lib"
cp "$work/installed/include/microhttpd.h" "$target/include/"
cp "$work/installed/bin/libmicrohttpd-12.dll" "$target/bin/"
cp "$work/installed/lib/libmicrohttpd.dll.a" "$target/lib/"
cp "$source/COPYING" "$target/COPYING"
echo "$version" >"$target/VERSION"
echo "libmicrohttpd $version for $host in $target"
