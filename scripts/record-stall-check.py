#!/usr/bin/env python3
"""Replays a 40 s light-gate recording with `sonotime-cli record --source FILE`,
stops the whole process (SIGSTOP) twice for 1.5 s during the run, and compares
every entry time it prints with what `sonotime-cli analyze` finds in the same
recording. Exits 0 when every printed entry equals analyze's for that passage.

Usage: scripts/record-stall-check.py PATH/TO/sonotime-cli [WORK_FOLDER [STALL_SECONDS]]
"""
import math
import os
import random
import signal
import struct
import subprocess
import sys
import time
import wave

RATE = 44100
SECONDS = 40
STALL_STARTS = [12.0, 27.0]  # seconds after the start


def blocked(t):
    """How much of the beam a pendulum's flag covers (the simulated gate's model)."""
    position = 0.12 * math.cos(2 * math.pi * t / 1.6)
    overlap = 0.022 / 2 - abs(position - 0.004)
    x = min(max(overlap / 0.001 + 0.5, 0.0), 1.0)
    return x * x * (3 - 2 * x)


def write_recording(path):
    noise = random.Random(7)
    frames = bytearray()
    for i in range(SECONDS * RATE):
        level = 0.02 + 0.33 * blocked(i / RATE) + 0.004 * noise.uniform(-1, 1)
        sample = int(round(level * 32768))
        frames += struct.pack('<hh', sample, sample)
    with wave.open(path, 'wb') as out:
        out.setnchannels(2)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(bytes(frames))


def entries(table):
    """Entry times as printed in the crossings table (N, t, dt, v), header skipped."""
    return [line.split('\t')[1] for line in table.splitlines()[1:] if line.strip()]


def main():
    cli = sys.argv[1]
    work = sys.argv[2] if len(sys.argv) > 2 else '/tmp'
    stall = float(sys.argv[3]) if len(sys.argv) > 3 else 1.5
    recording = os.path.join(work, 'gate-40s.wav')
    write_recording(recording)

    record = subprocess.Popen([cli, 'record', '--source', recording, str(SECONDS)],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    start = time.monotonic()
    for at in STALL_STARTS:
        time.sleep(max(0.0, start + at - time.monotonic()))
        record.send_signal(signal.SIGSTOP)
        time.sleep(stall)
        record.send_signal(signal.SIGCONT)
    recorded, warnings = record.communicate()
    analyzed = subprocess.run([cli, 'analyze', recording], capture_output=True, text=True,
                              check=True).stdout

    print('record exit code:', record.returncode)
    print('record stderr:', warnings.strip() or '(nothing)')
    live, truth = entries(recorded), entries(analyzed)
    print('passages printed by record:', len(live), ' by analyze:', len(truth))
    # A printed entry must be exactly what analyze prints for that passage.
    wrong = [t for t in live if t not in truth]
    missing = [u for u in truth if u not in live]
    print('entries not equal to analyze\'s:', len(wrong), wrong[:5])
    print('passages missing (inside the stalls):', len(missing), missing)
    return 0 if not wrong and record.returncode == 0 else 1


if __name__ == '__main__':
    sys.exit(main())
