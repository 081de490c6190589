"""Media engine benchmarks: CPU against the ffmpeg command line, viewers, late joins, bitrates."""
import os, re, resource, socket, subprocess, sys, time, glob, xml.etree.ElementTree as ET

BUILD = os.path.abspath(sys.argv[1])
PARTS = sys.argv[2:] or ["cpu", "viewers", "join", "bitrate", "engines", "flood", "push"]
CAST = os.path.join(BUILD, "tavi-cast")
VIEWERS = os.path.join(BUILD, "bench", "tavi_bench_viewers")
SAMPLE = os.path.join(BUILD, "Templates", "Sample.wmv")
TMP = "/tmp/tavi_media_bench"
os.makedirs(TMP, exist_ok=True)
lines = []


def out(text=""):
    print(text, flush=True)
    lines.append(text)


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    p = s.getsockname()[1]
    s.close()
    return p


def children_cpu():
    r = resource.getrusage(resource.RUSAGE_CHILDREN)
    return r.ru_utime + r.ru_stime


def proc_cpu(pid):
    with open(f"/proc/{pid}/stat") as f:
        parts = f.read().rsplit(")", 1)[1].split()
    return (int(parts[11]) + int(parts[12])) / os.sysconf("SC_CLK_TCK")


def cast(args):
    # Events go to a file: an unread pipe would fill up and hold the engine's event loop.
    log = open(f"{TMP}/cast_{len(args)}_{time.monotonic_ns()}.log", "w+")
    p = subprocess.Popen([CAST] + args, stdout=log, stderr=subprocess.DEVNULL, text=True)
    p.log = log
    return p


def wait_running(p):
    for _ in range(100):
        p.log.seek(0)
        text = p.log.read()
        if "state 2 RUNNING" in text:
            return True
        if "error" in text or "state 5" in text:
            raise RuntimeError(text)
        time.sleep(0.1)
    return False


def run_cpu(args):
    before = children_cpu()
    p = subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return children_cpu() - before, p.returncode


def part_cpu():
    out("## Engine against the ffmpeg command line (file -> decode -> scale -> encode -> mux, 30 s)")
    out("profile Tavi-wmv8 DSL 256 Kbit: 320 x 240, 15 frames/s, wmv2 224 kbit/s + wmav2 32 kbit/s mono 32 kHz")
    profile = "Tavi-wmv8 Liveübertragung - (DSL 256 Kbit)"
    engine, rc1 = run_cpu([CAST, "--video", SAMPLE, "--audio", SAMPLE, "--repeat", "--profile", profile,
                           "--port", str(free_port()), "--archive", f"{TMP}/cpu.wmv", "--seconds", "30"])
    ff, rc2 = run_cpu(["ffmpeg", "-v", "error", "-re", "-stream_loop", "-1", "-i", SAMPLE, "-t", "30",
                       "-vf", "scale=320:240,fps=15", "-c:v", "wmv2", "-b:v", "224k", "-maxrate", "224k",
                       "-bufsize", "672k", "-g", "120", "-c:a", "wmav2", "-b:a", "32k", "-ar", "32000", "-ac", "1",
                       "-f", "asf", "-y", f"{TMP}/cpu_ffmpeg.wmv"])
    out(f"| | CPU seconds |\n|---|---|\n| tavi-cast (stream + archive) | {engine:.2f} |\n"
        f"| ffmpeg CLI (file) | {ff:.2f} |\n| ratio | {engine / ff:.2f} (goal <= 0.9) |")
    out()


VIEWER_PROFILES = {
    "viewers": ("Tavi-wmv7 Liveübertragung - (ISDN 64 Kbit)", "ISDN 64 Kbit video only (160 x 120, 10 frames/s)"),
    "viewers256": ("Tavi-wmv7 Liveübertragung - (DSL 256 Kbit)", "DSL 256 Kbit video only (320 x 240, 15 frames/s)"),
    "viewers1500": ("Tavi-wmv7 Liveübertragung - (LAN 1,5 Mbit)", "LAN 1.5 Mbit video only (640 x 480, 25 frames/s)"),
}


