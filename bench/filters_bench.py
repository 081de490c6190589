#!/usr/bin/env python3
"""Benchmark of the filters: the CPU of one running webcam with the text overlay (date and
time), the motion detector (red marking on) and the image grabber (a snapshot every 10 s and
one per second while there is motion) against the same webcam with all three off.

The webcam is the default video device (the test picture when there is no camera, which
moves all the time: motion snapshots every second) with the default audio device, at the
DSL 256 (320 x 240, 15 frames/s) and the LAN 1.5 Mbit/s (640 x 480, 25 frames/s) profiles.
Each case runs three times, off and on in turn, 20 s each after the stream is up; the
figure is the mean of the three. Goal: filters on <= 1.15 x filters off.

usage: filters_bench.py BUILD_DIR
Results are printed and appended to BUILD_DIR/bench/results.txt.
"""
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

PROFILES = {
    "DSL 256": "Tavi-wmv7 Liveübertragung - (DSL 256 Kbit)",
    "LAN 1.5": "Tavi-wmv7 Liveübertragung - (LAN 1,5 Mbit)",
}
SECONDS = 20
REPEATS = 3
FILTERS_ON = ["mvarTOactiv=1", "mvarTOMode=1", "mvarMDactiv=1", "mvarMDRedArea=1",
              "mvarIGMDactiv=1", "mvarIGactiv=1", "mvarIGInterval=10"]
FILTERS_OFF = ["mvarTOactiv=0", "mvarMDactiv=0", "mvarIGMDactiv=0", "mvarIGactiv=0"]


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def program_folder(build, root):
    prog = os.path.join(root, "prog")
    os.makedirs(prog)
    shutil.copy2(os.path.join(build, "tavi"), prog)
    for d in ["Templates", "Profile", "Lang", "Tip", "Help", "Icons"]:
        if os.path.isdir(os.path.join(build, d)):
            shutil.copytree(os.path.join(build, d), os.path.join(prog, d))
    return prog


def settings(root, profile, port, filters_on):
    cfg = os.path.join(root, "config", "tavi")
    os.makedirs(cfg)
    lines = ["[Encoder_Class WEBCAM 1]", "mvarAutostart=1", f"mvarPull_Port={port}",
             f"mvarProfile={profile}", "[Init_FilterClass WEBCAM 1]"]
    lines += FILTERS_ON if filters_on else FILTERS_OFF
    with open(os.path.join(cfg, "Tavi_Settings.ini"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    with open(os.path.join(cfg, "tavi.ini"), "w", encoding="utf-8") as f:
        f.write("[Options]\nShow Tips at Startup=0\n")
    return os.path.join(root, "config")


def streams(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=0.2) as s:
            s.sendall(b"GET / HTTP/1.0\r\n\r\n")
            s.settimeout(0.5)
            return len(s.recv(4096)) > 0
    except OSError:
        return False


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = os.sysconf("SC_CLK_TCK")
    return (int(fields[11]) + int(fields[12])) / ticks


def measure(build, profile, filters_on):
    """CPU seconds per second of the program, and the snapshots it saved meanwhile."""
    root = tempfile.mkdtemp(prefix="tavi-filters-bench-")
    prog = program_folder(build, root)
    port = free_port()
    env = dict(os.environ, TAVI_HOME=prog, XDG_CONFIG_HOME=settings(root, profile, port, filters_on),
               XDG_RUNTIME_DIR=root, QT_QPA_PLATFORM="offscreen")
    p = subprocess.Popen([os.path.join(prog, "tavi")], cwd=prog, env=env,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline and not streams(port):
            time.sleep(0.1)
        if not streams(port):
            raise RuntimeError("the webcam did not stream")
        time.sleep(3)  # settle
        a = cpu_seconds(p.pid)
        time.sleep(SECONDS)
        b = cpu_seconds(p.pid)
    finally:
        p.send_signal(signal.SIGTERM)
        p.wait(20)
    folder = os.path.join(prog, "Grabber", "WEBCAM 1")
    shots = len(os.listdir(folder)) if os.path.isdir(folder) else 0
    shutil.rmtree(root, ignore_errors=True)
    return (b - a) / SECONDS, shots


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    results = []
    load = os.getloadavg()[0]
    for label, profile in PROFILES.items():
        off, on, shots = [], [], 0
        for _ in range(REPEATS):
            off.append(measure(build, profile, False)[0])
            cores, saved = measure(build, profile, True)
            on.append(cores)
            shots += saved
        mean_off = sum(off) / len(off)
        mean_on = sum(on) / len(on)
        results.append(
            f"filters, 1 webcam at {label}: off {mean_off:.3f} cores "
            f"({', '.join(f'{v:.3f}' for v in off)}), on {mean_on:.3f} cores "
            f"({', '.join(f'{v:.3f}' for v in on)}) = {mean_on / mean_off:.2f} x "
            f"(goal <= 1.15 x); {shots} snapshots saved while on; load before {load:.2f}")
    for r in results:
        print(r)
    os.makedirs(os.path.join(build, "bench"), exist_ok=True)
    with open(os.path.join(build, "bench", "results.txt"), "a", encoding="utf-8") as f:
        for r in results:
            f.write(r + "\n")


if __name__ == "__main__":
    main()
