"""Every kind of viewer in one run: browser viewers (live pictures), the stream fan-out to plain and
framed (Windows Media) viewers beside icecast2 relaying the same bytes, the memory of 10 000 viewers,
the browsers' video (/live.mp4 and HLS) fanned out beside plain viewers, and the CPU of the H.264 +
AAC encoding for browsers and the push (one encoding for both)."""
import base64, os, resource, shutil, socket, subprocess, sys, tempfile, threading, time

BUILD = os.path.abspath(sys.argv[1])
CAST = os.path.join(BUILD, "tavi-cast")
VIEWERS = os.path.join(BUILD, "bench", "tavi_bench_viewers")
PROFILE = "Tavi-wmv8 Liveübertragung - (DSL 256 Kbit)"
SECONDS = 15
TMP = tempfile.mkdtemp(prefix="tavi_viewers_bench_")
lines = []


def out(text=""):
    print(text, flush=True)
    lines.append(text)


def free_port():
    # On every address: the readers' own ports (on 127.0.0.2 … after their connections) are
    # in use for a port tavi-cast opens on all addresses.
    s = socket.socket()
    s.bind(("", 0))
    p = s.getsockname()[1]
    s.close()
    return p


def proc_cpu(pid):
    with open(f"/proc/{pid}/stat") as f:
        parts = f.read().rsplit(")", 1)[1].split()
    return (int(parts[11]) + int(parts[12])) / os.sysconf("SC_CLK_TCK")


def rss_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def start_cast(port, extra=()):
    log = open(f"{TMP}/cast_{port}.log", "w+")
    p = subprocess.Popen([CAST, "--video", "Device://Default_Video_Device", "--profile", PROFILE,
                          "--port", str(port)] + list(extra), stdout=log, stderr=subprocess.DEVNULL)
    for _ in range(100):
        log.seek(0)
        if "state 2 RUNNING" in log.read():
            return p
        time.sleep(0.1)
    raise RuntimeError("tavi-cast did not start")


def stop(p):
    p.terminate()
    try:
        p.wait(10)
    except subprocess.TimeoutExpired:
        p.kill()
        p.wait()


def readers(url, n, mode, seconds=SECONDS):
    r = subprocess.run([VIEWERS, url, str(n), str(seconds), mode], capture_output=True, text=True).stdout
    return dict(kv.split("=") for kv in r.split() if "=" in kv)


def measured(pid, work):
    """CPU seconds of pid while work() runs, and work's result."""
    c0 = proc_cpu(pid)
    result = work()
    return proc_cpu(pid) - c0, result


def steady(pid, url, n, mode):
    """CPU seconds of pid over the SECONDS of reading once all n readers are connected (the
    connecting itself left out), the CPU of the whole run, and the readers' figures."""
    c_start = proc_cpu(pid)
    p = subprocess.Popen([VIEWERS, url, str(n), str(SECONDS), mode], stdout=subprocess.PIPE, text=True)
    line = p.stdout.readline()
    c0 = proc_cpu(pid)
    rest = p.stdout.read()
    p.wait()
    c1 = proc_cpu(pid)
    f = dict(kv.split("=") for kv in rest.split() if "=" in kv)
    if "all_connected" not in line:
        f["connected"] = "0"
    return c1 - c0, c1 - c_start, f


def idle_cpu(pid, seconds=SECONDS):
    c0 = proc_cpu(pid)
    time.sleep(seconds)
    return proc_cpu(pid) - c0


def part_browsers():
    out("## Browser viewers: /live.mjpg (JPEG pictures at most 10 per second, profile DSL 256: 320 x 240, 15 frames/s)")
    out(f"tavi-cast CPU over {SECONDS} s (encoding included)")
    out("| browser viewers | tavi-cast CPU s | extra over no viewer | connected | ended early | MB each |")
    out("|---|---|---|---|---|---|")
    port = free_port()
    p = start_cast(port)
    time.sleep(2)
    base = idle_cpu(p.pid)
    out(f"| 0 | {base:.2f} | - | - | - | - |")
    for n in (1, 100):
        cpu, f = measured(p.pid, lambda: readers(f"http://127.0.0.1:{port}/live.mjpg", n, "read"))
        out(f"| {n} | {cpu:.2f} | {cpu - base:+.2f} | {f['connected']} | {f['ended_early']} | "
            f"{int(f['bytes']) / max(1, n) / 1e6:.2f} |")
        time.sleep(1)
    stop(p)
    out("goal: 100 browser viewers cost little more than one (the pictures are encoded once)")
    out()


