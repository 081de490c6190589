// Four engines side by side: how long start() and stop() take and what the engines cost,
// each with the test picture and silence of a machine without camera and sound server.
//
// Usage: tavi_bench_engines PROFILE_FILE [ENGINES=4] [SECONDS=10] [FIRST_PORT=18600]
// Prints one "key value" line per figure.
#include "platform/media/media_engine.h"
#include "platform/media/media_profile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {
// Adds user and system CPU time of the whole process, engine threads included, summing seconds and
// microseconds separately before combining: 2 s + 500000 µs user and 1 s + 250000 µs system give
// 3.75.
double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROFILE_FILE [ENGINES] [SECONDS] [FIRST_PORT]\n", argv[0]);
        return 2;
    }
    media::MediaProfile profile;
    if (!profile.load(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot load profile %s\n", argv[1]);
        return 2;
    }
    // Read with atoi, so text that is not a number gives 0; the defaults apply only when the
    // argument is absent.
    const int count = argc > 2 ? std::atoi(argv[2]) : 4;
    const int seconds = argc > 3 ? std::atoi(argv[3]) : 10;
    const int firstPort = argc > 4 ? std::atoi(argv[4]) : 18600;

    // Engines are set up identically except for the broadcast port firstPort + i, so the defaults
    // use ports 18600 to 18603.
    std::vector<std::unique_ptr<media::MediaEngine>> engines;
    for (int i = 0; i < count; ++i) {
        auto e = std::make_unique<media::MediaEngine>();
        e->setVideoSource(QStringLiteral("Device://Default_Video_Device"));
        e->setAudioSource(QStringLiteral("Device://Default_Audio_Device"));
        e->setProfile(profile);
        e->setBroadcastPort(firstPort + i);
        engines.push_back(std::move(e));
    }

    qint64 maxStart = 0, maxStop = 0;
    QElapsedTimer t;
    // Engines start one after another and only the slowest single start is kept, not the sum; the
    // first failure ends the program with status 1.
    for (auto& e : engines) {
        t.start();
        if (!e->start()) {
            std::fprintf(stderr, "engine on port %d did not start\n", e->broadcastPort());
            return 1;
        }
        maxStart = std::max(maxStart, t.elapsed());
    }
    // CPU is measured only around the event loop run, so start-up cost is left out; the
    // single-shot quit ends exec() after SECONDS.
    const double cpuBefore = cpuSeconds();
    QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    app.exec();
    const double cpu = cpuSeconds() - cpuBefore;

    quint64 frames = 0, dropped = 0;
    for (auto& e : engines) {
        // Statistics are read before any engine stops, so the counts cover the whole running time,
        // summed over all engines.
        const media::EngineStatistics s = e->statistics();
        frames += s.video.count;
        dropped += s.video.dropped;
    }
    for (auto& e : engines) {
        t.start();
        e->stop();
        maxStop = std::max(maxStop, t.elapsed());
    }
    std::printf("engines %d\nseconds %d\nmax_start_ms %lld\nmax_stop_ms %lld\n", count, seconds,
                (long long)maxStart, (long long)maxStop);
    // cores_used is loop CPU over wall seconds: 5.0 CPU seconds in 10 s gives 0.50 of one core.
    std::printf("cpu_seconds %.2f\ncores_used %.2f\nframes %llu\ndropped %llu\n", cpu,
                cpu / seconds, (unsigned long long)frames, (unsigned long long)dropped);
    return 0;
}
