#pragma once

// Window geometry in the units the window designs use: 15 twips are one pixel.
inline constexpr int twips(int t) {
    return t / 15;
}

// The themed-frame allowance: extra height and width in twips that every window adds to
// its design size at load and subtracts when it lays out its controls. Our desktops
// count as themed, so start-up sets 100/100.
struct ThemedFrame {
    int height = 0;
    int width = 0;
    bool themed = false;
};
ThemedFrame& themed_frame();

// Whether the platform has a themed user interface (always, on ours).
bool is_themed_system();
// Prepares themed controls; nothing is needed with Qt's styles.
bool init_themed_controls();