ICECAST_CONF = """<icecast>
  <limits><clients>{clients}</clients><sources>2</sources><queue-size>4194304</queue-size>
    <client-timeout>30</client-timeout><header-timeout>15</header-timeout><source-timeout>10</source-timeout>
    <burst-on-connect>1</burst-on-connect><burst-size>65536</burst-size></limits>
  <authentication><source-password>bench</source-password><admin-user>admin</admin-user>
    <admin-password>bench</admin-password></authentication>
  <hostname>127.0.0.1</hostname>
  <listen-socket><port>{port}</port><bind-address>127.0.0.1</bind-address></listen-socket>
  <paths><basedir>{dir}</basedir><logdir>{dir}</logdir><webroot>{dir}</webroot><adminroot>{dir}</adminroot>
    <pidfile>{dir}/icecast.pid</pidfile></paths>
  <logging><accesslog>access.log</accesslog><errorlog>error.log</errorlog><loglevel>1</loglevel></logging>
  <security><chroot>0</chroot></security>
</icecast>
"""


def relay(cast_port, ice_port, stop_event):
    """Takes tavi-cast's plain stream and hands the same bytes to icecast as a source."""
    src = socket.create_connection(("127.0.0.1", cast_port))
    src.sendall(b"GET / HTTP/1.0\r\n\r\n")
    head = b""
    while b"\r\n\r\n" not in head:
        head += src.recv(4096)
    body = head.split(b"\r\n\r\n", 1)[1]
    dst = socket.create_connection(("127.0.0.1", ice_port))
    auth = base64.b64encode(b"source:bench").decode()
    dst.sendall(f"SOURCE /live HTTP/1.0\r\nAuthorization: Basic {auth}\r\n"
                f"Content-Type: application/octet-stream\r\nice-name: tavi\r\n\r\n".encode())
    dst.recv(4096)  # HTTP/1.0 200 OK
    if body:
        dst.sendall(body)
    src.settimeout(1)
    while not stop_event.is_set():
        try:
            data = src.recv(65536)
        except socket.timeout:
            continue
        if not data:
            break
        dst.sendall(data)
    src.close()
    dst.close()


def part_fanout(n=2000):
    out(f"## Stream fan-out: {n} viewers, each reading everything ({SECONDS} s, profile DSL 256 video: about 28 kB/s)")
    out("CPU of the serving process while the viewers read, less the same process idle for as long "
        "(tavi-cast: encoding; icecast2: receiving its source)")
    out("| server | viewers | CPU s with viewers | CPU s idle | fan-out CPU s | connected | ended early | MB sent (whole run) "
        "| CPU s whole run incl. connecting | CPU s per GB (whole run) |")
    out("|---|---|---|---|---|---|---|---|---|---|")
    port = free_port()
    p = start_cast(port)
    time.sleep(3)
    idle = idle_cpu(p.pid)
    results = {}
    for mode, label in (("read", "tavi-cast, plain"), ("mms", "tavi-cast, Windows Media framed")):
        cpu, whole, f = steady(p.pid, f"http://127.0.0.1:{port}/", n, mode)
        results[mode] = cpu - idle
        out(f"| {label} | {n} | {cpu:.2f} | {idle:.2f} | {cpu - idle:.2f} | {f['connected']} | {f['ended_early']} | "
            f"{int(f['bytes']) / 1e6:.1f} | {whole:.2f} | {whole / max(1e-9, int(f['bytes']) / 1e9):.2f} |")
        time.sleep(1)

    ice = shutil.which("icecast2")
    if not ice:
        out("| icecast2 | not installed (apt-get install icecast2) | | | | | | |")
        stop(p)
        out()
        return
    ice_port = free_port()
    ice_dir = os.path.join(TMP, "icecast")
    os.makedirs(ice_dir, exist_ok=True)
    os.chmod(TMP, 0o755)
    os.chmod(ice_dir, 0o777)
    conf = os.path.join(ice_dir, "icecast.xml")
    with open(conf, "w") as fh:
        fh.write(ICECAST_CONF.format(clients=n + 100, port=ice_port, dir=ice_dir))
    os.chmod(conf, 0o644)
    # Soft descriptor limit up to the hard one: thousands of readers.
    cmd = ["prlimit", f"--nofile={hard}:{hard}", ice, "-c", conf]
    if os.geteuid() == 0:  # icecast refuses to run as root
        cmd = ["runuser", "-u", "nobody", "--"] + cmd
    ip = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1.5)
    ice_pid = int(subprocess.run(["pgrep", "-P", str(ip.pid)], capture_output=True, text=True).stdout.split()[0]) \
        if cmd[0] == "runuser" else ip.pid
    stop_event = threading.Event()
    t = threading.Thread(target=relay, args=(port, ice_port, stop_event), daemon=True)
    t.start()
    time.sleep(3)
    ice_idle = idle_cpu(ice_pid)
    cpu, whole, f = steady(ice_pid, f"http://127.0.0.1:{ice_port}/live", n, "read")
    results["icecast"] = cpu - ice_idle
    out(f"| icecast2 (same bytes) | {n} | {cpu:.2f} | {ice_idle:.2f} | {cpu - ice_idle:.2f} | {f['connected']} | "
        f"{f['ended_early']} | {int(f['bytes']) / 1e6:.1f} | {whole:.2f} | "
        f"{whole / max(1e-9, int(f['bytes']) / 1e9):.2f} |")
    stop_event.set()
    t.join(5)
    ip.terminate()
    ip.wait()
    stop(p)
    if results.get("icecast", 0) > 0:
        out(f"plain fan-out / icecast2: {results['read'] / results['icecast']:.2f} (earlier: about 0.6)")
    if results.get("read", 0) > 0:
        out(f"framed / plain fan-out: {results['mms'] / results['read']:.2f} (goal <= 1.2)")
    out()


