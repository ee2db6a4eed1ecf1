#!/bin/sh
# Runs a Windows test binary under wine64: wine-run.sh PREFIX PROGRAM [ARGS...]
# The prefix is created once, under a lock, since CTest may start several
# tests at the same time.
prefix=$1
shift
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
server=/usr/lib/wine/wineserver
mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
flock 9
if [ ! -f "$prefix/system.reg" ]; then
  "$wine" wineboot --init >/dev/null 2>&1
  "$server" -w
fi
# A server that outlives its last program by a while: otherwise every test
# binary and every tool run brings the prefix's services up afresh, half a
# second of CPU (seconds on a loaded machine). Refused when it is up already.
# A fresh server's services are started here, with no output of ours: they
# would keep the caller's pipes open as long as they live.
if "$server" -p30 9>&- </dev/null >/dev/null 2>&1; then
  "$wine" wineboot 9>&- </dev/null >/dev/null 2>&1
fi
flock -u 9
exec 9>&-
exec "$wine" "$@"