def part_viewers(which="viewers"):
    profile, label = VIEWER_PROFILES[which]
    out("## CPU of the engine with concurrent viewers on loopback (15 s each)")
    out(f"profile Tavi-wmv7 {label}, test picture")
    out("| viewers | mode | engine CPU s | connected | ended early | frames min/avg | first frame ms avg/max |")
    out("|---|---|---|---|---|---|---|")
    base = None
    for n, mode in [(1, "decode"), (50, "decode"), (500, "decode"), (2000, "read")]:
        port = free_port()
        p = cast(["--video", "Device://Default_Video_Device", "--profile", profile, "--port", str(port)])
        wait_running(p)
        time.sleep(1)
        c0 = proc_cpu(p.pid)
        r = subprocess.run([VIEWERS, f"http://127.0.0.1:{port}/", str(n), "15", mode], capture_output=True,
                           text=True).stdout.strip()
        c1 = proc_cpu(p.pid)
        p.terminate()
        p.wait()
        f = dict(kv.split("=") for kv in r.split() if "=" in kv)
        cpu = c1 - c0
        if n == 1:
            base = cpu
        out(f"| {n} | {mode} | {cpu:.2f} | {f['connected']} | {f['ended_early']} | {f['frames_min']}/{f['frames_avg']} "
            f"| {f['first_frame_ms_avg']}/{f['first_frame_ms_max']} |")
    out("(goal: 500 viewers cost at most twice the CPU of one; 2000 viewers none ended early)")
    out()


def part_join():
    out("## Late viewer: connect to first decoded frame (key frame distance 8 s)")
    profile = "Tavi-wmv7 Liveübertragung - (ISDN 64 Kbit)"
    port = free_port()
    p = cast(["--video", SAMPLE, "--audio", SAMPLE, "--repeat", "--profile", profile, "--port", str(port)])
    wait_running(p)
    results = []
    for delay in [1.3, 2.9, 4.1, 3.7, 2.2]:
        time.sleep(delay)
        r = subprocess.run([VIEWERS, f"http://127.0.0.1:{port}/", "1", "1.5", "decode"], capture_output=True,
                           text=True).stdout.strip()
        f = dict(kv.split("=") for kv in r.split() if "=" in kv)
        results.append(float(f["first_frame_ms_max"]))
    p.terminate()
    p.wait()
    out("first frame after (ms): " + ", ".join(f"{x:.0f}" for x in results) +
        f"; worst {max(results):.0f} ms (goal <= 8500 ms)")
    out()


def packet_rates(path):
    r = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "packet=stream_index,pts_time,size", "-of",
                        "csv=p=0", path], capture_output=True, text=True).stdout
    sizes, times = {}, []
    for line in r.splitlines():
        parts = line.split(",")
        if len(parts) < 3 or parts[1] in ("", "N/A"):
            continue
        sizes[parts[0]] = sizes.get(parts[0], 0) + int(parts[2])
        times.append(float(parts[1]))
    span = max(times) - min(times) if times else 1
    return {k: v * 8 / span for k, v in sizes.items()}, span


def part_bitrate():
    out("## Bitrate of each shipped profile (test picture at the profile's size, 16 s, from the archive)")
    out("| profile | folder | claimed video kbit/s | measured video | claimed audio | measured audio | video within 20 % |")
    out("|---|---|---|---|---|---|---|")
    jobs = []
    for folder, audio in [("Profile", True), ("Profile/VideoOnly", False)]:
        for prx in sorted(glob.glob(os.path.join(BUILD, folder, "*.prx"))):
            root = ET.parse(prx).getroot()
            v = root.find("audience/video")
            a = root.find("audience/audio")
            jobs.append((root.get("name"), folder, audio, int(v.get("bitrate")), int(a.get("bitrate")) if a is not None else 0))
    failures = 0
    for i in range(0, len(jobs), 3):
        batch = jobs[i:i + 3]
        procs = []
        for k, (name, folder, audio, vb, ab) in enumerate(batch):
            path = f"{TMP}/rate_{i + k}.wmv"
            args = ["--video", "Device://Default_Video_Device", "--profile", name, "--port", str(free_port()),
                    "--archive", path, "--seconds", "16"]
            if audio:
                args[2:2] = ["--audio", "Device://Default_Audio_Device"]
            procs.append((subprocess.Popen([CAST] + args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL), path))
        for (name, folder, audio, vb, ab), (proc, path) in zip(batch, procs):
            proc.wait()
            rates, _ = packet_rates(path)
            mv = rates.get("0", 0)
            ma = rates.get("1", 0)
            ok = abs(mv - vb) <= 0.2 * vb
            failures += not ok
            out(f"| {name} | {folder} | {vb / 1000:.0f} | {mv / 1000:.1f} | {ab / 1000:.0f} | "
                f"{ma / 1000:.1f} | {'yes' if ok else 'NO'} |")
    out(f"{len(jobs) - failures} of {len(jobs)} profiles within 20 % of their video bitrate")
    out()


