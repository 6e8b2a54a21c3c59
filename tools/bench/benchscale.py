"""The benchmark's scale mode (bench.py --objects N [N ...]): how libvel and
qelosync fare on a busy node's store.

For each N a store of one node is filled in bulk with N backup objects made
through the client API with libvel's naming and object information
(benchfill), and a catalogue fixture of the stand-in SQL tool knows every
other one of them (the even numbers: half). A second store of REFERENCE
objects is filled once. Every round runs each operation once, in an order
shuffled anew for the round, and each is compared with its counterpart of
the same round:

  piece   at N        sbtdrive backup, info and removal of one piece through
                      libvel, on the store of N objects
  piece   at REF      the same on the store of REFERENCE objects
  query   qelosync    qelosync Query of the whole range (all N objects printed)
  query   direct      apidrive query: the same query through the client API
                      alone, the answers counted
  syncdb  qelosync    qelosync SYNCdb: the catalogue asked through the SQL tool
                      stand-in, all objects it does not know marked and deleted
  syncdb  direct      apidrive delete-unknown: the same query, then the same
                      deletions by object id in transactions of the server's
                      size, through the client API alone

After each deletion the unknown half is stored again (not timed), so every
operation finds N objects. Ratios are of the times of one round (1.00: as
fast, 1.20: takes a fifth longer), and the table gives their min, median and
max over the rounds; the peak is the largest resident set of one process.
"""
import os
import statistics
import subprocess
import sys

from benchsite import FS, NODE, OWNER, Site, fs_type, run_all, spread

REFERENCE = 100
PREFIX = "piece."
PIECE = "scale.piece"
CATALOG_USER, CATALOG_PASSWORD = "bench", "bench-Cat-3"

PIECE_N, PIECE_REF = "piece   at N", "piece   at REF"
QUERY_SYNC, QUERY_DIRECT = "query   qelosync", "query   direct"
SYNC_SYNC, SYNC_DIRECT = "syncdb  qelosync", "syncdb  direct"
OPS = (PIECE_N, PIECE_REF, QUERY_SYNC, QUERY_DIRECT, SYNC_SYNC, SYNC_DIRECT)
COUNTERPART = {PIECE_N: PIECE_REF, QUERY_SYNC: QUERY_DIRECT, SYNC_SYNC: SYNC_DIRECT}


class ScaleSite(Site):
    """A store of one node filled with count objects PREFIX0000000...; the
    catalogue (fixture) knows the even numbers."""

    def __init__(self, build, work, count, block, max_objects_per_txn):
        os.makedirs(work)
        super().__init__(build, work, 1, block, block, max_objects_per_txn)
        self.count = count
        self.known_count = (count + 1) // 2
        self.unknown_count = count // 2
        self.fixture = os.path.join(work, "catalog.db")
        self.known_file = os.path.join(work, "known.handles")
        self.tmp = os.path.join(work, "tmp")
        os.makedirs(self.tmp)
        self.make_inputs()
        self.fill(0, count, 1)
        self._catalogue()
        self.sync_env = self._sync_env()

    def benchfill(self, *args):
        return [os.path.join(self.bin, "benchfill")] + list(args)

    def fill(self, first, count, step):
        """Stores the objects first, first + step, ... (count of them)."""
        if count == 0:
            return
        subprocess.run(self.benchfill("--config", self.client_opt, "--node", NODE, "--owner",
                                      OWNER, "--fs", FS, "--password-file", self.pw_file,
                                      "objects", PREFIX, str(first), str(count), str(step)),
                       env=self.env, check=True, stdout=subprocess.DEVNULL)

    def refill_unknown(self):
        self.fill(1, self.unknown_count, 2)

    def _catalogue(self):
        sqlplus = os.path.join(self.build, "oracle_home", "bin", "sqlplus")
        subprocess.run([sqlplus, "--fixture", self.fixture, "user", CATALOG_USER,
                        CATALOG_PASSWORD, "", "catalog"], check=True)
        subprocess.run(self.benchfill("catalog", self.fixture, PREFIX, "0",
                                      str(self.known_count), "2"), check=True,
                       stdout=subprocess.DEVNULL)
        with open(self.known_file, "w") as f:
            for i in range(0, self.count, 2):
                f.write("%s%07d\n" % (PREFIX, i))

    def _sync_env(self):
        """qelosync's environment: the SQL tool stand-in with the fixture,
        and passwords read as plain lines (no terminal)."""
        opt = os.path.join(self.work, "qelosync.opt")
        with open(self.env["QELO_OPTFILE"]) as f, open(opt, "w") as g:
            g.write(f.read() + "QELO_TEST_FLAGS ENABLESCRIPTINPUT\n")
        env = dict(self.env)
        env.update({"QELO_OPTFILE": opt, "ORACLE_HOME": os.path.join(self.build, "oracle_home"),
                    "SQLPLUS_STANDIN_CATALOG": self.fixture, "TMPDIR": self.tmp})
        return env

    def answers(self, name, text):
        path = os.path.join(self.work, name)
        with open(path, "w") as f:
            f.write(text)
        return path

    def active_objects(self):
        out = subprocess.run(self.apidrive("query"), env=self.env, check=True,
                             stdout=subprocess.PIPE, text=True).stdout
        return int(out.split()[1])


