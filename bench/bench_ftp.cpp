// Benchmark of the FTP client: a 50 MB upload to a loopback FTP server (pyftpdlib), in
// active and passive mode, side by side with curl -T to the same server in the same run;
// meanwhile a 5 ms timer measures how late the event loop serves it (what a window would
// feel), and the process's CPU time is taken. A third run uploads through the site upload
// with its FTP log window (offscreen), which lists every progress report.
//
// Usage: tavi_bench_ftp [megabytes] [rounds]   (defaults 50 and 3)

#include "core/logs.h"
#include "core/themed_frame.h"
#include "publish/ftp_class.h"
#include "publish/ftp_upload.h"
#include "publish/ui/ftp_log.h"
#include "support/ftp_test_server.h"
#include "support/temp_env.h"
#include "support/test_window_host.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Process CPU time, user plus system, of every thread of this process; the client, the window and
// Qt all count, but the curl child process and the FTP server do not.
double cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// How late a 5 ms timer fires while something runs.
class LatencyProbe {
public:
    // Each timeout after the first stores how far the gap since the previous one exceeded 5 ms;
    // the first only sets the reference because last_ is still 0. A gap of 7.3 ms records 2.3.
    LatencyProbe() {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            if (last_ > 0) lateness_.push_back(double(now - last_) / 1e6 - kIntervalMs);
            last_ = now;
        });
    }
    // Samples and reference are reset, so a probe reused across rounds and modes reports each run
    // on its own.
    void start() {
        lateness_.clear();
        last_ = 0;
        clock_.start();
        timer_.start(kIntervalMs);
    }
    void stop() { timer_.stop(); }
    double max() const {
        return lateness_.empty() ? 0 : *std::max_element(lateness_.begin(), lateness_.end());
    }
    // Sorts a copy and takes index p·(n−1) truncated, with no interpolation: 0.99 over 50 samples
    // gives index 48, the second largest. Empty gives 0.
    double percentile(double p) const {
        if (lateness_.empty()) return 0;
        std::vector<double> v = lateness_;
        std::sort(v.begin(), v.end());
        return v[size_t(p * double(v.size() - 1))];
    }
    size_t ticks() const { return lateness_.size(); }

private:
    static constexpr int kIntervalMs = 5;
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    std::vector<double> lateness_;
};

// Times are in seconds; lateMax and late99 are in milliseconds and stay 0 when no probe is used.
struct Result {
    double seconds = 0;
    double cpu = 0;
    double lateMax = 0;
    double late99 = 0;
    bool ok = false;
};

// Even counts give the upper middle value: {1,2,3,4} gives 3. Empty gives 0.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The probe's timer fires only while run() lets the event loop dispatch events, so a run that
// blocks the loop the whole time records no ticks and reports 0 lateness. Curl runs pass no probe.
Result timed(LatencyProbe* probe, const std::function<bool()>& run) {
    Result r;
    if (probe) probe->start();
    const double cpu0 = cpu_seconds();
    QElapsedTimer t;
    t.start();
    r.ok = run();
    r.seconds = double(t.nsecsElapsed()) / 1e9;
    r.cpu = cpu_seconds() - cpu0;
    if (probe) {
        probe->stop();
        r.lateMax = probe->max();
        r.late99 = probe->percentile(0.99);
    }
    return r;
}

// EPSV and EPRT are disabled, so curl falls back to PASV, or to PORT when --ftp-port is given; the
// file lands as curl.bin. Success needs a finish within 300 s, a normal exit and exit code 0.
bool curl_upload(const FtpTestServer& server, const QString& file, bool passive) {
    QStringList args{QStringLiteral("-s"),
                     QStringLiteral("-S"),
                     QStringLiteral("--disable-epsv"),
                     QStringLiteral("--disable-eprt"),
                     QStringLiteral("--user"),
                     server.options().user + u':' + server.options().password,
                     QStringLiteral("-T"),
                     file,
                     QStringLiteral("ftp://127.0.0.1:%1/curl.bin").arg(server.port())};
    if (!passive) args << QStringLiteral("--ftp-port") << QStringLiteral("127.0.0.1");
    QProcess curl;
    curl.start(QStringLiteral("curl"), args);
    // Blocking wait: the benchmark's own event loop has nothing to do meanwhile.
    return curl.waitForFinished(300000) && curl.exitStatus() == QProcess::NormalExit &&
           curl.exitCode() == 0;
}

