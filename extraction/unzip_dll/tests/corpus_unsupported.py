#!/usr/bin/env python3
"""The corpus archives whose only fault is a method (or an encryption) that
no packaged library decodes on every target: each must fail as unsupported,
with a French message naming the method, and leave its destination empty.
    corpus_unsupported.py --tool PATH [--wine SCRIPT PREFIX] --corpus DIR
"""

import json
import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import scenario_support as support  # noqa: E402

# Feature of the manifest -> ways the message may name it.
METHOD_NAMES = {
    "strong-encryption": ["chiffrement fort"],
}
FRENCH = re.compile(r"non prise? en charge|méthode|chiffrement", re.IGNORECASE)
CORPUS = None


def unsupported_items():
    with open(os.path.join(CORPUS, "MANIFEST.json"), encoding="utf-8") as f:
        manifest = json.load(f)
    return [item for item in manifest if set(item["features"]) & set(METHOD_NAMES)]


def damaged(item):
    """Archives damaged besides their method may fail for that damage first."""
    return any(f.startswith(("corrupt", "truncated", "bad-")) for f in item["features"])


class UnsupportedMethods(support.ScenarioCase):
    def test_each_fails_cleanly_naming_its_method(self):
        items = unsupported_items()
        self.assertGreaterEqual(len(items), 2)
        for item in items:
            with self.subTest(archive=item["file"]):
                dest = self.folder(item["file"].replace("/", "_"), "dest")
                status, output = self.tool.extract(os.path.join(CORPUS, item["file"]), dest,
                                                   password=item.get("password"))
                self.assertEqual(os.listdir(dest), [], "something was written")
                self.assertEqual(sorted(os.listdir(os.path.dirname(dest))), ["dest"])
                if damaged(item):
                    self.assertNotEqual(status, support.OK, output)
                    continue
                self.assertEqual(status, support.UNSUPPORTED, output)
                names = [n for f in item["features"] for n in METHOD_NAMES.get(f, [])]
                self.assertTrue(any(n in output.lower() for n in names),
                                "no method named among %s in: %s" % (names, output))
                self.assertRegex(output, FRENCH)


if __name__ == "__main__":
    import argparse
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--corpus", required=True)
    known, rest = parser.parse_known_args()
    CORPUS = known.corpus
    sys.argv = [sys.argv[0]] + rest
    support.main()
