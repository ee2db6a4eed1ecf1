#!/usr/bin/env bash
# Builds the fuzz targets and runs each for a while, from its seeds and its
# own growing corpus. Usage: tools/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]
# Targets: archive decoder names extract journal zstd inflate legacy bzip2 lzma xz ppmd (all by default). Corpora, crash
# inputs and logs stay under build/fuzz/ (FUZZ_BUILD_DIR to move it).
# Targets run side by side, FUZZ_JOBS at a time (by default one a CPU, as
# far as memory allows each its RSS limit), each for its whole time.
# Exit status 1 when any target found something.
set -uo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(archive decoder names extract journal zstd inflate legacy bzip2 lzma xz ppmd)
build=${FUZZ_BUILD_DIR:-build/fuzz}
rss_limit_mb=2560

default_jobs() {
  local cpus available_mb
  cpus=$(nproc)
  available_mb=$(awk '/^MemAvailable:/ { print int($2 / 1024) }' /proc/meminfo)
  local by_memory=$((available_mb / (rss_limit_mb + 512)))
  [ "$by_memory" -lt 1 ] && by_memory=1
  echo $((cpus < by_memory ? cpus : by_memory))
}
jobs=${FUZZ_JOBS:-$(default_jobs)}

cmake --preset fuzz -B "$build" >/dev/null || exit 1
cmake --build "$build" -j "$(nproc)" --target unzip_fuzzers >/dev/null || {
  echo "fuzz: build failed" >&2
  exit 1
}
for target in "${targets[@]}"; do
  if [ ! -x "$build/fuzzers/${target}_fuzzer" ]; then
    echo "fuzz: no target named $target" >&2
    exit 1
  fi
done

# Scratch files of the targets go to memory where we can.
[ -d /dev/shm ] && [ -w /dev/shm ] && export TMPDIR=/dev/shm
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT

# Runs one target; its table row goes to $results/TARGET, its finding count
# to $results/TARGET.found.
fuzz_one() {
  local target=$1
  local binary="$build/fuzzers/${target}_fuzzer"
  local corpus="$build/corpus/$target"
  local crashes="$build/crashes/$target"
  local log
  log="$build/logs/$target-$(date -u +%Y%m%dT%H%M%SZ).log"
  mkdir -p "$corpus" "$crashes" "$(dirname "$log")"
  local before
  before=$(find "$crashes" -type f | wc -l)
  "$binary" -max_total_time="$seconds" -timeout=25 -rss_limit_mb="$rss_limit_mb" -max_len=131072 \
    -print_final_stats=1 -dict="$build/fuzzers/zip.dict" -artifact_prefix="$crashes/" \
    "$corpus" "$build/fuzz-seeds/$target" >"$log" 2>&1
  local status=$?
  local last execs cov ft size found
  last=$(grep -E '^#[0-9]+' "$log" | tail -n 1)
  execs=$(grep -oE 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -oE '[0-9]+$')
  cov=$(grep -oE 'cov: [0-9]+' <<<"$last" | grep -oE '[0-9]+')
  ft=$(grep -oE 'ft: [0-9]+' <<<"$last" | grep -oE '[0-9]+')
  size=$(find "$corpus" -type f | wc -l)
  found=$(($(find "$crashes" -type f | wc -l) - before))
  [ "$status" -ne 0 ] && [ "$found" -eq 0 ] && found=1  # died without an artefact
  {
    printf '%-8s %8s %10s %7s %7s %8s %9s\n' "$target" "$seconds" "${execs:-?}" "${cov:-?}" \
      "${ft:-?}" "$size" "$found"
    if [ "$found" -ne 0 ]; then
      grep -E 'ERROR|SUMMARY|fuzz check failed' "$log" | head -n 5
      ls -t "$crashes" | head -n "$found"
    fi
  } >"$results/$target"
  echo "$found" >"$results/$target.found"
  echo "$(date -u +%FT%TZ) $target seconds=$seconds execs=${execs:-?} cov=${cov:-?} ft=${ft:-?} corpus=$size findings=$found status=$status log=$log" \
    >>"$build/runs.log"
}

running=0
for target in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
  fuzz_one "$target" &
  running=$((running + 1))
done
wait

findings=0
printf '%-8s %8s %10s %7s %7s %8s %9s\n' target seconds execs cov ft corpus findings
for target in "${targets[@]}"; do
  cat "$results/$target"
  findings=$((findings + $(cat "$results/$target.found")))
done
[ "$findings" -eq 0 ]
