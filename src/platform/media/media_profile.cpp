/*
 * Reads and writes encoding profiles as XML and checks them before encoding. load parses into a
 * temporary and copies it over this object only on success, so a failed load leaves the earlier
 * settings in place and sets only the error text. toXml writes a profile element with a nested
 * audience element holding video and audio elements. validate stores its verdict in the error text
 * as well as returning it. The display helpers use FFmpeg's codec tables to name the encoders.
 */
#include "platform/media/media_profile.h"

#include "platform/media/ffmpeg_util.h"

#include <QFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace media {

namespace {

// Missing or non-numeric attributes yield the fallback, so a profile file may leave any numeric
// setting out.
int intAttr(const QXmlStreamAttributes& a, const char* key, int fallback) {
    bool ok = false;
    const int v = a.value(QLatin1String(key)).toInt(&ok);
    return ok ? v : fallback;
}

} // namespace

bool MediaProfile::load(const QString& path) {
    m_error.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("cannot open ") + path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    // Filled while parsing so that a file that fails halfway never changes this object.
    MediaProfile p;
    bool sawProfile = false;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        // Only start tags matter; elements are matched by name wherever they nest, and a repeated
        // element overwrites the earlier values.
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        const auto a = xml.attributes();
        if (xml.name() == QLatin1String("profile")) {
            sawProfile = true;
            p.m_name = a.value(QLatin1String("name")).toString();
            p.m_description = a.value(QLatin1String("description")).toString();
            p.m_maxPacketSize = intAttr(a, "packetsize", 8096);
        } else if (xml.name() == QLatin1String("video")) {
            auto& v = p.m_audience;
            v.videoCodec = a.value(QLatin1String("codec")).toString();
            v.videoWidth = intAttr(a, "width", 0);
            v.videoHeight = intAttr(a, "height", 0);
            v.videoBitrate = intAttr(a, "bitrate", 0);
            v.videoFrameRate = intAttr(a, "framerate", 15000);
            v.videoBufferWindow = intAttr(a, "bufferwindow", 3000);
            // The file gives the distance in milliseconds and the profile keeps 100-nanosecond
            // units: the default 10000 ms becomes 100000000, which is 10 s.
            v.keyFrameDistance = int64_t(intAttr(a, "keyframedistance", 10000)) * 10000;
            v.videoSharpness = intAttr(a, "sharpness", 50);
            v.videoQuality = intAttr(a, "quality", 0);
            // Only the exact value "vbr" selects quality-based coding; anything else, or no
            // attribute, means constant bitrate.
            v.videoBitrateMode = a.value(QLatin1String("mode")) == QLatin1String("vbr")
                                     ? BitrateMode::QualityVariable
                                     : BitrateMode::Constant;
        } else if (xml.name() == QLatin1String("audio")) {
            auto& v = p.m_audience;
            v.audioCodec = a.value(QLatin1String("codec")).toString();
            v.audioBitrate = intAttr(a, "bitrate", 0);
            v.audioSampleRate = intAttr(a, "samplerate", 22050);
            v.audioChannels = intAttr(a, "channels", 1);
        }
    }
    // A file is rejected when the XML is broken, when it has no profile element, or when the
    // profile has no name.
    if (xml.hasError() || !sawProfile || p.m_name.isEmpty()) {
        m_error = path + QStringLiteral(": not a profile file") +
                  (xml.hasError() ? QStringLiteral(" (") + xml.errorString() + QLatin1Char(')')
                                  : QString());
        return false;
    }
    // Assigning p also carries over its empty error text, clearing the error set at the start of
    // the call.
    p.m_filePath = path;
    *this = p;
    return true;
}

