#!/usr/bin/env bash
# Runs the command blocks (```sh) of the README and of the docs/ pages it
# links, as a reader does: the README top to bottom, then each page in the
# order the README first links it, top to bottom; in a fresh copy of the
# checkout: the files git tracks, with their changes
# not yet committed (git stash create), and nothing else, no build folder
# above all. Each block runs in bash with -e and pipefail from the copy's
# root, with a HOME of the run's own; ZQLIB_DIR names the build's stand-in
# for a board's own libzqlib.so, the folder the README has the reader name
# so.
#
# A comment on the line just before a block's fence marks it:
#   <!-- readme-check: skip: REASON -->
#       not run, for REASON, which the run prints;
#   <!-- readme-check: as in scripts/stages/NAME.sh -->
#       not run here: each of its commands must be a line of that stage
#       script, which runs it.
#   <!-- readme-check: until interrupted -->
#       a command that runs until Ctrl-C: it must print an address as its
#       first line and answer on it within two minutes; then it is
#       interrupted as a reader would, and must end with status 0.
# A line that runs scripts/test.sh, which runs this script, is left out.
#
#   scripts/readme-commands.sh [--keep]     (--keep: leave the copy behind)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
keep=0
[ "${1:-}" = "--keep" ] && keep=1

work=$(mktemp -d "${TMPDIR:-/tmp}/koltra2-readme.XXXXXX")
copy=$work/koltra2
mkdir -p "$copy" "$work/home" "$work/blocks"
finish() {
    local status=$?
    if [ "$status" -ne 0 ] || [ "$keep" -eq 1 ]; then
        echo "readme-commands: the copy and its builds are kept in $work" >&2
    else
        rm -rf "$work"
    fi
}
trap finish EXIT

revision=$(git stash create)
[ -n "$revision" ] || revision=$(git rev-parse HEAD)
git archive "$revision" | tar -x -C "$copy"

# The documents, in the order a reader meets them.
documents=(README.md)
while IFS= read -r page; do
    [ -f "$page" ] && documents+=("$page")
done < <(grep -o '](docs/[A-Za-z0-9_-]*\.md' README.md | sed 's/^](//' | awk '!seen[$0]++')

# Each ```sh block into blocks/NNN.sh, where it is ("FILE line N") into
# NNN.line and its mark, if any, into NNN.mark.
for document in "${documents[@]}"; do
awk -v dir="$work/blocks" -v doc="$document" -v n="$(ls "$work/blocks" | grep -c '\.sh$' || true)" '
    /^```/ {
        if (in_block) {
            in_block = 0
            if (file != "") close(file)
            file = ""
        } else {
            in_block = 1
            if ($0 == "```sh") {
                n++
                file = sprintf("%s/%03d.sh", dir, n)
                printf "" > file
                print doc " line " NR > sprintf("%s/%03d.line", dir, n)
                if (previous ~ /^<!-- readme-check: .* -->$/) {
                    mark = previous
                    sub(/^<!-- readme-check: /, "", mark)
                    sub(/ -->$/, "", mark)
                    print mark > sprintf("%s/%03d.mark", dir, n)
                }
            }
        }
        previous = $0
        next
    }
    in_block && file != "" { print > file }
    { previous = $0 }
' "$document"
done

# The commands of a block: comments dropped, continued lines joined, and
# each command of a && chain on a line of its own.
commands_of() {
    sed -e 's/[[:space:]][[:space:]]*#.*$//' -e '/^[[:space:]]*#/d' -e '/^[[:space:]]*$/d' "$1" |
        sed -e ':a' -e '/\\$/N; s/\\\n[[:space:]]*/ /; ta' |
        sed -e 's/ && /\n/g'
}

# Runs a block that serves until interrupted: its first line must be an
# address that answers; then SIGINT, as Ctrl-C sends, must end it with 0.
run_until_interrupted() {
    local line=$1 code=$2 out=$work/until.out pid address status=0
    (cd "$copy" && exec setsid bash -e -o pipefail -c "$code") >"$out" &
    pid=$!
    for _ in $(seq 1 1200); do
        address=$(head -n 1 "$out" 2>/dev/null || true)
        case "$address" in http://*) [ "$(wc -l <"$out")" -ge 1 ] && break ;; esac
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    case "$address" in
        http://*) ;;
        *)
            kill -KILL -- "-$pid" 2>/dev/null || true
            echo "error: $line printed no address as its first line" >&2
            exit 1
            ;;
    esac
    if ! python3 -c 'import sys, urllib.request; urllib.request.urlopen(sys.argv[1], timeout=30).read()' "$address"; then
        kill -KILL -- "-$pid" 2>/dev/null || true
        echo "error: $line: nothing answered on $address" >&2
        exit 1
    fi
    kill -INT -- "-$pid"
    wait "$pid" || status=$?
    if [ "$status" -ne 0 ]; then
        echo "error: $line ended with status $status when interrupted" >&2
        exit 1
    fi
}

export HOME=$work/home
export ZQLIB_DIR=$copy/build/dev/tests/vendor_zqlib/vendor
ran=0
for block in "$work"/blocks/*.sh; do
    name=${block%.sh}
    line=$(cat "$name.line")
    mark=$(cat "$name.mark" 2>/dev/null || true)
    case "$mark" in
        skip:*)
            echo "== $line: not run (${mark#skip: })"
            continue
            ;;
        "as in "*)
            stage=${mark#as in }
            [ -f "$root/$stage" ] || { echo "error: $line: no $stage" >&2; exit 1; }
            while IFS= read -r command; do
                if ! grep -Fxq -- "$command" "$root/$stage"; then
                    echo "error: $line: '$command' is not a line of $stage, which is to run it" >&2
                    exit 1
                fi
            done < <(commands_of "$block")
            echo "== $line: as $stage runs it"
            continue
            ;;
        "until interrupted")
            code=$(cat "$block")
            echo "== $line (until interrupted):"
            sed 's/^/   /' <<<"$code"
            run_until_interrupted "$line" "$code"
            echo "== $line: answered on its address and ended when interrupted"
            ran=$((ran + 1))
            continue
            ;;
        "") ;;
        *)
            echo "error: $line: unknown mark '$mark'" >&2
            exit 1
            ;;
    esac
    code=$(grep -Ev '^scripts/test\.sh([[:space:]]|$)' "$block" || true)
    echo "== $line:"
    sed 's/^/   /' <<<"$code"
    started=$(date +%s)
    if ! (cd "$copy" && bash -e -o pipefail -c "$code"); then
        echo "error: the block at $line failed, run as written from a fresh copy" >&2
        exit 1
    fi
    echo "== $line: done in $(($(date +%s) - started)) s"
    ran=$((ran + 1))
done
[ "$ran" -gt 0 ] || { echo "error: no command block of the README ran" >&2; exit 1; }
echo "== the command blocks of ${documents[*]} ran as written ($ran blocks)"
