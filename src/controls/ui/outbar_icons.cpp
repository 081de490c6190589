/*
 * Builds the navigation bar's pictures from SVG files under the shipped Icons folder. render_svg
 * rasterises one file at the screen's pixel ratio, brightened derives the hot variant from a
 * normal icon, and load_outbar_icons and load_outbar_arrows combine the two and write one error
 * entry naming every file that could not be read.
 */
#include "controls/ui/outbar_icons.h"

#include "controls/outbar_geometry.h"
#include "core/logs.h"
#include "platform/program_folder.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>

namespace {

QString icon_path(const QString& name) {
    return shipped_path(QStringLiteral("Icons/") + name);
}

// Without a QGuiApplication the ratio falls back to 1.0, so rendering still works.
qreal pixel_ratio() {
    return qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
}

} // namespace

// A missing file and an SVG the renderer rejects both give a null image. The image gets size ×
// ratio device pixels, e.g. 32 × 32 at ratio 1.5 becomes 48 × 48, is cleared to transparent, and
// is tagged with the ratio so it paints at 32 × 32 logical pixels.
QImage render_svg(const QString& path, const QSize& size) {
    if (!QFileInfo(path).isFile()) return {};
    QSvgRenderer renderer(path);
    if (!renderer.isValid()) return {};
    const qreal ratio = pixel_ratio();
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        renderer.render(&p, QRectF(QPointF(0, 0), QSizeF(image.size())));
    }
    image.setDevicePixelRatio(ratio);
    return image;
}

// Converting to non-premultiplied ARGB lets each colour channel be lifted independently of alpha.
// Each channel moves share of its distance to 255, rounded: with 0.25, 100 becomes 100 + round(155
// × 0.25) = 139, and 255 stays 255.
QImage brightened(const QImage& image, double share) {
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb c = line[x];
            auto lift = [share](int v) { return v + static_cast<int>((255 - v) * share + 0.5); };
            line[x] = qRgba(lift(qRed(c)), lift(qGreen(c)), lift(qBlue(c)), qAlpha(c));
        }
    }
    return out;
}

// Both lists get exactly kOutbarIconCount entries; a file that fails puts a null pixmap at its
// index in each list, keeping later indexes in place.
std::pair<QList<QPixmap>, QList<QPixmap>> load_outbar_icons() {
    QList<QPixmap> normal;
    QList<QPixmap> hot;
    QStringList missing;
    const QSize size(kOutbarIconSize, kOutbarIconSize);
    for (int n = 0; n < kOutbarIconCount; ++n) {
        const QString name = QStringLiteral("outbar_%1.svg").arg(n);
        const QImage image = render_svg(icon_path(name), size);
        if (image.isNull()) missing << name;
        normal.append(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
        hot.append(image.isNull() ? QPixmap() : QPixmap::fromImage(brightened(image)));
    }
    // One error entry after the loop, listing every missing name joined by commas.
    if (!missing.isEmpty())
        log_error(
            QStringLiteral("ucOutbar / load_outbar_icons"),
            QStringLiteral("Icons not readable in %1: %2")
                .arg(shipped_path(QStringLiteral("Icons")), missing.join(QStringLiteral(", "))));
    return {normal, hot};
}

QPixmap load_outbar_arrows() {
    const QString path = icon_path(QStringLiteral("outbar_arrows.svg"));
    // The glyph sheet is 14 × 4 logical pixels: two 7 × 4 arrows side by side. A null image still
    // goes through fromImage and yields a null pixmap.
    const QImage image = render_svg(path, QSize(2 * 7, 4));
    if (image.isNull())
        log_error(QStringLiteral("ucOutbar / load_outbar_arrows"),
                  QStringLiteral("Arrow glyphs not readable: %1").arg(path));
    return QPixmap::fromImage(image);
}
