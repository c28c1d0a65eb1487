#!/usr/bin/env bash
# Runs a Windows program under Wine in the build tree's own Wine prefix, creating the prefix the
# first time (once, even when several tests start together). CTest's emulator for the Windows
# build, and the launcher of the Windows end-to-end runs.
#
#   wine_run.sh PROGRAM.exe [argument...]      WINEPREFIX: the prefix (default: beside this tree)
set -euo pipefail
: "${WINEPREFIX:?WINEPREFIX must name the Wine prefix}"
export WINEPREFIX
export WINEDEBUG=${WINEDEBUG:--all}
# No prompts to download Mono or Gecko: nothing here needs them.
export WINEDLLOVERRIDES="mscoree,mshtml=${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"

mkdir -p "$(dirname "$WINEPREFIX")"
# The prefix is made, and the server and its services started, by one caller at a time.
exec 9>"$WINEPREFIX.lock"
flock 9
if [ ! -f "$WINEPREFIX/.quillmere-ready" ]; then
    rm -rf "$WINEPREFIX"
    WINEDLLOVERRIDES="mscoree,mshtml=" wineboot --init >/dev/null 2>&1
    wineserver --wait
    touch "$WINEPREFIX/.quillmere-ready"
fi
# One Wine server for a whole test run rather than one per program: it stays a minute after the
# last program ends (a second start finds it running and leaves it). Its first program also starts
# Wine's background services, which live as long as the server and keep whatever output they
# were given: that program writes nowhere, so no caller waits on a pipe they hold. Under the lock,
# so that no caller's program starts them first, with the caller's pipes.
if wineserver -p60 </dev/null >/dev/null 2>&1; then
    wine cmd /c exit </dev/null >/dev/null 2>&1 || true
fi
flock -u 9
exec 9>&-
exec wine "$@"
