#!/usr/bin/env bash
# Runs every test of the project: the native suite first, then each further
# stage in scripts/stages/, in order. Installs what a fresh machine lacks.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

for script in scripts/stages/*.sh; do
    bash "$script"
done
echo
echo "==== all stages passed"
