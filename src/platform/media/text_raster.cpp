/*
 * Turns a font name into a font file with fontconfig and draws one line of text with FreeType into
 * an 8-bit alpha mask. findFont is a free function serialised by one process-wide mutex and
 * returns a FontChoice. TextRaster owns a FreeType library and at most one face, which setFont
 * replaces and render reads. render advances a pen in 26.6 fixed point and copies each grey glyph
 * bitmap. It then merges them into one mask whose left edge is the leftmost ink or the pen origin.
 */
#include "platform/media/text_raster.h"

#include <QList>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cmath>
#include <mutex>

namespace media {

namespace {

// One mutex shared by every findFont call, so fontconfig is used by one thread at a time. Being
// function-local, it exists before its first use from any thread.
std::mutex& fontconfigMutex() {
    static std::mutex m;
    return m;
}

} // namespace

FontChoice findFont(const QString& family, bool bold) {
    std::lock_guard lock(fontconfigMutex());
    FontChoice choice;
    FcPattern* pattern = FcPatternCreate();
    // On any fontconfig failure an empty choice is returned, which valid() reports as unusable;
    // setFont then fails and nothing is drawn.
    if (!pattern) return choice;
    const QByteArray name = family.trimmed().toUtf8();
    // An empty or blank name leaves the family out, so the match falls to the configured default
    // face.
    if (!name.isEmpty())
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // The substitution steps apply the system's aliases and defaults before matching. FcFontMatch
    // then returns the closest installed face even when the family is absent.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return choice;
    FcChar8* file = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
        choice.file = QByteArray(reinterpret_cast<const char*>(file));
    int index = 0;
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) choice.index = index;
    FcChar8* found = nullptr;
    if (FcPatternGetString(match, FC_FAMILY, 0, &found) == FcResultMatch && found)
        choice.family = QString::fromUtf8(reinterpret_cast<const char*>(found));
    int weight = FC_WEIGHT_REGULAR;
    // The weight stays regular when the match reports none.
    FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
    FcBool embolden = FcFalse;
    FcPatternGetBool(match, FC_EMBOLDEN, 0, &embolden);
    // Synthetic bold is used only when bold was asked for and the match either requests
    // emboldening or is lighter than demibold, as for a family with only a regular face.
    choice.embolden = bold && (embolden || weight < FC_WEIGHT_DEMIBOLD);
    FcPatternDestroy(match);
    return choice;
}

int fontPixels(int points) {
    // 15 points gives 15 * 96 / 72 = 20 pixels. 1 point gives 1.33, which rounds to 1, and zero or
    // negative sizes also give 1.
    return std::max(1, int(std::lround(points * 96.0 / 72.0)));
}

struct TextRaster::Impl {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    bool embolden = false;

    ~Impl() {
        closeFace();
        if (library) FT_Done_FreeType(library);
    }
    void closeFace() {
        if (face) FT_Done_Face(face);
        face = nullptr;
    }
};

TextRaster::TextRaster() : d_(std::make_unique<Impl>()) {
    // A failed init leaves library null, so every setFont returns false and render draws nothing.
    if (FT_Init_FreeType(&d_->library) != 0) d_->library = nullptr;
}

TextRaster::~TextRaster() = default;

bool TextRaster::setFont(const FontChoice& font, int pixelSize) {
    // The old face is closed first, so a failed load leaves the raster without a font and
    // hasFont() false.
    d_->closeFace();
    if (!d_->library || !font.valid()) return false;
    FT_Face face = nullptr;
    if (FT_New_Face(d_->library, font.file.constData(), font.index, &face) != 0) return false;
    // The height is clamped to 1 … 1000 pixels; a width of 0 means the same as the height.
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(std::clamp(pixelSize, 1, 1000))) != 0) {
        FT_Done_Face(face);
        return false;
    }
    d_->face = face;
    d_->embolden = font.embolden;
    return true;
}

