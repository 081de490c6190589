// The filter object: settings, filter number, the kit's values and the attachment of the
// filters at encoder start. Snapshots: filter_snapshots.cpp.

#include "filters/filter_class.h"

#include "core/encoder_view.h"
#include "core/event_wait.h"
#include "core/funktionen.h"
#include "core/languages.h"
#include "core/logs.h"
#include "core/setting.h"
#include "filters/kit_store.h"
#include "platform/media/kit_filters.h"
#include "platform/media/media_engine.h"
#include "platform/program_folder.h"

#include <QDir>
#include <QList>
#include <QLocale>

#include <algorithm>

namespace {

// Each setting pairs a stored key with its default inside the per-webcam section that section()
// names; the Stored members are built from these.
const Setting<bool> kTOactiv{"mvarTOactiv", false};
const Setting<qint16> kTOMode{"mvarTOMode", 0};
const Setting<qint16> kTOPosition{"mvarTOPosition", 1};
const Setting<bool> kTOtransparent{"mvarTOtransparent", true};
const Setting<bool> kTOFontbold{"mvarTOFontbold", true};
const Setting<qint16> kTOFontsize{"mvarTOFontsize", 15};
const Setting<QString> kTOFontname{"mvarTOFontname", QStringLiteral("Arial")};
const Setting<QString> kTOfreeText{"mvarTOfreeText", QStringLiteral("Tavicam Tavi")};
// Colours are 0xRRGGBB; TOsave splits them into bytes, so this default gives Red, Green and Blue
// 255 each.
const Setting<quint32> kTOForeColor{"mvarTOForeColor", 0xFFFFFF};
const Setting<quint32> kTOBackColor{"mvarTOBackColor", 0x000000};
const Setting<bool> kIGMDactiv{"mvarIGMDactiv", false};
const Setting<bool> kIGactiv{"mvarIGactiv", false};
const Setting<QString> kIGPfad{"mvarIGPfad"}; // default: the webcam's folder below Grabber/
const Setting<qint32> kIGInterval{"mvarIGInterval", 300};
const Setting<qint32> kIGDeletecount{"mvarIGDeletecount", 100};
const Setting<qint32> kIGDeleteInterval{"mvarIGDeleteInterval", 1};
const Setting<qint16> kIGDeleteMode{"mvarIGDeleteMode", 0};
const Setting<qint16> kIGImageQuality{"mvarIGImageQuality", 70};
const Setting<bool> kMDactiv{"mvarMDactiv", false};
const Setting<bool> kMDRedArea{"mvarMDRedArea", true};
const Setting<qint16> kMDSens{"mvarMDSens", 50};

// MDsave writes this to NumberOfPostRollFrames before it enables the detector.
constexpr int kPostRollFrames = 20;

// Shared by every Filter_Class: counts Init_FilterClass calls across the process, and the count
// after the increment becomes the filter number, so the first four calls get 1 to 4.
qint16& init_count() {
    static qint16 count = 0;
    return count;
}

// Never destroyed: the registry deletes the objects in the static destruction at the program's
// end, possibly after a static list would be gone.
QList<Filter_Class*>& instances() {
    static auto* list = new QList<Filter_Class*>;
    return *list;
}

// Called between switching a kit filter off and writing its new values.
void let_events_run() {
    EventWait::pass(QStringLiteral("Filter"));
}

// QVariant::fromValue keeps the qint16 type in the variant rather than an int.
QVariant short_value(qint16 v) {
    return QVariant::fromValue(v);
}

// Whether a stored colour is a number at all (decimal, "&H" hexadecimal or "&O" octal).
bool is_colour_number(const QString& text) {
    const QString t = text.trimmed();
    if (t.startsWith(QStringLiteral("&H"), Qt::CaseInsensitive) ||
        t.startsWith(QStringLiteral("&O"), Qt::CaseInsensitive)) {
        // For "&HFF&", t.at(1) is 'H', the digits "FF&" lose the trailing '&' and parse in base
        // 16; "&O17" parses in base 8.
        const bool hex = t.at(1).toUpper() == u'H';
        QString digits = t.mid(2);
        if (digits.endsWith(u'&')) digits.chop(1);
        bool ok = false;
        digits.toLongLong(&ok, hex ? 16 : 8);
        return ok;
    }
    bool ok = false;
    // The C locale takes "." only: "1.5" counts as a number, "1,5" does not.
    QLocale::c().toDouble(t, &ok);
    return ok;
}

// A picture size as the profile figures show it (numbers in the user's locale).
int size_of(const QString& text) {
    bool ok = false;
    // The user's locale is tried first, so group separators are accepted; other text goes to
    // read_int32.
    const int v = QLocale().toInt(text.trimmed(), &ok);
    return ok ? v : read_int32(text);
}

// The motion detector's share of changed pixels for a sensitivity: (100 - sens) / 50, at
// least 1 / 50, always with "." as decimal separator.
QString changed_pixels_percent(qint16 sens) {
    // Example: sens 50 gives 50 / 50 = "1", sens 0 gives "2". Sens 100 would give 0, so it is
    // raised to 1 and gives "0.02".
    int v = 100 - sens;
    if (v == 0) v = 1;
    return QString::number(double(v) / 50.0);
}

} // namespace

