"""Checks of the message-catalogue builder: records it accepts and the exact
bytes it stores, records it refuses and why, and gencat complaints."""

import os
import stat
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import qelomsgcat  # noqa: E402

P = b"\x10"  # pseudo-NUL

ACCEPTED = [
    ("printf body keeps identifier", '2522 KWU2522E - "Not enough memory.\\n"',
     b"KWU2522E \x01Not enough memory.\n"),
    ("printf body with inserts", '5 KWS0005W s,d,lld,f "%s %5d %lld %.2f"',
     b"KWS0005W \x01%s %5d %lld %.2f"),
    ("star values", '6 KWS0006I *s,**d "%-*s|%*.*d"', b"KWS0006I \x01%-*s|%*.*d"),
    ("percent literal", '7 KWS0007L - "100%% done"', b"KWS0007L \x01100%% done"),
    ("answers trailer", '8 KWS0008W - "Go on? " answers=yn', b"KWS0008W \x01Go on? \x12yn"),
    ("continued text", '9 KWS0009I - "one "\n   "two"', b"KWS0009I \x01one two"),
    ("hidden record", '10 KWS0010M - "never shown"', b"KWS0010M \x01never shown"),
    ("non-ASCII text", '11 KWS0011I s "Größe %s"', "KWS0011I \x01Größe %s".encode()),
    ("ordered body reordered", '12 KWS0012I d,s @"Node %2$s has %1$d objects"',
     b"KWS0012I " + P + b"\x0e" + P * 3 + b"\x02" + b"\x01" + P
     + P + P + b"%s" + P + P + b"\x01%d" + P + b"Node " + P + b" has " + P + b" objects" + P),
    ("ordered body without inserts", '13 KWS0013I - @"Plain"',
     b"KWS0013I " + P + b"\x0e" + P * 3 + P + b"Plain" + P),
    ("ordered body with stars and 64-bit", '14 KWS0014L **lld,f @"%2$g %1$*.*lld%%"',
     b"KWS0014L " + P + b"\x0e" + P * 3 + b"\x02" + b"\x01" + P
     + P + b"\x03%g" + P + b"\x02\x02%*.*lld" + P + P + b" " + P + b"%" + P),
    ("number above 9999 keeps its last four digits", '12345 KWU2345E - "x"', b"KWU2345E \x01x"),
    ("name is source only", '131 MSG_BLANK_LINE KWU0131L - "\\n"', b"KWU0131L \x01\n"),
    ("name with digits, text on the next line", '15 MSG_PAGE2_WIPE KWS0015L *s\n   "\\r%*s\\r"',
     b"KWS0015L \x01\r%*s\r"),
]

REFUSED = [
    ("identifier with five digits", '1 KWS00001E - "x"', "is not three letters"),
    ("lower-case prefix", '1 kws0001E - "x"', "is not three letters"),
    ("unknown severity letter", '1 KWS0001Q - "x"', "severity letter 'Q'"),
    ("number not in identifier", '2 KWS0001E - "x"', "does not carry the number 2"),
    ("number out of range", '70000 KWS0000E - "x"', "is not 1-65535"),
    ("too many inserts", '1 KWS0001E ' + ",".join(["d"] * 16) + ' "' + "%d" * 16 + '"',
     "16 inserts, at most 15"),
    ("conversion count", '1 KWS0001E s,s "%s"', "1 conversions for 2 inserts"),
    ("conversion type", '1 KWS0001E d "%s"', "does not take a d insert"),
    ("wide text needs %ls", '1 KWS0001E ls "%s"', "does not take a ls insert"),
    ("64-bit needs a length", '1 KWS0001E lld "%d"', "does not take a lld insert"),
    ("star count", '1 KWS0001E s "%*s"', "takes 1 star values, the insert says 0"),
    ("%n refused", '1 KWS0001E d "%d%n"', "%n is not allowed"),
    ("pseudo-NUL byte", '1 KWS0001E - "a\\x10b"', "reserved byte 0x10"),
    ("answer mark byte", '1 KWS0001E - "a\\x12b"', "reserved byte 0x12"),
    ("numbered conversion in printf text", '1 KWS0001E s "%1$s"', "numbered conversion"),
    ("unnumbered conversion in ordered text", '1 KWS0001E s @"%s"', "has no number"),
    ("ordered number used twice", '1 KWS0001E s,s @"%1$s %1$s"', "used twice"),
    ("ordered number out of range", '1 KWS0001E s,s @"%1$s %3$s"', "out of range"),
    ("raw record outside tests", '1 KWS0001E raw "KWS0001E x"', "for test catalogues only"),
    ("unknown insert type", '1 KWS0001E p "%p"', "unknown insert type"),
    ("answers too long", '1 KWS0001E - "x" answers=abcdefghijklmno', "must be 1-14"),
    ("missing text", '1 KWS0001E -', "needs number, identifier"),
    ("unknown escape", '1 KWS0001E - "a\\qb"', "unknown escape"),
    ("name in lower case", '1 MSG_blank KWS0001E - "x"', "name 'MSG_blank' is not MSG_"),
    ("name without a word", '1 MSG_ KWS0001E - "x"', "name 'MSG_' is not MSG_"),
    ("name with a double underscore", '1 MSG_A__B KWS0001E - "x"', "is not MSG_"),
    ("name ending in an underscore", '1 MSG_A_ KWS0001E - "x"', "is not MSG_"),
    ("name with another character", '1 MSG_A-B KWS0001E - "x"', "is not MSG_"),
    ("name longer than 32", '1 MSG_' + "A" * 29 + ' KWS0001E - "x"', "at most 32 characters"),
    ("name without identifier", '1 MSG_A - "x"', "needs number, identifier"),
]


