#!/usr/bin/env python3
"""Runs the corpus checker with the corpus manifest, except where our
library departs from it on purpose (corpus_overrides.json says where and
why):
    corpus_check.py --corpus DIR --platform posix|windows -- CHECKER_ARGS...
The departures are printed, so that a run never hides one."""

import argparse
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def derived_manifest(corpus, platform):
    with open(os.path.join(corpus, "MANIFEST.json"), encoding="utf-8") as f:
        manifest = json.load(f)
    with open(os.path.join(HERE, "corpus_overrides.json"), encoding="utf-8") as f:
        overrides = json.load(f)
    for item in manifest:
        change = overrides.get(item["file"])
        if change and platform in change["platforms"]:
            print(f"departure: {item['file']} expected to {change['expect']}: {change['why']}")
            item["expect"] = change["expect"]
            item["entries"] = []
    return manifest


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--corpus", required=True)
    parser.add_argument("--platform", choices=["posix", "windows"], required=True)
    parser.add_argument("checker_args", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    rest = args.checker_args[1:] if args.checker_args[:1] == ["--"] else args.checker_args
    with tempfile.TemporaryDirectory(prefix="corpus-manifest-") as work:
        # The checker finds archives beside its manifest: link the corpus in.
        for name in os.listdir(args.corpus):
            if os.path.isdir(os.path.join(args.corpus, name)):
                os.symlink(os.path.join(args.corpus, name), os.path.join(work, name))
        path = os.path.join(work, "MANIFEST.json")
        with open(path, "w", encoding="utf-8") as f:
            json.dump(derived_manifest(args.corpus, args.platform), f)
        sys.stdout.flush()
        checker = os.path.join(args.corpus, "check.py")
        return subprocess.call([sys.executable, checker, "--manifest", path] + rest)


if __name__ == "__main__":
    sys.exit(main())