// Builds each Stored member from its Setting and registers the object for find(); the destructor
// removes it again, so the list holds only live objects.
Filter_Class::Filter_Class(QObject* parent)
    : QObject(parent), toActiv_(kTOactiv), toMode_(kTOMode), toPosition_(kTOPosition),
      toTransparent_(kTOtransparent), toFontbold_(kTOFontbold), toFontsize_(kTOFontsize),
      toFontname_(kTOFontname), toFreeText_(kTOfreeText), toForeColor_(kTOForeColor),
      toBackColor_(kTOBackColor), igmdActiv_(kIGMDactiv), igActiv_(kIGactiv), igPfad_(kIGPfad),
      igInterval_(kIGInterval), igDeletecount_(kIGDeletecount),
      igDeleteInterval_(kIGDeleteInterval), igDeleteMode_(kIGDeleteMode),
      igImageQuality_(kIGImageQuality), mdActiv_(kMDactiv), mdRedArea_(kMDRedArea),
      mdSens_(kMDSens) {
    instances().append(this);
}

Filter_Class::~Filter_Class() {
    instances().removeAll(this);
    // The keys are set only where Init_FilterClass gave a number, so an object whose number_ is 0
    // has nothing to unbind.
    if (number_ > 0) // the engine may outlive us: its filters keep running unbound
        for (const QString& key : {overlayKey_, grabberKey_, motionKey_})
            unbind_kit_filter(key);
}

Filter_Class* Filter_Class::find(const QString& webcam) {
    // The first match in construction order wins when two objects share a webcam name.
    for (Filter_Class* f : std::as_const(instances()))
        if (f->WebcamName == webcam) return f;
    return nullptr;
}

qint16 Filter_Class::initialisedCount() {
    return init_count();
}

// Resets the shared count, so the next Init_FilterClass hands out number 1 again.
void Filter_Class::resetCountForTests() {
    init_count() = 0;
}

// For the webcam "CAM" this gives "Init_FilterClass CAM", the section for both the settings and
// the log lines.
QString Filter_Class::section() const {
    return QStringLiteral("Init_FilterClass ") + WebcamName;
}

QDateTime Filter_Class::now() const {
    // A set clock_ function supplies the time instead of the system clock; FilterCheckStart stamps
    // lastSchedule_ with it.
    return clock_ ? clock_() : QDateTime::currentDateTime();
}

