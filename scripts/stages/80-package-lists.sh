# The one table of Debian packages (scripts/lib.sh) against what each
# preset's configure finds (scripts/check-package-lists.py): a dependency
# that reaches CMake without reaching the table fails here, naming its
# package. The check is shown to fail on the dev preset without
# libcpp-httplib-dev, which its list once lacked.
set -euo pipefail
source scripts/lib.sh
stage "the package table against what each preset finds"
require_stage_packages 80-package-lists
started=$(date +%s)
# The cross build's configure needs Debian's httplib.h.
scripts/httplib-source.sh
python3 scripts/check-package-lists.py --leave-out dev=libcpp-httplib-dev
echo "== package lists: $(($(date +%s) - started)) s"
