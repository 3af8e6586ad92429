#!/usr/bin/env bash
# Runs a cross-built Windows program under Wine: the test runner of the mingw
# build (CMAKE_CROSSCOMPILING_EMULATOR).
#
#   wine-run.sh PREFIX PROGRAM [ARGS...]
#   wine-run.sh PREFIX              (only makes the prefix)
#
# PREFIX is the Wine prefix of the build tree, made on first use. Wine runs
# headless: console programs need no display, and the overrides keep wineboot
# from offering to install Mono or Gecko. Carriage returns that the Windows C
# runtime puts before each line feed are dropped, so test listings read the
# same as on Linux.
set -uo pipefail

prefix=$(realpath -m "$1")
shift

export WINEPREFIX=$prefix
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# Wine takes the ANSI code page from the locale: C.UTF-8 gives 1252, the code
# page the Linux build reads 8-bit motion files in, whatever the machine's
# own locale.
export LC_ALL=C.UTF-8

if [ ! -f "$prefix/.koltra2-ready" ]; then
    mkdir -p "$prefix"
    (
        flock 9
        if [ ! -f "$prefix/.koltra2-ready" ]; then
            wineboot -i >/dev/null 2>&1 || { echo "wine-run: wineboot failed in $prefix" >&2; exit 1; }
            wineserver -w
            touch "$prefix/.koltra2-ready"
        fi
    ) 9>"$prefix.lock" || exit 1
fi

[ $# -eq 0 ] && exit 0

# The program's output goes through files, not straight to our caller: the
# Wine services that the first program of a session starts inherit its
# standard handles and live on for seconds after it, and a caller reading a
# pipe (CTest listing the tests) would wait for them.
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT

# Wine 8's loader now and then dies of SIGSEGV itself when several programs
# start at once while its services come up. That is Wine's fault, not the
# program's: a crash inside the program ends it with a Windows exception code
# instead. Such a run is made again, once, and says so.
for attempt in 1 2; do
    wine "$@" </dev/null >"$out" 2>"$err"
    status=$?
    [ "$status" -ne 139 ] || [ "$attempt" -eq 2 ] && break
    echo "wine-run: Wine crashed (SIGSEGV) running $1; running it again" >&2
done
tr -d '\r' <"$out"
tr -d '\r' <"$err" >&2
exit "$status"
