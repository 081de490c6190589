#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

// An encoding profile: the settings of one audience (codecs, picture size, bitrates, frame
// rate, buffer, key frames) plus name and description, read from and written to a ".prx" file
// in XML. A plain value type: copy it freely; an instance is not shared between threads.
//
// Units follow the encoder object's expectations: bitrates in bit/s, frame rate in thousandths
// of a frame per second, buffer window in milliseconds, key frame distance in 100-nanosecond
// units, sharpness and quality in percent (quality 0 = bitrate mode).
namespace media {

enum class BitrateMode : int {
    Constant = 1,       // CBR: the video bitrate is the target
    QualityVariable = 3 // VBR: the compression quality is the target
};

struct ProfileAudience {
    // Video: FFmpeg encoder name ("wmv1", "wmv2", "msmpeg4"), empty for no video.
    QString videoCodec;
    int videoWidth = 0; // 0 x 0 = the capture size of the source
    int videoHeight = 0;
    int videoBitrate = 0;
    int videoFrameRate = 15000;
    int videoBufferWindow = 3000;
    int64_t keyFrameDistance = 100000000; // 10 s
    int videoSharpness = 50;
    int videoQuality = 0;
    BitrateMode videoBitrateMode = BitrateMode::Constant;
    // Audio: FFmpeg encoder name ("wmav2"), empty for no audio.
    QString audioCodec;
    int audioBitrate = 0;
    int audioSampleRate = 22050;
    int audioChannels = 1;
};

class MediaProfile {
public:
    MediaProfile() = default;

    // Reads a profile file; false with errorText() set when the file is missing or invalid.
    bool load(const QString& path);
    // The profile file's content (XML), as load() reads it. Writing the file is the caller's.
    QByteArray toXml() const;
    // Empty when the profile can be encoded, else the reason (also kept in errorText()).
    QString validate();
    QString errorText() const { return m_error; }
    bool isEmpty() const { return m_name.isEmpty(); }

    QString name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    QString description() const { return m_description; }
    void setDescription(const QString& text) { m_description = text; }
    // The file this profile was loaded from or last saved to.
    QString filePath() const { return m_filePath; }

    bool hasVideo() const { return !m_audience.videoCodec.isEmpty(); }
    bool hasAudio() const { return !m_audience.audioCodec.isEmpty(); }

    // The profile has exactly one audience, index 0.
    int audienceCount() const { return 1; }
    const ProfileAudience& audience() const { return m_audience; }
    ProfileAudience& audience() { return m_audience; }
    void setAudience(const ProfileAudience& a) { m_audience = a; }

    // Video bitrate plus audio bitrate, bit/s.
    int totalBitrate() const;
    // Largest ASF data packet the stream uses, bytes.
    int maxPacketSize() const { return m_maxPacketSize; }
    void setMaxPacketSize(int bytes) { m_maxPacketSize = bytes; }

    // Names as players show them ("Windows Media Video 7", "Windows Media Audio 2").
    QString videoCodecName() const;
    QString audioCodecName() const;
    // "24 kbit/s, 22 kHz, mono"
    QString audioFormatDescription() const;

    // Display name of an FFmpeg encoder name; empty when FFmpeg does not know it.
    static QString codecDisplayName(const QString& encoderName);

private:
    QString m_name;
    QString m_description;
    QString m_filePath;
    QString m_error;
    ProfileAudience m_audience;
    int m_maxPacketSize = 8096;
};

} // namespace media
