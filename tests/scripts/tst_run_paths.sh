#!/usr/bin/env bash
# scripts/run takes every path as the host's: label files and output files in
# a temporary folder outside the work tree, absolute, relative, through a
# symbolic link, and refuses paths it cannot show the program, before any
# work. Runs on the host (scripts/test runs it after the test suite).
set -uo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
. "$top/scripts/common.sh"
run=$top/scripts/run

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

folder=$(mktemp -d /tmp/marvolect-run-paths.XXXXXX)
trap 'rm -rf "$folder"' EXIT
mkdir "$folder/in" "$folder/out"
cp "$top/examples/sample.etk" "$folder/in/label.etk"
ln -s "$folder/out" "$folder/link"

is_pdf() { [ -s "$1" ] && [ "$(head -c 5 "$1")" = "%PDF-" ]; }
is_png() { [ -s "$1" ] && [ "$(head -c 4 "$1" | tail -c 3)" = "PNG" ]; }

# Absolute paths from inside the work tree: the issue's own example.
if ! (cd "$top" && "$run" examples/sample.etk --pdf "$folder/out/absolute.pdf" >/dev/null); then
    fail "export to an absolute path outside the work tree"
fi
is_pdf "$folder/out/absolute.pdf" || fail "no PDF at $folder/out/absolute.pdf on the host"

# An absolute input outside the work tree as well.
if ! (cd "$top" && "$run" "$folder/in/label.etk" --preview "$folder/out/absolute.png" >/dev/null); then
    fail "preview of an absolute input outside the work tree"
fi
is_png "$folder/out/absolute.png" || fail "no PNG at $folder/out/absolute.png on the host"

# Relative paths from a current folder outside the work tree, the input
# outside it too, a preview through a symbolic link.
if ! (cd "$folder" && "$run" in/label.etk --pdf=out/relative.pdf --preview link/relative.png >/dev/null); then
    fail "export with relative paths outside the work tree"
fi
is_pdf "$folder/out/relative.pdf" || fail "no PDF at $folder/out/relative.pdf"
is_png "$folder/out/relative.png" || fail "no PNG at $folder/out/relative.png"

# Nothing of it inside the build root.
if [ -f "$MV_ROOT/.marvolect-packages" ] && [ -e "$MV_ROOT$folder" ]; then
    fail "$MV_ROOT$folder was made inside the build root"
fi

# Refused with the path named, nothing written: a folder that does not
# exist, and (with a build root) a folder of the root's own system.
refused() { # expected-path args...
    local expected=$1 message
    shift
    if message=$(cd "$folder" && "$run" "$@" 2>&1 >/dev/null); then
        fail "scripts/run $* was not refused"
    elif [[ $message != *"$expected"* ]]; then
        fail "scripts/run $*: the message does not name $expected: $message"
    fi
}
refused "$folder/missing/out.pdf" in/label.etk --pdf "$folder/missing/out.pdf"
refused "missing/out.png" in/label.etk --preview missing/out.png
[ -e "$folder/missing" ] && fail "$folder/missing was made"
if [ -f "$MV_ROOT/.marvolect-packages" ]; then
    refused "/var/tmp/marvolect-run-paths.pdf" in/label.etk --print-pdf /var/tmp/marvolect-run-paths.pdf
    [ -e /var/tmp/marvolect-run-paths.pdf ] && fail "/var/tmp/marvolect-run-paths.pdf was written"
fi

if [ $failures -ne 0 ]; then
    echo "tst_run_paths: $failures failed" >&2
    exit 1
fi
echo "tst_run_paths: passed"
