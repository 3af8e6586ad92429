# The same commit built in two folders of different names (sources and
# build alike) gives Debian packages of the same contents, file by file,
# control files included; and no file of any package holds either folder,
# as `strings` reads it. The builds leave out the test suites, which no
# package holds.
set -euo pipefail
source scripts/lib.sh
stage "two builds in two folders give the same packages"
require_stage_packages 12-reproducible
started=$(date +%s)

work=$(mktemp -d "${TMPDIR:-/tmp}/koltra2-reproducible.XXXXXX")
trap 'rm -rf "$work"' EXIT
revision=$(git stash create)
[ -n "$revision" ] || revision=$(git rev-parse HEAD)
folders=("$work/one/koltra2" "$work/another-folder/sdk-sources")
for source in "${folders[@]}"; do
    mkdir -p "$source"
    git archive "$revision" | tar -x -C "$source"
    build=$source/build/packages
    cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DKOLTRA2_WERROR=ON -DKOLTRA2_BUILD_TESTS=OFF >"$work/configure.log" ||
        { cat "$work/configure.log"; exit 1; }
    cmake --build "$build" -j 8 >"$work/build.log" || { cat "$work/build.log"; exit 1; }
    (cd "$build" && cpack -G DEB -B "$build/debs" >"$work/cpack.log") || { cat "$work/cpack.log"; exit 1; }
    mkdir -p "$source.contents"
    for deb in "$build"/debs/*.deb; do
        dpkg-deb --raw-extract "$deb" "$source.contents/$(basename "$deb" .deb)"
    done
done

one=${folders[0]}.contents
other=${folders[1]}.contents
failed=0
if ! diff -r --no-dereference "$one" "$other" >"$work/differ.log"; then
    echo "error: the packages of the two builds differ:" >&2
    grep -E "^(Binary files|Only in|diff -r|Symbolic links)" "$work/differ.log" | sed "s/^/   /" >&2
    failed=1
fi
for source in "${folders[@]}"; do
    while IFS= read -r -d '' file; do
        if strings -a "$file" | grep -qF -e "$source" -e "$work"; then
            echo "error: ${file#"$source.contents/"} names its build's folder:" >&2
            strings -a "$file" | grep -F -e "$source" -e "$work" | head -n 3 | sed 's/^/   /' >&2
            failed=1
        fi
    done < <(find "$source.contents" -type f -print0)
done
[ "$failed" -eq 0 ] || exit 1
echo "== $(ls "$one" | wc -l) packages, $(find "$one" -type f | wc -l) files alike in both builds, none naming a build folder: $(($(date +%s) - started)) s"
