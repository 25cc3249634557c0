#!/usr/bin/env bash
# The demo: sets up and builds, then runs the tool on its built-in scenario — the main application
# "Zorvo" runs beside Finder, Safari, Notes and Terminal on two screens, the windows are focused one
# after another, the hot key Option-Tab is pressed, pressed again, the right arrow moves the target,
# Option is let go and the chosen window comes forward; then the main application quits — on a fresh
# machine root with a private D-Bus session bus. The tool prints what it does (lines starting with
# "[zorvo]": the switch list with its target, each move, what the machine activated and raised) and
# ends by itself once the main application has gone. Pictures of the panels, as first shown and after
# each move, stay in the folder printed at the start.
set -euo pipefail
cd "$(dirname "$0")/.."

ZORVO_TARGETS=ZorvoTool scripts/setup.sh build

root=$(mktemp -d "${TMPDIR:-/tmp}/zorvo-demo-XXXXXX")
pictures=$(mktemp -d "${TMPDIR:-/tmp}/zorvo-panels-XXXXXX")
source scripts/private-bus.sh
trap 'kill "$bus_pid" 2>/dev/null || true; rm -rf "$root"' EXIT

echo "== ZorvoTool on the built-in scenario (machine root $root)"
echo "== pictures of the panels go to $pictures"
status=0
ZORVO_ROOT="$root" ZORVO_SNAPSHOTS="$pictures" build/ZorvoTool.app/Contents/MacOS/ZorvoTool || status=$?
echo "== ZorvoTool exited with status $status"
echo "== pictures of the panels:" && ls -1 "$pictures"
exit "$status"
