#!/usr/bin/env python3
"""Loads the live view as a classroom would, over the loopback address only.

Usage: scripts/live-view-load.py [PROGRAM] [SECONDS] [CHROMIUM]

Starts the window (Xvfb and openbox on a display of its own) with --source demo --live-view 0,
starts a measurement with its key (F5) and, after a warm-up, measures the program's CPU time
for SECONDS (default 60) without viewers, then for SECONDS with 100 viewers: 99 readers of the
live stream that fetch the picture as the page does, one that opens the stream and never reads,
and the page itself in headless Chromium (watch_page.py), which times every new passage by its
own clock against the time the program made the state. Between the two, the viewer that never
reads is alone for SECONDS while the program's resident memory is sampled. Prints the figures and whether every viewer holds every passage.
"""
import json
import os
import re
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
PROGRAM = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build/app/sonotime")
SECONDS = float(sys.argv[2]) if len(sys.argv) > 2 else 60.0
CHROMIUM = sys.argv[3] if len(sys.argv) > 3 else "/usr/bin/chromium"
DISPLAY = ":107"


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        return int(re.search(r"VmRSS:\s+(\d+)", status.read()).group(1))


def watch(pid):
    """The program's CPU time over SECONDS as a percentage of a core, and its resident memory
    every 5 s meanwhile."""
    start = cpu_seconds(pid)
    memory = [resident_kib(pid)]
    for _ in range(int(SECONDS / 5)):
        time.sleep(5)
        memory.append(resident_kib(pid))
    return (cpu_seconds(pid) - start) / SECONDS * 100, memory


def get(port, target):
    with socket.create_connection(("127.0.0.1", port), timeout=10) as connection:
        connection.sendall(f"GET {target} HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n".encode())
        data = b""
        while chunk := connection.recv(65536):
            data += chunk
    return data


def open_stalled_stream(port, token):
    """A live stream whose reader takes in next to nothing and never reads."""
    stalled = socket.socket()
    stalled.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    stalled.connect(("127.0.0.1", port))
    stalled.sendall(f"GET /events?token={token} HTTP/1.1\r\n\r\n".encode())
    return stalled


class Viewer(threading.Thread):
    """Reads the stream as EventSource does and fetches each new picture as the page does."""

    def __init__(self, port, token, stop):
        super().__init__(daemon=True)
        self.port, self.token, self.stop = port, token, stop
        self.passages = set()
        self.states = 0
        self.error = None

    def run(self):
        try:
            connection = socket.create_connection(("127.0.0.1", self.port), timeout=30)
            connection.sendall(f"GET /events?token={self.token} HTTP/1.1\r\n\r\n".encode())
            buffer = b""
            picture = None
            while not self.stop.is_set():
                chunk = connection.recv(65536)
                if not chunk:
                    self.error = "the stream closed"
                    return
                buffer += chunk
                while b"\n\n" in buffer:
                    event, buffer = buffer.split(b"\n\n", 1)
                    for line in event.split(b"\n"):
                        if line.startswith(b"data: "):
                            state = json.loads(line[6:])
                            self.states += 1
                            self.passages.update(int(row[0]) for row in state.get("rows", []))
                            if state["picture"] != picture:
                                picture = state["picture"]
                                get(self.port, f"/chart.svg?token={self.token}&v={picture}")
            connection.close()
        except Exception as error:  # noqa: BLE001 - reported with the figures
            self.error = repr(error)


