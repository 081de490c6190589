// The encoder's stored settings: declarations, loading and the setters' side effects.

#include "webcam/encoder_class.h"

#include "core/funktionen.h"
#include "core/languages.h"
#include "core/logs.h"
#include "core/setting.h"
#include "platform/media/media_engine.h"
#include "platform/program_folder.h"
#include "webcam/encoder_push.h"
#include "webcam/encoder_sources.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <stdexcept>

namespace {

// Section "Encoder_Class " + webcam name.
const Setting<qint16> kTVInput{"mvarTVInput", -1};
const Setting<qint16> kTVKanal{"mvarTVKanal", -1};
const Setting<bool> kAutostart{"mvarAutostart", false};
const Setting<bool> kAutowach{"mvarAutowach", false};
const Setting<qint16> kAutowachtage{"mvarAutowachtage", 0};
const Setting<qint16> kOptimization{"mvarOptimization", 1};
const Setting<qint16> kProfilDirIndex{"mvarProfilDirIndex", 1};
const Setting<QString> kDescTitle{"mvarDesc_Title"}; // default: the section's name
const Setting<QString> kDescAuthor{"mvarDesc_Author", QStringLiteral("Tavi")};
const Setting<QString> kDescCopyright{"mvarDesc_Copyright"};     // default: T134
const Setting<QString> kDescDescription{"mvarDesc_Description"}; // default: T135
const Setting<QString> kDescRating{"mvarDesc_Rating", QStringLiteral("Powered by Tavi")};
const Setting<bool> kEncodeVideo{"mvarEncode_Video", true};
const Setting<bool> kEncodeAudio{"mvarEncode_Audio", false};
const Setting<bool> kEncodeDatei{"mvarEncode_Datei", false};
const Setting<bool> kEncodeDateiSchleife{"mvarEncode_Datei_Schleife", false};
const Setting<QString> kVideoDriver{"mvarVideoDriver", QStringLiteral("Default_Video_Device")};
const Setting<QString> kAudioDriver{"mvarAudioDriver", QStringLiteral("Default_Audio_Device")};
const Setting<QString> kDateiDriver{"mvarDateiDriver"}; // default: Templates/Sample.wmv
const Setting<QString> kProfile{"mvarProfile",
                                QStringLiteral("Tavi-wmv7 Liveübertragung - (ISDN 64 Kbit)")};
const Setting<qint32> kPullPort{"mvarPull_Port"};             // default: 8080 + slot
const Setting<QString> kAudioVideoPfad{"mvarAudioVideoPfad"}; // default: Files/<webcam>
const Setting<QString> kAudioVideoFilename{"mvarAudioVideoFilename", QString()};
const Setting<qint32> kFileDuration{"mvarFileDuration", 60};
const Setting<qint32> kFileSize{"mvarFileSize", 4096};

// The description a viewer's player shows, by default in the program's language.
constexpr int kDefaultCopyright = 134;
constexpr int kDefaultDescription = 135;

// Text n of the language file; german when the file has none.
QString language_default(int n, const QString& german) {
    // An empty language text falls back to the given German text.
    const QString text = languages().text(n);
    return text.isEmpty() ? german : text;
}

// A stored whole number that cannot be converted ends the loading (as a failed type
// conversion would); the properties after it keep their values.
template <typename T> T strict(const Setting<T>& setting, const QString& section, T def) {
    const QString text = setting.text(section, def);
    const std::optional<qint32> value = read_int32_strict(text);
    // The text must convert to a 32-bit whole number that also fits T: for a qint16 setting,
    // "40000" or "abc" throws. The throw ends loadSettings, and the settings after it keep their
    // construction values.
    if (!value || *value < std::numeric_limits<T>::min() || *value > std::numeric_limits<T>::max())
        throw std::runtime_error(
            QStringLiteral("Type mismatch (%1 = \"%2\")").arg(setting.key(), text).toStdString());
    return T(*value);
}

// Creates one folder level; false when it is missing afterwards.
bool make_folder(const QString& path) {
    // Only the last level is created; a missing parent makes mkdir fail, and the function then
    // gives false.
    if (QFileInfo(path).isDir()) return true;
    QDir().mkdir(path);
    return QFileInfo(path).isDir();
}

} // namespace