def background(url, n, mode, seconds):
    """Readers that run on while something else is measured; returns once all are connected."""
    p = subprocess.Popen([VIEWERS, url, str(n), str(seconds), mode], stdout=subprocess.PIPE, text=True)
    p.stdout.readline()
    return p


def finished(p):
    rest = p.stdout.read()
    p.wait()
    return dict(kv.split("=") for kv in rest.split() if "=" in kv)


def part_video(n=1000):
    out(f"## Browsers' video beside plain viewers: {n} each, {SECONDS} s (DSL 256 with sound: H.264 224 kbit/s "
        "+ AAC 32 kbit/s, a fragment per picture)")
    out("tavi-cast CPU while all of a row's viewers read (encoding included); the readers come from 200 loopback "
        "addresses, the HLS players (polling the playlist each second, fetching every new segment) from 200 others")
    out("| viewers | tavi-cast CPU s | % of a core | extra over the row above | ended early | MB per viewer of the "
        "newest kind | HLS segments per player (min / avg) |")
    out("|---|---|---|---|---|---|---|")
    port = free_port()
    p = start_cast(port, ["--audio", "Device://Default_Audio_Device", "--max-viewers", str(3 * n + 100)])
    time.sleep(3)
    base = f"http://127.0.0.1:{port}"
    idle = idle_cpu(p.pid)
    out(f"| none (the H.264 encoding idle) | {idle:.2f} | {idle / SECONDS * 100:.0f} | - | - | - | - |")
    long = SECONDS * 3 + 30
    cpu_asf, _, f = steady(p.pid, base + "/", n, "read")
    out(f"| {n} ASF | {cpu_asf:.2f} | {cpu_asf / SECONDS * 100:.0f} | {cpu_asf - idle:+.2f} | {f['ended_early']} | "
        f"{int(f['bytes']) / max(1, n) / 1e6:.2f} | - |")
    asf = background(base + "/", n, "read", long)
    cpu_mp4, _, f = steady(p.pid, base + "/live.mp4", n, "read")
    out(f"| {n} ASF + {n} /live.mp4 | {cpu_mp4:.2f} | {cpu_mp4 / SECONDS * 100:.0f} | {cpu_mp4 - cpu_asf:+.2f} | "
        f"{f['ended_early']} | {int(f['bytes']) / max(1, n) / 1e6:.2f} | - |")
    mp4 = background(base + "/live.mp4", n, "read", SECONDS * 2 + 10)
    cpu_hls, _, f = steady(p.pid, base + "/live.m3u8", n, "hls")
    out(f"| {n} ASF + {n} /live.mp4 + {n} HLS | {cpu_hls:.2f} | {cpu_hls / SECONDS * 100:.0f} | "
        f"{cpu_hls - cpu_mp4:+.2f} | {f['ended_early']} (errors {f.get('errors', '?')}) | "
        f"{int(f['bytes']) / max(1, n) / 1e6:.2f} | {f['frames_min']} / {f['frames_avg']} |")
    fa, fm = finished(mp4), finished(asf)
    out(f"(the background readers: ASF ended early {fm['ended_early']}, /live.mp4 ended early {fa['ended_early']})")
    stop(p)
    out("goal: a few percent of a core per thousand viewers of each kind (one copy of the bytes, shared)")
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

    def stop(self):
        self.p.kill()
        self.p.wait()


