#!/usr/bin/env bash
# The long kill run: RUNS SIGKILLs (200 by default) at random moments of an
# update over an installation, each followed by the recovery, with the
# sanitized Linux build. Usage: tools/kill-long.sh [RUNS]
# KILL_BUILD_DIR moves the build folder (build/kill-linux by default); the
# seed is printed, and NIMBAL_KILL_SEED replays one. The log goes to
# $KILL_BUILD_DIR/kill-long-<time>.log. Exit status 1 on any failed run.
set -uo pipefail
cd "$(dirname "$0")/.."

runs=${1:-200}
build=${KILL_BUILD_DIR:-build/kill-linux}

cmake --preset linux -B "$build" >/dev/null || exit 1
nice -n 10 cmake --build "$build" -j 2 --target nimbal-unzip >/dev/null || {
  echo "kill-long: build failed" >&2
  exit 1
}

# A copy of the tool and its library, so that a rebuild during the run
# cannot change them under it.
tool=$(mktemp -d)
trap 'rm -rf "$tool"' EXIT
cp -p "$build"/bin/nimbal-unzip "$build"/bin/libunzip32.so "$tool"/ || exit 1

log="$build/kill-long-$(date -u +%Y%m%dT%H%M%SZ).log"
echo "kill-long: $runs runs, log in $log"
NIMBAL_KILL_RUNS=$runs nice -n 10 python3 extraction/unzip_dll/tests/kill_test.py \
  --tool "$tool/nimbal-unzip" >"$log" 2>&1
status=$?
grep -E '^(kill test|  )' "$log"
exit $status
