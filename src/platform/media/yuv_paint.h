#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" {
struct AVFrame;
}

// Painting on a YUV 4:2:0 picture in place (8 bit, planar, limited range BT.601 as the
// engine's scaler makes it): a filled rectangle and an alpha mask in one colour. Positions are
// in luma pixels; everything is clipped to the picture. A chroma sample takes the mean of the
// alpha of the four luma pixels it covers (those outside the mask count as transparent). Any
// thread, on a picture it may write.
namespace media {

struct YuvColour {
    uint8_t y = 16, u = 128, v = 128;
};

// The picture colour of an RGB colour (0 ... 255 each).
YuvColour yuvFromRgb(int red, int green, int blue);

// An 8-bit alpha mask (0 transparent ... 255 opaque), row after row.
struct AlphaMask {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> alpha;
    bool empty() const { return width <= 0 || height <= 0; }
    uint8_t at(int x, int y) const { return alpha[size_t(y) * size_t(width) + size_t(x)]; }
};

void fillRect(AVFrame* picture, int x, int y, int width, int height, YuvColour colour);
void blendMask(AVFrame* picture, int x, int y, const AlphaMask& mask, YuvColour colour);

} // namespace media