def compile_text(text, allow_raw=False):
    with tempfile.NamedTemporaryFile("w", suffix=".msgs", delete=False, encoding="utf-8") as f:
        f.write(text + "\n")
    try:
        return qelomsgcat.compile_source(f.name, allow_raw)
    finally:
        os.unlink(f.name)


class RecordTest(unittest.TestCase):
    def test_accepted_records(self):
        for label, line, stored in ACCEPTED:
            with self.subTest(label):
                records, errors = compile_text(line)
                self.assertEqual(errors, [])
                self.assertEqual(list(records.values()), [stored])

    def test_refused_records(self):
        for label, line, reason in REFUSED:
            with self.subTest(label):
                records, errors = compile_text(line)
                self.assertEqual(len(errors), 1, errors)
                self.assertIn(reason, errors[0])

    def test_duplicate_number(self):
        _, errors = compile_text('1 KWS0001E - "a"\n1 KWS0001E - "b"')
        self.assertEqual(len(errors), 1)
        self.assertIn("defined twice", errors[0])

    def test_duplicate_name(self):
        _, errors = compile_text('1 MSG_SAME KWS0001E - "a"\n2 MSG_SAME KWS0002E - "b"')
        self.assertEqual(len(errors), 1)
        self.assertIn(":2: name MSG_SAME is already the name of message 1", errors[0])

    def test_longest_name(self):
        records, errors = compile_text('1 MSG_' + "A" * 28 + ' KWS0001E - "x"')
        self.assertEqual(errors, [])
        self.assertEqual(records[1], b"KWS0001E \x01x")

    def test_raw_record_in_test_catalogue(self):
        records, errors = compile_text('1 KWS0001Q raw "KWS01234Q \\x01x"', allow_raw=True)
        self.assertEqual(errors, [])
        self.assertEqual(records[1], b"KWS01234Q \x01x")


class TableTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.dir.cleanup()

    def table(self, text, allow_raw=False):
        src = os.path.join(self.dir.name, "t.msgs")
        with open(src, "w", encoding="utf-8") as f:
            f.write(text + "\n")
        inserts = {}
        records, errors = qelomsgcat.compile_source(src, allow_raw, inserts)
        self.assertEqual(errors, [])
        out = os.path.join(self.dir.name, "gen", "t.inc")
        return qelomsgcat.write_table(records, inserts, src, out), out

    def test_rows_in_number_order_with_inserts_and_record(self):
        err, out = self.table('9 KWS0009I *s,d "%*s=%d"\n'
                              '2 KWS0002L - "a\\"b?\\x01" answers=yn\n'
                              '3 KWS0003I d,s @"%2$s 1%1$d"')
        self.assertIsNone(err)
        with open(out, encoding="ascii") as f:
            rows = [line for line in f.read().splitlines() if line.startswith("    {")]
        self.assertEqual(rows, [
            '    {2, "-", "KWS0002L \\001a\\"b\\?\\001\\022yn"},',
            '    {3, "d,s", "KWS0003I \\020\\016\\020\\020\\020\\002\\001\\020\\020'
            '\\020%s\\020\\020\\001%d\\020\\020 1\\020\\020"},',
            '    {9, "*s,d", "KWS0009I \\001%*s=%d"},',
        ])

    def test_raw_records_cannot_be_in_the_table(self):
        err, out = self.table('1 KWS0001E raw "KWS0001E \\x01x"', allow_raw=True)
        self.assertIn("raw records have no known inserts", err)
        self.assertFalse(os.path.exists(out))


class HeaderTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.out = os.path.join(self.dir.name, "gen", "qeloMessages.h")

    def tearDown(self):
        self.dir.cleanup()

    def header(self, text):
        src = os.path.join(self.dir.name, "t.msgs")
        with open(src, "w", encoding="utf-8") as f:
            f.write(text + "\n")
        inserts, names = {}, {}
        records, errors = qelomsgcat.compile_source(src, False, inserts, names)
        self.assertEqual(errors, [])
        return qelomsgcat.write_header(records, inserts, names, src, self.out)

    def read(self):
        with open(self.out, encoding="ascii") as f:
            return f.read().splitlines()

    def test_one_enumerator_per_record_in_number_order(self):
        self.assertIsNone(self.header('2522 MSG_NO_MEMORY KWU2522E - "x"\n'
                                      '131 MSG_BLANK_LINE KWU0131L - "\\n"\n'
                                      '374 MSG_LOCK_FAILED KWS0374E s,d,s "%s(%d): %s"'))
        lines = self.read()
        self.assertIn("generated by qelomsgcat.py, do not edit", lines[0])
        self.assertIn("#ifndef GENERATED_QELOMESSAGES_H", lines)
        self.assertEqual(lines[-1], "#endif")
        start = lines.index("enum qeloMessage_t {")
        self.assertEqual([" ".join(line.split()) for line in lines[start + 1:start + 5]], [
            "MSG_BLANK_LINE = 131, /* KWU0131L - */",
            "MSG_LOCK_FAILED = 374, /* KWS0374E s,d,s */",
            "MSG_NO_MEMORY = 2522, /* KWU2522E - */",
            "};",
        ])

    def test_every_record_needs_a_name(self):
        err = self.header('131 MSG_BLANK_LINE KWU0131L - "\\n"\n2 KWU0002L s "%s"\n3 KWU0003E - "x"')
        self.assertIn("needs a name on every record; none on: 2, 3", err)
        self.assertFalse(os.path.exists(self.out))

    def test_rewritten_only_when_its_text_changes(self):
        self.assertIsNone(self.header('131 MSG_BLANK_LINE KWU0131L - "\\n"'))
        os.utime(self.out, (1000000000, 1000000000))
        self.assertIsNone(self.header('131 MSG_BLANK_LINE KWU0131L - "other words\\n"'))
        self.assertEqual(os.stat(self.out).st_mtime, 1000000000)
        self.assertIsNone(self.header('131 MSG_EMPTY_LINE KWU0131L - "\\n"'))
        self.assertNotEqual(os.stat(self.out).st_mtime, 1000000000)
        self.assertIn("MSG_EMPTY_LINE = 131,", " ".join(self.read()))

    def test_command_line_check_writes_the_header(self):
        src = os.path.join(self.dir.name, "t.msgs")
        with open(src, "w") as f:
            f.write('131 MSG_BLANK_LINE KWU0131L - "\\n"\n')
        p = subprocess.run([sys.executable, qelomsgcat.__file__, src, "--check",
                            "--header", self.out], capture_output=True)
        self.assertEqual((p.returncode, p.stderr), (0, b""))
        self.assertIn("MSG_BLANK_LINE = 131,", " ".join(self.read()))


class GencatTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.gencat = os.environ.get("QELO_GENCAT", "gencat")

    def tearDown(self):
        self.dir.cleanup()

    def fake_gencat(self, script):
        # A Python program, run as gencat would be: argv[1] the catalogue,
        # argv[2] the source.
        path = os.path.join(self.dir.name, "fake-gencat")
        with open(path, "w") as f:
            f.write("#!" + sys.executable + "\nimport shutil, sys\n" + script + "\n")
        os.chmod(path, stat.S_IRWXU)
        return path

    def test_catalogue_round_trip(self):
        out = os.path.join(self.dir.name, "EN_US", "t.cat")
        records = {7: b"KWS0007I \x01Gr\xc3\xbc\xc3\x9fe \"q\" \\ \x12yn", 8: b"KWS0008E " + P + b"\x0e"}
        self.assertIsNone(qelomsgcat.run_gencat(records, out, self.gencat))
        self.assertTrue(os.path.exists(out))

    def test_gencat_complaint_fails_even_with_exit_zero(self):
        fake = self.fake_gencat('sys.stderr.write("warning: something odd\\n")\n'
                                'shutil.copy(sys.argv[2], sys.argv[1])\nsys.exit(0)')
        out = os.path.join(self.dir.name, "t.cat")
        err = qelomsgcat.run_gencat({1: b"KWS0001E \x01x"}, out, fake)
        self.assertIn("something odd", err)
        self.assertFalse(os.path.exists(out))

    def test_gencat_failure_leaves_no_catalogue(self):
        fake = self.fake_gencat('shutil.copy(sys.argv[2], sys.argv[1])\nsys.exit(1)')
        out = os.path.join(self.dir.name, "t.cat")
        self.assertIn("exit 1", qelomsgcat.run_gencat({1: b"KWS0001E \x01x"}, out, fake))
        self.assertFalse(os.path.exists(out))

    def test_command_line_fails_on_bad_source(self):
        src = os.path.join(self.dir.name, "bad.msgs")
        with open(src, "w") as f:
            f.write('1 KWS0001E d "%s"\n')
        p = subprocess.run([sys.executable, qelomsgcat.__file__, src,
                            os.path.join(self.dir.name, "bad.cat")], capture_output=True)
        self.assertEqual(p.returncode, 1)
        self.assertIn(b"bad.msgs:1: conversion '%s' does not take a d insert", p.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.dir.name, "bad.cat")))


if __name__ == "__main__":
    unittest.main()