def part_engines():
    out("## Four engines side by side (test picture + silence, 10 s each)")
    out("| profile | max start ms | max stop ms | CPU s | cores used | frames | dropped |")
    out("|---|---|---|---|---|---|---|")
    tool = os.path.join(BUILD, "bench", "tavi_bench_engines")
    for name in ("tavi_wmv7_isdn64", "tavi_wmv8_dsl256", "tavi_wmv8_lan1500"):
        port = free_port()
        p = subprocess.run([tool, os.path.join(BUILD, "Profile", name + ".prx"), "4", "10", str(port)],
                           capture_output=True, text=True)
        if p.returncode != 0:
            out(f"| {name} | failed: {p.stderr.strip()} | | | | | |")
            continue
        v = dict(line.split(" ", 1) for line in p.stdout.strip().splitlines())
        out(f"| {name} | {v['max_start_ms']} | {v['max_stop_ms']} | {v['cpu_seconds']} | "
            f"{v['cores_used']} | {v['frames']} | {v['dropped']} |")
    out("goal: start and stop each within 1000 ms; four engines run on two cores without drops")
    out()


def progress_frames(path):
    """Latest frame count that ffmpeg's -progress output reports."""
    try:
        found = re.findall(r"^frame=(\d+)", open(path).read(), re.M)
    except OSError:
        return 0
    return int(found[-1]) if found else 0


