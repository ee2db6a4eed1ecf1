#!/usr/bin/env python3
"""Deep and long names at a cost that grows with the archive, not its square:
a tree hundreds of folders deep is made whole and rolled back whole, names
near the system's longest path are extracted in a 512 MiB address space,
and a path longer than the system takes is refused before anything is
written."""

import os
import resource
import subprocess
import sys
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import scenario_support as support  # noqa: E402

# What the tool's process may map: a quarter of what a 32-bit host gives it.
ADDRESS_SPACE = 512 << 20


def chain(letter, depth, every=0):
    """Files along a chain of `depth` one-letter folders: one at the bottom,
    and one every `every` levels."""
    entries, path = [], ""
    for level in range(1, depth + 1):
        path += letter + "/"
        if level == depth or (every and level % every == 0):
            entries.append((path + "f%d.txt" % level, b"%s at %d\n" % (letter.encode(), level)))
    return entries


def walk(root):
    """{relative path: bytes or None for a folder}, without recursion: the
    trees here are deeper than Python's stack."""
    found, pending = {}, [""]
    while pending:
        relative = pending.pop()
        with os.scandir(os.path.join(root, relative) if relative else root) as entries:
            for entry in entries:
                name = relative + "/" + entry.name if relative else entry.name
                if entry.is_dir(follow_symlinks=False):
                    found[name] = None
                    pending.append(name)
                else:
                    with open(entry.path, "rb") as f:
                        found[name] = f.read()
    return found


def expected_tree(entries):
    tree = {}
    for name, data in entries:
        parts = name.split("/")
        for i in range(1, len(parts)):
            tree["/".join(parts[:i])] = None
        tree[name] = data
    return tree


def is_32_bit(program):
    with open(program, "rb") as f:
        return f.read(5)[4] == 1  # ELF class


def has_address_sanitizer(program):
    with open(program, "rb") as f:
        return b"__asan_init" in f.read()


class DeepNames(support.ScenarioCase):
    def setUp(self):
        super().setUp()
        # Deep trees defeat shutil.rmtree's recursion.
        self.addCleanup(support.remove_deep, self.top)
        self.dest = self.folder("d")

    def test_a_deep_tree_is_made_whole_and_rolled_back_whole(self):
        entries = chain("a", 600, every=97) + chain("b", 300) + [("top.txt", b"top\n")]
        archive = support.make_zip(self.path("deep.zip"), entries, method=zipfile.ZIP_STORED)
        status, output = self.tool.extract(archive, self.dest)
        self.assertEqual(status, support.OK, output)
        self.assertEqual(walk(self.dest), expected_tree(entries))

        # The same trees again beside it, then a damaged entry: all undone.
        before = walk(self.dest)
        again = chain("c", 600, every=50) + chain("a", 650, every=200)
        failing = support.make_zip(self.path("fail.zip"), again + [("zz.bin", b"z" * 4096)],
                                   method=zipfile.ZIP_STORED)
        support.flip_byte(failing, support.data_offset(failing, "zz.bin") + 100)
        status, output = self.tool.extract(failing, self.dest)
        self.assertEqual(status, support.CHECKSUM, output)
        self.assertEqual(walk(self.dest), before)

    def test_folders_differing_only_in_case_are_one_where_case_is_ignored(self):
        entries = [("Data/x.txt", b"x"), ("data/y.txt", b"y"), ("DATA/deep/z.txt", b"z")]
        archive = support.make_zip(self.path("case.zip"), entries)
        status, output = self.tool.extract(archive, self.dest)
        self.assertEqual(status, support.OK, output)
        files = {name.lower(): data for name, data in walk(self.dest).items() if data}
        self.assertEqual(files, {"data/x.txt": b"x", "data/y.txt": b"y",
                                 "data/deep/z.txt": b"z"})
        if self.tool.windows:
            self.assertEqual(os.listdir(self.dest), ["Data"])

    def test_thirty_names_near_the_longest_path_in_512_mib(self):
        # As long as the system takes below this destination, with room
        # for the staging names.
        room = 4000 - len(self.tool.host_path(self.dest)) - 60
        entries = []
        for letter in "abcdefghijklmnopqrstuvwxyz0123":
            folders = "/".join([letter] * ((room - 6) // 2))
            entries.append((folders + "/f.txt", letter.encode()))
        archive = support.make_zip(self.path("long.zip"), entries, method=zipfile.ZIP_STORED)
        status, output, limited = self.extract_in_limited_memory(archive)
        self.assertEqual(status, support.OK, output)
        # Each file by its whole path: walking the tree by paths costs more
        # than extracting it.
        self.assertEqual(sorted(os.listdir(self.dest)), sorted(name[0] for name, _ in entries))
        for name, data in entries:
            with open(os.path.join(self.dest, name), "rb") as f:
                self.assertEqual(f.read(), data)
        if not limited:
            self.skipTest("extracted, but without the 512 MiB limit: " + limited_why(self.tool))

    def test_a_path_longer_than_the_system_takes_is_refused_before_writing(self):
        name = "/".join(["a"] * 32767) + "/f"
        archive = support.make_zip(self.path("toolong.zip"), [("ok.txt", b"ok"), (name, b"deep")],
                                   method=zipfile.ZIP_STORED)
        status, output = self.tool.extract(archive, self.dest)
        self.assertEqual(status, support.WRITE, output)
        self.assertIn("Chemin trop long", output)
        self.assertEqual(os.listdir(self.dest), [])

    def extract_in_limited_memory(self, archive):
        """Runs the extraction in a 512 MiB address space where this host
        can set one; returns (status, output, limited)."""
        args = self.tool.command([self.tool.host_path(archive), "-d",
                                  self.tool.host_path(self.dest), "--quiet"])
        env, limit = dict(os.environ), None
        if limited_why(self.tool) is None:
            if is_32_bit(self.tool.path):
                env["QEMU_RESERVED_VA"] = hex(ADDRESS_SPACE)  # the guest's whole space
            else:
                def limit():
                    resource.setrlimit(resource.RLIMIT_AS, (ADDRESS_SPACE, ADDRESS_SPACE))
        proc = subprocess.run(args, env=env, preexec_fn=limit, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=600)
        return (proc.returncode, proc.stdout.decode("utf-8", "replace"),
                limited_why(self.tool) is None)


def limited_why(tool):
    """None where the address space can be limited, else why not."""
    if tool.windows:
        return "wine has no address-space limit"
    if has_address_sanitizer(tool.path):
        return "AddressSanitizer reserves terabytes of shadow memory"
    return None


if __name__ == "__main__":
    support.main()