namespace {
// Null until setWindowQueries is called; windowQueries then falls back to a default-constructed
// object.
EncoderWindowQueries* installed_window_queries = nullptr;
} // namespace

EncoderWindowSignals& Encoder_Class::windowSignals() {
    // One signal object shared by every encoder.
    static EncoderWindowSignals news;
    return news;
}

EncoderWindowQueries& Encoder_Class::windowQueries() {
    static EncoderWindowQueries none;
    return installed_window_queries ? *installed_window_queries : none;
}

void Encoder_Class::setWindowQueries(EncoderWindowQueries* queries) {
    installed_window_queries = queries;
}

// sources_ receives *engine_, so engine_ has to be constructed first; the member declaration order
// decides that, not the order of this list.
Encoder_Class::Encoder_Class(QObject* parent)
    : QObject(parent), engine_(std::make_unique<media::MediaEngine>()),
      push_(new EncoderPush(this)), sources_(std::make_unique<EncoderSources>(*this, *engine_)),
      tvInput_(kTVInput), tvKanal_(kTVKanal), autostart_(kAutostart), autowach_(kAutowach),
      autowachtage_(kAutowachtage), optimization_(kOptimization), profilDirIndex_(kProfilDirIndex),
      descTitle_(kDescTitle), descAuthor_(kDescAuthor), descCopyright_(kDescCopyright),
      descDescription_(kDescDescription), descRating_(kDescRating), encodeVideo_(kEncodeVideo),
      encodeAudio_(kEncodeAudio), encodeDatei_(kEncodeDatei),
      encodeDateiSchleife_(kEncodeDateiSchleife), videoDriver_(kVideoDriver),
      audioDriver_(kAudioDriver), dateiDriver_(kDateiDriver), profile_(kProfile),
      pullPort_(kPullPort), audioVideoPfad_(kAudioVideoPfad),
      audioVideoFilename_(kAudioVideoFilename), fileDuration_(kFileDuration), fileSize_(kFileSize) {
    connectEngine();
    register_encoder_view(this);
}

Encoder_Class::~Encoder_Class() {
    // Undoes the registration made in the constructor.
    unregister_encoder_view(this);
}

ProfileInfo Encoder_Class::profileInfo() {
    return sources_->get_profile_info();
}

QString Encoder_Class::section() const {
    return QStringLiteral("Encoder_Class ") + WebcamName;
}

void Encoder_Class::setPartners(EncoderFilters* filters, EncoderWebPage* page) {
    filters_ = filters;
    page_ = page;
}

// Loading, in the stored order. Values are taken as stored: the setters' checks and state
// displays do not run here.
void Encoder_Class::loadSettings() {
    // The section comes from WebcamName, so the name must be set before loading, as
    // Controller_Class's create does.
    const QString s = section();
    push_->load(s);
    // Values read through strict are taken with keep, which does not run the setter.
    profilDirIndex_.keep(strict(kProfilDirIndex, s, qint16(1)));
    descAuthor_.load(s);
    descCopyright_.load(
        s, language_default(kDefaultCopyright,
                            QStringLiteral("Copyright (c) beim Betreiber der Kamera")));
    descDescription_.load(s,
                          language_default(kDefaultDescription,
                                           QStringLiteral("Tavi – Webcam-Übertragung für Linux")));
    descRating_.load(s);
    // The default title is the section itself, for example "Encoder_Class WEBCAM 1".
    descTitle_.load(s, s);

    encodeVideo_.load(s);
    encodeAudio_.load(s);
    encodeDatei_.load(s);
    encodeDateiSchleife_.load(s);

    videoDriver_.load(s);
    audioDriver_.load(s);
    dateiDriver_.load(s, shipped_path(QStringLiteral("Templates/Sample.wmv")));
    profile_.load(s);

    // Example: slot 2 defaults to port 8082.
    pullPort_.keep(strict(kPullPort, s, qint32(8080 + WebcamIndex)));

    audioVideoPfad_.load(s, path_join(recordings_folder(), WebcamName));
    // A folder that cannot be made throws, and the settings from fileDuration onward keep their
    // construction values.
    if (!make_folder(audioVideoPfad_))
        throw std::runtime_error(
            QStringLiteral("Path not found: %1").arg(audioVideoPfad_.get()).toStdString());

    fileDuration_.keep(strict(kFileDuration, s, qint32(60)));
    fileSize_.keep(strict(kFileSize, s, qint32(4096)));

    optimization_.load(s);
    autowach_.load(s);
    autowachtage_.keep(strict(kAutowachtage, s, qint16(0)));
    autostart_.load(s);
    // Setting session_ directly skips the state display that setSession would show.
    if (autowach_) session_ = true;

    tvInput_.load(s);
    tvKanal_.load(s);
}