// Fresh sockets and a fresh client each call, so every round pays for the connection. No upload is
// tried if Connect fails, and CloseConnection runs in either case.
bool client_upload(const FtpTestServer& server, const QString& file, bool passive) {
    QSslSocket control;
    QSslSocket data;
    Ftp_Class ftp;
    ftp.setTimeout(20);
    ftp.setOwnerName(QStringLiteral("BENCH"));
    ftp.init_FTP(&control, &data);
    ftp.setFtpServer(QStringLiteral("127.0.0.1"));
    ftp.setFTPport(server.port());
    ftp.setUsername(server.options().user);
    ftp.setPassword(server.options().password);
    ftp.setPassiveMode(passive);
    const bool ok = ftp.Connect() && ftp.UploadFile(file, QStringLiteral("tavi.bin"), 1, 0);
    ftp.CloseConnection();
    return ok;
}

// Each column's median is taken on its own, so the figures of one line may come from different
// rounds. MB/s uses decimal megabytes: 52428800 bytes in 0.5 s gives 104.9. One failed round marks
// the line FAILED.
void print(const char* name, const std::vector<Result>& runs, qint64 bytes) {
    std::vector<double> secs, cpu, lateMax, late99;
    bool ok = true;
    for (const Result& r : runs) {
        secs.push_back(r.seconds);
        cpu.push_back(r.cpu);
        lateMax.push_back(r.lateMax);
        late99.push_back(r.late99);
        ok = ok && r.ok;
    }
    const double s = median(secs);
    std::printf("%-34s %8.1f MB/s  %6.3f s  cpu %6.3f s  loop late p99 %6.2f ms max %6.2f ms%s\n",
                name, double(bytes) / 1e6 / s, s, median(cpu), median(late99), median(lateMax),
                ok ? "" : "  FAILED");
}

} // namespace

