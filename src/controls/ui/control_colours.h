#pragma once

#include <QColor>

// A colour number of the control designs (0x00BBGGRR) as a QColor.
inline QColor vb_colour(unsigned number) {
    return QColor(int(number & 0xFF), int((number >> 8) & 0xFF), int((number >> 16) & 0xFF));
}
