#!/usr/bin/env bash
# CPU time and peak memory of our tool and of 7z on one bzip2 stream of a
# large block followed by many tiny ones (bench/make_bzip2_blocks.py).
# Usage: bench/bzip2-blocks.sh [ROUNDS]  (after a linux-release build)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-3}
tool=build/linux-release/bin/nimbal-unzip
out=bench/out
[ -f "$out/bzip2-blocks.zip" ] || python3 bench/make_bzip2_blocks.py "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "what user_s system_s peak_kB"
for ((i = 0; i < rounds; i++)); do
  rm -rf "$work/ours" "$work/7z"
  /usr/bin/time -f "ours %U %S %M" "$tool" "$out/bzip2-blocks.zip" -d "$work/ours" --quiet
  /usr/bin/time -f "7z %U %S %M" 7z x -y -bso0 -bsp0 -o"$work/7z" "$out/bzip2-blocks.zip"
done
cmp "$work/ours/blocks.bin" "$work/7z/blocks.bin"
