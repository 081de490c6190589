"""Delay from a picture's capture to the viewer, for every kind of viewer, at the DSL 256 and the
LAN 1,5 Mbit profile.

Method: Xvfb shows a clock (tavi_latency_clock: the wall clock in milliseconds / 4 as 16 Gray-code
bars, repainted every 4 ms); tavi-cast captures that screen with ScreenCap://ScreenCapture1. Each
viewer reads the clock back from the pictures it gets and compares it with the wall clock of the
same machine at that moment:
- libav viewers (tavi_bench_latency) at each decoded picture ("decoded"), and where the stream has
  times, when a player pacing by them from its first picture on would show it ("shown");
- headless Chromium playing the generated viewer page (its own script, its Media Source or the
  browser's own HLS player) at each picture it presents (requestVideoFrameCallback), read from a
  canvas copy of the video.
After a start of 3 s, each viewer is measured for SECONDS."""
import http.server, os, socket, subprocess, sys, tempfile, threading, time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from webdriver_client import Chromium  # noqa: E402

BUILD = os.path.abspath(sys.argv[1])
CAST = os.path.join(BUILD, "tavi-cast")
READER = os.path.join(BUILD, "bench", "tavi_bench_latency")
CLOCK = os.path.join(BUILD, "bench", "tavi_latency_clock")
TEMPLATE = os.path.join(BUILD, "Templates", "WebClient_Template.html")
PROFILES = {"DSL 256": "Tavi-wmv8 Liveübertragung - (DSL 256 Kbit)",
            "LAN 1,5": "Tavi-wmv8 Liveübertragung - (LAN 1,5 Mbit)"}
SECONDS = 20
TMP = tempfile.mkdtemp(prefix="tavi_latency_bench_")
lines = []

# Reads the clock from each picture the video presents; the figures go to window.taviDelays.
HARNESS = """<script>
(function () {
  var delays = [], start = Date.now(), canvas = document.createElement('canvas');
  var g = canvas.getContext('2d', { willReadFrequently: true });
  var v = document.getElementById('video');
  window.taviDelays = delays;
  window.taviStalls = 0;
  v.crossOrigin = 'anonymous';
  v.addEventListener('waiting', function () { if (Date.now() - start > 3000) ++window.taviStalls; });
  function clock() {
    var w = v.videoWidth, h = v.videoHeight;
    if (!w) return -1;
    canvas.width = w; canvas.height = h;
    g.drawImage(v, 0, 0, w, h);
    var p = g.getImageData(0, 0, w, h).data;
    function lum(x, y) {
      var s = 0;
      for (var yy = y - 2; yy <= y + 2; ++yy)
        for (var xx = x - 2; xx <= x + 2; ++xx) {
          var i = (yy * w + xx) * 4;
          s += 0.299 * p[i] + 0.587 * p[i + 1] + 0.114 * p[i + 2];
        }
      return s / 25;
    }
    var gray = 0;
    for (var i = 0; i < 16; ++i) {
      var x = Math.floor((2 * i + 1) * w / 32), t = lum(x, h >> 2), b = lum(x, (3 * h) >> 2);
      if ((t > 128) === (b > 128) || Math.abs(t - b) < 60) return -1;
      gray = (gray << 1) | (t > 128 ? 1 : 0);
    }
    var value = 0;
    for (var n = gray; n; n >>= 1) value ^= n;
    var now4 = Math.floor(Date.now() / 4);
    return (now4 - ((now4 - value) & 0xffff)) * 4 + 2;
  }
  function frame() {
    var captured = clock(), now = Date.now();
    if (captured > 0 && now - start > 3000) delays.push(now - captured);
    v.requestVideoFrameCallback(frame);
  }
  v.requestVideoFrameCallback(frame);
})();
</script>"""


def out(text=""):
    print(text, flush=True)
    lines.append(text)


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    p = s.getsockname()[1]
    s.close()
    return p


def free_display():
    for n in range(90, 200):
        if not os.path.exists(f"/tmp/.X11-unix/X{n}") and not os.path.exists(f"/tmp/.X{n}-lock"):
            return n
    raise RuntimeError("no free X display")


def stop(p):
    p.terminate()
    try:
        p.wait(10)
    except subprocess.TimeoutExpired:
        p.kill()
        p.wait()


def percentile(values, p):
    if not values:
        return -1
    v = sorted(values)
    return v[min(len(v) - 1, int(p * (len(v) - 1) + 0.5))]


def libav(url, fmt=None):
    args = [READER, url, str(SECONDS)] + ([fmt] if fmt else [])
    r = subprocess.run(args, capture_output=True, text=True, timeout=SECONDS + 60).stdout
    return dict(kv.split("=") for kv in r.split() if "=" in kv)


