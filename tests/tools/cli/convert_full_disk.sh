#!/bin/sh
# koltra2 convert into a full disk and into a folder that cannot be written:
# each write fails, says why, and leaves the old file as it was, with nothing
# of the new one beside it. A small tmpfs is the disk, mounted in a mount
# namespace of this run alone (which needs root, as the install test's).
#
#   convert_full_disk.sh KOLTRA2 MOTION WORK
set -eu
tool=$1
motion=$2
work=$3
rm -rf "$work"
mkdir -p "$work/disk"
exec unshare --mount sh -eu -c '
tool=$1 motion=$2 disk=$3
mount -t tmpfs -o size=16k tmpfs "$disk"
printf "the old file\n" > "$disk/motion.txt"
# Whatever room is left goes to this file.
dd if=/dev/zero of="$disk/fill" bs=1024 count=64 2>/dev/null || true
expect_failure() {
    if "$tool" convert "$motion" -o "$disk/motion.txt" > "$disk/../out" 2> "$disk/../err"; then
        echo "the write into $1 succeeded"; exit 1
    fi
    grep -q "$2" "$disk/../err" || { echo "the write into $1 said:"; cat "$disk/../err"; exit 1; }
    [ "$(cat "$disk/motion.txt")" = "the old file" ] || { echo "$1: the old file changed"; exit 1; }
    [ "$(ls "$disk" | tr "\n" " ")" = "fill motion.txt " ] || { echo "$1 holds:"; ls -a "$disk"; exit 1; }
}
expect_failure "a full disk" "No space left on device"
mount -o remount,ro "$disk"
expect_failure "a read-only folder" "Read-only file system"
echo "both writes failed and left the old file"
' sh "$tool" "$motion" "$work/disk"
