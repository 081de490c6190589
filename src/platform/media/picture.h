#pragma once

#include <QByteArray>
#include <QtGlobal>

// A still picture from the engine (preview, postview) in 32-bit pixels 0xffRRGGBB, rows of
// width × 4 bytes without padding, in the machine's byte order (the layout of QImage's
// Format_RGB32, so a window can show it without a copy). Null when there is no picture.
namespace media {

struct Picture {
    int width = 0;
    int height = 0;
    QByteArray pixels; // width * height * 4 bytes

    bool isNull() const { return width <= 0 || height <= 0; }
    int bytesPerLine() const { return width * 4; }
    // The pixel at (x, y) as 0xffRRGGBB; 0 outside the picture.
    quint32 pixel(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return 0;
        return reinterpret_cast<const quint32*>(pixels.constData())[qsizetype(y) * width + x];
    }
    static int red(quint32 p) { return int((p >> 16) & 0xff); }
    static int green(quint32 p) { return int((p >> 8) & 0xff); }
    static int blue(quint32 p) { return int(p & 0xff); }
};

} // namespace media