def part_encoding():
    out(f"## The H.264 + AAC encoding for browsers and the push: tavi-cast CPU over {SECONDS} s (test picture "
        "with sound, the WMV/WMA stream for players always on)")
    out("| profile | who takes the H.264 | tavi-cast CPU s | % of a core | extra over nobody | H.264 encodings "
        "running (statistics) |")
    out("|---|---|---|---|---|---|")
    ingest = Ingest()
    try:
        for name, profile in (("DSL 256", PROFILE), ("LAN 1,5", "Tavi-wmv8 Liveübertragung - (LAN 1,5 Mbit)")):
            nobody = None
            for who in ("nobody", "a browser (/live.mp4)", "the push", "the push and a browser"):
                push = "push" in who
                port = free_port()
                extra = ["--audio", "Device://Default_Audio_Device", "--seconds", str(SECONDS + 8)]
                if push:
                    extra += ["--push", ingest.url(f"bench{port}")]
                log = open(f"{TMP}/enc_{port}.log", "w+")
                p = subprocess.Popen([CAST, "--video", "Device://Default_Video_Device", "--profile", profile,
                                      "--port", str(port)] + extra, stdout=log, stderr=subprocess.DEVNULL)
                for _ in range(150):
                    log.seek(0)
                    if "state 2 RUNNING" in log.read() or p.poll() is not None:
                        break
                    time.sleep(0.1)
                if p.poll() is not None:
                    log.seek(0)
                    out(f"| {name} | {who} | did not run: {log.read()[-300:]!r} | | | |")
                    continue
                reader = None
                if "browser" in who:
                    # It watches until after tavi-cast has printed its figures.
                    reader = background(f"http://127.0.0.1:{port}/live.mp4", 1, "read", SECONDS + 10)
                time.sleep(3)
                cpu = idle_cpu(p.pid)
                p.wait()
                if reader:
                    finished(reader)
                log.seek(0)
                text = log.read()
                enc = [ln for ln in text.splitlines() if ln.startswith("statistics h264")]
                encoders = enc[0].split()[3] if enc else "?"
                if nobody is None:
                    nobody = cpu
                out(f"| {name} | {who} | {cpu:.2f} | {cpu / SECONDS * 100:.0f} | {cpu - nobody:+.2f} | "
                    f"{encoders} (at the end) |")
    finally:
        ingest.stop()
    out("goal: the push and a browser together cost what either alone costs (one encoding)")
    out()


def part_memory(n=10000):
    out(f"## Memory of {n} plain viewers (tavi-cast --max-viewers {n}, resident set before and with them)")
    port = free_port()
    p = start_cast(port, ["--max-viewers", str(n)])
    time.sleep(3)
    before = rss_kb(p.pid)
    peak = [0]

    def work():
        th = threading.Thread(target=lambda: peak.__setitem__(0, readers(f"http://127.0.0.1:{port}/", n, "read", 20)))
        th.start()
        time.sleep(15)
        rss = rss_kb(p.pid)
        th.join()
        return rss

    with_viewers = work()
    f = peak[0]
    stop(p)
    out("| viewers | connected | ended early | RSS before kB | RSS with viewers kB | kB per viewer |")
    out("|---|---|---|---|---|---|")
    out(f"| {n} | {f['connected']} | {f['ended_early']} | {before} | {with_viewers} | "
        f"{(with_viewers - before) / n:.2f} |")
    out("(earlier: about 1.1 kB per viewer)")
    out()


parts = sys.argv[2:] or ["browsers", "fanout", "memory", "video", "encoding"]
soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
for part in parts:
    {"browsers": part_browsers, "fanout": part_fanout, "memory": part_memory, "video": part_video,
     "encoding": part_encoding}[part]()
os.makedirs(os.path.join(BUILD, "bench"), exist_ok=True)
with open(os.path.join(BUILD, "bench", "viewers_results.txt"), "w") as fh:
    fh.write("\n".join(lines) + "\n")
shutil.rmtree(TMP, ignore_errors=True)
