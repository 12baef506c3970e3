# Shared by the scripts: where the Debian 13 build root lives and whether we need it.
# shellcheck shell=bash

MV_ROOT=${MARVOLECT_BUILD_ROOT:-/var/lib/marvolect-vyx/trixie}
MV_SUITE=trixie
MV_SCRIPTS=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
MV_TOP=$(cd "$MV_SCRIPTS/.." && pwd)
MV_PACKAGES="$MV_SCRIPTS/packages.txt"

mv_packages() {
    sed -e 's/#.*//' -e 's/[[:space:]]//g' "$MV_PACKAGES" | grep -v '^$'
}

# Version of a package that the host's apt would install, empty when none.
mv_candidate() {
    apt-cache policy "$1" 2>/dev/null | awk '/Candidate:/ { print $2 }' | grep -v '(none)' || true
}

# True when this host can build natively (Debian 13 or newer libraries).
mv_native() {
    if [ -n "${MARVOLECT_FORCE_ROOT:-}" ]; then return 1; fi
    local qt zint
    qt=$(mv_candidate qt6-base-dev)
    zint=$(mv_candidate libzint-dev)
    [ -n "$qt" ] && [ -n "$zint" ] || return 1
    dpkg --compare-versions "$qt" ge 6.8 && dpkg --compare-versions "$zint" ge 2.15
}

# The top-level folders the build root's own system lives in: a host folder
# inside one of them cannot be shown inside the root at its own path (it
# would hide what the root's programs run on).
MV_SYSTEM_FOLDERS="bin boot dev etc lib lib32 lib64 libx32 proc run sbin sys usr var"

# The top-level folder of an absolute path ("tmp" for /tmp/a/b); empty for /.
mv_top_folder() {
    local rest=${1#/}
    printf '%s\n' "${rest%%/*}"
}

# True when an absolute path lies in one of the root's system folders (or is /).
mv_in_system_folder() {
    local top
    top=$(mv_top_folder "$1")
    [ -z "$top" ] && return 0
    case " $MV_SYSTEM_FOLDERS " in *" $top "*) return 0 ;; esac
    return 1
}
