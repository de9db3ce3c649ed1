#!/usr/bin/env python3
"""The cost of one run against the size of the station's folders, and over a
long stream of messages.

Two stations are made from the sample station: one as it is, and one whose
outgoing and incoming folders hold FILES older messages each. On each, RUNS
messages ("/ack", a plain one and "/REQINFO" in turn) go through Ostrel one
after another. Only the servers' own processes are measured: the cpu time
(user + system) the kernel accounts to each finished run (wait4), so that
neither this script nor the shell counts; the wall time of the runs is
printed beside it (a run waits for the disk when it puts what it wrote
there before moving it into place). Then a mixed stream of STREAM
personal messages and bulletins goes through Ostrel and Tamsel on the full
station, and the cpu time per message of each block of a hundred is printed,
to show that it stays flat as the folders fill. Last, a "/REQFIL" for a
binary file of REQUEST bytes (in parts of 36000 bytes, a part message each)
goes through Ostrel REQUEST_RUNS times on each station: the run that writes
the most messages into the outgoing folder.

    bench/load.py [RUNS] [FILES] [STREAM] [REQUEST] [REQUEST_RUNS]
                                  (defaults 300, 25000, 1000, 7900000, 9)

Each message is a new one (its subject carries its number): a run never
takes the message before it for the same one run again. With
KESTRUM_LOAD_NATIVE=1 the message is handed over by its native path
(/tmp/.../KESTRUM/mail/receive/N0CALL/m.txt) instead of through the drive map.
"""
import os
import re
import shutil
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OSTREL = os.path.join(HERE, "build", "bin", "ostrel")
TAMSEL = os.path.join(HERE, "build", "bin", "tamsel")

MESSAGES = [
    b"P\r\nN0CALL\r\nN1ABC\r\nN9XYZ\r\nHello\r\n/ack\r\n",
    b"P\r\nN0CALL\r\nN1ABC\r\nN9XYZ\r\nHello\r\nJust words.\r\n",
    b"P\r\nN0CALL\r\nN1ABC\r\nN9XYZ\r\nHello\r\n/REQINFO\r\n",
]
BULLETIN = (b"B  12345 ALL N1ABC@N9XYZ.#NE\r\nTo: ALL\r\nFrom: N1ABC\r\nDate: 240305/1020\r\n"
            b"Subject: News\r\nNothing for Tamsel here.\r\n")


def make_station(folder, older):
    shutil.copytree(os.path.join(HERE, "examples", "station"), folder)
    for mail in ("KESTRUM/mail/send", "KESTRUM/mail/receive/N0CALL"):
        for i in range(older):
            # Names of earlier days: below today's clock, as a busy station has.
            with open(os.path.join(folder, mail, "%x.txt" % (0x50000000 + i * 7)), "wb") as f:
                f.write(b"P\r\nN1ABC\r\n")


WALL = [0.0]  # wall seconds of every run so far


def run(program, station, path):
    """Runs a server on one message; returns its cpu seconds."""
    env = dict(os.environ, KESTRUM_DRIVES="C=" + station)
    started = time.monotonic()
    pid = os.posix_spawn(program, [program, path, "KR0041"], env,
                         file_actions=[(os.POSIX_SPAWN_OPEN, 1, "/dev/null", os.O_WRONLY, 0),
                                       (os.POSIX_SPAWN_OPEN, 2, "/dev/null", os.O_WRONLY, 0)])
    _, status, usage = os.wait4(pid, 0)
    WALL[0] += time.monotonic() - started
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("%s failed" % program)
    return usage.ru_utime + usage.ru_stime


def host_path(station, relative):
    """The path the message is handed over by: through the drive map, or native."""
    if os.environ.get("KESTRUM_LOAD_NATIVE") == "1":
        return os.path.join(station, relative)
    return "C:\\" + relative.replace("/", "\\")


def personal(station, i):
    with open(os.path.join(station, "KESTRUM/mail/receive/N0CALL/m.txt"), "wb") as f:
        f.write(MESSAGES[i % 3].replace(b"Hello", b"Hello %d" % i, 1))
    return run(OSTREL, station, host_path(station, "KESTRUM/mail/receive/N0CALL/m.txt"))


