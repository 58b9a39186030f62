#!/usr/bin/env bash
# Runs one test process with a temporary HOME of its own, so logs, settings
# and presets never touch the user's. With --gui the process gets a display:
# the one already exported, or a private Xvfb.
set -u
gui=0
if [ "${1:-}" = "--gui" ]; then gui=1; shift; fi

home=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-test-XXXXXX")
trap 'rm -rf "$home"' EXIT
export HOME="$home"
export XDG_CONFIG_HOME="$home/.config"
mkdir -p "$XDG_CONFIG_HOME"

if [ "$gui" = 1 ] && [ -z "${DISPLAY:-}" ]; then
    xvfb-run -a -s "-screen 0 1920x1080x24" "$@"
    exit $?
fi
"$@"
