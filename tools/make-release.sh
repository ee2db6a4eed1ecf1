#!/usr/bin/env bash
# Builds the shipping files from the committed tree and packs them:
#   dist/Tarvo_Nimbal_Unzip-VERSION-win32.zip   (the shipping target)
#   dist/Tarvo_Nimbal_Unzip-VERSION-win64.zip
#   dist/SHA256SUMS                             (the zips and the files in them)
# Each zip holds exactly the stripped Tarvo_Nimbal_Unzip.exe and unzip32.dll.
# Two runs from the same commit give the same bytes.
set -euo pipefail
cd "$(dirname "$0")/.."

presets=(win32 win64)
shipped=(Tarvo_Nimbal_Unzip.exe unzip32.dll)
# What a shipped file may import: system DLLs of every supported Windows,
# those the code uses today. Anything else (libstdc++-6, libwinpthread-1,
# zlib1, ...) is a runtime linked dynamically by mistake, and the release
# folder would not run on its own. Add a system DLL here when the code
# starts to need one.
allowed_imports=(bcrypt.dll gdi32.dll kernel32.dll msvcrt.dll user32.dll)

die() {
  echo "make-release: $*" >&2
  exit 1
}

require_committed_tree() {
  local changes
  changes=$(git status --porcelain --untracked-files=normal)
  [ -z "$changes" ] || die "the tree has uncommitted changes; commit or stash them first:
$changes"
}

# build_preset PRESET: a fresh build of the two shipping targets only.
build_preset() {
  local preset=$1 dir=build/release-$1
  rm -rf "$dir"
  cmake --preset "$preset" -B "$dir" -DNIMBAL_BUILD_TESTS=OFF -DNIMBAL_REPRODUCIBLE=ON >/dev/null
  cmake --build "$dir" -j 2 --target Tarvo_Nimbal_Unzip unzip32
}

cache_value() {
  sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"
}

# check_imports OBJDUMP FILE: fails on any DLL not in allowed_imports.
check_imports() {
  local objdump=$1 file=$2 imports name
  imports=$("$objdump" -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr '[:upper:]' '[:lower:]')
  [ -n "$imports" ] || die "$file: no imports found (not a PE file?)"
  for name in $imports; do
    [[ " ${allowed_imports[*]} " == *" $name "* ]] || die "$file imports $name, not in the allowed list"
  done
}

# check_version WINDRES FILE VERSION: the file's version resource is this
# release's, so a file from another build cannot be packed under its name.
check_version() {
  local windres=$1 file=$2 version=$3
  local resources
  resources=$("$windres" -J coff -O rc -i "$file")
  grep -qF "VALUE \"FileVersion\", \"$version\"" <<<"$resources" ||
    die "$file: its version resource does not say $version"
}

# package PRESET: stage, strip and check the files, then zip them.
package() {
  local preset=$1 dir=build/release-$1
  local stage=$dir/stage strip objdump windres version stem file
  strip=$(cache_value "$dir" CMAKE_STRIP)
  objdump=$(cache_value "$dir" CMAKE_OBJDUMP)
  windres=${objdump%objdump}windres
  version=$(cache_value "$dir" CMAKE_PROJECT_VERSION)
  [ -n "$version" ] || die "$dir: no project version in the CMake cache"
  stem=Tarvo_Nimbal_Unzip-$version-$preset
  rm -rf "$stage"
  mkdir -p "$stage"
  for file in "${shipped[@]}"; do
    # strip stamps SOURCE_DATE_EPOCH, the commit's time, into the PE header.
    "$strip" --strip-all -o "$stage/$file" "$dir/bin/$file"
    check_imports "$objdump" "$stage/$file"
    check_version "$windres" "$stage/$file" "$version"
  done
  tools/release/pack_zip.py "$out/$stem.zip" "${shipped[@]/#/$stage/}"
  zip_sums+=$(cd "$out" && sha256sum "$stem.zip")$'\n'
  # The unpacked files too, under a folder named after their zip.
  file_sums+=$(cd "$stage" && sha256sum "${shipped[@]}" | sed "s|  |  $stem/|")$'\n'
}

tools/install-deps.sh
require_committed_tree
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH

# Written aside and moved in whole: a failed run leaves no dist/ to ship.
out=build/release-dist
rm -rf "$out" dist
mkdir -p "$out"
zip_sums=""
file_sums=""
for preset in "${presets[@]}"; do
  echo "== release $preset"
  build_preset "$preset"
  package "$preset"
done
printf '%s%s' "$zip_sums" "$file_sums" >"$out/SHA256SUMS"
mv "$out" dist

echo "== dist, from commit $(git rev-parse --short HEAD)"
cat dist/SHA256SUMS
