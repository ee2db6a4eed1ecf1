#!/usr/bin/env bash
# The main job: builds the installer and its library, makes a demo
# installation folder and a demo update archive, and runs the installer on
# it with the terminal layer of Linux.
#   tools/run-update.sh [ARCHIVE]
# Without a terminal on standard input the boxes go on by themselves.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

tools/install-deps.sh
cmake --preset linux-release >/dev/null
cmake --build --preset linux-release --target Tarvo_Nimbal_Unzip unzip32

bin=build/linux-release/bin
demo=build/demo-install
rm -rf "$demo"
mkdir -p "$demo"
cp "$bin/Tarvo_Nimbal_Unzip" "$bin/libunzip32.so" "$demo/"

# A stand-in for the main application, which the installer starts again.
cat >"$demo/Tarvo_Nimbal.exe" <<'STUB'
#!/bin/sh
echo "Tarvo_Nimbal.exe: démarré depuis $(dirname "$0")"
STUB
chmod +x "$demo/Tarvo_Nimbal.exe"
echo "ancienne version" >"$demo/version.txt"

if [ $# -ge 1 ]; then
  archive=$(realpath "$1")
else
  archive="$root/build/demo-update.zip"
  python3 - "$archive" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as archive:
    archive.writestr("version.txt", "nouvelle version\n")
    archive.writestr("lisez-moi.txt", "Mise-à-jour de démonstration du Nimbal.\n")
    archive.writestr("données/réglages.ini", "[Nimbal]\nthème=clair\n")
PY
fi

echo "== installation folder: $demo"
echo "== update archive:      $archive"
echo
(cd "$demo" && ./Tarvo_Nimbal_Unzip "$archive")
sleep 1  # the main application runs on its own; let it print
echo
echo "== what the installation folder holds now"
(cd "$demo" && find . -type f -printf '%P\n' | sort)
echo "version.txt: $(cat "$demo/version.txt")"
