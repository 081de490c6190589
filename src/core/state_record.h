#pragma once

#include <QString>

// A state text with the colour it is shown in, as plain red/green/blue values so that the
// logic library needs no GUI types. The windows turn it into their own colour type.
struct StateColour {
    int red = 255;
    int green = 255;
    int blue = 255;
    friend bool operator==(const StateColour&, const StateColour&) = default;
};

namespace state_colour {
inline constexpr StateColour kGood{192, 255, 192};       // light green: running, online
inline constexpr StateColour kTransition{255, 255, 192}; // light yellow
inline constexpr StateColour kBad{255, 192, 192};        // light red: error, offline
inline constexpr StateColour kNone{255, 255, 255};       // white: stopped, none
inline constexpr StateColour kBlack{0, 0, 0};            // an empty state after a rotation
} // namespace state_colour

struct StateRecord {
    QString text;
    StateColour colour;
};
