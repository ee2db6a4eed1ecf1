#!/usr/bin/env bash
# Builds the release tool, makes the benchmark archives once, and compares.
# Extra arguments go to run.py (e.g. --rounds 3 --only update small).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake --preset linux-release >/dev/null
cmake --build --preset linux-release
python3 bench/make_archives.py bench/out
python3 bench/run.py --tool build/linux-release/bin/nimbal-unzip --archives bench/out "$@"