void Filter_Class::Init_FilterClass() {
    // The first line carries the section without its blank, the last one with it.
    log_debug(QStringLiteral("Init_FilterClass") + WebcamName,
              QStringLiteral("Start Init_FilterClass"));
    log_status(WebcamName, QStringLiteral("Initialisieren Filter Class ..."));

    qint16& count = init_count();
    // Saturates at 32767 instead of overflowing. From the fifth call on, only the error is logged:
    // number_ is not assigned and the kit is untouched. The status panel is still cleared and the
    // end line written.
    if (count < 32767) ++count;
    if (count >= 5) {
        log_error(section() + QStringLiteral(" / Init_FilterClass"),
                  QStringLiteral("Filter can't be used (with new Webcam), please restart the "
                                 "Software !"));
    } else {
        // The number picks one of the kit's numbered filter instances; for number 2 the overlay
        // key ends in "TextOverlayWME2\Settings", and the three names carry the same number.
        number_ = count;
        log_debug(section(), QStringLiteral("using Filternumber ") + QString::number(number_));
        overlayName_ = media::kitFilterName(media::KitFilter::TextOverlay, number_);
        grabberName_ = media::kitFilterName(media::KitFilter::ImageGrabber, number_);
        motionName_ = media::kitFilterName(media::KitFilter::MotionDetection, number_);
        const QString n = QString::number(number_);
        overlayKey_ = QStringLiteral("SOFTWARE\\MontiVision\\TextOverlayWME") + n +
                      QStringLiteral("\\Settings");
        grabberKey_ =
            QStringLiteral("SOFTWARE\\MontiVision\\GrabberWME") + n + QStringLiteral("\\Settings");
        motionKey_ = QStringLiteral("SOFTWARE\\MontiVision\\MotionDetectionWME") + n +
                     QStringLiteral("\\Settings");
        // A failed read returns at once, skipping the saves, clear_statuspanel and the end line.
        if (!readSettings()) return; // its Error line is written
        TOsave();
        IGsave();
        MDsave();
    }
    clear_statuspanel();
    log_debug(section(), QStringLiteral("Ende Init_FilterClass"));
}

bool Filter_Class::readSettings() {
    const QString s = section();
    toActiv_.load(s);
    toMode_.load(s);
    toPosition_.load(s);
    toTransparent_.load(s);
    toFontbold_.load(s);
    toFontsize_.load(s);
    toFontname_.load(s);
    toFreeText_.load(s);
    // A colour is checked as text before conversion. The first one that is no number stops the
    // read, so the colours and settings after it are not loaded.
    for (Stored<quint32>* member : {&toForeColor_, &toBackColor_}) {
        const Setting<quint32>& setting = member->setting();
        const QString text = setting.text(s);
        if (!is_colour_number(text)) {
            log_error(s + QStringLiteral(" / Init_FilterClass"),
                      QStringLiteral("Type mismatch: %1 = '%2'").arg(setting.key(), text));
            return false;
        }
        member->keep(read_colour(text));
    }
    igmdActiv_.load(s);
    igActiv_.load(s);
    igInterval_.load(s);
    // Only the upper bound kMaxKept is applied to the value read; setIGDeletecount also clamps at
    // 0.
    igDeletecount_.keep(std::min(kIGDeletecount.read(s), kMaxKept));
    igDeleteInterval_.load(s);
    igDeleteMode_.load(s);
    igImageQuality_.load(s);

    const QString defaultFolder =
        path_join(working_folder(), QStringLiteral("Grabber/") + WebcamName);
    // The default folder is only the fallback for the stored path. It is created below whenever it
    // is missing, even when the stored path points elsewhere.
    igPfad_.load(s, defaultFolder);
    if (!folder_exists(defaultFolder)) {
        log_status(QStringLiteral("Tavi"),
                   languages().text(53) + defaultFolder + languages().text(54));
        QDir().mkdir(defaultFolder); // one level: Grabber/ itself is made at start-up
    }

    mdActiv_.load(s);
    mdRedArea_.load(s);
    mdSens_.load(s);
    return true;
}

// ---- Setters ------------------------------------------------------------------------------

