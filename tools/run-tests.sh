#!/usr/bin/env bash
# Builds every target and runs every test: Linux (with sanitizers), Linux
# i686 under qemu-i386 (with sanitizers), Windows x86-64 under wine64, and
# the i686 Windows shipping build (compiled and linked only: 32-bit wine
# does not run under the emulation).
set -uo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh || exit 1

jobs=$(nproc)
for preset in linux linux32 win64 win32; do
  echo "== build $preset (at ${SECONDS} s)"
  cmake --preset "$preset" >/dev/null || exit 1
  # No win32 test can run here, and win64 and linux32 compile the same test
  # code: the shipping files are what the i686 Windows build must prove.
  targets=()
  [ "$preset" = win32 ] && targets=(--target Tarvo_Nimbal_Unzip unzip32)
  cmake --build --preset "$preset" -j "$jobs" "${targets[@]}" || exit 1
done

passed=0
failed=0
for preset in linux linux32 win64; do
  echo "== test $preset (at ${SECONDS} s)"
  log=$(mktemp)
  ctest --preset "$preset" -j "$jobs" 2>&1 | tee "$log"
  summary=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
  rm -f "$log"
  if [ -z "$summary" ]; then
    echo "no test summary for $preset" >&2
    failed=$((failed + 1))
    continue
  fi
  total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$summary")
  bad=$(sed -E 's/.* ([0-9]+) tests? failed.*/\1/' <<<"$summary")
  passed=$((passed + total - bad))
  failed=$((failed + bad))
done

# --- fuzz smoke: every fuzz target for a short while, side by side; a row each ---
echo "== fuzz smoke (at ${SECONDS} s)"
fuzz_targets=(archive decoder names extract journal zstd inflate legacy bzip2 lzma xz ppmd)
log=$(mktemp)
tools/fuzz.sh "${NIMBAL_FUZZ_SMOKE_SECONDS:-20}" "${fuzz_targets[@]}" 2>&1 | tee "$log"
for target in "${fuzz_targets[@]}"; do
  # The row's last column is the target's findings.
  if grep -qE "^$target +([0-9?]+ +){5}0$" "$log"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
  fi
done
rm -f "$log"
# --- end of fuzz smoke ---

echo "tests: $passed passed, $failed failed (in ${SECONDS} s)"
[ "$failed" -eq 0 ]
