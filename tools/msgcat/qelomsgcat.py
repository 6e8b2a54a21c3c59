#!/usr/bin/env python3
"""Builds an XPG message catalogue (set 1) from a readable message source.

Source format: one message per record; '#' starts a comment line, blank lines
are ignored. A record is

    NUMBER  [NAME]  IDENTIFIER  INSERTS  TEXT  [answers=LETTERS]

  NUMBER      decimal message number 1-65535; the catgets id in set 1.
  NAME        the name the code gives the number: MSG_ and upper-case words
              of letters and digits joined by single underscores, at most 32
              characters, unique in the source (MSG_BLANK_LINE). Source only:
              the catalogue does not hold it. A field after NUMBER that
              begins with MSG_ is the name (an identifier has no '_').
              Optional, except that --header needs one on every record.
  IDENTIFIER  three upper-case letters, four digits equal to NUMBER (mod 10000)
              and the severity letter: Z T R L (text shown without identifier),
              K I W E S (identifier, blank and text), or M (never shown).
  INSERTS     the inserts in the caller's argument order, comma-separated, or
              '-' for none (at most 15). Types: s text, ls wide text, d 32-bit
              integer, lld 64-bit integer, f double. A leading '*' or '**'
              means that one or two int arguments (width, precision) come
              before the value, as the conversion's '*' asks.
  TEXT        one or more double-quoted strings, concatenated; escapes \\n \\t
              \\\\ \\" \\xHH. A record may go on over following lines that
              begin with blanks and a quoted string (or answers=).
              A plain string is a printf body: its conversions take the
              inserts in order. A string written @"..." is an ordered-insert
              body: every conversion is numbered, %2$s, and the number is the
              caller's argument that fills that place, so translations may
              reorder the inserts. %% stands for a percent sign.
  answers=    the letters a prompt for this message accepts (at most 14).

For test catalogues only (--allow-raw), INSERTS 'raw' writes TEXT exactly as
it stands (identifier included) without any check, and NUMBER may pass 65535.

--table PATH also writes the table of the messages the code issues, which the
message system holds every catalogue text against (common/nls/
nlsMessageTable.h): one C++ initialiser row per record, in number order, each
initialising the fields of nlsMessageDef_t in their order (number, inserts in
the notation above, the record as the catalogue stores it, which serves as the
built-in text). A field added to the rows later is added at the end of the
struct and of table_row(). Raw records have no known inserts and are refused.

--header PATH also writes the C++ header of the message names: one
enumerator per record, NAME = NUMBER, in number order, with the identifier
and the inserts as its comment. The file is rewritten only when its text
changes, so that a new message text does not make every includer compile
again.

Checks: identifier form and severity letter, one conversion per insert and of
its type, insert count, numbered order of an ordered body, no %n, no bytes
0x10 or 0x12 in texts (the reader uses them as pseudo-NUL and answer mark),
no duplicate numbers, names well-formed and unique, UTF-8 text. gencat runs
under LC_ALL=C.UTF-8 and any complaint it prints fails the build.

Usage: qelomsgcat.py SOURCE OUTPUT.cat [--allow-raw] [--gencat PATH] [--table PATH]
                    [--header PATH]
       qelomsgcat.py SOURCE --check [--allow-raw] [--header PATH]
"""

import os
import re
import subprocess
import sys
import tempfile

SEVERITIES = "ZTRKIWESLM"
MAX_INSERTS = 15
PSEUDO_NUL = 0x10
ANSWER_MARK = 0x12
NAME_RE = re.compile(r"MSG(?:_[A-Z0-9]+)+")
NAME_MAX = 32

# insert type -> (descriptor type code, accepted conversion letters, accepted length modifiers)
TYPES = {
    "s":   (0, "s", ("",)),
    "ls":  (0, "s", ("l",)),
    "d":   (1, "diouxXc", ("", "h", "hh")),
    "lld": (2, "diouxX", ("l", "ll", "j", "z", "t")),
    "f":   (3, "fFeEgGaA", ("",)),
}

