# The one table of Debian packages (scripts/lib.sh) against what each
# preset's configure finds (scripts/check-package-lists.py): a dependency
# that reaches CMake without reaching the table fails here, naming its
# package. The check is shown to fail on the dev preset without
# its HTTP library's package, libmicrohttpd-dev (its list once lacked the
# HTTP library's package of the day).
set -euo pipefail
source scripts/lib.sh
stage "the package table against what each preset finds"
require_stage_packages 80-package-lists
started=$(date +%s)
# The cross build's configure needs the libmicrohttpd DLL built from
# Debian's source package.
scripts/microhttpd-source.sh
python3 scripts/check-package-lists.py --leave-out dev=libmicrohttpd-dev
echo "== package lists: $(($(date +%s) - started)) s"
