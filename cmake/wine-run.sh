#!/usr/bin/env bash
# Runs a Windows program under Wine, quietly, in the project's own Wine prefix
# (build/wine-prefix unless WINEPREFIX is set). Creates the prefix on first use.
# Usage: wine-run.sh PROGRAM.exe [ARGUMENTS...]; ends with the program's exit code.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
export WINEPREFIX="${WINEPREFIX:-$here/../build/wine-prefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
# No .NET or HTML engine: nothing here needs them and their installers would
# ask for downloads.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

if [[ ! -f "$WINEPREFIX/.tembrolis-ready" ]]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    (
        flock 9
        if [[ ! -f "$WINEPREFIX/.tembrolis-ready" ]]; then
            rm -rf "$WINEPREFIX"
            wineboot --init >/dev/null 2>&1
            wineserver -w
            # Without a window manager a managed window's close would stall
            # every teardown for two seconds.
            wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
            wineserver -w
            touch "$WINEPREFIX/.tembrolis-ready"
        fi
    ) 9>"$WINEPREFIX.lock"
fi

exec wine "$@"