def flood_round(nofile, idle=120, seconds=4):
    profile = "Tavi-wmv7 Liveübertragung - (ISDN 64 Kbit)"
    port = free_port()
    url = f"http://127.0.0.1:{port}/"
    args = ["--video", "Device://Default_Video_Device", "--profile", profile, "--port", str(port)]
    log = open(f"{TMP}/flood_{nofile}.log", "w+")
    # prlimit sets soft and hard limit and then becomes tavi-cast (same process id).
    p = subprocess.Popen(["prlimit", f"--nofile={nofile}", CAST] + args, stdout=log,
                         stderr=subprocess.DEVNULL, text=True)
    p.log = log
    wait_running(p)
    # The viewer from before the flood: ffmpeg decodes the video and reports its frame count.
    prog = f"{TMP}/flood_{nofile}_progress.txt"
    if os.path.exists(prog):
        os.remove(prog)
    early = subprocess.Popen(["ffmpeg", "-v", "error", "-nostdin", "-progress", prog, "-stats_period", "0.25",
                              "-i", url, "-map", "0:v", "-f", "null", "-"],
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # ffmpeg analyses about 5 s of the stream before it decodes steadily.
    for _ in range(200):
        if progress_frames(prog) >= 60:
            break
        time.sleep(0.1)
    socks = []
    for _ in range(idle):  # connect and say nothing
        s = socket.socket()
        s.setblocking(False)
        s.connect_ex(("127.0.0.1", port))
        socks.append(s)
    time.sleep(0.5)
    f0, c0 = progress_frames(prog), proc_cpu(p.pid)
    time.sleep(seconds)
    f1, c1 = progress_frames(prog), proc_cpu(p.pid)
    for s in socks:
        s.close()
    time.sleep(0.5)
    r = subprocess.run([VIEWERS, url, "1", "4", "decode"], capture_output=True, text=True).stdout.strip()
    after = dict(kv.split("=") for kv in r.split() if "=" in kv)
    f2 = progress_frames(prog)
    early.terminate()
    early.wait()
    p.terminate()
    p.wait()
    log.seek(0)
    limits = re.search(r"^limits (.*)$", log.read(), re.M)
    return {"cpu": c1 - c0, "early_flood": f1 - f0, "early_total": f2, "early_alive": f2 > f1,
            "new_frames": int(after["frames_min"]), "new_first_ms": after["first_frame_ms_max"],
            "limits": limits.group(1) if limits else "-"}


def timed_request(port, path, until_bytes, source="127.0.0.2", limit=40.0):
    """Milliseconds from connecting (from `source`) until the answer holds `until_bytes` bytes or
    ends, and the status line; None when nothing came within `limit` seconds."""
    s = socket.socket()
    s.bind((source, 0))
    s.settimeout(limit)
    start = time.monotonic()
    got = b""
    try:
        s.connect(("127.0.0.1", port))
        s.sendall(f"GET {path} HTTP/1.0\r\n\r\n".encode())
        while len(got) < until_bytes:
            part = s.recv(65536)
            if not part:
                break
            got += part
    except OSError:
        pass
    finally:
        s.close()
    ms = (time.monotonic() - start) * 1000
    return (ms if got else None), got.split(b"\r\n", 1)[0].decode(errors="replace")


def flood_other_address(idle, rounds=3):
    """A viewer from 127.0.0.2 while `idle` connections from 127.0.0.1 say nothing."""
    profile = "Tavi-wmv7 Liveübertragung - (ISDN 64 Kbit)"
    port = free_port()
    args = ["--video", "Device://Default_Video_Device", "--profile", profile, "--port", str(port)]
    p = cast(args)
    wait_running(p)
    time.sleep(1.0)  # the stream header and a first key frame
    headers, snapshots = [], []
    # Each request meets a flood of its own: the stream's response head and the first kilobytes
    # of its header, and a whole snapshot.
    for results, path, until in ((headers, "/", 2000), (snapshots, "/snapshot.jpg", 1 << 30)):
        for _ in range(rounds):
            socks = []
            for _ in range(idle):  # connect and say nothing
                s = socket.socket()
                s.setblocking(False)
                s.connect_ex(("127.0.0.1", port))
                socks.append(s)
            time.sleep(0.3)
            results.append(timed_request(port, path, until))
            for s in socks:
                s.close()
            time.sleep(0.5)
    p.terminate()
    p.wait()
    p.log.seek(0)
    text = p.log.read()
    stats = re.search(r"^statistics .*refused-address (\d+)", text, re.M)

    def worst(results):
        if any(ms is None for ms, _ in results):
            return "none"
        return f"{max(ms for ms, _ in results):.1f}"
    statuses = sorted({status for _, status in headers + snapshots})
    return {"header": worst(headers), "snapshot": worst(snapshots),
            "refused": stats.group(1) if stats else "-", "statuses": ", ".join(statuses)}


def part_flood():
    out("## Idle connections (connect, no request) against the engine under a descriptor limit")
    out("profile Tavi-wmv7 ISDN 64 Kbit video only (10 frames/s), test picture; 120 idle connections for 4 s")
    out("| nofile | engine CPU s during flood | early viewer frames during flood | early viewer still decoding after | "
        "new viewer frames in 4 s after | new viewer first frame ms | engine limits |")
    out("|---|---|---|---|---|---|---|")
    for nofile in (64, 20000):
        r = flood_round(nofile)
        out(f"| {nofile} | {r['cpu']:.2f} | {r['early_flood']} | {'yes' if r['early_alive'] else 'NO'} | "
            f"{r['new_frames']} | {r['new_first_ms']} | {r['limits']} |")
    out("goal: under nofile 64 the flood costs < 0.2 CPU s, the early viewer keeps decoding (about 40 frames), "
        "the new viewer decodes")
    out()
    out("## A viewer from another address during a flood of idle connections from one address")
    out("same profile, nofile at least 4096; 3 rounds per request: N connections from 127.0.0.1 say nothing, "
        "then 127.0.0.2 asks")
    out("| idle connections | stream header ms (worst) | /snapshot.jpg ms (worst) | answers | closed at the address limit |")
    out("|---|---|---|---|---|")
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, min(hard, 4096)), hard))
    for idle in (300, 1000):
        r = flood_other_address(idle)
        out(f"| {idle} | {r['header']} | {r['snapshot']} | {r['statuses']} | {r['refused']} |")
    out("goal: both well under a second (before: 10 s with 300 idle connections, 29 s with 1000)")
    out()


