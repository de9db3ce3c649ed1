#!/usr/bin/env python3
"""The cost of receiving the largest 7PLUS file, one part per message.

A file of SIZE random bytes (default 7 980 000, 255 parts of 31 310 bytes:
about the most 7PLUS carries) is cut into parts by the built engine. Each
part goes, in order, through Ostrel as a personal message to the station,
and through Tamsel as a bulletin, each server on a fresh copy of the sample
station. As a yardstick, as many runs of a one-line personal message go
through Ostrel (and of a plain bulletin through Tamsel). Only the servers'
own processes are measured: the cpu time (user + system) the kernel
accounts to each finished run (wait4).

Prints the total of each series, the ratio of the part runs to the one-line
runs, the cost of the first ten part runs, of the ten before the last and of
the last (which decodes the whole file), and whether the file filed into
7decode is byte-identical to the one encoded.

    bench/big_file_reception.py [SIZE] [PART_SIZE]   (defaults 7980000, 36000)
"""
import filecmp
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from load import run  # noqa: E402  (one server run, its cpu seconds)

HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BIN = os.path.join(HERE, "build", "bin")
OSTREL, TAMSEL, ENGINE = (os.path.join(BIN, n) for n in ("ostrel", "tamsel", "7plus"))

MESSAGE_HEADER = b"P\r\nN0CALL\r\nN1ABC\r\nN9XYZ\r\nA big file\r\n"
BULLETIN_HEADER = (b"B  12345 ALL N1ABC@N9XYZ.#NE\r\nTo: ALL\r\nFrom: N1ABC\r\nDate: 240305/1020\r\n"
                   b"Subject: A big file\r\n")
ONE_LINE = b"Just words.\r\n"


def make_parts(work, size, part_size):
    original = os.path.join(work, "big.bin")
    with open(original, "wb") as f:
        f.write(os.urandom(size))
    parts = os.path.join(work, "parts")
    os.mkdir(parts)
    # In the work folder: the engine leaves its report (7plus.out) where it runs.
    if subprocess.run([ENGINE, "-y", "-Q", "-sb", str(part_size), original, parts + "/"], cwd=work,
                      stdout=subprocess.DEVNULL).returncode != 0:
        sys.exit("the engine could not encode the file")
    names = sorted(os.listdir(parts))
    texts = []
    for name in names:
        with open(os.path.join(parts, name), "rb") as f:
            texts.append(f.read().replace(b"\r\n", b"\n").replace(b"\n", b"\r\n"))
    return original, texts


def series(program, station, folder, host_folder, header, bodies):
    """Hands each body to the server as a message of its own; returns the cpu seconds of each run."""
    costs = []
    for body in bodies:
        with open(os.path.join(station, folder, "m.txt"), "wb") as f:
            f.write(header + body)
        costs.append(run(program, station, host_folder + "\\m.txt"))
    return costs


def main():
    size = int(sys.argv[1]) if len(sys.argv) > 1 else 7980000
    part_size = int(sys.argv[2]) if len(sys.argv) > 2 else 36000
    for program in (OSTREL, TAMSEL, ENGINE):
        if not os.access(program, os.X_OK):
            sys.exit("build %s first" % program)
    with tempfile.TemporaryDirectory(prefix="kestrum-big-file.") as work:
        original, parts = make_parts(work, size, part_size)
        count = len(parts)
        print("A file of %d bytes in %d parts" % (size, count))
        servers = (
            ("Ostrel", OSTREL, "KESTRUM/mail/receive/N0CALL", "C:\\KESTRUM\\mail\\receive\\N0CALL", MESSAGE_HEADER),
            ("Tamsel", TAMSEL, "KESTRUM/mail/bulls", "C:\\KESTRUM\\mail\\bulls", BULLETIN_HEADER),
        )
        for name, program, folder, host_folder, header in servers:
            station = os.path.join(work, name)
            plain = os.path.join(work, name + "-plain")
            for s in (station, plain):
                shutil.copytree(os.path.join(HERE, "examples", "station"), s)
                os.makedirs(os.path.join(s, folder), exist_ok=True)
            base = series(program, plain, folder, host_folder, header, [ONE_LINE] * count)
            cost = series(program, station, folder, host_folder, header, parts)
            # Ostrel names the file in upper case, Tamsel as the sender did.
            decode = os.path.join(station, "KESTRUM", "7decode")
            found = [n for n in os.listdir(decode) if n.lower() == "big.bin"]
            same = len(found) == 1 and filecmp.cmp(os.path.join(decode, found[0]), original, shallow=False)
            print("%s: %d part runs %.2f s cpu, %d one-line runs %.2f s (%.2f times); "
                  "parts 1-10 %.1f ms a run, the ten before the last %.1f ms, the last (decoding "
                  "the file) %.1f ms; 7decode\\big.bin %s"
                  % (name, count, sum(cost), count, sum(base), sum(cost) / sum(base),
                     100 * sum(cost[:10]), 100 * sum(cost[-11:-1]), 1000 * cost[-1],
                     "byte-identical" if same else "MISSING OR DIFFERENT"))


if __name__ == "__main__":
    main()
