#!/usr/bin/env python3
"""Turns the corpus manifest into a line table the C++ test reads.

  A <file> <expect> <password hex or -> <features,...>
  E <list index> <type> <size> <sha256> <name>

List index 0 is the expected entries, 1.. the accepted alternatives.
"""
import json
import sys


def main(manifest_path, out_path):
    with open(manifest_path, encoding="utf-8") as f:
        manifest = json.load(f)
    lines = []
    for archive in manifest:
        password = archive["password"]
        password = password.encode().hex() if password else "-"
        features = ",".join(archive["features"]) or "-"
        lines.append(f"A {archive['file']} {archive['expect']} {password} {features}")
        lists = [archive["entries"]] + archive.get("alt_entries", [])
        for index, entries in enumerate(lists):
            for e in entries:
                lines.append(f"E {index} {e['type']} {e['size']} {e['sha256']} {e['name']}")
    with open(out_path, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
