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
    const QString text = languages().text(n);
    return text.isEmpty() ? german : text;
}

// A stored whole number that cannot be converted ends the loading (as a failed type
// conversion would); the properties after it keep their values.
template <typename T> T strict(const Setting<T>& setting, const QString& section, T def) {
    const QString text = setting.text(section, def);
    const std::optional<qint32> value = read_int32_strict(text);
    if (!value || *value < std::numeric_limits<T>::min() || *value > std::numeric_limits<T>::max())
        throw std::runtime_error(
            QStringLiteral("Type mismatch (%1 = \"%2\")").arg(setting.key(), text).toStdString());
    return T(*value);
}

// A setter's usual work, in Stored<T>'s order (core/setting.h): the value in memory, then
// the key.
template <typename T, typename V>
void store(const QString& section, const Setting<T>& setting, T& member, const V& value) {
    member = T(value);
    setting.write(section, member);
}

// Creates one folder level; false when it is missing afterwards.
bool make_folder(const QString& path) {
    if (QFileInfo(path).isDir()) return true;
    QDir().mkdir(path);
    return QFileInfo(path).isDir();
}

} // namespace

namespace {
EncoderWindowQueries* installed_window_queries = nullptr;
} // namespace

EncoderWindowSignals& Encoder_Class::windowSignals() {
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

Encoder_Class::Encoder_Class(QObject* parent)
    : QObject(parent), engine_(std::make_unique<media::MediaEngine>()),
      push_(new EncoderPush(this)), sources_(std::make_unique<EncoderSources>(*this, *engine_)) {
    connectEngine();
    register_encoder_view(this);
}

Encoder_Class::~Encoder_Class() {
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
    const QString s = section();
    push_->load(s);
    profilDirIndex_ = strict(kProfilDirIndex, s, qint16(1));
    descAuthor_ = kDescAuthor.read(s);
    descCopyright_ = kDescCopyright.read(
        s, language_default(kDefaultCopyright,
                            QStringLiteral("Copyright (c) beim Betreiber der Kamera")));
    descDescription_ = kDescDescription.read(
        s, language_default(kDefaultDescription,
                            QStringLiteral("Tavi – Webcam-Übertragung für Linux")));
    descRating_ = kDescRating.read(s);
    descTitle_ = kDescTitle.read(s, s);

    encodeVideo_ = kEncodeVideo.read(s);
    encodeAudio_ = kEncodeAudio.read(s);
    encodeDatei_ = kEncodeDatei.read(s);
    encodeDateiSchleife_ = kEncodeDateiSchleife.read(s);

    videoDriver_ = kVideoDriver.read(s);
    audioDriver_ = kAudioDriver.read(s);
    dateiDriver_ = kDateiDriver.read(s, shipped_path(QStringLiteral("Templates/Sample.wmv")));
    profile_ = kProfile.read(s);

    pullPort_ = strict(kPullPort, s, qint32(8080 + WebcamIndex));

    audioVideoPfad_ = kAudioVideoPfad.read(s, path_join(recordings_folder(), WebcamName));
    if (!make_folder(audioVideoPfad_))
        throw std::runtime_error(
            QStringLiteral("Path not found: %1").arg(audioVideoPfad_).toStdString());

    fileDuration_ = strict(kFileDuration, s, qint32(60));
    fileSize_ = strict(kFileSize, s, qint32(4096));

    optimization_ = kOptimization.read(s);
    autowach_ = kAutowach.read(s);
    autowachtage_ = strict(kAutowachtage, s, qint16(0));
    autostart_ = kAutostart.read(s);
    if (autowach_) session_ = true;

    tvInput_ = kTVInput.read(s);
    tvKanal_ = kTVKanal.read(s);
}

void Encoder_Class::setTVInput(qint16 v) {
    store(section(), kTVInput, tvInput_, v);
}

void Encoder_Class::setTVKanal(qint16 v) {
    store(section(), kTVKanal, tvKanal_, v);
}

void Encoder_Class::setAutostart(bool on) {
    store(section(), kAutostart, autostart_, on);
}

void Encoder_Class::setAutowach(bool on) {
    kAutowach.write(section(), on);
    autowach_ = on;
    if (on) session_ = true; // without a state display
}

void Encoder_Class::setAutowachtage(qint16 v) {
    store(section(), kAutowachtage, autowachtage_, v);
}

void Encoder_Class::setOptimization(qint16 v) {
    store(section(), kOptimization, optimization_, v);
}

void Encoder_Class::setProfilDirIndex(qint16 v) {
    store(section(), kProfilDirIndex, profilDirIndex_, v);
}

void Encoder_Class::setDesc_Title(const QString& v) {
    store(section(), kDescTitle, descTitle_, v);
}

void Encoder_Class::setDesc_Author(const QString& v) {
    store(section(), kDescAuthor, descAuthor_, v);
}

void Encoder_Class::setDesc_Copyright(const QString& v) {
    store(section(), kDescCopyright, descCopyright_, v);
}

void Encoder_Class::setDesc_Description(const QString& v) {
    store(section(), kDescDescription, descDescription_, v);
}

void Encoder_Class::setDesc_Rating(const QString& v) {
    store(section(), kDescRating, descRating_, v);
}

void Encoder_Class::setEncode_Video(bool on) {
    store(section(), kEncodeVideo, encodeVideo_, on);
}

void Encoder_Class::setEncode_Audio(bool on) {
    store(section(), kEncodeAudio, encodeAudio_, on);
}

void Encoder_Class::setEncode_Datei(bool on) {
    store(section(), kEncodeDatei, encodeDatei_, on);
}

void Encoder_Class::setEncode_Datei_Schleife(bool on) {
    store(section(), kEncodeDateiSchleife, encodeDateiSchleife_, on);
}

void Encoder_Class::setVideoDriver(const QString& v) {
    store(section(), kVideoDriver, videoDriver_, v);
}

void Encoder_Class::setAudioDriver(const QString& v) {
    store(section(), kAudioDriver, audioDriver_, v);
}

void Encoder_Class::setDateiDriver(const QString& path) {
    if (QFileInfo(path).isFile()) {
        kDateiDriver.write(section(), path);
        dateiDriver_ = path;
        return;
    }
    if (!encodeDatei_) return;
    log_error(section(), QStringLiteral("Datei '") + path + QStringLiteral("' existiert nicht !"));
    setEncode_Datei(false);
}

void Encoder_Class::setProfile(const QString& v) {
    store(section(), kProfile, profile_, v);
}

void Encoder_Class::setPull_Port(qint32 v) {
    store(section(), kPullPort, pullPort_, v);
}

void Encoder_Class::setAudioVideoPfad(const QString& v) {
    kAudioVideoPfad.write(section(), v);
    if (!make_folder(v)) {
        log_error(section() + QStringLiteral(" / AudioVideoPfad"),
                  QStringLiteral("Path not found: ") + v);
        return;
    }
    audioVideoPfad_ = v;
}

void Encoder_Class::setAudioVideoFilename(const QString& v) {
    store(section(), kAudioVideoFilename, audioVideoFilename_, v);
}

void Encoder_Class::setFileDuration(qint32 v) {
    store(section(), kFileDuration, fileDuration_, v);
}

void Encoder_Class::setFileSize(qint32 v) {
    store(section(), kFileSize, fileSize_, v);
}

void Encoder_Class::setSession(bool on) {
    session_ = on;
    set_DateiState(on ? QStringLiteral("READY") : QStringLiteral("NONE"), state_colour::kNone);
}