void Filter_Class::setTOactiv(bool on) {
    // Each setter stores its value under this object's section through its Stored member.
    toActiv_.set(section(), on);
}
void Filter_Class::setTOMode(qint16 v) {
    toMode_.set(section(), v);
}
void Filter_Class::setTOPosition(qint16 v) {
    toPosition_.set(section(), v);
}
void Filter_Class::setTOtransparent(bool on) {
    toTransparent_.set(section(), on);
}
void Filter_Class::setTOFontbold(bool on) {
    toFontbold_.set(section(), on);
}
void Filter_Class::setTOFontsize(qint16 v) {
    toFontsize_.set(section(), v);
}
void Filter_Class::setTOFontname(const QString& v) {
    toFontname_.set(section(), v);
}
void Filter_Class::setTOfreeText(const QString& v) {
    toFreeText_.set(section(), v);
}
void Filter_Class::setTOForeColor(quint32 v) {
    toForeColor_.set(section(), v);
}
void Filter_Class::setTOBackColor(quint32 v) {
    toBackColor_.set(section(), v);
}
void Filter_Class::setIGMDactiv(bool on) {
    igmdActiv_.set(section(), on);
}
void Filter_Class::setIGactiv(bool on) {
    igActiv_.set(section(), on);
}
void Filter_Class::setIGPfad(const QString& v) {
    igPfad_.set(section(), v);
}
void Filter_Class::setIGInterval(qint32 v) {
    igInterval_.set(section(), v);
}
void Filter_Class::setIGDeletecount(qint32 v) {
    // Clamped to 0 .. kMaxKept; for example -5 is stored as 0.
    igDeletecount_.set(section(), std::clamp(v, 0, kMaxKept));
}
void Filter_Class::setIGDeleteInterval(qint32 v) {
    igDeleteInterval_.set(section(), v);
}
void Filter_Class::setIGDeleteMode(qint16 v) {
    igDeleteMode_.set(section(), v);
}
void Filter_Class::setIGImageQuality(qint16 v) {
    // Clamped to 0 .. 100, so 150 is stored as 100.
    igImageQuality_.set(section(), std::clamp<qint16>(v, 0, 100));
}
void Filter_Class::setMDactiv(bool on) {
    mdActiv_.set(section(), on);
}
void Filter_Class::setMDRedArea(bool on) {
    mdRedArea_.set(section(), on);
}
void Filter_Class::setMDSens(qint16 v) {
    // Clamped to 0 .. 100; MDsave turns the sensitivity into two kit values.
    mdSens_.set(section(), std::clamp<qint16>(v, 0, 100));
}

// ---- The kit ------------------------------------------------------------------------------

void Filter_Class::TOsave() {
    Trace trace(section(), QStringLiteral("TOsave"));
    // number_ is 0 until Init_FilterClass hands out a number, and it stays 0 for objects from the
    // fifth call on.
    if (number_ == 0) return; // no filter of its own
    const QString& k = overlayKey_;
    // Switches the filter off and lets events run before the new values go in; the enable flag is
    // then written ahead of the rest.
    write_kit_value(k, QStringLiteral("EnableTextoverlay"), false);
    let_events_run();
    write_kit_value(k, QStringLiteral("EnableTextoverlay"), toActiv_.get());
    write_kit_value(k, QStringLiteral("OverlayMode"), short_value(toMode_));
    // Fixed at 0; the user's choice goes to RelativePosition.
    write_kit_value(k, QStringLiteral("PositionMode"), 0);
    write_kit_value(k, QStringLiteral("RelativePosition"), short_value(toPosition_));
    write_kit_value(k, QStringLiteral("UseTransparentBackground"), toTransparent_.get());
    write_kit_value(k, QStringLiteral("UseBoldFont"), toFontbold_.get());
    write_kit_value(k, QStringLiteral("FontSize"), short_value(toFontsize_));
    write_kit_value(k, QStringLiteral("FontTypeFace"), toFontname_.get());
    write_kit_value(k, QStringLiteral("Text"), toFreeText_.get());
    // Follows the loaded language's date and time format.
    write_kit_value(k, QStringLiteral("DateTimeFormat"), languages().date_time_format());
    for (const auto& [sub, colour] :
         {std::pair{QStringLiteral("\\BackgroundColor"), toBackColor_.get()},
          std::pair{QStringLiteral("\\ForegroundColor"), toForeColor_.get()}}) {
        // Example: 0x336699 gives Blue 153 (0x99), Green 102 (0x66) and Red 51 (0x33).
        write_kit_value(k + sub, QStringLiteral("Blue"), int(colour & 0xFF));
        write_kit_value(k + sub, QStringLiteral("Green"), int((colour >> 8) & 0xFF));
        write_kit_value(k + sub, QStringLiteral("Red"), int((colour >> 16) & 0xFF));
    }
}

void Filter_Class::IGsave() {
    Trace trace(section(), QStringLiteral("IGsave"));
    if (number_ == 0) return;
    const QString& k = grabberKey_;
    write_kit_value(k, QStringLiteral("EnableImagegrabber"), false);
    let_events_run();
    write_kit_value(k, QStringLiteral("EnableImagegrabber"), igActiv_.get());
    write_kit_value(k, QStringLiteral("Path"), igPfad_.get());
    write_kit_value(k, QStringLiteral("JPEGImageQuality"), short_value(igImageQuality_));
    // The file format is fixed at 1, and Trigger is written as the text "0".
    write_kit_value(k, QStringLiteral("FileFormat"), 1);
    write_kit_value(k, QStringLiteral("Trigger"), QStringLiteral("0"));
}

