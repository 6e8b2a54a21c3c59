#!/usr/bin/env python3
"""Throughput of backups and restores through libvel, against dd moving the
same bytes and against the client API driven directly (apidrive).

    tools/bench/bench.py BUILD_DIR [--rounds N] [--size-mib N] [--block N]
                                   [--channels N] [--tmpfs] [--dir BASE]
                                   [--seed N] [--keep]

Every round runs each operation once, in an order shuffled anew for the
round; the ratios are taken between operations of the same round, so that
what the disk or the page cache did in one round does not reach into the
ratios of another. Each channel is a process with its own input file.

  backup  libvel   sbtdrive backup: input file -> libvel -> stand-in store
  backup  direct   apidrive backup: the same through the client API alone
  dd write         dd from the input to the store's file system, conv=fsync
  restore libvel   sbtdrive restore of a stored piece to a file
  restore direct   apidrive restore of the same piece to a file
  dd read          dd of that piece's data file to a file

Every restore and dd read writes its output to a file of its own in the
working directory (sbtdrive restores only to regular files), and the
benchmark syncs those files before it takes the time, so that all three
write and sync the same bytes the same way.

The store is made with one PBKDF2 iteration for its password hashes (the
stand-in's default is 10000), so the stand-in's session-start check does not
count as the cost of a piece; the output says so.

With --tmpfs the whole working directory (inputs and store) is on tmpfs,
which leaves the software's own cost; without it, the benchmark's files are
evicted from the page cache (posix_fadvise, no root needed) before every
operation, so reads are cold. Run on demand; it is not part of the tests.
"""
import argparse
import filecmp
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ptyanswer"))
from ptyanswer import run as run_on_pty  # noqa: E402

NODE = "BENCHNODE"
OWNER = "oracle"
FS = "/bench"  # libvel's filespace for QELO_FS bench
FIRST_PASSWORD = "bench-First-1"
PASSWORD = "bench-Pw-7"
# The stand-in checks the node's password with PBKDF2 at every session
# start (10000 iterations by default); a real server does that on its own
# CPU, so the benchmark's store hashes with one iteration.
KDF_ITERATIONS = 1
DD = shutil.which("dd") or "/bin/dd"
# A child of this interpreter would count the interpreter's pages in its
# peak memory; GNU time measures the command alone.
TIME = "/usr/bin/time" if os.access("/usr/bin/time", os.X_OK) else None
SHM = "/dev/shm"

BACKUPS = ("backup  libvel", "backup  direct", "dd write")
RESTORES = ("restore libvel", "restore direct", "dd read")
SCALING = ("backup  libvel x1", "restore libvel x1")


def fs_type(path):
    """The file-system type of the mount that holds path."""
    path = os.path.realpath(path)
    best, kind = "", "?"
    with open("/proc/mounts") as f:
        for line in f:
            parts = line.split()
            mnt = parts[1].replace("\\040", " ")
            if (path == mnt or path.startswith(mnt.rstrip("/") + "/")) and len(mnt) > len(best):
                best, kind = mnt, parts[2]
    return kind


