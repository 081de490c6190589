/*
 * Paints on 8-bit planar 4:2:0 pictures in place. clip turns a rectangle in luma pixels into the
 * part that lies inside the picture, and fillRect and blendMask then write the luma rows and the
 * half-size chroma rows that part covers. blendMask blends through mix using the mask's alpha, and
 * averages the four luma alphas under each chroma sample.
 */
#include "platform/media/yuv_paint.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <algorithm>
#include <cmath>

namespace media {

namespace {

uint8_t clampByte(double v) {
    // Rounds to the nearest integer first, then holds the result in 0 to 255.
    return uint8_t(std::clamp(std::lround(v), 0L, 255L));
}

// dst + (src - dst) * a / 255, rounded.
inline uint8_t mix(uint8_t dst, uint8_t src, int a) {
    // The ±127 rounds the division by 255 to nearest: dst 0, src 255, a 128 gives 128, while dst
    // 255, src 0, a 128 gives 127.
    return uint8_t(dst + ((int(src) - int(dst)) * a + (src >= dst ? 127 : -127)) / 255);
}

struct Clip {
    int x0, y0, x1, y1; // luma pixels, x1/y1 exclusive
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

Clip clip(const AVFrame* p, int x, int y, int w, int h) {
    // The result is empty when the rectangle lies wholly outside the picture; callers check for
    // this before writing.
    return {std::max(0, x), std::max(0, y), std::min(p->width, x + w), std::min(p->height, y + h)};
}

} // namespace

YuvColour yuvFromRgb(int red, int green, int blue) {
    const double r = std::clamp(red, 0, 255), g = std::clamp(green, 0, 255),
                 b = std::clamp(blue, 0, 255);
    YuvColour c;
    // Uses limited-range coefficients: white (255, 255, 255) gives y 235, u 128, v 128.
    c.y = clampByte(16.0 + (65.481 * r + 128.553 * g + 24.966 * b) / 255.0);
    c.u = clampByte(128.0 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255.0);
    c.v = clampByte(128.0 + (112.0 * r - 93.786 * g - 18.214 * b) / 255.0);
    return c;
}

void fillRect(AVFrame* p, int x, int y, int w, int h, YuvColour colour) {
    const Clip c = clip(p, x, y, w, h);
    if (c.empty()) return;
    for (int row = c.y0; row < c.y1; ++row)
        std::fill_n(p->data[0] + size_t(row) * size_t(p->linesize[0]) + c.x0, c.x1 - c.x0,
                    colour.y);
    // A chroma sample that is only partly covered is painted whole: luma columns 3 to 7 (x0 3, x1
    // 8) give chroma columns 1 to 3.
    const int cx0 = c.x0 / 2, cx1 = (c.x1 + 1) / 2, cy0 = c.y0 / 2, cy1 = (c.y1 + 1) / 2;
    for (int row = cy0; row < cy1; ++row) {
        std::fill_n(p->data[1] + size_t(row) * size_t(p->linesize[1]) + cx0, cx1 - cx0, colour.u);
        std::fill_n(p->data[2] + size_t(row) * size_t(p->linesize[2]) + cx0, cx1 - cx0, colour.v);
    }
}

void blendMask(AVFrame* p, int x, int y, const AlphaMask& mask, YuvColour colour) {
    if (mask.empty()) return;
    const Clip c = clip(p, x, y, mask.width, mask.height);
    if (c.empty()) return;
    for (int row = c.y0; row < c.y1; ++row) {
        uint8_t* line = p->data[0] + size_t(row) * size_t(p->linesize[0]);
        // Shifted by -x so that a[col] is the mask pixel under picture column col.
        const uint8_t* a = mask.alpha.data() + size_t(row - y) * size_t(mask.width) - x;
        for (int col = c.x0; col < c.x1; ++col)
            if (a[col]) line[col] = mix(line[col], colour.y, a[col]);
    }
    const int cx0 = c.x0 / 2, cx1 = (c.x1 + 1) / 2, cy0 = c.y0 / 2, cy1 = (c.y1 + 1) / 2;
    for (int crow = cy0; crow < cy1; ++crow) {
        uint8_t* u = p->data[1] + size_t(crow) * size_t(p->linesize[1]);
        uint8_t* v = p->data[2] + size_t(crow) * size_t(p->linesize[2]);
        for (int ccol = cx0; ccol < cx1; ++ccol) {
            int sum = 0; // pixels outside the mask count as transparent
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const int lx = 2 * ccol + dx - x, ly = 2 * crow + dy - y;
                    if (lx < 0 || ly < 0 || lx >= mask.width || ly >= mask.height) continue;
                    sum += mask.at(lx, ly);
                }
            if (sum == 0) continue;
            // The mean of the four alphas, rounded: one opaque pixel of 255 with the other three
            // outside the mask gives 64.
            const int a = (sum + 2) / 4;
            u[ccol] = mix(u[ccol], colour.u, a);
            v[ccol] = mix(v[ccol], colour.v, a);
        }
    }
}

} // namespace media
