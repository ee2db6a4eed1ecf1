#!/bin/sh
# Runs a Windows test binary under wine64: wine-run.sh PREFIX PROGRAM [ARGS...]
# The prefix is created once, under a lock, since CTest may start several
# tests at the same time.
prefix=$1
shift
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
mkdir -p "$(dirname "$prefix")"
flock "$prefix.lock" sh -c '[ -f "$WINEPREFIX/system.reg" ] || { /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1; /usr/lib/wine/wineserver -w; }'
exec "$wine" "$@"