CONV_RE = re.compile(
    r"%(?:(?P<pos>[1-9][0-9]*)\$)?(?P<flags>[-+ #0']*)(?P<width>\*|[0-9]+)?"
    r"(?:\.(?P<prec>\*|[0-9]*))?(?P<len>hh|h|ll|l|j|z|t|L|q)?(?P<conv>.)", re.S)


class SourceError(Exception):
    pass


def parse_text_token(s, pos, where):
    """Parses one double-quoted string starting at s[pos]; returns (bytes, end)."""
    assert s[pos] == '"'
    out = bytearray()
    i = pos + 1
    while i < len(s):
        c = s[i]
        if c == '"':
            return bytes(out), i + 1
        if c == "\\":
            i += 1
            if i >= len(s):
                break
            e = s[i]
            simple = {"n": 10, "t": 9, "\\": 92, '"': 34, "r": 13}
            if e in simple:
                out.append(simple[e])
                i += 1
            elif e == "x" and re.match(r"[0-9A-Fa-f]{2}", s[i + 1:i + 3]):
                out.append(int(s[i + 1:i + 3], 16))
                i += 3
            else:
                raise SourceError("%s: unknown escape \\%s" % (where, e))
            continue
        out.extend(c.encode("utf-8"))
        i += 1
    raise SourceError("%s: unterminated string" % where)


def split_records(lines, name):
    """Joins continuation lines; yields (line number, record text)."""
    rec, start = None, 0
    for n, raw in enumerate(lines, 1):
        line = raw.rstrip("\n")
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        if line[0] in " \t":
            if rec is None:
                raise SourceError("%s:%d: continuation without a record" % (name, n))
            rec += " " + line.strip()
            continue
        if rec is not None:
            yield start, rec
        rec, start = line, n
    if rec is not None:
        yield start, rec


def parse_name(name, where):
    """The record's name, or None when the record has none."""
    if name is None:
        return None
    if not NAME_RE.fullmatch(name) or len(name) > NAME_MAX:
        raise SourceError("%s: name %r is not MSG_ and upper-case words of letters and digits "
                          "joined by single underscores, at most %d characters"
                          % (where, name, NAME_MAX))
    return name


def parse_record(rec, where):
    needs = "%s: a record needs number, identifier, inserts and text" % where
    m = re.match(r"(\S+)\s+(.*)$", rec)
    if not m:
        raise SourceError(needs)
    num_s, rest = m.groups()
    name = None
    if rest.startswith("MSG_"):
        name, rest = (re.split(r"\s+", rest, maxsplit=1) + [""])[:2]
        name = parse_name(name, where)
    m = re.match(r"(\S+)\s+(\S+)\s+(.*)$", rest)
    if not m:
        raise SourceError(needs)
    ident, inserts, rest = m.groups()
    limit = 2147483647 if inserts == "raw" else 65535
    if not re.fullmatch(r"[0-9]+", num_s) or not 1 <= int(num_s) <= limit:
        raise SourceError("%s: message number %r is not 1-65535" % (where, num_s))
    text, ordered, answers = b"", None, ""
    i = 0
    while i < len(rest):
        c = rest[i]
        if c in " \t":
            i += 1
        elif c == "@" and rest[i + 1:i + 2] == '"' and ordered is None and not text:
            ordered = True
            i += 1
        elif c == '"':
            part, i = parse_text_token(rest, i, where)
            text += part
            if ordered is None:
                ordered = False
        elif rest.startswith("answers=", i):
            am = re.match(r"answers=(\S*)", rest[i:])
            answers = am.group(1)
            i += am.end()
        else:
            raise SourceError("%s: unexpected %r after the text" % (where, rest[i:]))
    if ordered is None:
        raise SourceError("%s: no text" % where)
    return int(num_s), name, ident, inserts, text, bool(ordered), answers


