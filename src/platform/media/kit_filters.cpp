/*
 * Registers the three kit filter kinds in the frame filter registry under numbered names, and
 * offers helpers that read settings maps whose values are texts; number() is the parser that
 * integer() and flag() build on.
 */
#include "platform/media/kit_filters.h"

#include "platform/media/frame_filter.h"
#include "platform/media/image_grabber_filter.h"
#include "platform/media/motion_detection_filter.h"
#include "platform/media/text_overlay_filter.h"

#include <QLocale>

#include <cmath>
#include <mutex>

namespace media {

// The stem ends in a blank, so TextOverlay with number 3 gives "MV Text Overlay WME 3".
QString kitFilterName(KitFilter kind, int number) {
    QString stem;
    switch (kind) {
    case KitFilter::MotionDetection:
        stem = QStringLiteral("MV Motion Detection WME ");
        break;
    case KitFilter::TextOverlay:
        stem = QStringLiteral("MV Text Overlay WME ");
        break;
    case KitFilter::ImageGrabber:
        stem = QStringLiteral("MV Image Grabber WME ");
        break;
    }
    return stem + QString::number(number);
}

void registerKitFilters() {
    static std::once_flag once;
    // call_once keeps concurrent first calls from registering twice; 4 numbers × 3 kinds give 12
    // names, and each factory builds a new filter per instance.
    std::call_once(once, [] {
        for (int n = 1; n <= kMaxKitNumber; ++n) {
            FrameFilterRegistry::add(kitFilterName(KitFilter::MotionDetection, n),
                                     [] { return std::make_unique<MotionDetectionFilter>(); });
            FrameFilterRegistry::add(kitFilterName(KitFilter::TextOverlay, n),
                                     [] { return std::make_unique<TextOverlayFilter>(); });
            FrameFilterRegistry::add(kitFilterName(KitFilter::ImageGrabber, n),
                                     [] { return std::make_unique<ImageGrabberFilter>(); });
        }
    });
}

namespace kit {

double number(const QVariantMap& values, const QString& name, double def) {
    const auto it = values.constFind(name);
    if (it == values.cend()) return def;
    QString t = it->toString().trimmed();
    // Parsed with the C locale so that the host's locale never changes the result: " 2,5 " becomes
    // 2.5, while "abc" or an infinite value gives def.
    t.replace(u',', u'.');
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    return ok && std::isfinite(v) ? v : def;
}

int integer(const QVariantMap& values, const QString& name, int def) {
    const double v = number(values, name, def);
    // Clamped before the conversion, since int() of an out-of-range double is undefined; lround
    // rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return int(std::lround(v));
}

bool flag(const QVariantMap& values, const QString& name, bool def) {
    // def goes through number() as 1 or 0, so a missing value keeps it; "1.0" counts as true and
    // "2" as false.
    return number(values, name, def ? 1 : 0) == 1;
}

QString text(const QVariantMap& values, const QString& name, const QString& def) {
    const auto it = values.constFind(name);
    return it == values.cend() ? def : it->toString();
}

} // namespace kit

} // namespace media