def bulletin(station):
    with open(os.path.join(station, "KESTRUM/mail/bulls/b.txt"), "wb") as f:
        f.write(BULLETIN)
    return run(TAMSEL, station, "C:\\KESTRUM\\mail\\bulls\\b.txt")


def offer_big_file(station, size):
    """Offers BIG.BIN in parts of 36000 bytes to any station, of any size."""
    with open(os.path.join(station, "FILES/UTILS/BIG.BIN"), "wb") as f:
        f.write(os.urandom(size))
    with open(os.path.join(station, "KESTRUM/servers/receive/dirc.txt"), "ab") as f:
        f.write(b"BIG.BIN  a large file\r\n")
    ini = os.path.join(station, "KESTRUM/servers/receive/Ostrel.ini")
    with open(ini, "rb") as f:
        text = f.read()
    text = re.sub(rb"(?m)^7plus part size = .*$", b"7plus part size = 36000\r", text)
    text = re.sub(rb"(?m)^max binary size = .*$", b"max binary size = 100000000\r", text)
    with open(ini, "wb") as f:
        f.write(text)


def request(station):
    with open(os.path.join(station, "KESTRUM/mail/receive/N0CALL/m.txt"), "wb") as f:
        f.write(b"P\r\nN0CALL\r\nN1ABC\r\nN9XYZ\r\nA file\r\n/REQFIL BIG.BIN\r\n")
    return run(OSTREL, station, "C:\\KESTRUM\\mail\\receive\\N0CALL\\m.txt")


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 300
    files = int(sys.argv[2]) if len(sys.argv) > 2 else 25000
    stream = int(sys.argv[3]) if len(sys.argv) > 3 else 1000
    big = int(sys.argv[4]) if len(sys.argv) > 4 else 7900000
    requests = int(sys.argv[5]) if len(sys.argv) > 5 else 9
    for program in (OSTREL, TAMSEL):
        if not os.access(program, os.X_OK):
            sys.exit("build %s first" % program)
    # The host root is the path up to the first "kestrum" in it: the
    # stations' own folder must be the first one so named.
    with tempfile.TemporaryDirectory(prefix="load-bench.") as work:
        empty, full = os.path.join(work, "empty"), os.path.join(work, "full")
        make_station(empty, 0)
        make_station(full, files)
        cost = {}
        # In turn, so that the machine's drift falls on both alike.
        for station in (empty, full):
            cost[station] = 0.0
        WALL[0] = 0.0
        for i in range(runs):
            for station in (empty, full):
                cost[station] += personal(station, i)
        print("Ostrel, %d runs: %.2f ms cpu a run on an empty station, %.2f ms with %d messages "
              "a folder (%.2f times); %.2f ms wall a run" % (runs, 1000 * cost[empty] / runs,
                                                            1000 * cost[full] / runs, files,
                                                            cost[full] / cost[empty],
                                                            1000 * WALL[0] / (2 * runs)))
        print("Mixed stream of %d messages (two personal, then a bulletin) on the full station,"
              " cpu ms per message:" % stream)
        for block in range(stream // 100):
            spent = 0.0
            for i in range(100):
                spent += bulletin(full) if i % 3 == 2 else personal(full, i)
            print("  messages %4d-%4d: %.2f ms" % (block * 100 + 1, block * 100 + 100, 10 * spent))
        sent = len([n for n in os.listdir(os.path.join(full, "KESTRUM/mail/send")) if n.endswith(".txt")])
        print("  (the outgoing folder now holds %d messages)" % sent)
        if requests <= 0:
            return
        for station in (empty, full):
            offer_big_file(station, big)
            cost[station] = 0.0
        send = os.path.join(full, "KESTRUM/mail/send")
        before = len(os.listdir(send))
        WALL[0] = 0.0
        for i in range(requests):
            for station in (empty, full):
                cost[station] += request(station)
        parts = (len(os.listdir(send)) - before) // requests
        print("Ostrel, %d requests for a file of %d bytes (%d messages each): %.1f ms cpu a run on "
              "the empty station, %.1f ms on the full one (%.2f times); %.1f ms wall a run"
              % (requests, big, parts, 1000 * cost[empty] / requests, 1000 * cost[full] / requests,
                 cost[full] / cost[empty], 1000 * WALL[0] / (2 * requests)))


if __name__ == "__main__":
    main()