def parse_inserts(insert_list, where):
    if insert_list == "-":
        return []
    out = []
    for item in insert_list.split(","):
        m = re.fullmatch(r"(\*{0,2})(s|ls|d|lld|f)", item)
        if not m:
            raise SourceError("%s: unknown insert type %r" % (where, item))
        out.append((len(m.group(1)), m.group(2)))
    if len(out) > MAX_INSERTS:
        raise SourceError("%s: %d inserts, at most %d" % (where, len(out), MAX_INSERTS))
    return out


def conversions(text, where):
    """Splits a text into literal segments and conversions; %% becomes '%'."""
    segs, convs = [b""], []
    s = text.decode("utf-8")
    i = 0
    while i < len(s):
        if s[i] != "%":
            segs[-1] += s[i].encode("utf-8")
            i += 1
            continue
        if s.startswith("%%", i):
            segs[-1] += b"%"
            i += 2
            continue
        m = CONV_RE.match(s, i)
        if not m:
            raise SourceError("%s: incomplete conversion at the end" % where)
        if m.group("conv") == "n":
            raise SourceError("%s: %%n is not allowed" % where)
        convs.append(m)
        segs.append(b"")
        i = m.end()
    return segs, convs


def check_conversion(m, insert, where):
    stars, typ = insert
    _, letters, lens = TYPES[typ]
    got_stars = (m.group("width") == "*") + (m.group("prec") == "*")
    if m.group("conv") not in letters or (m.group("len") or "") not in lens:
        raise SourceError("%s: conversion %r does not take a %s insert" % (where, m.group(0), typ))
    if got_stars != stars:
        raise SourceError("%s: conversion %r takes %d star values, the insert says %d"
                          % (where, m.group(0), got_stars, stars))


def check_bytes(data, where, what):
    for b in (PSEUDO_NUL, ANSWER_MARK):
        if b in data:
            raise SourceError("%s: %s holds the reserved byte 0x%02x" % (where, what, b))
    if 0 in data:
        raise SourceError("%s: %s holds a NUL byte" % (where, what))


def pn(v):
    """A byte that may be zero, stored with NUL written as the pseudo-NUL."""
    return bytes([PSEUDO_NUL if v == 0 else v])


def build_body(text, ordered, inserts, where):
    segs, convs = conversions(text, where)
    if len(convs) != len(inserts):
        raise SourceError("%s: %d conversions for %d inserts" % (where, len(convs), len(inserts)))
    if not ordered:
        for m, ins in zip(convs, inserts):
            if m.group("pos"):
                raise SourceError("%s: numbered conversion %r in a printf text (use @\"...\")"
                                  % (where, m.group(0)))
            check_conversion(m, ins, where)
        return b"\x01" + text
    n = len(convs)
    order = [None] * n
    descs = b""
    for slot, m in enumerate(convs):
        if not m.group("pos"):
            raise SourceError("%s: conversion %r of an ordered text has no number" % (where, m.group(0)))
        arg = int(m.group("pos"))
        if arg > n or order[arg - 1] is not None:
            raise SourceError("%s: conversion number %d is out of range or used twice" % (where, arg))
        order[arg - 1] = slot
        check_conversion(m, inserts[arg - 1], where)
        conv = "%" + m.group(0)[len(m.group("pos")) + 2:]
        stars, typ = inserts[arg - 1]
        descs += pn(stars) + pn(TYPES[typ][0]) + conv.encode("utf-8") + pn(0)
    body = pn(0) + bytes([8 | 4 | 2]) + pn(0) + pn(0) + pn(0) + pn(n)
    body += b"".join(pn(o) for o in order) + descs
    body += b"".join(seg + pn(0) for seg in segs)
    return body


