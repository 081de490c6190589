#!/usr/bin/env python3
"""Benchmark of the whole program with four webcams whose encoders start automatically.

  startup  time from the program's start to its main window (start-up marker 220 in the
           Debug trace: "Ende Init_Outbar" is logged just before the window is shown) and to
           the complete start (welcome line), then until all four webcams stream (each
           port delivers ASF data). Goals: <= 1 s to the main window, <= 2 s until all four
           stream.
  cpu      CPU of the program with four running webcams (test picture), measured from
           /proc over 20 s, at the ISDN 64 and the DSL 256 profile.

usage: webcams_bench.py BUILD_DIR [startup|cpu ...]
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
    "ISDN 64": "Tavi-wmv7 Liveübertragung - (ISDN 64 Kbit)",
    "DSL 256": "Tavi-wmv7 Liveübertragung - (DSL 256 Kbit)",
}
NAMES = ["WEBCAM 1", "GARTEN", "HOF", "EINGANG"]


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


def settings(root, profile, ports):
    cfg = os.path.join(root, "config", "tavi")
    os.makedirs(cfg)
    lines = ["[Controller_Class]", "Count=4"]
    lines += [f"Name{i + 1}={n}" for i, n in enumerate(NAMES) if i > 0]
    lines += ["[Debug_Logfile]", "mvar_mitloggen=1"]
    for name, port in zip(NAMES, ports):
        lines += [f"[Encoder_Class {name}]", "mvarAutostart=1", f"mvarPull_Port={port}",
                  f"mvarProfile={profile}"]
    with open(os.path.join(cfg, "Tavi_Settings.ini"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    with open(os.path.join(cfg, "tavi.ini"), "w", encoding="utf-8") as f:
        f.write("[Options]\nShow Tips at Startup=0\n")
    return os.path.join(root, "config")


def streams(port):
    """True once the port answers a request with data."""
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=0.2) as s:
            s.sendall(b"GET / HTTP/1.0\r\n\r\n")
            s.settimeout(0.5)
            return len(s.recv(4096)) > 0
    except OSError:
        return False


def run(build, profile):
    root = tempfile.mkdtemp(prefix="tavi-bench-")
    prog = program_folder(build, root)
    ports = [free_port() for _ in NAMES]
    env = dict(os.environ, TAVI_HOME=prog, XDG_CONFIG_HOME=settings(root, profile, ports),
               XDG_RUNTIME_DIR=root, QT_QPA_PLATFORM="offscreen")
    started = time.monotonic()
    p = subprocess.Popen([os.path.join(prog, "tavi")], cwd=prog, env=env,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return root, prog, ports, p, started


def line_seen(path, text):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return text in f.read()
    except OSError:
        return False


def startup(build, results):
    root, prog, ports, p, t0 = run(build, PROFILES["ISDN 64"])
    debug = os.path.join(prog, "logs", "Debug_Logfile.log")
    status = os.path.join(prog, "logs", "Status_Logfile.log")
    window = welcome = None
    pending = set(ports)
    stream_done = None
    while time.monotonic() - t0 < 20 and (welcome is None or pending):
        now = time.monotonic() - t0
        if window is None and line_seen(debug, "Ende Init_Outbar"):
            window = now
        if welcome is None and line_seen(status, "Willkommen zu Tavicam Tavi"):
            welcome = now
        for port in list(pending):
            if streams(port):
                pending.discard(port)
        if not pending and stream_done is None:
            stream_done = time.monotonic() - t0
        time.sleep(0.01)
    p.send_signal(signal.SIGTERM)
    p.wait(20)
    shutil.rmtree(root, ignore_errors=True)
    fmt = lambda v: "never" if v is None else f"{v:.2f} s"
    results.append(f"startup, 4 webcams autostart: main window {fmt(window)} (goal <= 1 s), "
                   f"complete start {fmt(welcome)}, all four streaming {fmt(stream_done)} "
                   f"(goal <= 2 s)")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = os.sysconf("SC_CLK_TCK")
    return (int(fields[11]) + int(fields[12])) / ticks


def cpu(build, results):
    for label, profile in PROFILES.items():
        root, prog, ports, p, t0 = run(build, profile)
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline and not all(streams(port) for port in ports):
            time.sleep(0.1)
        time.sleep(3)  # settle
        a = cpu_seconds(p.pid)
        time.sleep(20)
        b = cpu_seconds(p.pid)
        p.send_signal(signal.SIGTERM)
        p.wait(20)
        shutil.rmtree(root, ignore_errors=True)
        results.append(f"cpu, 4 webcams running at {label}: {b - a:.2f} CPU-s in 20 s "
                       f"= {(b - a) / 20:.2f} cores")


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    parts = sys.argv[2:] or ["startup", "cpu"]
    results = []
    for part in parts:
        {"startup": startup, "cpu": cpu}[part](build, results)
    for r in results:
        print(r)
    os.makedirs(os.path.join(build, "bench"), exist_ok=True)
    with open(os.path.join(build, "bench", "results.txt"), "a", encoding="utf-8") as f:
        for r in results:
            f.write(r + "\n")


if __name__ == "__main__":
    main()
