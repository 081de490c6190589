// tavi-cast: the media engine without windows, for headless servers, benchmarks and scripted
// checks. Prints every engine event as one line on standard output.

#include "platform/descriptor_limit.h"
#include "platform/media/media_engine.h"
#include "platform/media/profile_collection.h"
#include "platform/media/push_address.h"
#include "platform/media/stream_server.h"
#include "platform/program_folder.h"
#include "platform/whole_file.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <cstdio>

namespace {

// Holds the number of the last SIGINT or SIGTERM, with 0 meaning none is pending. The handler only
// stores it; the 200 ms timer in main polls it and runs the stop on the event loop's thread, not
// inside the handler.
std::atomic<int> g_signal{0};

void onSignal(int sig) {
    g_signal = sig;
}

// Prints each engine event as one line. The flush after every line sends it through a pipe at once
// rather than when the stdio buffer fills, so a script reading the output sees events as they
// happen.
void say(const QString& line) {
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Turns the engine's run-state number into its name for the "state" line. For example, 2 gives
// "RUNNING", while 0 or anything outside 1..7 (such as 9) gives "undefined".
QString runStateName(int s) {
    static const char* names[] = {"undefined", "STARTING", "RUNNING",        "PAUSED",
                                  "STOPPING",  "STOPPED",  "END_PREPROCESS", "PAUSING"};
    return QString::fromLatin1(s >= 1 && s <= 7 ? names[s] : names[0]);
}

// Gives the name for the "source" line. Values 1..4 index the table, and any other value gives
// "-".
QString sourceStateName(int s) {
    static const char* names[] = {"-", "SOURCE_START", "SOURCE_STOP", "PREPARE", "UNPREPARE"};
    return QString::fromLatin1(s >= 1 && s <= 4 ? names[s] : names[0]);
}

// "player", "Windows Media", "browser", "browser (MP4)" or "HLS".
QString kindName(int kind) {
    // Casts the int carried by the connect and disconnect signals back to ViewerKind without a
    // range check, and lets the media library supply the name.
    return QString::fromLatin1(media::viewerKindName(media::ViewerKind(kind)));
}

// The broadcast's connection limits, once the port is open.
void sayLimits(const media::EngineStatistics& st) {
    // The per-address figure is a constant of StreamServer, the same for every run. The other two
    // figures come from this engine's statistics.
    say(QStringLiteral("limits viewers %1 requests %2 per-address %3")
            .arg(st.maxClients)
            .arg(st.maxPendingRequests)
            .arg(media::StreamServer::kMaxWaitingPerAddress));
}

// The broadcast's figures, before the engine stops.
void sayStatistics(const media::EngineStatistics& st) {
    // Prints the first line on every call. The two lines after it depend on what was configured.
    say(QStringLiteral("statistics viewers %1 pending %2 refused %3 refused-address %4 dropped %5 "
                       "sent %6")
            .arg(st.clients)
            .arg(st.pendingRequests)
            .arg(st.clientsRefused)
            .arg(st.refusedAtAddressLimit)
            .arg(st.clientsDropped)
            .arg(st.bytesSent));
    // The H.264 line appears only when live encoding is configured. The mp4 and HLS viewer counts
    // are printed here only, so they show only when live encoding is configured.
    if (st.live.configured)
        say(QStringLiteral("statistics h264 encodings %1 runs %2 frames %3 mp4-viewers %4 "
                           "hls-viewers %5")
                .arg(st.live.encoders)
                .arg(st.live.runs)
                .arg(st.live.videoFrames)
                .arg(st.mp4Viewers)
                .arg(st.hlsViewers));
    // The push line appears only when a push is configured. The push state is printed as its plain
    // number, since no name table exists for it.
    if (st.push.configured)
        say(QStringLiteral("statistics push state %1 sent %2 bitrate %3 connects %4 reconnects %5 "
                           "dropped-groups %6")
                .arg(int(st.push.state))
                .arg(st.push.bytes)
                .arg(st.push.currentBitrate)
                .arg(st.push.connects)
                .arg(st.push.reconnects)
                .arg(st.push.droppedGroups));
}

// Names the event for the "push" line. Values 1..4 give CONNECTING, LIVE, LOST and REFUSED, and
// any other value gives "-".
QString pushEventName(int e) {
    static const char* names[] = {"-", "CONNECTING", "LIVE", "LOST", "REFUSED"};
    return QString::fromLatin1(e >= 1 && e <= 4 ? names[e] : names[0]);
}

// Resolves --profile into out, or fills why and returns false. A name ending in .prx (in any case)
// that exists as a file is loaded directly. Any other name is looked up among the shipped
// profiles: in "Profile" when audio is given, else in "Profile/VideoOnly". For example, "--profile
// X" without --audio searches only Profile/VideoOnly.
bool findProfile(const QString& name, bool withAudio, media::MediaProfile* out, QString* why) {
    // A .prx name with no such file is not an error here. It falls through and is looked up by
    // name in the collection like any other name.
    if (name.endsWith(QStringLiteral(".prx"), Qt::CaseInsensitive) && QFile::exists(name)) {
        if (out->load(name)) return true;
        *why = out->errorText();
        return false;
    }
    media::ProfileCollection profiles;
    profiles.setDirectory(
        shipped_path(withAudio ? QStringLiteral("Profile") : QStringLiteral("Profile/VideoOnly")));
    profiles.refresh();
    // A negative index means the name is not in that folder. The error names the folder that was
    // searched.
    const int i = profiles.indexOf(name);
    if (i < 0) {
        *why = QStringLiteral("profile \"%1\" not found in %2").arg(name, profiles.directory());
        return false;
    }
    *out = profiles.item(i);
    return true;
}

// The stream key may come from a file or the environment, since a key in --push's URL is
// in the process list, which every local user can read.
const char* const kPushKeyVariable = "TAVI_PUSH_KEY";
// The size limit handed to read_regular_file for the key file.
constexpr qint64 kMaxKeyFileBytes = 4096;

// The first line of the key file; "" with why when there is none.
QString readPushKeyFile(const QString& path, QString* why) {
    const RegularFileRead read = read_regular_file(path, kMaxKeyFileBytes);
    // Any outcome other than Read gives an empty key, with read.why passed on in the message.
    if (read.outcome != RegularFileRead::Read) {
        *why = QStringLiteral("the push key file %1 cannot be read: %2").arg(path, read.why);
        return QString();
    }
    // A key file that group or others can read only draws a warning on stderr. The key is still
    // used.
    if (QFileInfo(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther))
        std::fprintf(stderr,
                     "tavi-cast: warning: other users can read the push key file %s "
                     "(chmod 600 it)\n",
                     QFile::encodeName(path).constData());
    // Only the first line counts, trimmed of surrounding white space. A file whose first line is
    // blank therefore yields no key, even if later lines hold text.
    const QString key = QString::fromUtf8(read.data).section(u'\n', 0, 0).trimmed();
    if (key.isEmpty()) *why = QStringLiteral("the push key file %1 holds no key").arg(path);
    return key;
}

// The push's URL from --push and, when given, the key from --push-key-file (then --push is
// the ingest's address without the key) or from TAVI_PUSH_KEY (when --push has no key of its
// own). "" with why when the key cannot be used.
QString pushTarget(const QString& url, const QString* keyFile, QString* why) {
    QString key;
    // A key file always supplies the key, whether or not --push already ends in one. An empty key
    // from the file stops here, and why has already been set.
    if (keyFile) {
        key = readPushKeyFile(*keyFile, why);
        if (key.isEmpty()) return QString();
    } else {
        // A complete URL, or one without a key and none in the environment: as it stands
        // (the engine reports what is wrong with it).
        const bool withoutKey =
            !media::parsePushUrl(url).isValid() &&
            media::parsePushUrl(media::joinPushUrl(url, QStringLiteral("k"))).isValid();
        key = qEnvironmentVariable(kPushKeyVariable).trimmed();
        if (!withoutKey || key.isEmpty()) return url;
    }
    const QString joined = media::joinPushUrl(url, key);
    // An empty join is reported as a key with a character that cannot stand in a URL path. The
    // caller goes by why, not by the empty result.
    if (joined.isEmpty())
        *why = QStringLiteral("the stream key contains a blank, \"/\", \"?\" or \"#\"");
    return joined;
}

// Serves --list: prints every source plugin with its devices, then the profiles of both shipped
// folders. The bitrate is integer-divided by 1000, so 300000 bit/s shows as 300 kbit/s.
void listAll() {
    for (const auto& plugin : media::MediaEngine::sourcePlugins()) {
        say(QStringLiteral("plugin \"%1\" (%2)").arg(plugin.name, plugin.schemeType));
        for (const auto& r : plugin.resources)
            say(QStringLiteral("  device \"%1\" type %2 %3")
                    .arg(r.name)
                    .arg(r.mediaType)
                    .arg(r.path));
    }
    for (const QString& folder : {QStringLiteral("Profile"), QStringLiteral("Profile/VideoOnly")}) {
        media::ProfileCollection profiles;
        profiles.setDirectory(shipped_path(folder));
        profiles.refresh();
        for (int i = 0; i < profiles.count(); ++i) {
            const auto& p = profiles.item(i);
            say(QStringLiteral("profile %1: \"%2\" %3 kbit/s")
                    .arg(folder, p.name())
                    .arg(p.totalBitrate() / 1000));
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tavi-cast"));
    QCommandLineParser cli;
    cli.setApplicationDescription(
        QStringLiteral("Encodes a source to a live ASF stream over HTTP."));
    cli.addHelpOption();
    const QCommandLineOption video(
        {QStringLiteral("video")},
        QStringLiteral("Video input: file path, Device://NAME or ScreenCap://ScreenCapture1."),
        QStringLiteral("INPUT"));
    const QCommandLineOption audio({QStringLiteral("audio")}, QStringLiteral("Audio input."),
                                   QStringLiteral("INPUT"));
    const QCommandLineOption repeat({QStringLiteral("repeat")},
                                    QStringLiteral("Loop media files."));
    const QCommandLineOption profile({QStringLiteral("profile")},
                                     QStringLiteral("Profile name (or a .prx file)."),
                                     QStringLiteral("NAME"));
    const QCommandLineOption port({QStringLiteral("port")}, QStringLiteral("HTTP port."),
                                  QStringLiteral("N"));
    const QCommandLineOption archive({QStringLiteral("archive")}, QStringLiteral("Archive file."),
                                     QStringLiteral("FILE"));
    const QCommandLineOption maxSeconds({QStringLiteral("max-seconds")},
                                        QStringLiteral("Archive duration limit."),
                                        QStringLiteral("S"));
    const QCommandLineOption maxKbytes({QStringLiteral("max-kbytes")},
                                       QStringLiteral("Archive size limit in KBytes (1000 bytes)."),
                                       QStringLiteral("K"));
    const QCommandLineOption title({QStringLiteral("title")}, QStringLiteral("Stream title."),
                                   QStringLiteral("TEXT"));
    const QCommandLineOption seconds({QStringLiteral("seconds")},
                                     QStringLiteral("Stop after T seconds."), QStringLiteral("T"));
    const QCommandLineOption maxViewers(
        {QStringLiteral("max-viewers")},
        QStringLiteral("Viewers served at once at most (default: from the descriptor limit)."),
        QStringLiteral("N"));
    const QCommandLineOption push(
        {QStringLiteral("push")},
        QStringLiteral("Also send H.264/AAC to an RTMP ingest: rtmp://host/application with the "
                       "stream key from --push-key-file or the environment variable "
                       "TAVI_PUSH_KEY, or rtmp://host/application/key (then every local user "
                       "sees the key in the process list)."),
        QStringLiteral("URL"));
    const QCommandLineOption pushKeyFile(
        {QStringLiteral("push-key-file")},
        QStringLiteral("Read the push's stream key from the first line of FILE (readable by "
                       "you only); --push is then the ingest's address without the key."),
        QStringLiteral("FILE"));
    const QCommandLineOption pushBitrate({QStringLiteral("push-kbits")},
                                         QStringLiteral("Video bitrate of the push in kbit/s "
                                                        "(default: the profile's)."),
                                         QStringLiteral("K"));
    const QCommandLineOption list({QStringLiteral("list")},
                                  QStringLiteral("List devices and profiles, then exit."));
    cli.addOptions({video, audio, repeat, profile, port, archive, maxSeconds, maxKbytes, title,
                    seconds, maxViewers, push, pushKeyFile, pushBitrate, list});
    // Handles --help and unknown options before any check below. The checks then run in order:
    // --list first, so it needs no other option. Usage errors exit with 2; profile and engine
    // failures exit with 1.
    cli.process(app);

    if (cli.isSet(list)) {
        listAll();
        return 0;
    }
    if (!cli.isSet(video) && !cli.isSet(audio)) {
        std::fputs("tavi-cast: --video (or --audio) is required\n", stderr);
        return 2;
    }
    bool ok = false;
    // A missing --port gives an empty value, and toInt fails on it. So a missing, non-numeric or
    // out-of-range port (outside 1..65535) all lead to the same message as a missing --profile.
    const int portNumber = cli.value(port).toInt(&ok);
    if (!ok || portNumber <= 0 || portNumber > 65535 || !cli.isSet(profile)) {
        std::fputs("tavi-cast: --profile NAME and --port N are required\n", stderr);
        return 2;
    }
    QString pushUrl;
    if (cli.isSet(push)) {
        const QString keyFile = cli.value(pushKeyFile);
        QString why;
        // The key-file pointer is passed only when --push-key-file is set, so pushTarget falls
        // back to the environment otherwise.
        pushUrl = pushTarget(cli.value(push), cli.isSet(pushKeyFile) ? &keyFile : nullptr, &why);
        // Failure is judged by why, since pushTarget fills it whenever the key cannot be used.
        if (!why.isEmpty()) {
            std::fprintf(stderr, "tavi-cast: %s\n", why.toLocal8Bit().constData());
            return 2;
        }
    } else if (cli.isSet(pushKeyFile)) {
        std::fputs("tavi-cast: --push-key-file needs --push\n", stderr);
        return 2;
    }
    // Raises the descriptor limit before the engine is built. Per the help of --max-viewers, the
    // default viewer count is taken from that limit.
    raise_descriptor_limit();

    media::MediaProfile chosen;
    QString why;
    // Whether --audio is given decides which shipped folder is searched, as in findProfile.
    if (!findProfile(cli.value(profile), cli.isSet(audio), &chosen, &why)) {
        say(QStringLiteral("error profile: ") + why);
        return 1;
    }

    media::MediaEngine engine;
    engine.setSourceGroupName(QStringLiteral("tavi-cast"));
    QObject::connect(&engine, &media::MediaEngine::runStateChanged,
                     [](int s) { say(QStringLiteral("state %1 %2").arg(s).arg(runStateName(s))); });
    QObject::connect(&engine, &media::MediaEngine::sourceStateChanged,
                     [](int s, int type, int index, const QString&) {
                         say(QStringLiteral("source %1 %2 %3 %4")
                                 .arg(type == media::MediaVideo ? QStringLiteral("video")
                                                                : QStringLiteral("audio"))
                                 .arg(index)
                                 .arg(s)
                                 .arg(sourceStateName(s)));
                     });
    // Only archive states 1 and 3 have names here. Every other state prints "-".
    QObject::connect(&engine, &media::MediaEngine::archiveStateChanged, [](int type, int s) {
        say(QStringLiteral("archive %1 %2 %3")
                .arg(type)
                .arg(s)
                .arg(s == 1   ? QStringLiteral("RUNNING")
                     : s == 3 ? QStringLiteral("STOPPED")
                              : QStringLiteral("-")));
    });
    // Any engine error sets this. It later turns a Stopped state into exit code 1 instead of 0.
    bool failed = false;
    QObject::connect(&engine, &media::MediaEngine::errorOccurred,
                     [&](quint32 code, const QString& text) {
                         failed = true;
                         say(QStringLiteral("error %1 %2: %3")
                                 .arg(media::errorHex(code), media::errorName(code), text));
                     });
    QObject::connect(&engine, &media::MediaEngine::clientConnected,
                     [](int, const QString& a, int kind) {
                         say(QStringLiteral("connect %1 %2").arg(a, kindName(kind)));
                     });
    QObject::connect(&engine, &media::MediaEngine::clientDisconnected,
                     [](int, const QString& a, int kind) {
                         say(QStringLiteral("disconnect %1 %2").arg(a, kindName(kind)));
                     });
    QObject::connect(&engine, &media::MediaEngine::configChanged,
                     [](int code, const QString& text) {
                         say(QStringLiteral("config %1 %2").arg(code).arg(text));
                     });
    QObject::connect(
        &engine, &media::MediaEngine::pushEvent, [](int event, const QString& text, int retry) {
            QString line = QStringLiteral("push %1 %2").arg(pushEventName(event), text);
            if (retry > 0) line += QStringLiteral(" (retry in %1 s)").arg(retry);
            say(line);
        });
    QObject::connect(&engine, &media::MediaEngine::notice,
                     [](const QString& text) { say(QStringLiteral("notice ") + text); });
    // Prints the connection limits once, when the engine reports Running and isRunning agrees.
    QObject::connect(&engine, &media::MediaEngine::runStateChanged, [&](int s) {
        if (s == int(media::RunState::Running) && engine.isRunning())
            sayLimits(engine.statistics());
    });
    // Becomes true only after start() succeeds. A Stopped state reached during a failed start()
    // then does not call exit; main returns 1 itself in that case.
    bool started = false;
    QObject::connect(&engine, &media::MediaEngine::runStateChanged, [&](int s) {
        if (s == int(media::RunState::Stopped) && started) QCoreApplication::exit(failed ? 1 : 0);
    });

    if (cli.isSet(video)) engine.setVideoSource(cli.value(video), cli.isSet(repeat));
    if (cli.isSet(audio)) engine.setAudioSource(cli.value(audio), cli.isSet(repeat));
    engine.setProfile(chosen);
    // As the encoder object does: ask the camera (or the test picture) for the profile's size.
    if (chosen.audience().videoWidth > 0)
        engine.setCaptureSize(chosen.audience().videoWidth, chosen.audience().videoHeight);
    engine.setBroadcastPort(portNumber);
    if (cli.isSet(maxViewers)) engine.setMaxViewers(cli.value(maxViewers).toInt());
    // The title fills the first description field, and the other four fields stay empty.
    engine.setDescription({cli.value(title), QString(), QString(), QString(), QString()});
    if (cli.isSet(archive)) {
        engine.setArchiveFileName(cli.value(archive));
        engine.setArchiveDurationLimit(qint64(cli.value(maxSeconds).toDouble() * 1000));
        engine.setArchiveSizeLimit(qint64(cli.value(maxKbytes).toDouble() * 1000));
        engine.setAutoArchive(true);
    }

    if (!pushUrl.isEmpty())
        engine.setPushOutput(pushUrl, int(cli.value(pushBitrate).toDouble() * 1000));

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    // With SIGPIPE ignored, a write to a closed viewer socket or a closed stdout returns an error
    // instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    QTimer signalCheck;
    // Prints the statistics only while the engine is running, then stops it. The later Stopped
    // state ends the event loop through the handler connected above.
    auto stop = [&] {
        if (engine.isRunning()) sayStatistics(engine.statistics());
        engine.stop();
    };
    QObject::connect(&signalCheck, &QTimer::timeout, [&] {
        if (g_signal) {
            g_signal = 0;
            stop();
        }
    });
    signalCheck.start(200);
    // Stops after --seconds, converted to milliseconds. For example, 2.5 becomes 2500.
    if (cli.isSet(seconds))
        QTimer::singleShot(int(cli.value(seconds).toDouble() * 1000), &engine, stop);

    if (!engine.start()) {
        QCoreApplication::processEvents(); // print the queued events
        return 1;
    }
    started = true;
    const int rc = app.exec();
    // Prints the events queued while the engine stopped after exec returned.
    QCoreApplication::processEvents();
    return rc;
}
