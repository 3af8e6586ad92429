# The quick start on a machine that has never seen the project: a minimal
# Debian root made by mmdebstrap from this machine's own apt sources (the
# essential packages and apt, nothing else), the current commit cloned into
# it, and scripts/demo.sh run there as root in a chroot. Whatever the demo
# needs must come from its own list of packages: nothing that an earlier
# stage or earlier work installed on this machine is there to hide a
# missing one. The root is thrown away at the end; proc, dev and dev/pts
# are unmounted whatever happens.
set -euo pipefail
source scripts/lib.sh
stage "scripts/demo.sh from a fresh clone in a fresh Debian root"
require_stage_packages 15-fresh-root
started=$(date +%s)

if ! git diff --quiet HEAD 2>/dev/null; then
    echo "note: the fresh root runs the commit $(git rev-parse --short HEAD); uncommitted changes are not in it"
fi
commit=$(git rev-parse HEAD)
suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")

work=$(mktemp -d "${TMPDIR:-/tmp}/koltra2-fresh-root.XXXXXX")
root=$work/root
mounted=()
# Unmounted in the reverse order of mounting; the root is removed only when
# nothing is mounted in it any more, and never across into another file
# system.
finish() {
    local status=$? i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        umount "${mounted[$i]}" 2>/dev/null || umount -l "${mounted[$i]}" || true
    done
    if grep -qF " $root/" /proc/self/mounts; then
        echo "error: something is still mounted under $root; it is left in place" >&2
        exit 1
    fi
    rm -rf --one-file-system "$work"
    exit "$status"
}
trap finish EXIT
mount_in_root() {
    mkdir -p "$root$2"
    mount "${@:3}" "$1" "$root$2"
    mounted+=("$root$2")
}

# This machine's Debian entries, in either of apt's formats.
sources=()
for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    if [ -f "$list" ] && grep -qE '^deb [^#]*debian\.org' "$list"; then
        grep -E '^deb [^#]*debian\.org' "$list" >"$work/$(basename "$list")"
        sources+=("$work/$(basename "$list")")
    fi
done
for list in /etc/apt/sources.list.d/*.sources; do
    [ -f "$list" ] && grep -q 'debian\.org' "$list" && sources+=("$list")
done
[ ${#sources[@]} -gt 0 ] || { echo "error: this machine's apt has no Debian sources" >&2; exit 1; }

mmdebstrap --quiet --variant=apt "$suite" "$root" "${sources[@]}"
echo "== a minimal $suite root in $(($(date +%s) - started)) s ($(du -sh --one-file-system "$root" | cut -f1))"
git clone --quiet --no-hardlinks "$PWD" "$root/koltra2"
git -C "$root/koltra2" checkout --quiet --detach "$commit"

mount_in_root proc /proc -t proc
mount_in_root /dev /dev --bind
mount_in_root /dev/pts /dev/pts --bind
demo_started=$(date +%s)
env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    LANG=C.UTF-8 CMAKE_BUILD_PARALLEL_LEVEL=8 \
    chroot "$root" /bin/bash -c 'cd /koltra2 && scripts/demo.sh'
echo "== demo.sh in the fresh root: $(($(date +%s) - demo_started)) s; the stage: $(($(date +%s) - started)) s"
