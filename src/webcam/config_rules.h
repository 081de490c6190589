#pragma once

#include <QLocale>
#include <QString>

#include <array>
#include <optional>

// The rules of the encoder configuration window and the profile editor that do not need
// widgets: how the three source boxes exclude each other, the overlay colour choices, and
// the profile editor's figures (reading a typed number, the slider ranges, the figures
// handed to Encoder_Class::change_Profil).

// ---- Sources ----------------------------------------------------------------------------

// The three source boxes of the "Quellen" tab.
struct SourceChecks {
    bool video = false;
    bool audio = false;
    bool datei = false;
    bool operator==(const SourceChecks&) const = default;
};
enum class SourceBox { Video, Audio, Datei };

// The boxes after `box` was clicked (its new state already in `now`): a checked file source
// unchecks video and audio; a checked video or audio source unchecks the file source.
SourceChecks after_source_click(SourceChecks now, SourceBox box);

// ---- Overlay ----------------------------------------------------------------------------

// The four colour choices of the overlay text: 0 white on black, 1 black on white, 2 white
// without background, 3 black without background.
struct OverlayColours {
    quint32 fore = 0;
    std::optional<quint32> back; // none: the background stays as stored
    bool transparent = false;
};
inline constexpr int kOverlayColourChoices = 4;
OverlayColours overlay_colours(int choice);
// The choice whose fore colour, back colour (where it sets one) and transparency match;
// -1 when none does.
int overlay_colour_choice(quint32 fore, quint32 back, bool transparent);

// ---- Profile editor -----------------------------------------------------------------------

// The six figure rows of the profile editor: bitrate (Kbit/s), frame rate (frames/s),
// buffer (s), key frame distance (s), sharpness (%), quality (%).
enum ProfileRow { RowBitrate, RowFrameRate, RowBuffer, RowKeyFrame, RowSharpness, RowQuality };
inline constexpr int kProfileRows = 6;
struct SliderRange {
    int minimum;
    int maximum;
};
// The slider of each row counts tenths of the row's figure.
inline constexpr std::array<SliderRange, kProfileRows> kProfileSliders{
    {{100, 3000}, {10, 300}, {10, 100}, {10, 300}, {0, 1000}, {10, 1000}}};

// A typed figure: a decimal comma and a decimal point both separate the fraction, whatever
// the locale (a group separator is not accepted); nothing when the text is no number.
std::optional<double> parse_figure(const QString& text, const QLocale& locale = QLocale());
// The slider position for a typed figure: tenths, rounded, kept inside the row's range;
// a text that is no number goes to the minimum.
int slider_position(const QString& text, ProfileRow row, const QLocale& locale = QLocale());
// The text of a slider position: the figure with one decimal in the locale ("12,5").
QString slider_text(int position, const QLocale& locale = QLocale());
// The number part of a profile figure ("29,97 frames/s" -> "29,97").
QString figure_number(const QString& figure);

// Width and height of a size entry ("320 x 240"); 0 and 0 for an entry without "x".
struct PictureSize {
    int width = 0;
    int height = 0;
};
PictureSize parse_picture_size(const QString& text);

// The figures for change_Profil from the six row texts; a text that is no number counts 0.
// Quality is handed only in quality mode (else 0, constant bitrate).
struct ProfileFigures {
    int bitrate = 0;    // bit/s
    int frameRate = 0;  // frames per 1000 s
    int buffer = 0;     // ms
    int keyFrameMs = 0; // ms
    int sharpness = 0;  // %
    int quality = 0;    // %
};
ProfileFigures profile_figures(const std::array<QString, kProfileRows>& texts, bool qualityMode,
                               const QLocale& locale = QLocale());