def output_of(site):
    with open(os.path.join(site.logs, "0.out"), errors="replace") as f:
        return f.read()


def run_piece(site):
    """Backup, info and removal of one piece, one after the other."""
    secs, peak = 0.0, None
    for label, cmd in (("backup", site.sbtdrive("backup", PIECE, site.inputs[0])),
                       ("info", site.sbtdrive("info", PIECE)),
                       ("removal", site.sbtdrive("remove", PIECE))):
        s, _, p = run_all("piece " + label, [cmd], site)
        secs += s
        if p is not None:
            peak = max(peak or 0, p)
    return secs, peak


def run_op(op, big, ref):
    """Seconds and peak KiB of one operation, checked for what it did."""
    if op == PIECE_N:
        return run_piece(big)
    if op == PIECE_REF:
        return run_piece(ref)
    if op == QUERY_SYNC:
        s, _, p = run_all(op, [[os.path.join(big.bin, "qelosync"), "Query"]], big,
                          stdin=big.answers("query.answers", "\n\n"), env=big.sync_env)
        printed = output_of(big).count("Backup object\n")
        if printed != big.count:
            sys.exit("bench: qelosync Query printed %d of %d objects" % (printed, big.count))
        return s, p
    if op == QUERY_DIRECT:
        s, _, p = run_all(op, [big.apidrive("query")], big)
        return s, p
    if op == SYNC_SYNC:
        # Dates, login, connect string; mark all, OK, yes. The emptied list
        # then ends the command with the pick list's 300.
        answers = "\n\n%s\n%s\n\n+\nO\nY\n" % (CATALOG_USER, CATALOG_PASSWORD)
        s, _, p = run_all(op, [[os.path.join(big.bin, "qelosync"), "SYNCdb"]], big,
                          stdin=big.answers("syncdb.answers", answers), env=big.sync_env,
                          status=300 & 0xff)
    else:
        s, _, p = run_all(op, [big.apidrive("delete-unknown", big.known_file)], big)
    left = big.active_objects()
    if left != big.known_count:
        sys.exit("bench: %s left %d objects, not the %d the catalogue knows"
                 % (op, left, big.known_count))
    big.refill_unknown()
    return s, p


def scale(a, build, base, shuffle):
    """Runs the scale mode for every count in a.objects."""
    print("bench: scale mode: stores of one node filled in bulk through the client API with "
          "libvel's naming and object information; a catalogue that knows half of the "
          "objects; %d rounds in shuffled order, each operation against its counterpart of the "
          "same round" % a.rounds)
    print("bench: store and working files on %s (%s)" % (fs_type(base), base))
    limit = a.txn_objects if a.txn_objects is not None else "the stand-in's default number of"
    print("bench: one piece is one block of %d bytes; %s objects a transaction at most; "
          "%d cores, load average %.2f %.2f %.2f at the start"
          % ((a.block, limit, os.cpu_count() or 0) + os.getloadavg()))
    ref = ScaleSite(build, os.path.join(base, "reference"), REFERENCE, a.block, a.txn_objects)
    summary = []
    for n in a.objects:
        big = ScaleSite(build, os.path.join(base, "objects.%d" % n), n, a.block, a.txn_objects)
        secs = {op: [] for op in OPS}
        peak = {op: None for op in OPS}
        ratios = {op: [] for op in COUNTERPART}
        for _ in range(a.rounds):
            order = list(OPS)
            shuffle.shuffle(order)
            took = {}
            for op in order:
                s, p = run_op(op, big, ref)
                took[op] = s
                secs[op].append(s)
                if p is not None:
                    peak[op] = max(peak[op] or 0, p)
            for op, other in COUNTERPART.items():
                ratios[op].append(took[op] / took[other])
        print("bench: %d objects (REF: %d), %d known to the catalogue" % (n, REFERENCE,
                                                                          big.known_count))
        print("%-17s %-26s %-19s %9s" % ("", "seconds min med max", "time vs counterpart",
                                         "peak MiB"))
        for op in OPS:
            rss = "%9.1f" % (peak[op] / 1024.0) if peak[op] is not None else "%9s" % "n/a"
            print("%-17s %-26s %-19s %s" % (op, spread(secs[op], "%8.3f"),
                                            spread(ratios.get(op, []), "%.2f"), rss))
        summary.append((n, {op: statistics.median(secs[op]) for op in OPS}))
    print("bench: median seconds per operation, and microseconds per object of the store:")
    print("%-10s " % "objects" + " ".join("%-19s" % op.replace("  ", " ") for op in OPS))
    for n, med in summary:
        print("%-10d " % n + " ".join(
            "%7.3f %10s " % (med[op], "-" if op in (PIECE_N, PIECE_REF) else
                             "%.2fus" % (1e6 * med[op] / n)) for op in OPS))
    print("bench: linear means microseconds per object that stay level from count to count; "
          "the piece's seconds should not grow with the count at all")
    print("bench: load average %.2f %.2f %.2f at the end" % os.getloadavg())
