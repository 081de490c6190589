#pragma once

#include "platform/media/yuv_paint.h"

#include <QByteArray>
#include <QString>

#include <memory>

// Text for the picture: the nearest installed face of a font name (fontconfig) and one line
// of text drawn into an alpha mask with it (FreeType).
namespace media {

// A font file as fontconfig picks it for a family name: the family itself when installed,
// else the face the system's font configuration puts in its place (a metric-compatible
// face for the common names), else the default face.
struct FontChoice {
    QByteArray file;
    int index = 0;         // face in the file
    bool embolden = false; // bold asked for, but the face has none: thicken the outlines
    QString family;        // the family found
    bool valid() const { return !file.isEmpty(); }
    bool operator==(const FontChoice&) const = default;
};

// fontconfig's best match. Reads the font cache on first use (can take a while): call it
// where waiting is allowed, not on a capture thread. Thread-safe.
FontChoice findFont(const QString& family, bool bold);

// Pixels of a font size in points, at the 96 pixels per inch of a desktop.
int fontPixels(int points);

// Draws one line of text in one font and size. One object per thread.
class TextRaster {
public:
    TextRaster();
    ~TextRaster();
    TextRaster(const TextRaster&) = delete;
    TextRaster& operator=(const TextRaster&) = delete;

    // Loads the font with its em at pixelSize pixels; false when the file cannot be used
    // (the raster then draws nothing).
    bool setFont(const FontChoice& font, int pixelSize);
    bool hasFont() const;
    // The line as a mask as high as the font's ascender plus descender and as wide as the
    // glyphs reach; empty for an empty text or without a font.
    AlphaMask render(const QString& text) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace media
