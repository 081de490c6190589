// A clock on an X screen for delay measurements: every 4 ms the wall clock (milliseconds / 4,
// 16 bits, Gray code) is painted as 16 vertical bars over the top half of a full-screen window
// (white = 1) and once more inverted over the bottom half, so a reader can tell a clean picture
// from a torn or blurred one. Consecutive values differ in one bar only, so a picture taken while
// the bars change shows either the old or the new time.
//   tavi_latency_clock [SECONDS]   (DISPLAY names the screen; runs until killed without SECONDS)

#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 0;
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "tavi_latency_clock: no display\n");
        return 1;
    }
    const int screen = DefaultScreen(d);
    const int w = DisplayWidth(d, screen), h = DisplayHeight(d, screen);
    const Window win = XCreateSimpleWindow(d, RootWindow(d, screen), 0, 0, unsigned(w), unsigned(h),
                                           0, BlackPixel(d, screen), BlackPixel(d, screen));
    XSetWindowAttributes attrs{};
    attrs.override_redirect = True;
    XChangeWindowAttributes(d, win, CWOverrideRedirect, &attrs);
    XMapRaised(d, win);
    const GC white = XCreateGC(d, win, 0, nullptr);
    const GC black = XCreateGC(d, win, 0, nullptr);
    XSetForeground(d, white, WhitePixel(d, screen));
    XSetForeground(d, black, BlackPixel(d, screen));
    XSync(d, False);

    using Clock = std::chrono::system_clock;
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(long(seconds * 1000));
    unsigned last = ~0u;
    const int bar = w / 16;
    while (seconds <= 0 || std::chrono::steady_clock::now() < end) {
        const long long ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
                .count();
        const unsigned value = unsigned(ms / 4) & 0xffff;
        const unsigned gray = value ^ (value >> 1);
        if (gray != last) {
            for (int i = 0; i < 16; ++i) {
                const bool one = (gray >> (15 - i)) & 1;
                XFillRectangle(d, win, one ? white : black, i * bar, 0, unsigned(bar),
                               unsigned(h / 2));
                XFillRectangle(d, win, one ? black : white, i * bar, h / 2, unsigned(bar),
                               unsigned(h - h / 2));
            }
            XFlush(d);
            last = gray;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    XCloseDisplay(d);
    return 0;
}
