#!/usr/bin/env python3
"""Throughput of backups and restores through libvel, against dd moving the
same bytes and against the client API driven directly (apidrive).

    tools/bench/bench.py BUILD_DIR [--rounds N] [--size-mib N] [--block N]
                                   [--channels N] [--tmpfs] [--dir BASE]
                                   [--seed N] [--keep]
    tools/bench/bench.py BUILD_DIR --objects N [N ...] [--txn-objects N]
                                   [--rounds N] [--block N] [--tmpfs] [--dir BASE]
                                   [--seed N] [--keep]

The second form is the scale mode: one piece through libvel, qelosync Query
and qelosync SYNCdb on stores of N objects; benchscale.py says what it
measures. The rest of this text is about the first form.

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
import os
import random
import shutil
import statistics
import sys
import tempfile

from benchscale import scale
from benchsite import KDF_ITERATIONS, SHM, Site, fs_type, run_all, spread

BACKUPS = ("backup  libvel", "backup  direct", "dd write")
RESTORES = ("restore libvel", "restore direct", "dd read")
SCALING = ("backup  libvel x1", "restore libvel x1")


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
    ap.add_argument("--objects", type=int, nargs="+", default=None, metavar="N",
                    help="scale mode on stores of N objects each (default: off)")
    ap.add_argument("--txn-objects", type=int, default=None, metavar="N",
                    help="scale mode: the node's objects a transaction at most (default: the "
                         "stand-in's)")
    a = ap.parse_args()
    if a.rounds < 1 or a.channels < 1 or a.size_mib < 1 or a.block < 1:
        sys.exit("bench: rounds, channels, size and block must be 1 or more")
    if a.objects is not None and min(a.objects) < 1:
        sys.exit("bench: a store holds 1 object or more")
    build = os.path.abspath(a.build)
    base = a.dir or (SHM if a.tmpfs else None)
    base_kind = fs_type(base or tempfile.gettempdir())
    if a.tmpfs and base_kind != "tmpfs":
        sys.exit("bench: %s is on %s, not tmpfs" % (base, base_kind))
    if a.objects is not None:
        return scale_mode(a, build, base)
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


def scale_mode(a, build, base):
    # Each object takes a data file of one page and a few rows; the store
    # of the largest count is there with the reference store.
    need = max(a.objects) * (16 << 10) + a.block + (256 << 20)
    room = shutil.disk_usage(base or tempfile.gettempdir()).free
    if room < need:
        sys.exit("bench: %d MiB free, %d MiB needed" % (room >> 20, need >> 20))
    seed = a.seed if a.seed is not None else random.randrange(1 << 30)
    work = tempfile.mkdtemp(prefix="qelo-bench.", dir=base)
    try:
        print("bench: shuffle seed %d" % seed)
        scale(a, build, work, random.Random(seed))
    finally:
        if a.keep:
            print("bench: kept", work)
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
