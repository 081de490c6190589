/*
 * Enumerates capture devices and drives Video4Linux2 TV tuners. Video devices come from
 * /dev/video* nodes queried with VIDIOC_QUERYCAP, sound sources from FFmpeg's pulse input device,
 * and the plug-in list combines both, each behind a fixed default entry. The TV functions open the
 * device node for a single call, read or set the input and tuner through ioctls, and convert a
 * channel of the built-in frequency table into the tuner's frequency units.
 */
#include "platform/media/device_catalog.h"

#include "platform/media/ffmpeg_util.h"
#include "platform/media/media_codes.h"

extern "C" {
#include <libavdevice/avdevice.h>
}

#include <QDir>
#include <QMap>

#include <cerrno>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace media::devices {

namespace {

// Owns a device file descriptor for one scope and closes it on destruction; O_NONBLOCK keeps open
// from waiting on a busy device.
class Fd {
public:
    explicit Fd(const QString& path)
        : m_fd(::open(path.toLocal8Bit().constData(), O_RDWR | O_NONBLOCK)) {}
    ~Fd() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    bool ok() const { return m_fd >= 0; }

private:
    int m_fd;
};

// Repeats an ioctl that a signal interrupted (EINTR), so only driver errors reach the caller.
int xioctl(int fd, unsigned long req, void* arg) {
    int r;
    do
        r = ::ioctl(fd, req, arg);
    while (r < 0 && errno == EINTR);
    return r;
}

// Bounds of the channel scan in tvInputs; the table has no frequency for 13-20, which the scan
// skips.
constexpr int kLowChannel = 2;
constexpr int kHighChannel = 69;

} // namespace

// Channel 7 gives 175250 + 7000*2 = 189250 kHz, channel 21 gives 471250, channel 69 gives 471250 +
// 8000*48 = 855250; channels outside 2-12 and 21-69 give 0.
int channelFrequencyKHz(int channel) {
    if (channel == 2) return 48250;
    if (channel == 3) return 55250;
    if (channel == 4) return 62250;
    if (channel >= 5 && channel <= 12) return 175250 + 7000 * (channel - 5);
    if (channel >= 21 && channel <= 69) return 471250 + 8000 * (channel - 21);
    return 0;
}

