#!/usr/bin/env python3
"""Writes a node's password file as qeloconf would, enciphered through the
client API library, for the demonstration and the benchmark.

    pwfile.py API_LIBRARY NODE PASSWORD PATH
"""
import ctypes
import os
import sys

HEADER = b"Velmorantiquabrestolind - Password file"


def write_password_file(api_lib, node, password, path):
    lib = ctypes.CDLL(api_lib)
    key = (ctypes.c_uint * 8)()
    lib.zpmCreateDesKeyEx(key, ctypes.c_char_p(node.encode()))
    pw = password.encode()
    out = bytearray(HEADER)
    for i in range(0, len(pw), 8):
        piece = pw[i:i + 8]
        clear = ctypes.create_string_buffer(piece.ljust(8, b"\0"), 8)
        enc = ctypes.create_string_buffer(8)
        lib.zpmEncryptEx(key, clear, enc)
        out += str(len(piece)).encode() + enc.raw
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    try:
        os.write(fd, bytes(out))
    finally:
        os.close(fd)


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    write_password_file(*sys.argv[1:])
