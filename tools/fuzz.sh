#!/usr/bin/env bash
# Builds the fuzz targets and runs each for a while, from its seeds and its
# own growing corpus. Usage: tools/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]
# Targets: archive decoder names extract journal zstd inflate legacy bzip2 lzma xz ppmd (all by default). Corpora, crash
# inputs and logs stay under build/fuzz/ (FUZZ_BUILD_DIR to move it).
# Exit status 1 when any target found something.
set -uo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(archive decoder names extract journal zstd inflate legacy bzip2 lzma xz ppmd)
build=${FUZZ_BUILD_DIR:-build/fuzz}

cmake --preset fuzz -B "$build" >/dev/null || exit 1
cmake --build "$build" -j 2 --target unzip_fuzzers >/dev/null || {
  echo "fuzz: build failed" >&2
  exit 1
}

# Scratch files of the targets go to memory where we can.
[ -d /dev/shm ] && [ -w /dev/shm ] && export TMPDIR=/dev/shm
findings=0
printf '%-8s %8s %10s %7s %7s %8s %9s\n' target seconds execs cov ft corpus findings
for target in "${targets[@]}"; do
  binary="$build/fuzzers/${target}_fuzzer"
  corpus="$build/corpus/$target"
  crashes="$build/crashes/$target"
  log="$build/logs/$target-$(date -u +%Y%m%dT%H%M%SZ).log"
  if [ ! -x "$binary" ]; then
    echo "fuzz: no target named $target" >&2
    exit 1
  fi
  mkdir -p "$corpus" "$crashes" "$(dirname "$log")"
  before=$(find "$crashes" -type f | wc -l)
  "$binary" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2560 -max_len=131072 \
    -print_final_stats=1 -dict="$build/fuzzers/zip.dict" -artifact_prefix="$crashes/" \
    "$corpus" "$build/fuzz-seeds/$target" >"$log" 2>&1
  status=$?
  last=$(grep -E '^#[0-9]+' "$log" | tail -n 1)
  execs=$(grep -oE 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -oE '[0-9]+$')
  cov=$(grep -oE 'cov: [0-9]+' <<<"$last" | grep -oE '[0-9]+')
  ft=$(grep -oE 'ft: [0-9]+' <<<"$last" | grep -oE '[0-9]+')
  size=$(find "$corpus" -type f | wc -l)
  found=$(($(find "$crashes" -type f | wc -l) - before))
  [ "$status" -ne 0 ] && [ "$found" -eq 0 ] && found=1  # died without an artefact
  printf '%-8s %8s %10s %7s %7s %8s %9s\n' "$target" "$seconds" "${execs:-?}" "${cov:-?}" \
    "${ft:-?}" "$size" "$found"
  echo "$(date -u +%FT%TZ) $target seconds=$seconds execs=${execs:-?} cov=${cov:-?} ft=${ft:-?} corpus=$size findings=$found status=$status log=$log" \
    >>"$build/runs.log"
  if [ "$found" -ne 0 ]; then
    findings=$((findings + found))
    grep -E 'ERROR|SUMMARY|fuzz check failed' "$log" | head -n 5
    ls -t "$crashes" | head -n "$found"
  fi
done
[ "$findings" -eq 0 ]
