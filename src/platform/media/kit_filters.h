#pragma once

#include <QString>
#include <QVariantMap>

// The filter kit: three transform plug-ins of a video source, each registered in the frame
// filter registry under a numbered name for the numbers 1 to kMaxKitNumber, so that up to four
// webcams configure instances of their own:
//
//   "MV Motion Detection WME " + N   MotionDetectionFilter (motion_detection_filter.h)
//   "MV Text Overlay WME " + N       TextOverlayFilter (text_overlay_filter.h)
//   "MV Image Grabber WME " + N      ImageGrabberFilter (image_grabber_filter.h)
//
// Their settings are texts under the value names of the kit (numbers in decimal, flags "1"
// or "0"); a value of a sub-key carries the sub-key in its name, as "BackgroundColor\Blue".
// configure() takes any subset and keeps the values it has not been given. The helpers below
// read such a map. Any thread.
namespace media {

enum class KitFilter { MotionDetection, TextOverlay, ImageGrabber };

inline constexpr int kMaxKitNumber = 4;

// The registered name of a kit filter for a number ("MV Text Overlay WME 1").
QString kitFilterName(KitFilter kind, int number);

// Registers the kit filters for the numbers 1 ... kMaxKitNumber; later calls do nothing.
void registerKitFilters();

namespace kit {

// A value as a number: decimal text with "." (or ",") as decimal separator, blanks around it
// allowed; def when it is missing or no number.
double number(const QVariantMap& values, const QString& name, double def);
// The same rounded to the nearest integer.
int integer(const QVariantMap& values, const QString& name, int def);
// A flag: true when the value is the number 1.
bool flag(const QVariantMap& values, const QString& name, bool def);
// A text as it stands.
QString text(const QVariantMap& values, const QString& name, const QString& def);

} // namespace kit

} // namespace media