// The platform must be set before QApplication is built, since it picks its platform then. Both
// arguments are clamped to at least 1. The exit status stays 0 even when rounds fail.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int megabytes = argc > 1 ? std::max(1, atoi(argv[1])) : 50;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 3;

    TempEnv env; // private settings and logs
    init_logs();
    themed_frame() = ThemedFrame{100, 100, true};
    if (!FtpTestServer::available()) {
        std::fprintf(stderr, "pyftpdlib missing (bash scripts/deps.sh test)\n");
        return 2;
    }
    QTemporaryDir root;
    QTemporaryDir local;
    FtpTestServer server;
    if (!server.start(root.path())) {
        std::fprintf(stderr, "%s\n", qPrintable(server.error()));
        return 2;
    }
    // Pseudo-random data from a fixed seed, written four bytes at a time in 1 MiB blocks, so every
    // run sends the same bytes that do not compress; 50 gives 52428800 bytes.
    const QString file = local.filePath(QStringLiteral("upload.bin"));
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly)) return 2;
        QByteArray block(1024 * 1024, Qt::Uninitialized);
        QRandomGenerator gen(1);
        for (int m = 0; m < megabytes; ++m) {
            for (qsizetype i = 0; i < block.size(); i += 4)
                *reinterpret_cast<quint32*>(block.data() + i) = gen.generate();
            f.write(block);
        }
    }
    const qint64 bytes = QFile(file).size();
    // A small page for the site upload; the big file travels with it as its extra file.
    const QString page = local.filePath(QStringLiteral("page.html"));
    {
        QFile f(page);
        if (!f.open(QIODevice::WriteOnly)) return 2;
        f.write("<html></html>\n");
    }
    // Only the size is compared with the source, and the file is then removed, so a leftover from
    // an earlier round cannot pass a later check.
    const auto arrived = [&](const QString& name) {
        const bool same = QFile(root.filePath(name)).size() == bytes;
        QFile::remove(root.filePath(name));
        return same;
    };

    LatencyProbe probe;
    std::printf("upload of %d MB to pyftpdlib on 127.0.0.1, median of %d rounds\n", megabytes,
                rounds);
    // Active mode is measured first, then passive; within each round curl and the client
    // alternate, so slow drifts in the machine affect both alike.
    for (const bool passive : {false, true}) {
        std::vector<Result> curlRuns, clientRuns, windowRuns;
        for (int round = 0; round < rounds; ++round) {
            curlRuns.push_back(timed(nullptr, [&] { return curl_upload(server, file, passive); }));
            curlRuns.back().ok = curlRuns.back().ok && arrived(QStringLiteral("curl.bin"));
            clientRuns.push_back(
                timed(&probe, [&] { return client_upload(server, file, passive); }));
            clientRuns.back().ok = clientRuns.back().ok && arrived(QStringLiteral("tavi.bin"));
        }
        // The site upload (the big file as its binary extra file), alone and with its FTP
        // log window: every progress report is a protocol line, a Debug line and, with the
        // window, a list entry.
        FtpAccount account;
        account.passive = passive;
        account.server = QStringLiteral("127.0.0.1");
        account.port = server.port();
        account.user = server.options().user;
        account.password = server.options().password;
        // Each round calls upload_File with the same FtpUpload; the big file arrives under its own
        // name, upload.bin.
        const auto site_upload = [&](FtpUpload& upload, std::vector<Result>& runs) {
            for (int round = 0; round < rounds; ++round) {
                runs.push_back(timed(&probe, [&] {
                    return upload.upload_File(account, false, page, QStringLiteral("/"),
                                              QStringLiteral("page.html"), file);
                }));
                runs.back().ok = runs.back().ok && arrived(QStringLiteral("upload.bin"));
            }
        };
        std::vector<Result> siteRuns;
        // The run without a window comes first, on its own object, so creating the window cannot
        // affect its figures.
        FtpUpload alone;
        alone.setPauseMs(0);
        alone.init_FTPLog(QStringLiteral("BENCH"), 0);
        site_upload(alone, siteRuns);

        // The host is sized and shown so the log window is laid out and painted, offscreen, as on
        // a screen.
        TestWindowHost host;
        host.resize(1200, 800);
        host.show();
        FtpUpload upload;
        upload.setPauseMs(0);
        upload.init_FTPLog(QStringLiteral("BENCH"), 0);
        create_ftp_log_window(host, upload);
        site_upload(upload, windowRuns);

        const char* mode = passive ? "passive" : "active";
        std::printf("-- %s mode\n", mode);
        print("curl -T", curlRuns, bytes);
        print("Ftp_Class::UploadFile", clientRuns, bytes);
        print("upload_File (no window)", siteRuns, bytes);
        print("upload_File with FTP log window", windowRuns, bytes);
        // Median curl seconds over median client seconds, so above 1 means the client was faster:
        // 0.6 s and 0.5 s give 1.20.
        std::printf("   Ftp_Class / curl: %.2f\n", median([&] {
                                                       std::vector<double> v;
                                                       for (const Result& r : curlRuns)
                                                           v.push_back(r.seconds);
                                                       return v;
                                                   }()) /
                                                       median([&] {
                                                           std::vector<double> v;
                                                           for (const Result& r : clientRuns)
                                                               v.push_back(r.seconds);
                                                           return v;
                                                       }()));
        // Size of the protocol list of the object that ran with the window, read after all its
        // rounds.
        std::printf("   protocol lines of the last window upload: %lld\n",
                    static_cast<long long>(upload.protocol().size()));
    }
    return 0;
}
