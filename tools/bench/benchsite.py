"""The benchmark's working directory and runs, shared by its throughput
mode (bench.py) and its scale mode (benchscale.py): a stand-in store with one
node whose password libvel and qelosync read from the password file, the
options files, and the timed runs of commands with their peak memory."""
import filecmp
import os
import shutil
import statistics
import subprocess
import sys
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

    def __init__(self, build, work, channels, size, block, max_objects_per_txn=None):
        self.build, self.work, self.channels, self.size, self.block = \
            build, work, channels, size, block
        self.max_objects_per_txn = max_objects_per_txn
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
        limit = [] if self.max_objects_per_txn is None else [
            "--max-objects-per-txn", str(self.max_objects_per_txn)]
        subprocess.run(admin + ["node", "add", NODE, "--password", FIRST_PASSWORD] + limit,
                       check=True)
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


def run_all(label, commands, site, synced=(), stdin=None, env=None, status=0):
    """Runs the commands at once and syncs the files synced once they have
    ended: wall seconds, CPU seconds of all, largest peak RSS in KiB (None
    without GNU time). Each command reads stdin (a file; default: this
    process's standard input), runs in env (default: the site's) and must
    exit with status; what command n wrote is in site.logs/n.out."""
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
        actions = [(os.POSIX_SPAWN_DUP2, out, 1), (os.POSIX_SPAWN_DUP2, out, 2)]
        if stdin is not None:
            actions.append((os.POSIX_SPAWN_OPEN, 0, stdin, os.O_RDONLY, 0))
        pids.append(os.posix_spawn(c[0], c, env or site.env, file_actions=actions))
        os.close(out)
    cpu, failed = 0.0, []
    for n, pid in enumerate(pids):
        _, how, usage = os.wait4(pid, 0)
        cpu += usage.ru_utime + usage.ru_stime
        if os.waitstatus_to_exitcode(how) != status:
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
