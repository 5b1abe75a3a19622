#!/usr/bin/env python3
"""Time from starting the game to the first sample of its first sound ("_sw04.wav", asked for
while the setup screen loads) at a null sink's monitor.

    PULSE_SERVER=unix:/tmp/pulse-bench/native python3 bench/first_sound.py 20 build/game-folder [other-folder ...]

The server is the one started by hand as described in README.md here (its sink is "null").
Each round starts the game of every folder given once, in turn (offscreen), and ends it once its
sound has arrived; the first round warms the caches and is not counted. Monitor samples are
recorded with parec at 5 ms latency and stamped when they arrive, less the samples after the
loud one in the piece.
"""
import array
import os
import statistics
import subprocess
import sys
import threading
import time

RATE = 44100  # the null sink's own format: 44.1 kHz stereo


def main():
    rounds = int(sys.argv[1])
    folders = [os.path.abspath(f) for f in sys.argv[2:]]
    server = os.environ["PULSE_SERVER"]
    recorder = subprocess.Popen(
        ["parec", "--server=" + server.removeprefix("unix:"), "--device=null.monitor", "--raw",
         "--format=s16le", "--rate=%d" % RATE, "--channels=2", "--latency-msec=5"],
        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    loud = []
    lock = threading.Lock()

    def record():
        while data := recorder.stdout.read1(4096):
            now = time.monotonic()
            samples = array.array("h", data[: len(data) // 2 * 2])
            at = next((i for i, s in enumerate(samples) if abs(s) > 100), None)
            if at is not None:
                with lock:
                    loud.append(now - (len(samples) - at) // 2 / RATE)

    threading.Thread(target=record, daemon=True).start()
    time.sleep(1.0)
    results = {f: [] for f in folders}
    environment = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    for round_ in range(rounds + 1):
        for folder in folders:
            with lock:
                loud.clear()
            start = time.monotonic()
            game = subprocess.Popen([os.path.join(folder, "belltrove game")], env=environment,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            first = None
            while first is None and time.monotonic() - start < 3.0:
                with lock:
                    first = next((t for t in loud if t >= start), None)
                time.sleep(0.002)
            game.kill()
            game.wait()
            time.sleep(0.6)  # the sound's end, and silence again
            if round_ > 0:
                results[folder].append(None if first is None else (first - start) * 1000)
    recorder.kill()
    for folder, times in results.items():
        heard = sorted(t for t in times if t is not None)
        if not heard:
            print("%s: never heard" % folder)
            continue
        print("%s: heard %d of %d; min %.1f, median %.1f, max %.1f ms"
              % (folder, len(heard), len(times), heard[0], statistics.median(heard), heard[-1]))


if __name__ == "__main__":
    main()
