#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the demo need, and
# lets this amd64 machine run i686 programs (the linux32 build) under
# qemu-user. Idempotent: what is already in place is left alone, apt is not
# touched.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang clang-format
  libclang-rt-14-dev
  googletest libgtest-dev
  zlib1g-dev libssl-dev libdeflate-dev
  zstd libzstd-dev
  libbz2-dev liblzma-dev
  mingw-w64 g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
  libz-mingw-w64-dev
  wine64 xvfb xdotool x11-apps imagemagick
  python3 7zip p7zip-full libarchive-tools time librsvg2-bin
  g++-multilib qemu-user-static
  zlib1g-dev:i386 libssl-dev:i386 libdeflate-dev:i386 libgtest-dev:i386 libgmock-dev:i386
  libbz2-dev:i386 liblzma-dev:i386 libzstd-dev:i386
)

need_root() {
  if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps: need root to $1" >&2
    exit 1
  fi
}

# The :i386 packages need the architecture before apt can even name them.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  need_root "add the i386 architecture"
  dpkg --add-architecture i386
  apt_lists_stale=1
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -ne 0 ] || [ -n "${apt_lists_stale:-}" ]; then
  need_root "install: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  if [ ${#missing[@]} -ne 0 ]; then
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
fi

tools/register-i386-emulator.sh