def build_record(num, ident, insert_list, text, ordered, answers, where, allow_raw):
    if insert_list == "raw":
        if not allow_raw:
            raise SourceError("%s: raw records are for test catalogues only" % where)
        if 0 in text:
            raise SourceError("%s: a catalogue text cannot hold a NUL byte" % where)
        return text
    m = re.fullmatch(r"([A-Z]{3})([0-9]{4})([A-Z])", ident)
    if not m:
        raise SourceError("%s: identifier %r is not three letters, four digits, a letter"
                          % (where, ident))
    if m.group(3) not in SEVERITIES:
        raise SourceError("%s: severity letter %r is not one of %s" % (where, m.group(3), SEVERITIES))
    if int(m.group(2)) != num % 10000:
        raise SourceError("%s: identifier %s does not carry the number %d" % (where, ident, num))
    try:
        text.decode("utf-8")
    except UnicodeDecodeError:
        raise SourceError("%s: text is not UTF-8" % where)
    check_bytes(text, where, "text")
    inserts = parse_inserts(insert_list, where)
    body = build_body(text, ordered, inserts, where)
    rec = ident.encode() + b" " + body
    if answers:
        if len(answers) > 14 or not re.fullmatch(r"[A-Za-z0-9]+", answers):
            raise SourceError("%s: answers %r must be 1-14 letters or digits" % (where, answers))
        rec += bytes([ANSWER_MARK]) + answers.encode()
    return rec


def gencat_quote(data):
    """One gencat string: control bytes as octal escapes, UTF-8 left as it is."""
    out = bytearray(b'"')
    for b in data:
        if b == 0x22:
            out += b'\\"'
        elif b == 0x5C:
            out += b"\\\\"
        elif b == 0x0A:
            out += b"\\n"
        elif b < 0x20 or b == 0x7F:
            out += b"\\%03o" % b
        else:
            out.append(b)
    out += b'"'
    return bytes(out)


def compile_source(path, allow_raw, inserts=None, names=None):
    """The records of a source by number, and the errors found. inserts, when
    given, receives each number's insert list in the source's notation ("s,d",
    "-"; None for a raw record); names, when given, each number's name (None
    for a record without one)."""
    with open(path, encoding="utf-8") as f:
        lines = f.readlines()
    records = {}
    numbers_by_name = {}
    errors = []
    for n, rec in split_records(lines, path):
        where = "%s:%d" % (path, n)
        try:
            num, name, ident, ins, text, ordered, answers = parse_record(rec, where)
            if num in records:
                raise SourceError("%s: message %d is defined twice" % (where, num))
            if name is not None and name in numbers_by_name:
                raise SourceError("%s: name %s is already the name of message %d"
                                  % (where, name, numbers_by_name[name]))
            records[num] = build_record(num, ident, ins, text, ordered, answers, where, allow_raw)
            if name is not None:
                numbers_by_name[name] = num
            if names is not None:
                names[num] = name
            if inserts is not None:
                inserts[num] = None if ins == "raw" else insert_notation(parse_inserts(ins, where))
        except SourceError as e:
            errors.append(str(e))
    return records, errors


def insert_notation(inserts):
    """"*s,d" for one star value and a text, then an int; "-" for none."""
    return ",".join("*" * stars + typ for stars, typ in inserts) or "-"


def c_string(data):
    """A C string literal of the bytes: printable ASCII as it is, every other
    byte as a three-digit octal escape (so that no digit after it joins it)."""
    out = []
    for b in data:
        c = chr(b)
        if c in '"\\?':
            out.append("\\" + c)
        elif 0x20 <= b < 0x7F:
            out.append(c)
        else:
            out.append("\\%03o" % b)
    return '"' + "".join(out) + '"'


def table_row(num, inserts, record):
    """One row of the message table: the fields of nlsMessageDef_t in order."""
    return "    {%d, %s, %s}," % (num, c_string(inserts.encode()), c_string(record))


def write_table(records, inserts, source, output):
    raw = [num for num in sorted(records) if inserts.get(num) is None]
    if raw:
        return "raw records have no known inserts and cannot be in the table: %s" % (
            ", ".join(str(n) for n in raw))
    lines = ["/* Messages of %s: generated by qelomsgcat.py, do not edit. */" %
             os.path.basename(source),
             "/* {number, inserts the code passes, built-in record} */"]
    lines += [table_row(num, inserts[num], records[num]) for num in sorted(records)]
    text = "\n".join(lines) + "\n"
    outdir = os.path.dirname(os.path.abspath(output))
    os.makedirs(outdir, exist_ok=True)
    tmp = output + ".tmp"
    with open(tmp, "w", encoding="ascii") as f:
        f.write(text)
    os.replace(tmp, output)
    return None