QByteArray MediaProfile::toXml() const {
    QByteArray out;
    QXmlStreamWriter xml(&out);
    const auto& v = m_audience;
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("profile"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1"));
    xml.writeAttribute(QStringLiteral("name"), m_name);
    xml.writeAttribute(QStringLiteral("description"), m_description);
    xml.writeAttribute(QStringLiteral("audio"),
                       hasAudio() ? QStringLiteral("yes") : QStringLiteral("no"));
    xml.writeAttribute(QStringLiteral("packetsize"), QString::number(m_maxPacketSize));
    // The audience element closes at the first writeEndElement below; the empty video and audio
    // elements need no end call.
    xml.writeStartElement(QStringLiteral("audience"));
    xml.writeAttribute(QStringLiteral("totalbitrate"), QString::number(totalBitrate()));
    if (hasVideo()) {
        xml.writeEmptyElement(QStringLiteral("video"));
        xml.writeAttribute(QStringLiteral("codec"), v.videoCodec);
        xml.writeAttribute(QStringLiteral("name"), videoCodecName());
        xml.writeAttribute(QStringLiteral("width"), QString::number(v.videoWidth));
        xml.writeAttribute(QStringLiteral("height"), QString::number(v.videoHeight));
        xml.writeAttribute(QStringLiteral("bitrate"), QString::number(v.videoBitrate));
        xml.writeAttribute(QStringLiteral("framerate"), QString::number(v.videoFrameRate));
        xml.writeAttribute(QStringLiteral("bufferwindow"), QString::number(v.videoBufferWindow));
        // Converted back to milliseconds, the unit load expects, so a written file reads back with
        // the same distance.
        xml.writeAttribute(QStringLiteral("keyframedistance"),
                           QString::number(v.keyFrameDistance / 10000));
        xml.writeAttribute(QStringLiteral("sharpness"), QString::number(v.videoSharpness));
        xml.writeAttribute(QStringLiteral("quality"), QString::number(v.videoQuality));
        xml.writeAttribute(QStringLiteral("mode"),
                           v.videoBitrateMode == BitrateMode::QualityVariable
                               ? QStringLiteral("vbr")
                               : QStringLiteral("cbr"));
    }
    if (hasAudio()) {
        xml.writeEmptyElement(QStringLiteral("audio"));
        xml.writeAttribute(QStringLiteral("codec"), v.audioCodec);
        xml.writeAttribute(QStringLiteral("name"), audioCodecName());
        xml.writeAttribute(QStringLiteral("format"), audioFormatDescription());
        xml.writeAttribute(QStringLiteral("bitrate"), QString::number(v.audioBitrate));
        xml.writeAttribute(QStringLiteral("samplerate"), QString::number(v.audioSampleRate));
        xml.writeAttribute(QStringLiteral("channels"), QString::number(v.audioChannels));
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

// The checks run in order and only the first failure is reported; audio is checked only when video
// passed, and packet size last.
QString MediaProfile::validate() {
    const auto& v = m_audience;
    QString e;
    if (m_name.trimmed().isEmpty())
        e = QStringLiteral("the profile has no name");
    else if (!hasVideo() && !hasAudio())
        e = QStringLiteral("the profile has neither video nor audio");
    else if (hasVideo()) {
        // A width and height of 0 together mean the source size; one zero without the other is
        // rejected.
        if (v.videoWidth < 0 || v.videoHeight < 0 || v.videoWidth > 4096 || v.videoHeight > 4096 ||
            (v.videoWidth == 0) != (v.videoHeight == 0))
            e = QStringLiteral("video size out of range");
        else if (v.videoFrameRate < 1000 || v.videoFrameRate > 60000)
            e = QStringLiteral("frame rate out of range (1 to 60 frames/s)");
        else if (v.videoBitrateMode == BitrateMode::Constant &&
                 (v.videoBitrate < 8000 || v.videoBitrate > 20000000))
            e = QStringLiteral("video bitrate out of range");
        else if (v.videoBitrateMode == BitrateMode::QualityVariable &&
                 (v.videoQuality < 1 || v.videoQuality > 100))
            e = QStringLiteral("compression quality out of range");
        else if (v.videoBufferWindow < 0 || v.videoBufferWindow > 60000)
            e = QStringLiteral("buffer window out of range");
        else if (v.keyFrameDistance < 10000000 / 2 || v.keyFrameDistance > 600LL * 10000000)
            e = QStringLiteral("key frame distance out of range");
        else if (v.videoSharpness < 0 || v.videoSharpness > 100)
            e = QStringLiteral("sharpness out of range");
    }
    if (e.isEmpty() && hasAudio() &&
        (v.audioBitrate < 24000 || v.audioSampleRate < 8000 || v.audioSampleRate > 48000 ||
         v.audioChannels < 1 || v.audioChannels > 2))
        e = QStringLiteral("audio settings out of range");
    if (e.isEmpty() && (m_maxPacketSize < 512 || m_maxPacketSize > 65536))
        e = QStringLiteral("packet size out of range");
    // The result is also kept for errorText(), and a passing check clears an earlier error.
    m_error = e;
    return e;
}

int MediaProfile::totalBitrate() const {
    return (hasVideo() ? m_audience.videoBitrate : 0) + (hasAudio() ? m_audience.audioBitrate : 0);
}

QString MediaProfile::codecDisplayName(const QString& encoderName) {
    // Tries the encoder name first, then a decoder of that name, so names FFmpeg only decodes
    // still resolve.
    const AVCodec* c = avcodec_find_encoder_by_name(encoderName.toLatin1().constData());
    if (!c) c = avcodec_find_decoder_by_name(encoderName.toLatin1().constData());
    if (!c) return {};
    const AVCodecDescriptor* d = avcodec_descriptor_get(c->id);
    // Prefers the descriptor's long name and falls back to the codec's short name.
    return QString::fromUtf8(d && d->long_name ? d->long_name : c->name);
}

QString MediaProfile::videoCodecName() const {
    return hasVideo() ? codecDisplayName(m_audience.videoCodec) : QString();
}

QString MediaProfile::audioCodecName() const {
    return hasAudio() ? codecDisplayName(m_audience.audioCodec) : QString();
}

QString MediaProfile::audioFormatDescription() const {
    if (!hasAudio()) return {};
    const auto& v = m_audience;
    // Integer division: 22050 Hz shows as 22 kHz and 24000 bit/s as 24 kbit/s; any channel count
    // other than 1 is called stereo.
    const QString rate = QString::number(v.audioSampleRate / 1000);
    return QStringLiteral("%1 kbit/s, %2 kHz, %3")
        .arg(v.audioBitrate / 1000)
        .arg(rate)
        .arg(v.audioChannels == 1 ? QStringLiteral("mono") : QStringLiteral("stereo"));
}

} // namespace media
