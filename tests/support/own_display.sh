#!/usr/bin/env bash
# Runs a command on an X server of its own and answers its exit status.
#   own_display.sh command [arguments...]
# Servers started side by side must not race for a number: each try starts
# Xvfb on a number that looks free, and the server's own lock decides; a
# server that finds the number taken ends at once, and the next number is
# tried. The numbers start at 400, away from desktops, from ":0" (where the
# framework goes when DISPLAY is unset, so a server there would give the
# no-display tests a display) and from the ones xvfb-run and the standalone
# test take.
set -u

log=$(mktemp "${TMPDIR:-/tmp}/quorvane-xvfb-XXXXXX")
xvfb_pid=
trap '[ -n "$xvfb_pid" ] && { kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; }; rm -f "$log"' EXIT
trap 'exit 143' TERM INT HUP

number=
first=$((400 + RANDOM % 200))
for n in $(seq "$first" 699) $(seq 400 "$((first - 1))"); do
    [ -e "/tmp/.X$n-lock" ] && continue
    # Descriptor 3 of the server is the pipe read below: it writes the number
    # there once it accepts connections. Its standard output goes nowhere, so
    # nothing it prints later can meet a closed pipe.
    exec {ready_fd}< <(exec Xvfb ":$n" -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>&1 >/dev/null 2>"$log")
    xvfb_pid=$!
    # A loaded machine may take seconds; a server that lost the number ends
    # at once, closing the pipe.
    if read -r -t 120 number <&"$ready_fd" && [ "$number" = "$n" ]; then
        exec {ready_fd}<&-
        break
    fi
    exec {ready_fd}<&-
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=
    number=
done

if [ -z "$number" ]; then
    echo "own_display.sh: no X server could be started:" >&2
    cat "$log" >&2
    exit 1
fi

DISPLAY=":$number" "$@"
