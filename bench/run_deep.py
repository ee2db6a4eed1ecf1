#!/usr/bin/env python3
"""Peak memory and time of extracting the deep-name archives, beside peers.

Each archive is extracted into a fresh empty folder by every tool, under
/usr/bin/time; a tool that fails says so with its exit code (the rollback
archive is meant to fail: its last entry's CRC is wrong).

Usage: run_deep.py ARCHIVE_DIR --tool NAME=PATH [--tool NAME=PATH ...]
                   [--rounds N] [--work DIR]
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                                "extraction", "unzip_dll", "tests"))
from scenario_support import remove_deep  # noqa: E402

ARCHIVES = ["deep64k", "deep30x4k", "names10k", "rollback60k"]


def command(tool, path, archive, dest):
    if tool == "7z":
        return ["7z", "x", "-y", "-bd", "-o" + dest, archive]
    if tool == "bsdtar":
        return ["bsdtar", "-xf", archive, "-C", dest]
    return [path, archive, "-d", dest, "--quiet"]


def clear(dest):
    remove_deep(dest)
    os.makedirs(dest)


def one_run(argv, dest):
    clear(dest)
    out = subprocess.run(["/usr/bin/time", "-f", "%e %M"] + argv, cwd=dest,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    seconds, kib = out.stderr.strip().splitlines()[-1].split()
    return out.returncode, float(seconds), int(kib) / 1024


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("archives")
    parser.add_argument("--tool", action="append", default=[])
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--work", default=tempfile.gettempdir())
    args = parser.parse_args()
    tools = [t.split("=", 1) for t in args.tool] + [["7z", None], ["bsdtar", None]]
    dest = os.path.join(args.work, "deep-bench-dest")
    print("| archive | tool | exit | time s (median) | peak MiB |")
    print("| --- | --- | ---: | ---: | ---: |")
    for name in ARCHIVES:
        archive = os.path.abspath(os.path.join(args.archives, name + ".zip"))
        for tool, path in tools:
            runs = [one_run(command(tool, path, archive, dest), dest)
                    for _ in range(args.rounds)]
            code = runs[0][0]
            seconds = statistics.median(r[1] for r in runs)
            peak = max(r[2] for r in runs)
            print(f"| {name} | {tool} | {code} | {seconds:.2f} | {peak:.0f} |", flush=True)
    remove_deep(dest)


if __name__ == "__main__":
    main()
