#!/usr/bin/env python3
"""Throughput of the data path against plain file copies.

Backs up and restores a large amount of data (default 2 GiB) through
sbtdrive + libvel + the stand-in server, several channels as processes at
once, and copies the same bytes with dd on the same file system. Prints
both throughputs, their ratio and the peak memory of the processes.

    tools/bench/bench.py BUILD_DIR [--size-mib N] [--block N] [--channels N]
                                   [--dir BASE] [--keep]

Run on demand; it is not part of the test suite.
"""
import argparse
import filecmp
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ptyanswer"))
from ptyanswer import run as run_on_pty  # noqa: E402

NODE = "BENCHNODE"
DD = shutil.which("dd") or "/bin/dd"
TIME = "/usr/bin/time" if os.access("/usr/bin/time", os.X_OK) else None
FIRST_PASSWORD = "bench-First-1"
PASSWORD = "bench-Pw-7"


def set_password(build, env):
    """The node's password set with qeloconf PASSWORD, which writes the
    password file (the super-user's job)."""
    with open(os.devnull, "wb") as quiet:
        status = run_on_pty([os.path.join(build, "bin", "qeloconf"), "PASSWORD"],
                            [FIRST_PASSWORD, PASSWORD, PASSWORD], env=env, out=quiet)
    if status != 0:
        sys.exit("bench: qeloconf PASSWORD failed with status %d" % status)


def setup(build, work):
    store = os.path.join(work, "store")
    admin = [os.path.join(build, "bin", "vaultrix-admin"), "--store", store]
    subprocess.run(admin + ["init"], check=True)
    subprocess.run(admin + ["node", "add", NODE, "--password", FIRST_PASSWORD], check=True)
    with open(os.path.join(work, "client.opt"), "w") as f:
        f.write("STOREDIR %s\nNODENAME %s\nPASSWORDACCESS prompt\n" % (store, NODE))
    os.makedirs(os.path.join(work, "log"), exist_ok=True)
    with open(os.path.join(work, "qelo.opt"), "w") as f:
        f.write("ZPMI_DIR %s/lib\nZPMI_LOG %s/log\nZPMI_ORC_DIR %s/catalogue\n"
                "ZPMI_ORC_CONFIG %s/client.opt\nQELO_FS bench\nQELO_NODE %s\n"
                "QELO_OWNER oracle\nQELO_PSWDPATH %s\n"
                % (build, work, build, work, NODE, work))
    env = dict(os.environ)
    env["QELO_OPTFILE"] = os.path.join(work, "qelo.opt")
    env["LD_LIBRARY_PATH"] = os.path.join(build, "lib") + (
        ":" + env["LD_LIBRARY_PATH"] if env.get("LD_LIBRARY_PATH") else "")
    env.pop("ORACLE_HOME", None)
    set_password(build, env)
    return env


def make_parts(work, channels, part_bytes):
    paths = []
    chunk = 1 << 20
    for i in range(channels):
        p = os.path.join(work, "part.%d" % i)
        with open(p, "wb") as f:
            left = part_bytes
            while left > 0:
                n = min(chunk, left)
                f.write(os.urandom(n))
                left -= n
        paths.append(p)
    return paths


def phase(label, commands, env):
    """Runs the commands at once; wall seconds and the largest peak RSS (KiB)."""
    os.sync()  # what earlier phases wrote does not slow this one
    devnull = os.open(os.devnull, os.O_WRONLY)
    t0 = time.monotonic()
    # A child of this interpreter would count the interpreter's pages in its
    # peak memory; GNU time measures the command alone.
    reports = []
    pids = []
    for c in commands:
        if TIME:
            fd, rep = tempfile.mkstemp(prefix="bench-rss.")
            os.close(fd)
            reports.append(rep)
            c = [TIME, "-f", "%M", "-o", rep] + c
        pids.append(os.posix_spawn(c[0], c, env, file_actions=[(os.POSIX_SPAWN_DUP2, devnull, 1)]))
    peak = 0
    failed = False
    for pid in pids:
        _, status, usage = os.wait4(pid, 0)
        failed = failed or os.waitstatus_to_exitcode(status) != 0
        if not TIME:
            peak = max(peak, usage.ru_maxrss)
    secs = time.monotonic() - t0
    os.close(devnull)
    for rep in reports:
        with open(rep) as f:
            words = f.read().split()
        os.unlink(rep)
        if words and words[-1].isdigit():
            peak = max(peak, int(words[-1]))
    if failed:
        sys.exit("bench: %s failed" % label)
    return secs, peak


def drop_note():
    return ("page cache not dropped (needs root); both sides read and write "
            "through the same cache")


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("build")
    ap.add_argument("--size-mib", type=int, default=2048, help="total data (default 2048)")
    ap.add_argument("--block", type=int, default=1 << 20, help="block size (default 1 MiB)")
    ap.add_argument("--channels", type=int, default=4, help="channels as processes (default 4)")
    ap.add_argument("--dir", default=None, help="base directory (default the system's temp)")
    ap.add_argument("--keep", action="store_true", help="keep the working directory")
    a = ap.parse_args()
    build = os.path.abspath(a.build)
    work = tempfile.mkdtemp(prefix="qelo-bench.", dir=a.dir)
    try:
        env = setup(build, work)
        part = (a.size_mib << 20) // a.channels
        part -= part % a.block
        total = part * a.channels
        print("bench: %d MiB in %d channels, block %d bytes, in %s"
              % (total >> 20, a.channels, a.block, work))
        parts = make_parts(work, a.channels, part)
        drive = [os.path.join(build, "bin", "sbtdrive"), "--block-size", str(a.block)]
        bs = "bs=%d" % a.block

        b_s, b_rss = phase("backup", [drive + ["backup", "bench.%d" % i, p]
                                      for i, p in enumerate(parts)], env)
        r_s, r_rss = phase("restore", [drive + ["restore", "bench.%d" % i, p + ".restored"]
                                       for i, p in enumerate(parts)], env)
        for p in parts:
            if not filecmp.cmp(p, p + ".restored", shallow=False):
                sys.exit("bench: restored data of %s differ" % p)
            os.unlink(p + ".restored")
        w_s, w_rss = phase("dd write", [[DD, "if=" + p, "of=" + p + ".copy", bs,
                                         "conv=fsync", "status=none"] for p in parts], env)
        d_s, d_rss = phase("dd read", [[DD, "if=" + p + ".copy", "of=" + p + ".back", bs,
                                        "status=none"] for p in parts], env)
        mib = total / 1048576.0
        rows = [("backup  (libvel)", b_s, b_rss, w_s), ("restore (libvel)", r_s, r_rss, d_s),
                ("dd write", w_s, w_rss, None), ("dd read", d_s, d_rss, None)]
        print("%-18s %10s %10s %12s %10s" % ("", "seconds", "MiB/s", "peak RSS KiB", "vs dd"))
        for name, secs, rss, ref in rows:
            ratio = "%.2f" % ((mib / secs) / (mib / ref)) if ref else ""
            print("%-18s %10.2f %10.1f %12d %10s" % (name, secs, mib / secs, rss, ratio))
        print("(%s)" % drop_note())
    finally:
        if a.keep:
            print("bench: kept", work)
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
