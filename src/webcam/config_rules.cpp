/*
 * Pure rules behind the encoder configuration window and the profile editor, with no widgets
 * involved. The source boxes exclude each other through after_source_click, and
 * overlay_colour_choice finds a choice by walking the fixed table in overlay_colours. parse_figure
 * is the one number reader: slider_position turns its value into tenths clamped to the row's
 * range, and profile_figures scales its values into the integers handed to change_Profil.
 */
#include "webcam/config_rules.h"

#include <QStringList>

#include <cmath>

// Only the clicked box's rule runs, and only when that box is now checked; unchecking changes
// nothing else. Example: {video, audio, datei} all true with Datei clicked gives video and audio
// false.
SourceChecks after_source_click(SourceChecks now, SourceBox box) {
    switch (box) {
    case SourceBox::Video:
        if (now.video) now.datei = false;
        break;
    case SourceBox::Audio:
        if (now.audio) now.datei = false;
        break;
    case SourceBox::Datei:
        if (now.datei) now.video = now.audio = false;
        break;
    }
    return now;
}

namespace {
constexpr quint32 kWhite = 0xFFFFFF;
constexpr quint32 kBlack = 0;
} // namespace

OverlayColours overlay_colours(int choice) {
    switch (choice) {
    case 0:
        return {kWhite, kBlack, false};
    case 1:
        return {kBlack, kWhite, false};
    case 2:
        return {kWhite, std::nullopt, true};
    case 3:
        return {kBlack, std::nullopt, true};
    default:
        return {};
    }
}

int overlay_colour_choice(quint32 fore, quint32 back, bool transparent) {
    for (int i = 0; i < kOverlayColourChoices; ++i) {
        const OverlayColours c = overlay_colours(i);
        // Choices 2 and 3 set no back colour and so match any stored back value: (white, anything,
        // true) gives 2. Choices 0 and 1 also need the exact back colour.
        if (c.fore == fore && c.transparent == transparent && (!c.back || *c.back == back))
            return i;
    }
    return -1;
}

std::optional<double> parse_figure(const QString& text, const QLocale& locale) {
    QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    // Either separator stands for the fraction: the one decimal separator the text may have.
    const QString point = locale.decimalPoint();
    t.replace(u',', point);
    t.replace(u'.', point);
    bool ok = false;
    const double value = locale.toDouble(t, &ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

int slider_position(const QString& text, ProfileRow row, const QLocale& locale) {
    const SliderRange range = kProfileSliders.at(size_t(row));
    const std::optional<double> value = parse_figure(text, locale);
    if (!value) return range.minimum;
    // Example: "12,5" in the frame rate row gives 125, inside 10..300, so 125. "0,4" gives 4 and
    // is raised to the minimum 10.
    const double tenths = std::round(*value * 10.0);
    if (tenths > range.maximum) return range.maximum;
    if (tenths < range.minimum) return range.minimum;
    return int(tenths);
}

QString slider_text(int position, const QLocale& locale) {
    return locale.toString(position / 10.0, 'f', 1);
}

QString figure_number(const QString& figure) {
    const QString t = figure.trimmed();
    const qsizetype blank = t.indexOf(u' ');
    return blank < 0 ? t : t.left(blank);
}

PictureSize parse_picture_size(const QString& text) {
    if (!text.contains(u'x')) return {};
    const QStringList parts = text.split(u'x');
    if (parts.size() != 2) return {};
    // "320 x 240" splits into "320 " and " 240", giving 320 and 240; a part that is no number
    // gives 0 from toInt, and "1x2x3" gives 0 and 0.
    return {parts[0].trimmed().toInt(), parts[1].trimmed().toInt()};
}

ProfileFigures profile_figures(const std::array<QString, kProfileRows>& texts, bool qualityMode,
                               const QLocale& locale) {
    auto value = [&](ProfileRow row) {
        return parse_figure(texts.at(size_t(row)), locale).value_or(0);
    };
    ProfileFigures f;
    // Example: a bitrate of "64" gives 64000 bit/s and a frame rate of "29,97" gives 29970 frames
    // per 1000 s; sharpness and quality stay whole percent.
    f.bitrate = int(std::lround(value(RowBitrate) * 1000));
    f.frameRate = int(std::lround(value(RowFrameRate) * 1000));
    f.buffer = int(std::lround(value(RowBuffer) * 1000));
    f.keyFrameMs = int(std::lround(value(RowKeyFrame) * 1000));
    f.sharpness = int(std::lround(value(RowSharpness)));
    f.quality = qualityMode ? int(std::lround(value(RowQuality))) : 0;
    return f;
}