def page(port, before):
    """The viewer page as the web client makes it (placeholders filled), with the harness."""
    with open(TEMPLATE, encoding="utf-8") as f:
        text = f.read()
    values = {"webcamname": "Bench", "Adresse": f"http://127.0.0.1:{port}", "ChatAdresse": "about:blank",
              "Breite": "640", "Hoehe": "480", "Anzeige": "1", "Stretch": "0", "STATUS": "Chat aktiv",
              "TonAn": "Ton an"}
    for k, v in values.items():
        text = text.replace(f"%%{k}%%", v)
    return text.replace("<head>", "<head>" + before).replace("</body>", HARNESS + "</body>").encode()


def chromium(port, before=""):
    body = page(port, before)

    class Host(http.server.BaseHTTPRequestHandler):
        def log_message(self, *a):
            pass

        def do_GET(self):
            self.send_response(200)
            self.send_header("Content-Type", "text/html; charset=utf-8")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

    web = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Host)
    threading.Thread(target=web.serve_forever, daemon=True).start()
    browser = Chromium(["--autoplay-policy=no-user-gesture-required"])
    try:
        browser.go(f"http://127.0.0.1:{web.server_address[1]}/webcam.html")
        time.sleep(3 + SECONDS)
        r = browser.script("var v = document.getElementById('video');"
                           "return [window.taviDelays, window.taviStalls, v.src];")
    finally:
        browser.close()
        web.shutdown()
    delays, stalls, src = r
    return delays, stalls, src


def row(profile, viewer, what, median, p90, count):
    out(f"| {profile} | {viewer} | {what} | {median / 1000:.2f} | {p90 / 1000:.2f} | {count} |")


def measure(name, profile):
    port = free_port()
    log = open(f"{TMP}/cast_{port}.log", "w+")
    cast = subprocess.Popen([CAST, "--video", "ScreenCap://ScreenCapture1", "--audio",
                             "Device://Default_Audio_Device", "--profile", profile, "--port", str(port),
                             "--seconds", "900"], stdout=log, stderr=subprocess.STDOUT)
    try:
        for _ in range(100):
            log.seek(0)
            if "state 2 RUNNING" in log.read():
                break
            time.sleep(0.1)
        time.sleep(3)
        base = f"http://127.0.0.1:{port}"
        for viewer, path, fmt in (("ASF player (libav)", "/", None), ("MJPEG (libav)", "/live.mjpg", "mpjpeg"),
                                  ("/live.mp4 (libav)", "/live.mp4", None),
                                  ("HLS (libav, from 3 segments back)", "/live.m3u8", None)):
            f = libav(base + path, fmt)
            count = f"{f.get('readable', 0)} of {f.get('frames', 0)}"
            row(name, viewer, "decoded", float(f.get("decoded_median_ms", -1)),
                float(f.get("decoded_p90_ms", -1)), count)
            if fmt is None:
                row(name, viewer, "shown (paced)", float(f.get("shown_median_ms", -1)),
                    float(f.get("shown_p90_ms", -1)), count)
            time.sleep(2)
        for viewer, before in (("/live.mp4, Media Source in Chromium (viewer page)", ""),
                               ("HLS, Chromium's own player (viewer page)",
                                "<script>window.MediaSource = undefined;</script>")):
            delays, stalls, src = chromium(port, before)
            row(name, viewer, f"presented ({'blob' if src.startswith('blob:') else src.rsplit('/', 1)[-1]}, "
                              f"{stalls} stalls)", percentile(delays, 0.5), percentile(delays, 0.9), len(delays))
            time.sleep(2)
    finally:
        stop(cast)


def main():
    display = free_display()
    xvfb = subprocess.Popen(["Xvfb", f":{display}", "-screen", "0", "640x480x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1)
    os.environ["DISPLAY"] = f":{display}"
    clock = subprocess.Popen([CLOCK])
    try:
        out(f"## Delay from capture to viewer (clock on a 640 x 480 Xvfb screen, ScreenCap://, {SECONDS} s each)")
        out("| profile | viewer | measured | median s | p90 s | pictures |")
        out("|---|---|---|---|---|---|")
        names = sys.argv[2:] or list(PROFILES)
        for name in names:
            measure(name, PROFILES[name])
        out("goals: Media Source <= 0.5 s, HLS <= 3 s")
    finally:
        stop(clock)
        stop(xvfb)
    os.makedirs(os.path.join(BUILD, "bench"), exist_ok=True)
    with open(os.path.join(BUILD, "bench", "latency_results.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


main()
