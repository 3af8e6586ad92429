# The README's command blocks, run as written from a fresh copy of the
# checkout (scripts/readme-commands.sh): the quick start's demo, installing,
# the example hosts, the packages' workflows, the Python package, the
# benchmarks. They need what the stages before need.
set -euo pipefail
source scripts/lib.sh
stage "the README's commands, from a fresh copy"
require_stage_packages 70-readme
started=$(date +%s)
scripts/readme-commands.sh
echo "== README's commands: $(($(date +%s) - started)) s"
