#!/usr/bin/env bash
# Runs a command on a virtual screen of its own: with_xvfb.sh WxHxD command...
# Everything is killed hard when it takes too long.
set -u
screen=$1
shift
displayFile=$(mktemp)
Xvfb -displayfd 3 -screen 0 "$screen" -noreset -nolisten tcp 3>"$displayFile" 2>/dev/null &
xvfb=$!
trap 'kill -KILL $xvfb 2>/dev/null; rm -f "$displayFile"' EXIT
for _ in $(seq 200); do
    [[ -s $displayFile ]] && break
    sleep 0.05
done
display=$(head -n 1 "$displayFile")
if [[ -z $display ]]; then
    echo "Xvfb did not start" >&2
    exit 1
fi
DISPLAY=":$display" timeout -s KILL 60 "$@"
