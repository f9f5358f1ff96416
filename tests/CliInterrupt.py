#!/usr/bin/env python3
"""Ctrl-C on a terminal, as a person presses it: the run ends by the signal and leaves nothing of
its progress line on the screen, whenever the key comes. Usage: CliInterrupt.py path/to/trilab-cli"""
import os
import pty
import random
import select
import signal
import sys
import tempfile
import time

cli = sys.argv[1]
work = tempfile.mkdtemp()
RUNS = {
    "study": [cli, "study", "--cases", "200000", "--timed-cases", "2000", "--repetitions", "3"],
    # report draws in its helper, which gets the key too.
    "report": [cli, "report", "--cases", "200000", "--timed-cases", "2000", "--repetitions", "3",
               "-o", os.path.join(work, "page.html")],
}
random.seed(1)
failures = passes = 0


def read_until(fd, deadline, out):
    while time.time() < deadline:
        ready, _, _ = select.select([fd], [], [], 0.01)
        if ready:
            try:
                chunk = os.read(fd, 4096)
            except OSError:  # the terminal closed: the program ended
                return out, True
            if not chunk:
                return out, True
            out += chunk
    return out, False


def read_until_drawn(fd, deadline, out):
    """Reads until the progress line has been drawn once, so that the key meets a line to erase
    however slowly the machine starts the run."""
    while b"%" not in out and time.time() < deadline:
        out, ended = read_until(fd, min(deadline, time.time() + 0.05), out)
        if ended:
            return out, True
    return out, False


for name, args in RUNS.items():
    for attempt in range(6):
        pid, fd = pty.fork()
        if pid == 0:  # standard error on the terminal, the results elsewhere
            os.dup2(os.open(os.devnull, os.O_WRONLY), 1)
            signal.signal(signal.SIGINT, signal.SIG_DFL)  # as a shell at a terminal starts it
            os.execv(args[0], args)
        # The first attempt presses the key at once, perhaps before the run is set up; the others
        # while the progress line is on the screen.
        if attempt == 0:
            # Once the program runs, itself or the helper it became (before that, the terminal is
            # not yet the child's own, and the key would be only a character in its input).
            python = os.path.realpath(sys.executable)
            deadline = time.time() + 20
            while time.time() < deadline:
                try:
                    if os.readlink(f"/proc/{pid}/exe") != python:
                        break
                except OSError:
                    break  # already ended
                time.sleep(0.001)
            out, ended = read_until(fd, time.time() + random.uniform(0.0, 0.05), b"")
        else:
            out, ended = read_until_drawn(fd, time.time() + 20, b"")
            out, ended = read_until(fd, time.time() + random.uniform(0.0, 0.6), out)
        drawn = b"\x1b[K" in out
        os.write(fd, b"\x03")  # Ctrl-C, through the terminal
        out, ended = read_until(fd, time.time() + 20, out)
        _, status = os.waitpid(pid, 0)
        os.close(fd)
        by_signal = os.WIFSIGNALED(status) and os.WTERMSIG(status) == 2
        # The terminal echoes ^C; after it only the erasing of the line, which a run ended before it
        # drew anything may leave out.
        screen = out.rsplit(b"^C", 1)
        erased = len(screen) == 2 and (screen[1] == b"\r\x1b[K" or (not drawn and screen[1] == b""))
        if not ended or not by_signal or not erased or (attempt > 0 and not drawn):
            failures += 1
            print(f"FAIL {name} #{attempt}: status {status}, ended {ended}, drawn {drawn}, "
                  f"last bytes {out[-120:]!r}")
        else:
            passes += 1

print(f"{passes} passed, {failures} failed")
sys.exit(1 if failures else 0)
