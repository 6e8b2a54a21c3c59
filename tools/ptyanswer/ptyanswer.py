#!/usr/bin/env python3
"""Runs a program on a pseudo-terminal of its own and types answers at its
prompts as an administrator would: each answer is typed once the program has
written something new and reads the terminal with echo off (a password
prompt such as those of qeloconf PASSWORD).

    ptyanswer.py PROGRAM [ARGS...] < ANSWERS

ANSWERS holds one answer per line. What the program writes goes to standard
output; the exit status is the program's (128 + N when signal N ended it,
124 when it did not end within the time limit).
"""
import os
import pty
import select
import signal
import sys
import termios
import time


def _echo_off(fd):
    try:
        return not termios.tcgetattr(fd)[3] & termios.ECHO
    except termios.error:
        return False


def run(argv, answers, env=None, timeout=60.0, out=None):
    """Runs argv (with the environment env, or this one) with answers typed at
    its echo-off prompts; the exit status."""
    out = out or sys.stdout.buffer
    pid, fd = pty.fork()
    if pid == 0:
        try:
            os.execve(argv[0], argv, env if env is not None else os.environ)
        finally:
            os._exit(127)
    pending = list(answers)
    fresh = False  # output came since the last answer was typed
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        ready, _, _ = select.select([fd], [], [], 0.02)
        if ready:
            try:
                data = os.read(fd, 4096)
            except OSError:  # the program closed its side
                data = b""
            if not data:
                break
            out.write(data)
            out.flush()
            fresh = True
        elif pending and fresh and _echo_off(fd):
            os.write(fd, pending.pop(0).encode() + b"\n")
            fresh = False
    else:
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
        os.close(fd)
        return 124
    os.close(fd)
    _, status = os.waitpid(pid, 0)
    if os.WIFSIGNALED(status):
        return 128 + os.WTERMSIG(status)
    return os.WEXITSTATUS(status)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    lines = [line.rstrip("\n") for line in sys.stdin]
    sys.exit(run(sys.argv[1:], lines))