QList<DeviceResource> videoDevices() {
    QList<DeviceResource> out;
    QMap<QString, int> seen;
    QDir dev(QStringLiteral("/dev"));
    QStringList nodes = dev.entryList({QStringLiteral("video*")}, QDir::System | QDir::Files);
    // Sorts by the number after "video", so /dev/video10 comes after /dev/video2 rather than
    // between video1 and video2.
    std::sort(nodes.begin(), nodes.end(), [](const QString& a, const QString& b) {
        return a.mid(5).toInt() < b.mid(5).toInt();
    });
    for (const QString& node : nodes) {
        const QString path = dev.filePath(node);
        Fd fd(path);
        if (!fd.ok()) continue;
        v4l2_capability cap{};
        if (xioctl(fd.get(), VIDIOC_QUERYCAP, &cap) < 0) continue;
        // When V4L2_CAP_DEVICE_CAPS is set, device_caps describes this node alone while
        // capabilities covers the whole device; nodes without video capture are skipped.
        const uint32_t caps =
            (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
        if (!(caps & V4L2_CAP_VIDEO_CAPTURE)) continue;
        QString name = QString::fromUtf8(reinterpret_cast<const char*>(cap.card)).trimmed();
        // The first card of a name keeps it; later ones get " #2", " #3" in sort order, so names
        // stay unique.
        const int n = ++seen[name];
        if (n > 1) name += QStringLiteral(" #%1").arg(n);
        out.append({name, MediaVideo, path});
    }
    return out;
}

QList<DeviceResource> audioDevices() {
    // FFmpeg's device layer must be ready before the pulse input format can be found.
    ensureFfmpegReady();
    QList<DeviceResource> out;
    const AVInputFormat* pulse = av_find_input_format("pulse");
    if (!pulse) return out;
    AVDeviceInfoList* list = nullptr;
    if (avdevice_list_input_sources(pulse, nullptr, nullptr, &list) >= 0 && list) {
        for (int i = 0; i < list->nb_devices; ++i) {
            const AVDeviceInfo* d = list->devices[i];
            // The description is shown when the server gives one; the source name is always kept
            // as the path, which the reader opens.
            QString name =
                QString::fromUtf8(d->device_description ? d->device_description : d->device_name);
            out.append({name, MediaAudio, QString::fromUtf8(d->device_name)});
        }
    }
    avdevice_free_list_devices(&list);
    return out;
}

QList<SourcePluginInfo> sourcePlugins() {
    QList<SourcePluginInfo> out;
    // Each device plug-in lists its default entry before the enumerated devices; the default sound
    // entry's path is the server's "default" source.
    SourcePluginInfo video{QStringLiteral("Video4Linux2 Capture"), QStringLiteral("DEVICE"), {}};
    video.resources.append({DefaultVideo, MediaVideo, QString()});
    video.resources.append(videoDevices());
    out.append(video);
    SourcePluginInfo audio{QStringLiteral("Sound Server Capture"), QStringLiteral("DEVICE"), {}};
    audio.resources.append({DefaultAudio, MediaAudio, QStringLiteral("default")});
    audio.resources.append(audioDevices());
    out.append(audio);
    out.append({QStringLiteral("Screen Capture"),
                QStringLiteral("ScreenCap"),
                {{QStringLiteral("ScreenCapture1"), MediaVideo, QString()}}});
    out.append({QStringLiteral("File"), QStringLiteral("FILE"), {}});
    return out;
}

QList<SourcePluginInfo> devicePlugins() {
    return {};
}

QString videoDevicePath(const QString& name) {
    const auto list = videoDevices();
    // Each call enumerates the devices again; the default is the first node in numeric order.
    if (name == DefaultVideo) return list.isEmpty() ? QString() : list.first().path;
    for (const auto& d : list)
        if (d.name == name) return d.path;
    return {};
}

QString audioSourceName(const QString& name) {
    if (name == DefaultAudio) return QStringLiteral("default");
    for (const auto& d : audioDevices())
        if (d.name == name || d.path == name) return d.path;
    return {};
}

QList<TvInput> tvInputs(const QString& devicePath) {
    QList<TvInput> out;
    Fd fd(devicePath);
    if (!fd.ok()) return out;
    // At most 64 inputs; enumeration ends at the first index the driver refuses.
    for (uint32_t i = 0; i < 64; ++i) {
        v4l2_input in{};
        in.index = i;
        if (xioctl(fd.get(), VIDIOC_ENUMINPUT, &in) < 0) break;
        TvInput t;
        t.name = QString::fromUtf8(reinterpret_cast<const char*>(in.name)).trimmed();
        if (in.type == V4L2_INPUT_TYPE_TUNER) {
            t.tuner = true;
            v4l2_tuner tuner{};
            tuner.index = in.tuner;
            if (xioctl(fd.get(), VIDIOC_G_TUNER, &tuner) >= 0) {
                // Channel range: the table's channels whose carrier the tuner reaches.
                const bool lowUnits = tuner.capability & V4L2_TUNER_CAP_LOW;
                auto reach = [&](int ch) {
                    const int64_t khz = channelFrequencyKHz(ch);
                    if (!khz) return false;
                    // V4L2 tuner units are 62.5 Hz with V4L2_TUNER_CAP_LOW, else 62.5 kHz: 471250
                    // kHz is 7540000 or 7540 units.
                    const int64_t units = lowUnits ? khz * 16 : khz * 16 / 1000;
                    return units >= tuner.rangelow && units <= tuner.rangehigh;
                };
                // lowChannel ends up as the first reachable channel and highChannel as the last;
                // if VIDIOC_G_TUNER fails the input is still marked as a tuner with range 0-0.
                for (int ch = kLowChannel; ch <= kHighChannel; ++ch)
                    if (reach(ch)) {
                        if (!t.lowChannel) t.lowChannel = ch;
                        t.highChannel = ch;
                    }
            }
        }
        out.append(t);
    }
    return out;
}

int currentTvInput(const QString& devicePath) {
    Fd fd(devicePath);
    int input = -1;
    // -1 when the node cannot be opened or the driver will not report the input.
    if (!fd.ok() || xioctl(fd.get(), VIDIOC_G_INPUT, &input) < 0) return -1;
    return input;
}

bool selectTvInput(const QString& devicePath, int input) {
    Fd fd(devicePath);
    return fd.ok() && xioctl(fd.get(), VIDIOC_S_INPUT, &input) >= 0;
}

bool tuneTvChannel(const QString& devicePath, int channel) {
    const int khz = channelFrequencyKHz(channel);
    if (!khz) return false;
    Fd fd(devicePath);
    if (!fd.ok()) return false;
    int input = 0;
    // The frequency goes to the tuner of the current input; a current input that is not a tuner
    // fails.
    if (xioctl(fd.get(), VIDIOC_G_INPUT, &input) < 0) return false;
    v4l2_input in{};
    in.index = uint32_t(input);
    if (xioctl(fd.get(), VIDIOC_ENUMINPUT, &in) < 0 || in.type != V4L2_INPUT_TYPE_TUNER)
        return false;
    v4l2_tuner tuner{};
    tuner.index = in.tuner;
    if (xioctl(fd.get(), VIDIOC_G_TUNER, &tuner) < 0) return false;
    v4l2_frequency f{};
    f.tuner = in.tuner;
    f.type = tuner.type;
    // Same unit conversion as the reach check in tvInputs.
    f.frequency =
        (tuner.capability & V4L2_TUNER_CAP_LOW) ? uint32_t(khz) * 16 : uint32_t(khz) * 16 / 1000;
    return xioctl(fd.get(), VIDIOC_S_FREQUENCY, &f) >= 0;
}

} // namespace media::devices
