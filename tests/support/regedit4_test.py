#!/usr/bin/python3
"""The REGEDIT4 reader the random run judges the settings file with: what it reads from a whole
file, the lesser faults it lists, and the files it refuses."""

import datetime
import os
import struct
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import regedit4  # noqa: E402

KEY = "HKEY_CURRENT_USER\\Kelvara\\reg"
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


def crlf(*lines):
    return ("\r\n".join(lines) + "\r\n").encode("ascii")


class Whole(unittest.TestCase):
    def test_a_file_the_program_saved(self):
        # Committed as the program wrote it: its four values, 8 bytes each, CRLF line ends.
        with open(os.path.join(ROOT, "fuzz", "corpus", "regdocument", "saved.reg"), "rb") as f:
            document = regedit4.read(f.read(), KEY)
        self.assertEqual(document.problems, [])
        self.assertEqual(document.newline, "\r\n")
        self.assertEqual(sorted(document.values), ["start", "te", "tf", "ti"])
        self.assertTrue(all(len(v) == 8 for v in document.values.values()))
        # The start date: 24 April 1988, in days since 30 December 1899.
        days = (datetime.date(1988, 4, 24) - datetime.date(1899, 12, 30)).days
        self.assertEqual(int(struct.unpack("<d", document.values["start"])[0]), days)

    def test_reads(self):
        rows = {
            "LF line ends": (b'REGEDIT4\n\n[HKEY_CURRENT_USER\\Kelvara\\reg]\n"tf"=hex:01,02\n', "\n",
                             {"tf": b"\x01\x02"}),
            "a value continued over lines": (crlf("REGEDIT4", f"[{KEY}]", '"tf"=hex:01,\\', "  02,\\", "  03"),
                                             "\r\n", {"tf": b"\x01\x02\x03"}),
            "key and names in another case": (crlf("REGEDIT4", "[hkey_current_user\\kelvara\\REG]", '"TF"=hex:ff'),
                                              "\r\n", {"tf": b"\xff"}),
            "comments and blank lines": (crlf("REGEDIT4", "", f"[{KEY}]", "; a note", "", '"te"=hex:00'), "\r\n",
                                         {"te": b"\x00"}),
        }
        for name, (data, newline, values) in rows.items():
            with self.subTest(name):
                document = regedit4.read(data, KEY)
                self.assertEqual(document.problems, [])
                self.assertEqual(document.newline, newline)
                self.assertEqual(document.values, values)

    def test_keeps_other_keys_lines(self):
        other = ['"kept"="as it was"', '"number"=dword:0000002a', ""]
        data = crlf("REGEDIT4", "", "[HKEY_CURRENT_USER\\Software\\Other]", *other, f"[{KEY}]", '"tf"=hex:01')
        document = regedit4.read(data, KEY)
        self.assertEqual(document.sections["HKEY_CURRENT_USER\\Software\\Other"], other)
        self.assertEqual(list(document.sections), ["HKEY_CURRENT_USER\\Software\\Other", KEY])


class Faults(unittest.TestCase):
    def test_lesser_faults_are_listed(self):
        rows = {
            "the last line not ended": (b"REGEDIT4\r\n[" + KEY.encode() + b']\r\n"tf"=hex:01',
                                        "the last line is not ended"),
            "a section twice": (crlf("REGEDIT4", f"[{KEY}]", f"[{KEY.upper()}]"),
                                f"section [{KEY.upper()}] appears twice"),
            "a line before any section": (crlf("REGEDIT4", '"tf"=hex:01', f"[{KEY}]"),
                                          "a line before any section: '\"tf\"=hex:01'"),
            "a value that is not binary": (crlf("REGEDIT4", f"[{KEY}]", '"tf"=dword:00000001'),
                                           "a line in the key that is no binary value: '\"tf\"=dword:00000001'"),
            "a value twice": (crlf("REGEDIT4", f"[{KEY}]", '"tf"=hex:01', '"TF"=hex:02'), "value 'tf' appears twice"),
            "a byte of one digit": (crlf("REGEDIT4", f"[{KEY}]", '"tf"=hex:1'),
                                    "a line in the key that is no binary value: '\"tf\"=hex:1'"),
        }
        for name, (data, problem) in rows.items():
            with self.subTest(name):
                self.assertEqual(regedit4.read(data, KEY).problems, [problem])

    def test_refuses(self):
        rows = {
            "bytes that are not ASCII": (b"\xef\xbb\xbf" + crlf("REGEDIT4", f"[{KEY}]"), "not ASCII"),
            "mixed line ends": (b"REGEDIT4\r\n[" + KEY.encode() + b"]\n", "mixes line ends"),
            "carriage returns alone": (b"REGEDIT4\r[" + KEY.encode() + b"]\r", "mixes line ends"),
            "another header": (crlf("Windows Registry Editor Version 5.00", f"[{KEY}]"),
                               "does not start with REGEDIT4"),
            "an empty file": (b"", "does not start with REGEDIT4"),
            "no section of the key": (crlf("REGEDIT4", "[HKEY_CURRENT_USER\\Kelvara]"), "has no ["),
        }
        for name, (data, message) in rows.items():
            with self.subTest(name):
                with self.assertRaises(regedit4.NotWhole) as raised:
                    regedit4.read(data, KEY)
                self.assertIn(message, str(raised.exception))


if __name__ == "__main__":
    unittest.main()