void Filter_Class::MDsave() {
    Trace trace(section(), QStringLiteral("MDsave"));
    if (number_ == 0) return;
    const QString& k = motionKey_;
    write_kit_value(k, QStringLiteral("EnableMotiondetection"), false);
    let_events_run();
    write_kit_value(k, QStringLiteral("NumberOfPostRollFrames"), kPostRollFrames);
    write_kit_value(k, QStringLiteral("EnableMotiondetection"), mdActiv_.get());
    write_kit_value(k, QStringLiteral("VisualizeMotionAreas"), mdRedArea_.get());
    // The raw sensitivity is written as the luma difference, and its percent goes to region 0:
    // sens 50 gives 50 and "1".
    write_kit_value(k, QStringLiteral("MinimumPixelLumaDifference"), short_value(mdSens_));
    write_kit_value(k + QStringLiteral("\\Regions\\0"),
                    QStringLiteral("MinimumNumberOfChangedPixelsInPercent"),
                    changed_pixels_percent(mdSens_));
    write_kit_value(k, QStringLiteral("Record"), QStringLiteral("0"));
}

bool Filter_Class::FilterCheckStart(media::MediaEngine& engine) {
    Trace trace(section(), QStringLiteral("FilterCheckStart"));
    // Without a video source it succeeds at once and leaves the plugins alone.
    if (!engine.hasVideoSource()) return true; // no pictures to filter
    // Every transform plugin is removed before attaching, so a repeated start does not stack
    // filters; with number 0 the engine is left with none.
    media::registerKitFilters();
    engine.removeAllTransformPlugins();
    if (number_ == 0) return true; // nothing to attach
    // Drops the old filter objects from the keys before new ones are bound.
    for (const QString& key : {overlayKey_, grabberKey_, motionKey_})
        unbind_kit_filter(key);

    // Adds the plugin by name and binds it to its key. A failure is recorded on the trace and
    // makes FilterCheckStart return false; filters attached earlier stay.
    auto attach = [&](const QString& name, const QString& key) {
        const std::shared_ptr<media::FrameFilter> filter = engine.addTransformPlugin(name);
        if (!filter) {
            trace.fail(QStringLiteral("The filter \"%1\" cannot be attached.").arg(name));
            return false;
        }
        bind_kit_filter(key, filter);
        return true;
    };

    // Attaches in the order motion detection, text overlay, image grabber. The grabber is gated by
    // igmdActiv_, not igActiv_.
    if (mdActiv_) {
        log_status(WebcamName, QStringLiteral("FilterCheckStart MD"));
        if (!attach(motionName_, motionKey_)) return false;
    }
    if (toActiv_) {
        log_status(WebcamName, QStringLiteral("FilterCheckStart TO"));
        if (!attach(overlayName_, overlayKey_)) return false;
    }
    if (igmdActiv_) {
        // The size of the stream's pictures: the profile's, else the source's, else 320 x 240.
        ProfileInfo info;
        if (EncoderView* encoder = find_encoder_view(WebcamName)) info = encoder->profileInfo();
        // Example: profile width "640" with height 0 and capture height "480" gives 640 x 480;
        // when all are 0, 320 x 240.
        int w = size_of(info.VideoWidth);
        int h = size_of(info.VideoHeight);
        if (w == 0) w = size_of(info.CaptureWidth);
        if (h == 0) h = size_of(info.CaptureHeight);
        if (w == 0) w = 320;
        if (h == 0) h = 240;
        const QString& k = grabberKey_;
        // The output size and the capture region get the same width and height.
        write_kit_value(k, QStringLiteral("DontUseCounter"), 1);
        write_kit_value(k, QStringLiteral("OutputImageWidth"), w);
        write_kit_value(k, QStringLiteral("OutputImageHeight"), h);
        write_kit_value(k + QStringLiteral("\\CaptureRegion"), QStringLiteral("Width"), w);
        write_kit_value(k + QStringLiteral("\\CaptureRegion"), QStringLiteral("Height"), h);
        log_status(WebcamName, QStringLiteral("FilterCheckStart IG"));
        if (!attach(grabberName_, grabberKey_)) return false;
        // Stamped only once the grabber is attached.
        lastSchedule_ = now();
    }
    return true;
}
