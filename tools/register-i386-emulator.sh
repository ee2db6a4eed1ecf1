#!/usr/bin/env bash
# Has the kernel hand i686 ELF programs to qemu-i386-static. Debian does not
# register i386 on an amd64 host, and this kernel refuses 32-bit programs
# itself. Idempotent: an existing registration is kept.
set -euo pipefail

binfmt=/proc/sys/fs/binfmt_misc
entry=nimbal-i386
emulator=/usr/bin/qemu-i386-static

[ -e "$binfmt/$entry" ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "register-i386-emulator: need root to register $emulator" >&2
  exit 1
fi
[ -e "$binfmt/register" ] || mount -t binfmt_misc binfmt_misc "$binfmt"

# ELF header up to e_machine: 32-bit class, little-endian, version 1, type
# EXEC or DYN (the mask drops the type's low bit), machine EM_386 (3).
magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
mask='\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
# F: the emulator is opened now, so it runs in any mount namespace later.
printf ':%s:M::%s:%s:%s:F\n' "$entry" "$magic" "$mask" "$emulator" >"$binfmt/register"
