#!/usr/bin/env python3
"""The time the station check takes against the size of the station.

Two stations are made from the sample station: one as it is, and one whose
outgoing and incoming folders hold FILES older messages each (a few of the
outgoing ones dated into the coming days, as the part quota leaves them),
whose 7extract holds a decode waiting for parts, and whose catalogue offers
LINES files from a hundred folders. "ostrel /check" and "tamsel /check" run
RUNS times on each; the median wall time and the cpu time (user + system,
as the kernel accounts it to the finished process) are printed.

    bench/check.py [RUNS] [FILES] [LINES]      (defaults 9, 25000, 10000)
"""
import os
import shutil
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from load import HERE, OSTREL, TAMSEL, make_station  # noqa: E402

FOLDERS = 100


def offer_many_files(station, lines):
    """A catalogue of `lines` file lines in FOLDERS groups, each file there."""
    catalogue = [b" Files offered by N0CALL.\r\n"]
    per_folder = (lines + FOLDERS - 1) // FOLDERS
    for folder in range(FOLDERS):
        path = os.path.join(station, "FILES", "F%03d" % folder)
        os.makedirs(path)
        catalogue.append(b"&C:\\FILES\\F%03d\r\n" % folder)
        for i in range(min(per_folder, lines - folder * per_folder)):
            name = "F%03d%04d.TXT" % (folder, i)
            with open(os.path.join(path, name), "wb") as f:
                f.write(b"some text\r\n")
            catalogue.append(b"%s  file %d of folder %d\r\n" % (name.encode(), i, folder))
    with open(os.path.join(station, "KESTRUM/servers/receive/dirc.txt"), "wb") as f:
        f.write(b"".join(catalogue))


def busy(station, lines):
    send = os.path.join(station, "KESTRUM/mail/send")
    for i in range(30):  # parts dated into the coming days (the year 2040)
        with open(os.path.join(send, "%x.txt" % (0x70000000 + i * 3600)), "wb") as f:
            f.write(b"P\r\nN1ABC\r\n")
    with open(os.path.join(station, "KESTRUM/servers/receive/send.bin"), "wb") as f:
        f.write(bytes([0xF8, 0x07, 0, 0, 1, 1, 10, 0, 0, 0, 30, 0, 0, 0]))
    extract = os.path.join(station, "KESTRUM/7extract")
    for part in (1, 3):
        with open(os.path.join(extract, "DATA.P%02d" % part), "wb") as f:
            f.write(b" go_7+. %03d of 005 DATA.BIN     0020000 1100 044 (7PLUS v2.2)\r\n"
                    b"code\r\n\r\nOriginator : N1ABC@N9XYZ\r\n" % part)
    offer_many_files(station, lines)


def check(program, station):
    """Runs the check in the station's host folder; wall and cpu seconds."""
    env = dict(os.environ, KESTRUM_DRIVES="C=" + station)
    start = time.monotonic()
    pid = os.fork()
    if pid == 0:
        os.chdir(os.path.join(station, "KESTRUM"))
        fd = os.open("/dev/null", os.O_WRONLY)
        os.dup2(fd, 1)
        os.dup2(fd, 2)
        os.execve(program, [program, "/check"], env)
    _, status, usage = os.wait4(pid, 0)
    wall = time.monotonic() - start
    if not os.WIFEXITED(status):
        sys.exit("%s /check died" % program)
    return wall, usage.ru_utime + usage.ru_stime


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 9
    files = int(sys.argv[2]) if len(sys.argv) > 2 else 25000
    lines = int(sys.argv[3]) if len(sys.argv) > 3 else 10000
    with tempfile.TemporaryDirectory() as work:
        empty = os.path.join(work, "empty")
        full = os.path.join(work, "full")
        make_station(empty, 0)
        make_station(full, files)
        busy(full, lines)
        for station in (empty, full):
            shutil.copy(os.path.join(HERE, "build", "bin", "arvet"), os.path.join(station, "KESTRUM/arvet.exe"))
        for program in (OSTREL, TAMSEL):
            name = os.path.basename(program)
            for station, what in ((empty, "sample station"),
                                  (full, "%d messages a mail folder, %d catalogue lines" % (files, lines))):
                timings = [check(program, station) for _ in range(runs)]
                print("%s /check, %s: %.1f ms wall, %.1f ms cpu (medians of %d)"
                      % (name, what, 1000 * statistics.median(t[0] for t in timings),
                         1000 * statistics.median(t[1] for t in timings), runs))


if __name__ == "__main__":
    main()
