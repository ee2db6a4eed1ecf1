#!/usr/bin/env python3
"""Encrypted archives made by 7-Zip (traditional PKWARE and WinZip AES) with
the right, a wrong and no password."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import scenario_support as support  # noqa: E402

FILES = {
    "hello.txt": b"Bonjour, le monde !\n",
    "dir/big.bin": bytes(range(256)) * 400,  # compressible: deflated
    "dir/empty.txt": b"",
}
PASSWORD = "s3cret pass"
KINDS = ["ZipCrypto", "AES128", "AES192", "AES256"]


class Encryption(support.ScenarioCase):
    def setUp(self):
        super().setUp()
        if support.seven_zip() is None:
            self.skipTest("7-Zip is not installed")

    def archive(self, kind):
        return support.make_encrypted_zip(self.path(kind + ".zip"), FILES, PASSWORD, kind)

    def test_right_password_extracts(self):
        for kind in KINDS:
            with self.subTest(kind):
                dest = self.folder("ok-" + kind)
                status, output = self.tool.extract(self.archive(kind), dest, password=PASSWORD)
                self.assertEqual(status, support.OK, output)
                self.assertEqual(support.read_tree(dest), FILES)
                self.assertNotIn(PASSWORD, output)

    def test_wrong_or_missing_password_writes_nothing(self):
        for kind in KINDS:
            for label, password in (("wrong", "s3cret pasS"), ("missing", None)):
                with self.subTest(kind=kind, password=label):
                    dest = self.folder(label + "-" + kind)
                    status, output = self.tool.extract(self.archive(kind), dest,
                                                       password=password)
                    self.assertEqual(status, support.PASSWORD, output)
                    self.assertEqual(os.listdir(dest), [])
                    if password:
                        self.assertNotIn(password, output)

    def test_tampered_aes_data_fails_authentication(self):
        archive = self.archive("AES256")
        # Past the salt and verifier, into the encrypted data.
        support.flip_byte(archive, support.data_offset(archive, "dir/big.bin") + 18 + 500)
        dest = self.folder("tampered")
        status, output = self.tool.extract(archive, dest, password=PASSWORD)
        self.assertIn(status, (support.CHECKSUM, support.FORMAT), output)
        self.assertEqual(os.listdir(dest), [])

    def test_test_option_checks_the_password_too(self):
        archive = self.archive("AES128")
        status, output = self.tool.run([self.tool.host_path(archive), "--test"])
        self.assertEqual(status, support.PASSWORD, output)


if __name__ == "__main__":
    support.main()