def header_guard(output):
    """The include guard of a generated header: its file name, upper-case,
    every other character '_'."""
    return "GENERATED_" + re.sub(r"[^A-Z0-9]", "_", os.path.basename(output).upper())


def write_if_changed(output, text):
    outdir = os.path.dirname(os.path.abspath(output))
    os.makedirs(outdir, exist_ok=True)
    try:
        with open(output, encoding="ascii") as f:
            if f.read() == text:
                return
    except (OSError, UnicodeDecodeError):
        pass
    tmp = output + ".tmp"
    with open(tmp, "w", encoding="ascii") as f:
        f.write(text)
    os.replace(tmp, output)


def write_header(records, inserts, names, source, output):
    """The enum of the message names; every record must have a name."""
    unnamed = [num for num in sorted(records) if names.get(num) is None]
    if unnamed:
        return "the header needs a name on every record; none on: %s" % (
            ", ".join(str(n) for n in unnamed))
    width = max((len(names[num]) + len(str(num)) for num in records), default=0) + 4
    guard = header_guard(output)
    lines = ["/* Message names of %s: generated by qelomsgcat.py, do not edit. */" %
             os.path.basename(source),
             "/* The number of each message of the catalogue by the name its record gives;",
             " * the comment shows the identifier and the inserts the call passes. */",
             "#ifndef " + guard,
             "#define " + guard,
             "",
             "enum qeloMessage_t {"]
    for num in sorted(records):
        entry = "%s = %d," % (names[num], num)
        ident = records[num][:8].decode("ascii", "replace")
        lines.append("    %-*s /* %s %s */" % (width, entry, ident, inserts.get(num) or "-"))
    lines += ["};", "", "#endif"]
    write_if_changed(output, "\n".join(lines) + "\n")
    return None


def run_gencat(records, output, gencat):
    data = b"$set 1\n$quote \"\n" + b"".join(
        b"%d " % num + gencat_quote(records[num]) + b"\n" for num in sorted(records))
    outdir = os.path.dirname(os.path.abspath(output))
    os.makedirs(outdir, exist_ok=True)
    with tempfile.TemporaryDirectory(dir=outdir) as tmp:
        src = os.path.join(tmp, "input.msg")
        cat = os.path.join(tmp, "out.cat")
        with open(src, "wb") as f:
            f.write(data)
        env = dict(os.environ, LC_ALL="C.UTF-8")
        p = subprocess.run([gencat, cat, src], env=env, capture_output=True)
        complaint = (p.stderr + p.stdout).decode("utf-8", "replace").strip()
        if p.returncode != 0 or complaint or not os.path.exists(cat):
            return "gencat failed (exit %d): %s" % (p.returncode, complaint)
        os.replace(cat, output)
    return None


def main(argv):
    args = [a for a in argv if not a.startswith("--")]
    allow_raw = "--allow-raw" in argv
    check_only = "--check" in argv
    values = {"--gencat": "gencat", "--table": None, "--header": None}
    for opt in values:
        if opt in argv:
            value = argv[argv.index(opt) + 1]
            args.remove(value)
            values[opt] = value
    gencat, table, header = values["--gencat"], values["--table"], values["--header"]
    if len(args) != (1 if check_only else 2):
        sys.stderr.write(__doc__)
        return 2
    inserts, names = {}, {}
    records, errors = compile_source(args[0], allow_raw, inserts, names)
    for e in errors:
        sys.stderr.write(e + "\n")
    if errors:
        return 1
    err = None
    if not check_only:
        err = run_gencat(records, args[1], gencat)
        if err is None and table is not None:
            err = write_table(records, inserts, args[0], table)
    if err is None and header is not None:
        err = write_header(records, inserts, names, args[0], header)
    if err:
        sys.stderr.write("%s: %s\n" % (args[0], err))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
