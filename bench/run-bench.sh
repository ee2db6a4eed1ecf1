#!/usr/bin/env bash
# Measures the release tool against bsdtar and 7-Zip, the machine's floor,
# every method and a bare Win32 loop under wine64, in one run, and writes the
# result at the top of docs/performance.md's measurements.
#
#   bench/run-bench.sh [--rounds N] [--only TABLE|ARCHIVE ...] [--cpus LIST]
#                      [--before NIMBAL_UNZIP] [--before-win NIMBAL_UNZIP_EXE]
#                      [--doc PATH]
#
# Tables: peers, methods, windows; archives: update, small (or many), stored,
# big, and deflate, deflate64, bzip2, lzma, ppmd, xz, zstd for the methods. It builds
# what it needs (the linux-release tool and the floor program, the win64
# tool and the bare loop) and makes the archives once into bench/out.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
if command -v ccache >/dev/null; then
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache
fi
tables=$(python3 bench/full_bench.py --plan "$@")

cmake --preset linux-release >/dev/null
cmake --build --preset linux-release --target nimbal-unzip unzip32 bench_floor
run=(--tool build/linux-release/bin/nimbal-unzip --floor build/linux-release/bin/bench_floor)

if [[ " $tables " == *" windows "* ]]; then
  cmake --preset win64 >/dev/null
  cmake --build --preset win64 --target nimbal-unzip bench_bare_loop
  run+=(--tool-win build/win64/bin/nimbal-unzip.exe --bare-loop build/win64/bin/bench_bare_loop.exe)
fi

python3 bench/make_archives.py bench/out
if [[ " $tables " == *" methods "* ]]; then
  python3 bench/make_method_archives.py bench/out
fi

python3 bench/full_bench.py "${run[@]}" "$@" --command-line "$@"
