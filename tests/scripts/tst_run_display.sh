#!/usr/bin/env bash
# scripts/run on a desktop without a D-Bus session bus: an X display (Xvfb
# of the build root, OpenGL through Mesa) and no bus. The export writes its
# PDF, the help reaches a file, the window quits on Ctrl+Q, and each ends
# with 0: the sanitized build's leak check passes. Runs on the host (as
# root, like scripts/test) in a mount namespace of its own, whose /tmp holds
# the display's socket: nothing of it reaches the host or the build root.
set -uo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)

if [ "${1:-}" != --inside ]; then
    exec unshare --mount --propagation private -- "$0" --inside
fi

. "$top/scripts/common.sh"
run=$top/scripts/run

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# The host's /tmp stays reachable here after ours covers it: a work tree
# cloned under /tmp is mounted again at its place.
exec 8</tmp
mount -t tmpfs -o mode=1777 marvolect-display /tmp || { echo "tst_run_display: no /tmp of its own" >&2; exit 1; }
case $top in
/tmp/*)
    mkdir -p "$top" && mount --no-canonicalize --rbind "/proc/self/fd/8/${top#/tmp/}" "$top" ||
        { echo "tst_run_display: the work tree under /tmp cannot be reached" >&2; exit 1; }
    ;;
esac
exec 8<&-
mkdir -m 1777 /tmp/.X11-unix
folder=$(mktemp -d /tmp/marvolect-run-display.XXXXXX)
unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY XAUTHORITY

# Xvfb picks a free display itself and writes its number.
"$top/scripts/in-root" --host /tmp Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 \
    3>"$folder/display" 2>"$folder/xvfb.log" &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null' EXIT
for ((i = 0; i < 600; ++i)); do
    [ -s "$folder/display" ] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
done
if [ ! -s "$folder/display" ]; then
    echo "tst_run_display: Xvfb did not start: $(cat "$folder/xvfb.log")" >&2
    exit 1
fi
export DISPLAY=:$(head -n 1 "$folder/display")

is_pdf() { [ -s "$1" ] && [ "$(head -c 5 "$1")" = "%PDF-" ]; }

# The README's export.
(cd "$top" && "$run" examples/sample.etk --pdf "$folder/sample.pdf" >"$folder/pdf.out" 2>"$folder/pdf.err")
code=$?
[ "$code" = 0 ] || fail "the export ended with $code: $(tail -n 5 "$folder/pdf.err")"
is_pdf "$folder/sample.pdf" || fail "no PDF at $folder/sample.pdf"

# The help, written to a file.
(cd "$top" && "$run" --help >"$folder/help.txt" 2>"$folder/help.err")
code=$?
[ "$code" = 0 ] || fail "--help ended with $code: $(tail -n 5 "$folder/help.err")"
grep -q -- --pdf "$folder/help.txt" || fail "--help wrote no help to its file"

# The README's window: shown, quit with Ctrl+Q.
(cd "$top" && exec "$run" examples/sample.etk >"$folder/window.out" 2>"$folder/window.err") &
program=$!
if window=$(timeout 300 "$top/scripts/in-root" xdotool search --sync --onlyvisible --name sample 2>/dev/null | head -n 1) \
    && [ -n "$window" ]; then
    "$top/scripts/in-root" xdotool windowfocus --sync "$window" key ctrl+q || fail "xdotool could not press Ctrl+Q"
else
    fail "the window did not show"
    kill "$program" 2>/dev/null
fi
for ((i = 0; i < 1200; ++i)); do
    kill -0 "$program" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$program" 2>/dev/null; then
    fail "the window did not quit on Ctrl+Q"
    kill "$program"
fi
wait "$program"
code=$?
[ "$code" = 0 ] || fail "the window ended with $code: $(tail -n 5 "$folder/window.err")"

if [ $failures -ne 0 ]; then
    echo "tst_run_display: $failures failed" >&2
    exit 1
fi
echo "tst_run_display: passed"
