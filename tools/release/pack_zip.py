#!/usr/bin/env python3
"""Packs files, flat, into a ZIP that is the same bytes on every run.

    pack_zip.py ARCHIVE FILE...

Entries are sorted by name and carry SOURCE_DATE_EPOCH as their time and
fixed attributes, so nothing of the machine or the moment gets in.
"""

import os
import sys
import time
import zipfile

DOS_EPOCH = 315532800  # 1980-01-01, the earliest time a ZIP entry can hold
ARCHIVE_ATTRIBUTE = 0x20


def pack(archive, files, epoch):
    stamp = time.gmtime(max(epoch, DOS_EPOCH))[:6]
    partial = archive + ".part"
    with zipfile.ZipFile(partial, "w") as zip_file:
        for path in sorted(files, key=os.path.basename):
            info = zipfile.ZipInfo(os.path.basename(path), date_time=stamp)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 0  # MS-DOS: no Unix owner or mode recorded
            info.external_attr = ARCHIVE_ATTRIBUTE
            with open(path, "rb") as data:
                zip_file.writestr(info, data.read(), compresslevel=9)
    os.replace(partial, archive)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    pack(sys.argv[1], sys.argv[2:], int(os.environ["SOURCE_DATE_EPOCH"]))


if __name__ == "__main__":
    main()
