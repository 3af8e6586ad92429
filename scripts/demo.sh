#!/usr/bin/env bash
# The main job, from a fresh clone: builds the dev preset, loads
# examples/wave.txt onto the simulated board, plays it, shows the status, and
# lists the motion image that was loaded.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

require_packages cmake ninja-build g++ libgtest-dev libgmock-dev pkg-config nlohmann-json3-dev help2man
stage "build (dev preset)"
cmake --preset dev
cmake --build --preset dev

koltra2=build/dev/tools/koltra2
stage "koltra2 load examples/wave.txt play 1 status --board-dump 0x201A00 32"
"$koltra2" load examples/wave.txt play 1 status --board-dump 0x201A00 32

stage "koltra2 compile examples/wave.txt --listing"
"$koltra2" compile examples/wave.txt --listing
