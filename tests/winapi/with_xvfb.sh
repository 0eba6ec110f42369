#!/usr/bin/env bash
# Runs a command on a virtual screen of its own: with_xvfb.sh WxHxD command...
# Waits for the server as long as it takes to start (it says so by writing its
# display number), and kills everything hard when the command hangs.
set -u
patience_s=300
screen=$1
shift
displayFile=$(mktemp)
Xvfb -displayfd 3 -screen 0 "$screen" -noreset -nolisten tcp 3>"$displayFile" 2>/dev/null &
xvfb=$!
trap 'kill -KILL $xvfb 2>/dev/null; rm -f "$displayFile"' EXIT
deadline=$((SECONDS + patience_s))
until [[ -s $displayFile ]] || ! kill -0 $xvfb 2>/dev/null || ((SECONDS > deadline)); do
    sleep 0.05
done
display=$(head -n 1 "$displayFile")
if [[ -z $display ]]; then
    echo "Xvfb did not start" >&2
    exit 1
fi
DISPLAY=":$display" timeout -s KILL "$patience_s" "$@"