class Ingest:
    """nginx with the RTMP module, run with docs/nginx-rtmp.conf on free ports (as the tests do)."""

    def __init__(self):
        self.dir = f"{TMP}/nginx_{time.monotonic_ns()}"
        os.makedirs(self.dir + "/hls", exist_ok=True)
        self.rtmp, self.http = free_port(), free_port()
        src = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "docs", "nginx-rtmp.conf")
        conf = open(src).read().replace("listen 1935;", f"listen 127.0.0.1:{self.rtmp};")
        conf = conf.replace("listen 8080;", f"listen 127.0.0.1:{self.http};").replace("/srv/tavi-hls", self.dir + "/hls")
        open(self.dir + "/nginx.conf", "w").write(conf)
        self.p = subprocess.Popen(["/usr/sbin/nginx", "-p", self.dir, "-c", self.dir + "/nginx.conf", "-e",
                                   self.dir + "/error.log", "-g",
                                   f"daemon off; master_process off; pid {self.dir}/nginx.pid; error_log {self.dir}/error.log;"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(100):
            try:
                socket.create_connection(("127.0.0.1", self.rtmp), 0.2).close()
                return
            except OSError:
                time.sleep(0.1)
        raise RuntimeError("nginx does not listen")

    def url(self, key):
        return f"rtmp://127.0.0.1:{self.rtmp}/live/{key}"

    def cpu(self):
        return proc_cpu(self.p.pid)

    def stop(self):
        self.p.kill()
        self.p.wait()


def part_push():
    out("## Local stream + push to an RTMP ingest against the ffmpeg command line doing both (tee muxer), 30 s")
    out("profile Tavi-wmv7 DSL 512 Kbit: 320 x 240, 25 frames/s, wmv1 464 kbit/s + wmav2 48 kbit/s stereo 44.1 kHz;")
    out("push: H.264 (libx264 veryfast, zerolatency, 1 thread, key frame every second, the encoding the browsers "
        "share) 464 kbit/s + AAC 64 kbit/s, FLV to nginx-rtmp")
    profile = "Tavi-wmv7 Liveübertragung - (DSL 512 Kbit)"
    seconds = "30"
    ingest = Ingest()
    try:
        local, rc1 = run_cpu([CAST, "--video", SAMPLE, "--audio", SAMPLE, "--repeat", "--profile", profile,
                              "--port", str(free_port()), "--archive", f"{TMP}/push.wmv", "--seconds", seconds])
        both, rc2 = run_cpu([CAST, "--video", SAMPLE, "--audio", SAMPLE, "--repeat", "--profile", profile,
                             "--port", str(free_port()), "--archive", f"{TMP}/push2.wmv", "--seconds", seconds,
                             "--push", ingest.url("tavi")])
        ff, rc3 = run_cpu(["ffmpeg", "-v", "error", "-re", "-stream_loop", "-1", "-i", SAMPLE, "-t", seconds,
                           "-vf", "scale=320:240,fps=25", "-map", "0:v", "-map", "0:a", "-map", "0:v", "-map", "0:a",
                           "-c:v:0", "wmv1", "-b:v:0", "464k", "-maxrate:v:0", "464k", "-bufsize:v:0", "1392k",
                           "-g:v:0", "200", "-c:a:0", "wmav2", "-b:a:0", "48k",
                           "-c:v:1", "libx264", "-preset:v:1", "veryfast", "-tune:v:1", "zerolatency",
                           "-threads:v:1", "1", "-b:v:1", "464k", "-maxrate:v:1", "464k", "-bufsize:v:1", "464k",
                           "-g:v:1", "25", "-flags:v:1", "+global_header", "-c:a:1", "aac", "-b:a:1", "64k",
                           "-flags:a:1", "+global_header", "-ar", "44100", "-ac", "2",
                           "-f", "tee", f"[select=\\'v:0,a:0\\':f=asf]{TMP}/push_ffmpeg.wmv|"
                                        f"[select=\\'v:1,a:1\\':f=flv:onfail=ignore]{ingest.url('ffmpeg')}"])
    finally:
        ingest.stop()
    out(f"| | CPU seconds | exit |\n|---|---|---|\n| tavi-cast local stream + archive | {local:.2f} | {rc1} |\n"
        f"| tavi-cast local stream + archive + push | {both:.2f} | {rc2} |\n"
        f"| ffmpeg CLI archive + push (tee) | {ff:.2f} | {rc3} |\n"
        f"| ratio (tavi-cast with push / ffmpeg) | {both / ff:.2f} (goal <= 1.0) |")
    out()


for part in PARTS:
    {"push": part_push, "engines": part_engines, "cpu": part_cpu, "viewers": part_viewers, "viewers256": lambda: part_viewers("viewers256"),
     "viewers1500": lambda: part_viewers("viewers1500"), "join": part_join, "flood": part_flood, "bitrate": part_bitrate}[part]()
os.makedirs(os.path.join(BUILD, "bench"), exist_ok=True)
with open(os.path.join(BUILD, "bench", "results.txt"), "w") as f:
    f.write("\n".join(lines) + "\n")