def main():
    processes = []
    scratch = tempfile.mkdtemp()
    environment = dict(os.environ, DISPLAY=DISPLAY, HOME=scratch,
                       XDG_CONFIG_HOME=scratch + "/config", XDG_CACHE_HOME=scratch + "/cache")
    try:
        processes.append(subprocess.Popen(["Xvfb", DISPLAY, "-screen", "0", "1920x1080x24",
                                           "-nolisten", "tcp"], stderr=subprocess.DEVNULL))
        time.sleep(1)
        processes.append(subprocess.Popen(["openbox"], env=environment,
                                          stderr=subprocess.DEVNULL))
        time.sleep(1)
        program = subprocess.Popen([PROGRAM, "--source", "demo", "--live-view", "0"],
                                   env=environment, stdout=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL, text=True)
        processes.append(program)
        url = ""
        while "127.0.0.1" not in url:
            url = program.stdout.readline()
        url = url.split("Live view: ", 1)[1].strip()
        port = urllib.parse.urlparse(url).port
        token = urllib.parse.parse_qs(urllib.parse.urlparse(url).query)["token"][0]
        time.sleep(2)
        subprocess.run(["xdotool", "key", "F5"], env=environment, check=True)
        time.sleep(15)

        idle, without = watch(program.pid)

        # One viewer that opens the stream and never reads, alone: the program's memory stays
        # as it was, for the server drops it once it falls behind.
        stalled = open_stalled_stream(port, token)
        time.sleep(5)
        _, alone = watch(program.pid)

        stop = threading.Event()
        # 98 readers, the one that never reads and the page: the 100 the server admits.
        viewers = [Viewer(port, token, stop) for _ in range(98)]
        for viewer in viewers:
            viewer.start()
        # The one that never reads is dropped by now; another takes its place among the 100.
        stalled.close()
        stalled = open_stalled_stream(port, token)
        page = subprocess.Popen([sys.executable, os.path.join(HERE, "..", "tests/live/watch_page.py"),
                                 CHROMIUM, url, "100", str(SECONDS * 3)],
                                stdout=subprocess.PIPE, text=True)
        time.sleep(5)
        loaded, memory = watch(program.pid)
        shots = []
        for _ in range(2):
            shots.append(subprocess.run(["import", "-window", "root", "png:-"], env=environment,
                                        capture_output=True).stdout)
            time.sleep(1.5)
        report = json.loads(page.communicate()[0] or "{}")
        # The run as it is now; the readers get a moment for what came last.
        final = json.loads(get(port, f"/state.json?token={token}").split(b"\r\n\r\n", 1)[1])
        time.sleep(1)
        stop.set()
        passages = {int(row[0]) for row in final["rows"]}

        rows = report.get("rows", [])
        first = report.get("firstRows") or 0
        newest_first = sorted(rows, key=lambda row: row["n"])[first:]
        latencies = [row["seenAt"] - row["sentAt"] for row in newest_first]
        print(f"program CPU, measuring, no viewers:  {idle:.2f} % of a core")
        print(f"program CPU, measuring, 100 viewers: {loaded:.2f} % of a core "
              f"(rise {loaded - idle:.2f})")
        print(f"resident memory, measuring, without viewers: {without[0]} KiB, "
              f"{without[-1]} KiB after {SECONDS:.0f} s")
        print(f"resident memory, measuring, with one viewer that never reads: {alone[0]} KiB, "
              f"{alone[-1]} KiB after {SECONDS:.0f} s (smallest {min(alone)}, "
              f"largest {max(alone)} KiB)")
        print(f"resident memory with 100 viewers: {memory[0]} KiB, {memory[-1]} KiB after "
              f"{SECONDS:.0f} s (largest {max(memory)} KiB)")
        if latencies:
            print(f"page latency over {len(latencies)} passages: median "
                  f"{statistics.median(latencies):.0f} ms, largest {max(latencies)} ms")
        missing = [v for v in viewers if not passages <= v.passages and not v.error]
        errors = [v.error for v in viewers if v.error]
        print(f"viewers holding every passage of the run ({len(passages)}): "
              f"{len(viewers) - len(missing) - len(errors)} of {len(viewers)}, errors: {errors[:3]}")
        print(f"the window painted on: {shots[0] != shots[1]}")
    finally:
        for process in reversed(processes):
            process.terminate()
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()


if __name__ == "__main__":
    main()