bool TextRaster::hasFont() const {
    return d_->face != nullptr;
}

AlphaMask TextRaster::render(const QString& text) const {
    AlphaMask mask;
    FT_Face face = d_->face;
    if (!face || text.isEmpty()) return mask;
    // Metrics are 26.6 fixed point, so adding 63 and shifting by 6 rounds up to whole pixels: an
    // ascender of 1100 (17.19 px) becomes 18. FreeType's descender is negative, hence the minus.
    const int ascender = int((face->size->metrics.ascender + 63) >> 6);
    const int descender = int((-face->size->metrics.descender + 63) >> 6);
    const int height = std::max(1, ascender + descender);

    struct Glyph {
        int x, y, width, rows;
        std::vector<uint8_t> bits;
    };
    std::vector<Glyph> glyphs;
    FT_Pos pen = 0; // 26.6
    int left = 0, right = 0;
    FT_UInt previous = 0;
    const bool kerning = FT_HAS_KERNING(face);
    // Works per UCS-4 code point, so a character outside the BMP is one glyph. A missing character
    // maps to index 0, whose glyph is still loaded and drawn.
    for (uint c : text.toUcs4()) {
        const FT_UInt index = FT_Get_Char_Index(face, c);
        // Kerning applies only between two known glyphs; the delta moves the pen before this glyph
        // is placed.
        if (kerning && previous && index) {
            FT_Vector delta{};
            if (FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &delta) == 0)
                pen += delta.x;
        }
        previous = index;
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) continue;
        FT_GlyphSlot slot = face->glyph;
        // Emboldening thickens the outline before rendering, so the bitmap comes out heavier.
        if (d_->embolden) FT_GlyphSlot_Embolden(slot);
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) continue;
        const FT_Bitmap& b = slot->bitmap;
        // Only 8-bit grey bitmaps are kept. Blank glyphs such as a space contribute only their
        // advance.
        if (b.pixel_mode == FT_PIXEL_MODE_GRAY && b.width > 0 && b.rows > 0) {
            // x is the pen in whole pixels plus the left bearing. y counts rows down from the mask
            // top: the baseline lies ascender pixels down, and bitmap_top is the glyph's height
            // above it.
            Glyph g{int(pen >> 6) + slot->bitmap_left,
                    ascender - slot->bitmap_top,
                    int(b.width),
                    int(b.rows),
                    {}};
            // The bits are copied because the slot's bitmap is replaced by the next glyph; pitch
            // may exceed width.
            g.bits.resize(size_t(g.width) * size_t(g.rows));
            for (int row = 0; row < g.rows; ++row)
                std::copy_n(b.buffer + ptrdiff_t(row) * b.pitch, g.width,
                            g.bits.data() + size_t(row) * size_t(g.width));
            // left starts at 0 and drops only for a negative bearing, so the mask begins at the
            // pen origin unless ink reaches left of it.
            left = std::min(left, g.x);
            right = std::max(right, g.x + g.width);
            glyphs.push_back(std::move(g));
        }
        pen += slot->advance.x;
        // right also covers the advance, so trailing blanks widen the mask.
        right = std::max(right, int((pen + 63) >> 6));
    }
    // An empty mask results when no glyph left ink or advance.
    if (right <= left) return mask;
    mask.width = right - left;
    mask.height = height;
    mask.alpha.assign(size_t(mask.width) * size_t(mask.height), 0);
    for (const Glyph& g : glyphs)
        for (int row = 0; row < g.rows; ++row) {
            const int y = g.y + row;
            // Ink above the ascender or below the descender is cut off.
            if (y < 0 || y >= height) continue;
            uint8_t* out = mask.alpha.data() + size_t(y) * size_t(mask.width) + (g.x - left);
            const uint8_t* in = g.bits.data() + size_t(row) * size_t(g.width);
            for (int col = 0; col < g.width; ++col)
                out[col] = std::max(out[col], in[col]);
        }
    return mask;
}

} // namespace media
