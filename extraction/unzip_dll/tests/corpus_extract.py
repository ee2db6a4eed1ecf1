#!/usr/bin/env python3
"""The extraction command the corpus checker runs for each archive:
    corpus_extract.py --tool PATH [--wine SCRIPT PREFIX] ARCHIVE DEST
The checker gives the archive's password in ZIPCORPUS_PASSWORD; it reaches
the tool through a password file kept outside the checker's folders. Exits
with the tool's status and passes its output on."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import scenario_support  # noqa: E402


def main():
    tool, rest = scenario_support.parse_arguments()
    archive, dest = rest[-2], rest[-1]
    status, output = tool.extract(archive, dest, password=os.environ.get("ZIPCORPUS_PASSWORD"))
    sys.stdout.write(output)
    return status


if __name__ == "__main__":
    sys.exit(main())
