#!/usr/bin/env python3
"""Exchanges two names again and again, as someone racing the installer
would: a folder of the installation and a link beside it that leads
outside. Each exchange is one renameat2(RENAME_EXCHANGE), so at every moment
one of the two names is the folder and the other the link.

    swap_folders.py <name a> <name b> <stop file> <seconds> [<wait for>]

Makes <stop file>.ready once it runs, starts when <wait for> exists (at
once without it), and stops when <stop file> exists or after <seconds>,
whichever comes first. Prints the number of exchanges made; exits 1 when an
exchange fails."""
import ctypes
import os
import sys
import time

AT_FDCWD = -100
RENAME_EXCHANGE = 2


def main():
    a, b, stop, seconds = sys.argv[1], sys.argv[2], sys.argv[3], float(sys.argv[4])
    wait_for = sys.argv[5] if len(sys.argv) > 5 else None
    libc = ctypes.CDLL(None, use_errno=True)
    renameat2 = libc.renameat2
    renameat2.argtypes = [ctypes.c_int, ctypes.c_char_p, ctypes.c_int, ctypes.c_char_p, ctypes.c_uint]
    end = time.monotonic() + seconds
    open(stop + ".ready", "w").close()
    while wait_for and not os.path.lexists(wait_for):
        if os.path.exists(stop) or time.monotonic() > end:
            print(0)
            return 0
        time.sleep(0.001)
    count = 0
    a_bytes, b_bytes = os.fsencode(a), os.fsencode(b)
    while not os.path.exists(stop) and time.monotonic() < end:
        if renameat2(AT_FDCWD, a_bytes, AT_FDCWD, b_bytes, RENAME_EXCHANGE) != 0:
            print(count)
            print("swap_folders: " + os.strerror(ctypes.get_errno()), file=sys.stderr)
            return 1
        count += 1
    print(count)
    return 0


if __name__ == "__main__":
    sys.exit(main())
