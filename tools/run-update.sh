#!/usr/bin/env bash
# The main job: builds the installer and its library and runs the installer,
# with the terminal layer of Linux, on an update archive.
#   tools/run-update.sh [ARCHIVE [INSTALLATION_FOLDER]]
# Without ARCHIVE (or with ""), a small demo archive is written and used.
# Without INSTALLATION_FOLDER, the installer runs in a throw-away demo folder,
# build/demo-install, emptied and filled afresh at every run with a stand-in
# for the main application. Given one, the installer and its library are
# copied into it, as the product is laid out (the installer extracts into its
# own folder), and run there: its files are replaced by the archive's, and
# nothing else in it is touched.
# Without a terminal on standard input the boxes go on by themselves.
set -euo pipefail

usage() {
  echo "usage: tools/run-update.sh [ARCHIVE [INSTALLATION_FOLDER]]" >&2
  echo "  without INSTALLATION_FOLDER, installs into the throw-away demo folder build/demo-install" >&2
  exit 2
}
[ $# -le 2 ] || usage
case "${1:-}" in -h | --help) usage ;; esac

root=$(cd "$(dirname "$0")/.." && pwd)
# Resolved before leaving the caller's folder, where relative paths start.
archive=${1:+$(realpath "$1")}
folder=${2:+$(realpath -m "$2")}
if [ -n "${2:-}" ] && [ -e "$folder" ] && [ ! -d "$folder" ]; then
  echo "run-update: not a folder: $folder" >&2
  exit 2
fi
cd "$root"

tools/install-deps.sh
cmake --preset linux-release >/dev/null
cmake --build --preset linux-release --target Tarvo_Nimbal_Unzip unzip32

bin=build/linux-release/bin
if [ -n "$folder" ]; then
  mkdir -p "$folder"
  kind="installation folder (given)"
else
  folder="$root/build/demo-install"
  kind="throw-away demo folder"
  rm -rf "$folder"
  mkdir -p "$folder"
  # A stand-in for the main application, which the installer starts again.
  cat >"$folder/Tarvo_Nimbal.exe" <<'STUB'
#!/bin/sh
echo "Tarvo_Nimbal.exe: démarré depuis $(dirname "$0")"
STUB
  chmod +x "$folder/Tarvo_Nimbal.exe"
  echo "ancienne version" >"$folder/version.txt"
fi
cp "$bin/Tarvo_Nimbal_Unzip" "$bin/libunzip32.so" "$folder/"

if [ -z "$archive" ]; then
  archive="$root/build/demo-update.zip"
  python3 - "$archive" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as archive:
    archive.writestr("version.txt", "nouvelle version\n")
    archive.writestr("lisez-moi.txt", "Mise-à-jour de démonstration du Nimbal.\n")
    archive.writestr("données/réglages.ini", "[Nimbal]\nthème=clair\n")
PY
fi

echo "== $kind: $folder"
echo "== update archive: $archive"
echo
status=0
(cd "$folder" && ./Tarvo_Nimbal_Unzip "$archive") || status=$?
sleep 1 # the main application runs on its own; let it print
echo
echo "== installer's exit status: $status"
echo "== what the $kind holds now"
(cd "$folder" && find . -type f -printf '%P\n' | sort)
if [ -f "$folder/version.txt" ]; then echo "version.txt: $(cat "$folder/version.txt")"; fi