void Encoder_Class::setTVInput(qint16 v) {
    tvInput_.set(section(), v);
}

void Encoder_Class::setTVKanal(qint16 v) {
    tvKanal_.set(section(), v);
}

void Encoder_Class::setAutostart(bool on) {
    autostart_.set(section(), on);
}

void Encoder_Class::setAutowach(bool on) {
    autowach_.set(section(), on);
    if (on) session_ = true; // without a state display
}

void Encoder_Class::setAutowachtage(qint16 v) {
    autowachtage_.set(section(), v);
}

void Encoder_Class::setOptimization(qint16 v) {
    optimization_.set(section(), v);
}

void Encoder_Class::setProfilDirIndex(qint16 v) {
    profilDirIndex_.set(section(), v);
}

void Encoder_Class::setDesc_Title(const QString& v) {
    descTitle_.set(section(), v);
}

void Encoder_Class::setDesc_Author(const QString& v) {
    descAuthor_.set(section(), v);
}

void Encoder_Class::setDesc_Copyright(const QString& v) {
    descCopyright_.set(section(), v);
}

void Encoder_Class::setDesc_Description(const QString& v) {
    descDescription_.set(section(), v);
}

void Encoder_Class::setDesc_Rating(const QString& v) {
    descRating_.set(section(), v);
}

void Encoder_Class::setEncode_Video(bool on) {
    encodeVideo_.set(section(), on);
}

void Encoder_Class::setEncode_Audio(bool on) {
    encodeAudio_.set(section(), on);
}

void Encoder_Class::setEncode_Datei(bool on) {
    encodeDatei_.set(section(), on);
}

void Encoder_Class::setEncode_Datei_Schleife(bool on) {
    encodeDateiSchleife_.set(section(), on);
}

void Encoder_Class::setVideoDriver(const QString& v) {
    videoDriver_.set(section(), v);
}

void Encoder_Class::setAudioDriver(const QString& v) {
    audioDriver_.set(section(), v);
}

void Encoder_Class::setDateiDriver(const QString& path) {
    // An existing file is stored.
    if (QFileInfo(path).isFile()) {
        dateiDriver_.set(section(), path);
        return;
    }
    // A missing file is not stored; it matters only while the file source is on, which is then
    // switched off with an Error line.
    if (!encodeDatei_) return;
    log_error(section(), QStringLiteral("Datei '") + path + QStringLiteral("' existiert nicht !"));
    setEncode_Datei(false);
}

void Encoder_Class::setProfile(const QString& v) {
    profile_.set(section(), v);
}

void Encoder_Class::setPull_Port(qint32 v) {
    pullPort_.set(section(), v);
}

// The one setter that stores a value it may not take: the folder is written as given, so
// that the next start tries it again, while a folder that cannot be made leaves the one in
// use.
void Encoder_Class::setAudioVideoPfad(const QString& v) {
    kAudioVideoPfad.write(section(), v);
    if (!make_folder(v)) {
        log_error(section() + QStringLiteral(" / AudioVideoPfad"),
                  QStringLiteral("Path not found: ") + v);
        return;
    }
    // Only keep here, since the value was already written above.
    audioVideoPfad_.keep(v);
}

void Encoder_Class::setAudioVideoFilename(const QString& v) {
    audioVideoFilename_.set(section(), v);
}

void Encoder_Class::setFileDuration(qint32 v) {
    fileDuration_.set(section(), v);
}

void Encoder_Class::setFileSize(qint32 v) {
    fileSize_.set(section(), v);
}

void Encoder_Class::setSession(bool on) {
    session_ = on;
    // Each change shows the file state, READY when on and NONE when off.
    set_DateiState(on ? QStringLiteral("READY") : QStringLiteral("NONE"), state_colour::kNone);
}
