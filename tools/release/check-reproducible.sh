#!/usr/bin/env bash
# Makes the release twice, from two fresh clones of the current commit at
# paths of different lengths, and checks that both runs give the same bytes
# (the zips, SHA256SUMS, the shipped files stripped and not), that each zip
# holds exactly the two shipped files and that `sha256sum -c` accepts them.
# Two full release builds: slow, so not part of tools/run-tests.sh.
set -euo pipefail
cd "$(dirname "$0")/../.."

fail() {
  echo "check-reproducible: $*" >&2
  exit 1
}

[ -z "$(git status --porcelain)" ] || fail "commit first: the clones hold only what is committed"
commit=$(git rev-parse HEAD)
work=$(mktemp -d "${TMPDIR:-/tmp}/nimbal-release.XXXXXX")
runs=("$work/a" "$work/second-checkout")
start=$SECONDS

for run in "${runs[@]}"; do
  git clone -q --no-checkout . "$run"
  git -C "$run" checkout -q --detach "$commit"
  echo "== release in $run"
  "$run/tools/make-release.sh" >"$run.log" 2>&1 || fail "make-release failed, see $run.log"
done

# The same bytes, file by file, whatever the path of the checkout.
first=${runs[0]}
second=${runs[1]}
compared=0
while read -r file; do
  cmp "$first/$file" "$second/$file" || fail "$file differs between the two runs (kept in $work)"
  compared=$((compared + 1))
done < <(cd "$first" && find dist build/release-win*/stage build/release-win*/bin -type f \
  \( -path 'dist/*' -o -name '*.exe' -o -name '*.dll' \) | sort)
[ "$compared" -ge 11 ] || fail "only $compared files compared"

# What a vendor does: unpack each zip into a folder of its name and check.
cd "$first/dist"
for zip in *.zip; do
  listing=$(bsdtar -tf "$zip" | sort | tr '\n' ' ')
  [ "$listing" = "Tarvo_Nimbal_Unzip.exe unzip32.dll " ] || fail "$zip holds: $listing"
  mkdir "${zip%.zip}"
  bsdtar -xf "$zip" -C "${zip%.zip}"
done
sha256sum -c SHA256SUMS

# A change not committed is refused before anything is built.
touch "$first/stray.txt"
if "$first/tools/make-release.sh" >"$work/dirty.log" 2>&1; then
  fail "make-release packed a tree with an uncommitted file"
fi
grep -q "uncommitted changes" "$work/dirty.log" || fail "dirty tree refused for another reason"

echo "reproducible: $compared files identical across two runs of $(git rev-parse --short "$commit")," \
  "$((SECONDS - start)) s"
cd / && rm -rf "$work"