class Site:
    """The working directory: store, options, inputs, resident pieces."""

    def __init__(self, build, work, channels, size, block):
        self.build, self.work, self.channels, self.size, self.block = \
            build, work, channels, size, block
        self.store = os.path.join(work, "store")
        self.bin = os.path.join(build, "bin")
        self.logs = os.path.join(work, "runlog")
        os.makedirs(self.logs)
        self.env = self._options()
        self.inputs = [os.path.join(work, "input.%d" % i) for i in range(channels)]
        self.pieces = ["resident.%d" % i for i in range(channels)]
        self.resident_files = []

    def _options(self):
        admin = [os.path.join(self.bin, "vaultrix-admin"), "--store", self.store]
        subprocess.run(admin + ["init", "--kdf-iterations", str(KDF_ITERATIONS)], check=True)
        subprocess.run(admin + ["node", "add", NODE, "--password", FIRST_PASSWORD], check=True)
        self.client_opt = os.path.join(self.work, "client.opt")
        with open(self.client_opt, "w") as f:
            f.write("STOREDIR %s\nNODENAME %s\nPASSWORDACCESS prompt\n" % (self.store, NODE))
        os.makedirs(os.path.join(self.work, "log"))
        opt = os.path.join(self.work, "qelo.opt")
        with open(opt, "w") as f:
            f.write("ZPMI_DIR %s/lib\nZPMI_LOG %s/log\nZPMI_ORC_DIR %s/catalogue\n"
                    "ZPMI_ORC_CONFIG %s\nQELO_FS bench\nQELO_NODE %s\n"
                    "QELO_OWNER %s\nQELO_PSWDPATH %s\n"
                    % (self.build, self.work, self.build, self.client_opt, NODE, OWNER,
                       self.work))
        self.pw_file = os.path.join(self.work, "apidrive.pw")
        fd = os.open(self.pw_file, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
        os.write(fd, (PASSWORD + "\n").encode())
        os.close(fd)
        env = dict(os.environ)
        env["QELO_OPTFILE"] = opt
        env["LD_LIBRARY_PATH"] = os.path.join(self.build, "lib") + (
            ":" + env["LD_LIBRARY_PATH"] if env.get("LD_LIBRARY_PATH") else "")
        env.pop("ORACLE_HOME", None)
        # qeloconf PASSWORD changes the node's password and writes the
        # password file (the super-user's job).
        with open(os.devnull, "wb") as quiet:
            status = run_on_pty([os.path.join(self.bin, "qeloconf"), "PASSWORD"],
                                [FIRST_PASSWORD, PASSWORD, PASSWORD], env=env, out=quiet)
        if status != 0:
            sys.exit("bench: qeloconf PASSWORD failed with status %d" % status)
        return env

    def make_inputs(self):
        chunk = 1 << 20
        for p in self.inputs:
            with open(p, "wb") as f:
                left = self.size
                while left > 0:
                    n = min(chunk, left)
                    f.write(os.urandom(n))
                    left -= n
                f.flush()
                os.fsync(f.fileno())

    def sbtdrive(self, *args):
        return [os.path.join(self.bin, "sbtdrive"), "--block-size", str(self.block)] + list(args)

    def apidrive(self, *args):
        return [os.path.join(self.bin, "apidrive"), "--config", self.client_opt, "--node", NODE,
                "--owner", OWNER, "--fs", FS, "--password-file", self.pw_file,
                "--block-size", str(self.block)] + list(args)

    def store_resident_pieces(self):
        """The pieces every restore reads, and their data files for dd."""
        before = set(os.listdir(os.path.join(self.store, "objects")))
        run_all("set-up backup", [self.sbtdrive("backup", p, i)
                                  for p, i in zip(self.pieces, self.inputs)], self)
        new = sorted(set(os.listdir(os.path.join(self.store, "objects"))) - before)
        if len(new) != self.channels:
            sys.exit("bench: expected %d data files in the store, found %d"
                     % (self.channels, len(new)))
        self.resident_files = [os.path.join(self.store, "objects", n) for n in new]

    def operation(self, name, rnd, channels):
        """Commands of one operation, what to remove after it, and the
        output files to sync before its time is taken."""
        ch = range(channels)
        bs = "bs=%d" % self.block
        outs = [os.path.join(self.work, "restored.%d" % i) for i in ch]
        unlink_outs = lambda: [os.unlink(o) for o in outs]  # noqa: E731
        if name.startswith("backup  libvel"):
            pieces = ["vel.%d.%d" % (rnd, i) for i in ch]
            return ([self.sbtdrive("backup", pieces[i], self.inputs[i]) for i in ch],
                    lambda: self.remove(pieces), [])
        if name == "backup  direct":
            pieces = ["direct.%d.%d" % (rnd, i) for i in ch]
            return ([self.apidrive("backup", pieces[i], self.inputs[i]) for i in ch],
                    lambda: self.remove(pieces), [])
        if name == "dd write":
            return ([[DD, "if=" + self.inputs[i], "of=" + outs[i], bs, "conv=fsync",
                      "status=none"] for i in ch], unlink_outs, [])
        if name.startswith("restore libvel"):
            return ([self.sbtdrive("restore", self.pieces[i], outs[i]) for i in ch],
                    unlink_outs, outs)
        if name == "restore direct":
            return ([self.apidrive("restore", self.pieces[i], outs[i]) for i in ch],
                    unlink_outs, outs)
        if name == "dd read":
            return ([[DD, "if=" + self.resident_files[i], "of=" + outs[i], bs, "status=none"]
                     for i in ch], unlink_outs, outs)
        raise ValueError(name)

    def remove(self, pieces):
        run_all("removal", [self.sbtdrive("remove", *pieces)], self)

    def evict(self):
        """Drops the benchmark's own files from the page cache."""
        for root, _, files in os.walk(self.work):
            for n in files:
                try:
                    fd = os.open(os.path.join(root, n), os.O_RDONLY)
                except OSError:
                    continue
                try:
                    os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
                finally:
                    os.close(fd)

    def verify(self):
        """Both restore paths give back every channel's input, whole."""
        for tool in ("libvel", "direct"):
            outs = [os.path.join(self.work, "verify.%s.%d" % (tool, i))
                    for i in range(self.channels)]
            run = self.sbtdrive if tool == "libvel" else self.apidrive
            run_all("verification restore", [run("restore", p, o)
                                             for p, o in zip(self.pieces, outs)], self)
            for i, o in zip(self.inputs, outs):
                if not filecmp.cmp(i, o, shallow=False):
                    sys.exit("bench: the %s restore of %s differs from its input" % (tool, i))
                os.unlink(o)


def run_all(label, commands, site, synced=()):
    """Runs the commands at once and syncs the files synced once they have
    ended: wall seconds, CPU seconds of all, largest peak RSS in KiB (None
    without GNU time)."""
    reports, pids, logs = [], [], []
    t0 = time.monotonic()
    for n, c in enumerate(commands):
        log = os.path.join(site.logs, "%d.out" % n)
        logs.append(log)
        if TIME:
            rep = os.path.join(site.logs, "%d.rss" % n)
            reports.append(rep)
            c = [TIME, "-f", "%M", "-o", rep] + c
        out = os.open(log, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
        pids.append(os.posix_spawn(c[0], c, site.env, file_actions=[
            (os.POSIX_SPAWN_DUP2, out, 1), (os.POSIX_SPAWN_DUP2, out, 2)]))
        os.close(out)
    cpu, failed = 0.0, []
    for n, pid in enumerate(pids):
        _, status, usage = os.wait4(pid, 0)
        cpu += usage.ru_utime + usage.ru_stime
        if os.waitstatus_to_exitcode(status) != 0:
            failed.append(n)
    if failed:
        with open(logs[failed[0]]) as f:
            sys.exit("bench: %s failed: %s\n%s" % (label, " ".join(commands[failed[0]]), f.read()))
    for path in synced:
        fd = os.open(path, os.O_RDONLY)
        try:
            os.fsync(fd)
        finally:
            os.close(fd)
    secs = time.monotonic() - t0
    peak = None
    for rep in reports:
        with open(rep) as f:
            words = f.read().split()
        if words and words[-1].isdigit():
            peak = max(peak or 0, int(words[-1]))
    return secs, cpu, peak


def spread(values, fmt):
    if not values:
        return "-"
    return "%s %s %s" % (fmt % min(values), fmt % statistics.median(values), fmt % max(values))


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("build")
    ap.add_argument("--rounds", type=int, default=5, help="rounds (default 5)")
    ap.add_argument("--size-mib", type=int, default=1024, help="input of each channel (default 1024)")
    ap.add_argument("--block", type=int, default=1 << 20, help="block size (default 1 MiB)")
    ap.add_argument("--channels", type=int, default=1, help="channels as processes (default 1)")
    ap.add_argument("--tmpfs", action="store_true", help="inputs and store on tmpfs (%s)" % SHM)
    ap.add_argument("--dir", default=None, help="base directory (default: the system's temp, "
                                                "or %s with --tmpfs)" % SHM)
    ap.add_argument("--seed", type=int, default=None, help="seed of the shuffles")
    ap.add_argument("--keep", action="store_true", help="keep the working directory")
    a = ap.parse_args()
    if a.rounds < 1 or a.channels < 1 or a.size_mib < 1 or a.block < 1:
        sys.exit("bench: rounds, channels, size and block must be 1 or more")
    build = os.path.abspath(a.build)
    base = a.dir or (SHM if a.tmpfs else None)
    base_kind = fs_type(base or tempfile.gettempdir())
    if a.tmpfs and base_kind != "tmpfs":
        sys.exit("bench: %s is on %s, not tmpfs" % (base, base_kind))
    size = (a.size_mib << 20) // a.block * a.block
    if size == 0:
        sys.exit("bench: the input is smaller than one block")
    total = size * a.channels
    # Inputs, resident pieces and the largest operation's output at once.
    room = shutil.disk_usage(base or tempfile.gettempdir()).free
    if room < 3 * total + (256 << 20):
        sys.exit("bench: %d MiB free, %d MiB needed" % (room >> 20, (3 * total) >> 20))
    seed = a.seed if a.seed is not None else random.randrange(1 << 30)
    shuffle = random.Random(seed)
    work = tempfile.mkdtemp(prefix="qelo-bench.", dir=base)
    try:
        site = Site(build, work, a.channels, size, a.block)
        print("bench: %d channel%s, each a process with its own input of %d MiB (%d MiB in all), "
              "block %d bytes, %d rounds in shuffled order (seed %d)"
              % (a.channels, "s" if a.channels > 1 else "", size >> 20, total >> 20, a.block,
                 a.rounds, seed))
        if a.tmpfs:
            print("bench: inputs and store on tmpfs (%s): reads and writes stay in memory" % work)
        else:
            print("bench: inputs and store on %s (%s): every file of the benchmark is evicted "
                  "from the page cache before each operation, so reads are cold" % (base_kind, work))
        print("bench: the store hashes passwords with %d PBKDF2 iteration%s (the stand-in's "
              "default: 10000), so that its session start does not weigh on each piece"
              % (KDF_ITERATIONS, "" if KDF_ITERATIONS == 1 else "s"))
        print("bench: backups are synced by the stand-in at each object's end, dd write uses "
              "conv=fsync; restores and dd read write files in the working directory, "
              "which are synced before the time is taken")
        print("bench: %d cores, load average %.2f %.2f %.2f at the start"
              % ((os.cpu_count() or 0,) + os.getloadavg()))
        site.make_inputs()
        site.store_resident_pieces()

        ops = list(BACKUPS + RESTORES) + (list(SCALING) if a.channels > 1 else [])
        secs = {op: [] for op in ops}
        cpu = {op: [] for op in ops}
        peak = {op: None for op in ops}
        ratio_of = {}
        for rnd in range(a.rounds):
            order = ops[:]
            shuffle.shuffle(order)
            took = {}
            for op in order:
                n = 1 if op in SCALING else a.channels
                commands, after, synced = site.operation(op, rnd, n)
                os.sync()  # what earlier operations wrote does not slow this one
                if not a.tmpfs:
                    site.evict()
                s, c, p = run_all(op, commands, site, synced)
                if after:
                    after()
                took[op] = s
                secs[op].append(s)
                cpu[op].append(c / (n * size / float(1 << 30)))
                if p is not None:
                    peak[op] = max(peak[op] or 0, p)
            for group in (BACKUPS, RESTORES):
                vel, direct, dd = group
                ratio_of.setdefault((vel, "dd"), []).append(took[dd] / took[vel])
                ratio_of.setdefault((direct, "dd"), []).append(took[dd] / took[direct])
                ratio_of.setdefault((vel, "direct"), []).append(took[direct] / took[vel])
            if a.channels > 1:
                for one, vel in zip(SCALING, (BACKUPS[0], RESTORES[0])):
                    # bytes per second of N channels over those of one
                    ratio_of.setdefault((vel, "scaling"), []).append(
                        (a.channels * took[one]) / took[vel])
        site.verify()

        mib = {op: (size >> 20) * (1 if op in SCALING else a.channels) for op in ops}
        head = "%-18s %-22s %-17s %-17s %9s %9s" % (
            "", "MiB/s min med max", "vs dd", "vs direct", "CPU s/GiB", "peak MiB")
        if a.channels > 1:
            head += "  x%d vs x1" % a.channels
        print(head.rstrip())
        for op in ops:
            thr = [mib[op] / s for s in secs[op]]
            rss = "%9.1f" % (peak[op] / 1024.0) if peak[op] is not None else "%9s" % "n/a"
            line = "%-18s %-22s %-17s %-17s %9.2f %s" % (
                op, spread(thr, "%6.0f"), spread(ratio_of.get((op, "dd"), []), "%.2f"),
                spread(ratio_of.get((op, "direct"), []), "%.2f"),
                statistics.median(cpu[op]), rss)
            if a.channels > 1:
                line += "  " + spread(ratio_of.get((op, "scaling"), []), "%.2f")
            print(line.rstrip())
        print("bench: ratios are of throughput within one round (1.00: as fast); CPU is user + "
              "system of all channel processes per GiB moved (median); peak is the largest "
              "resident set of one channel process")
        print("bench: load average %.2f %.2f %.2f at the end" % os.getloadavg())
    finally:
        if a.keep:
            print("bench: kept", work)
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
