#!/usr/bin/env bash
# Builds the release nimbal-unzip and the library it loads from its own
# folder, nothing else, and prints where they are.
#   tools/build-tool.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

tools/install-deps.sh
cmake --preset linux-release >/dev/null
cmake --build --preset linux-release --target nimbal-unzip unzip32

bin="$root/build/linux-release/bin"
echo
echo "nimbal-unzip: $bin/nimbal-unzip"
echo "its library:  $bin/libunzip32.so (keep the two in one folder)"
