#!/usr/bin/env bash
# The main job, from a fresh clone: builds the dev preset, loads
# examples/wave.txt onto the simulated board, plays it, shows the status,
# lists the motion image that was loaded, and writes a page for each example
# (its node graph, timeline and summary) into build/dev/pages/.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

# What the dev preset needs, from the one table of scripts/lib.sh.
require_packages $(preset_packages dev)
stage "build (dev preset)"
cmake --preset dev
cmake --build --preset dev

koltra2=build/dev/bin/koltra2
stage "koltra2 load examples/wave.txt play 1 status --board-dump 0x201A00 32"
"$koltra2" load examples/wave.txt play 1 status --board-dump 0x201A00 32

stage "koltra2 compile examples/wave.txt --listing"
"$koltra2" compile examples/wave.txt --listing

stage "koltra2 show: a page for each example, to open in a browser"
mkdir -p build/dev/pages
for example in examples/*.txt; do
    "$koltra2" show "$example" -o "build/dev/pages/$(basename "$example" .txt).html"
done
