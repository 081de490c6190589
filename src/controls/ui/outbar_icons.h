#pragma once

#include <QImage>
#include <QList>
#include <QPixmap>
#include <QString>

#include <utility>

// The pictures of the navigation bar, drawn for this program as SVG files in the folder
// "Icons" of the program folder: outbar_<n>.svg for the item icons 0 … 13 (configuration,
// encoder, preview, statistics, conference, web client, chat server, chat client, network,
// administration, general settings, online update, system, snapshot grabber) and
// outbar_arrows.svg for the scroll buttons' glyphs (14 × 4: the down arrow in x 0 … 6, the
// up arrow from x 7).

inline constexpr int kOutbarIconCount = 14;

// The two icon lists: first the normal icons, then the hot ones (the same pictures, brighter).
// An icon whose file is missing or unreadable stays a null pixmap (one Error line
// "ucOutbar / load_outbar_icons" names them all); the indexes of the others do not move.
std::pair<QList<QPixmap>, QList<QPixmap>> load_outbar_icons();
// The arrow glyphs; a null pixmap when the file cannot be read (Error line
// "ucOutbar / load_outbar_arrows"; the scroll buttons then have no glyph).
QPixmap load_outbar_arrows();

// An SVG file rendered at size (device-independent pixels) for the screen's pixel ratio;
// a null image when the file cannot be read.
QImage render_svg(const QString& path, const QSize& size);
// The hot look of an icon: every pixel moved a share towards white, transparency kept.
QImage brightened(const QImage& image, double share = 0.25);
