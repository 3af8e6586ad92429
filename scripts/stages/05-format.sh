# Every C and C++ source of the project is formatted with the .clang-format at
# the root.
set -euo pipefail
source scripts/lib.sh
stage "formatting (clang-format)"
require_stage_packages 05-format
git ls-files -z '*.c' '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
echo "all sources formatted"
