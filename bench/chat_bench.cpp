// Chat server benchmark (not part of CTest): requests per second for the line frame
// (LINKS.HTML) with concurrent keep-alive clients (ApacheBench), beside nginx serving the
// same page as a static file in the same run, and the event loop's latency while the
// chat server is under load (the server runs on the GUI thread, so this is how late the
// main window would react).
//
// Usage: tavi_bench_chat [--clients N] [--seconds S] [--lines N]
// Needs ab (apache2-utils) and nginx (nginx-light) on the PATH (nginx is skipped when
// missing). Prints one "name value" line per figure.

#include "chat/chat_class.h"
#include "core/heartbeat.h"
#include "core/logs.h"
#include "core/settings_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Listening on port 0 lets the system pick an unused loopback port; the server closes when s goes
// out of scope, so the caller can bind that number.
int free_port() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// How late a 10 ms timer fires, sampled while a phase runs.
class LatencyProbe {
public:
    // Expected gap between ticks; each sample is the measured gap minus this, so 0 means on time.
    static constexpr int kIntervalMs = 10;

    // Each tick records the time since the previous tick. The first tick after start only sets
    // last_, because there is no earlier tick to compare with. Example: ticks at 10, 20.4 and 33
    // ms give samples 0.4 and 2.6 ms.
    LatencyProbe() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(kIntervalMs);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            if (last_ > 0) samples_.push_back(double(now - last_) / 1e6 - kIntervalMs);
            last_ = now;
        });
    }
    // Clears the samples and the reference tick and restarts the clock, so the idle and loaded
    // phases are measured separately.
    void start() {
        samples_.clear();
        last_ = 0;
        clock_.start();
        timer_.start();
    }
    void stop() { timer_.stop(); }

    // Nearest rank on a sorted copy: the index is p/100 × count, clamped to the last element. With
    // 200 samples, p = 99 picks index 198, and p = 100 would give 200 and is clamped to 199. A
    // negative sample (an early tick) reports as 0, and no samples gives 0.
    double percentile(double p) const {
        if (samples_.empty()) return 0;
        std::vector<double> s = samples_;
        std::sort(s.begin(), s.end());
        const size_t i = std::min(s.size() - 1, size_t(p / 100.0 * double(s.size())));
        return std::max(0.0, s[i]);
    }
    // Largest lateness, with early ticks shown as 0; also 0 when nothing was sampled.
    double max() const {
        return samples_.empty()
                   ? 0
                   : std::max(0.0, *std::max_element(samples_.begin(), samples_.end()));
    }
    size_t count() const { return samples_.size(); }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    std::vector<double> samples_;
};

// Figures read from ab's report. A count whose line is missing comes out as -1, and error is set
// when ab fails to start, does not finish, or reports no requests per second.
struct AbResult {
    double rps = 0;
    long complete = 0;
    long failed = 0;
    long keepAlive = 0;
    double p99ms = 0;
    QString error;
};

// Runs ab while the event loop keeps serving.
AbResult run_ab(const QString& url, int clients, int seconds) {
    AbResult r;
    QProcess ab;
    // -k keeps connections alive, -q drops progress output, -c sets the concurrent clients and -t
    // the run time; the very large -n lets the time limit, not a request count, end the run.
    ab.start(QStringLiteral("ab"),
             {QStringLiteral("-k"), QStringLiteral("-q"), QStringLiteral("-c"),
              QString::number(clients), QStringLiteral("-t"), QString::number(seconds),
              QStringLiteral("-n"), QStringLiteral("10000000"), url});
    if (!ab.waitForStarted(5000)) {
        r.error = QStringLiteral("ab does not start (package apache2-utils)");
        return r;
    }
    // A nested event loop instead of waitForFinished, so the chat server on this same thread keeps
    // answering ab's requests. The loop quits when ab exits, or after the run time plus 60 s.
    QEventLoop loop;
    QObject::connect(&ab, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot((seconds + 60) * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    // Still running here means the guard timer ended the loop, not ab.
    if (ab.state() != QProcess::NotRunning) {
        ab.kill();
        ab.waitForFinished(3000);
        r.error = QStringLiteral("ab did not finish");
        return r;
    }
    const QString out = QString::fromLocal8Bit(ab.readAllStandardOutput());
    // The first capture group of pattern in ab's output as a number, or -1 when nothing matches.
    auto number = [&](const QString& pattern) {
        const QRegularExpressionMatch m = QRegularExpression(pattern).match(out);
        return m.hasMatch() ? m.captured(1).toDouble() : -1.0;
    };
    r.rps = number(QStringLiteral("Requests per second:\\s+([0-9.]+)"));
    r.complete = long(number(QStringLiteral("Complete requests:\\s+([0-9]+)")));
    r.failed = long(number(QStringLiteral("Failed requests:\\s+([0-9]+)")));
    r.keepAlive = long(number(QStringLiteral("Keep-Alive requests:\\s+([0-9]+)")));
    // The 99 % row of ab's percentile table, in milliseconds; anchoring at a line start keeps it
    // from matching a 99% inside another line.
    r.p99ms = number(QStringLiteral("\\n\\s*99%\\s+([0-9]+)"));
    // Requests per second must always be present; without it, the last 400 characters of stdout
    // and of stderr become the error text.
    if (r.rps < 0)
        r.error = QStringLiteral("ab: ") + out.right(400) +
                  QString::fromLocal8Bit(ab.readAllStandardError()).right(400);
    return r;
}

// Name left-aligned in 34 columns, value with two decimals in 12 columns, then the unit; flushed
// so each figure appears at once, even through a pipe.
void print(const char* name, double value, const char* unit) {
    std::printf("%-34s %12.2f %s\n", name, value, unit);
    std::fflush(stdout);
}

// The page as the chat server sends it (body only), by a real request.
QByteArray fetch_body(int port, const QByteArray& path) {
    // The server answering this request runs on the same thread, so the loop below runs events
    // itself instead of blocking on the socket.
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, quint16(port));
    QByteArray data;
    QElapsedTimer t;
    t.start();
    bool sent = false;
    while (t.elapsed() < 5000) {
        // Lets the socket connect and receive, and the server accept and answer, in 20 ms slices
        // for up to 5 s in all.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (!sent && s.state() == QAbstractSocket::ConnectedState) {
            // A bare HTTP/1.1 request line with no headers, sent once, after the socket connects.
            s.write("GET /" + path + " HTTP/1.1\r\n\r\n");
            sent = true;
        }
        data += s.readAll();
        // Until the empty line that ends the head has arrived, keep reading.
        const qsizetype end = data.indexOf("\r\n\r\n");
        if (end < 0) continue;
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("Content-Length: ([0-9]+)"))
                .match(QString::fromLatin1(data.left(end)));
        // A head without Content-Length gives length 0, so an empty body is returned as soon as
        // the head is complete.
        const qsizetype length = m.captured(1).toLongLong();
        // Only the body is returned, once all of its bytes are in; anything past Content-Length is
        // dropped.
        if (data.size() >= end + 4 + length) return data.mid(end + 4, length);
    }
    // Empty when no complete answer came within 5 s.
    return QByteArray();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // ApacheBench connects from one address, which the chat lets hold 32 connections.
    int clients = Chat_Class::kMaxConnectionsPerAddress;
    int seconds = 10;
    int lines = 12;
    const QStringList args = app.arguments();
    // Arguments are read as name/value pairs; an unknown name is skipped together with its value,
    // and a last name without a value is ignored. A value that is not a number becomes 0.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--clients") clients = args[i + 1].toInt();
        if (args[i] == u"--seconds") seconds = args[i + 1].toInt();
        if (args[i] == u"--lines") lines = args[i + 1].toInt();
    }

    // A private program folder with the shipped templates beside a copy of this program's
    // build, and private settings.
    QTemporaryDir dir;
    // TAVI_HOME points the program at this folder, and XDG_CONFIG_HOME keeps the settings written
    // below inside the temporary directory, away from the user's own.
    const QString home = dir.path() + QStringLiteral("/program");
    QDir().mkpath(home + QStringLiteral("/Templates"));
    QDir().mkpath(dir.path() + QStringLiteral("/config"));
    qputenv("TAVI_HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toUtf8());
    // Templates one level above this executable's directory; only Chat_Template_*.html files are
    // copied.
    const QString shipped =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../Templates");
    for (const QString& name : QDir(shipped).entryList({QStringLiteral("Chat_Template_*.html")}))
        QFile::copy(shipped + u'/' + name, home + QStringLiteral("/Templates/") + name);
    init_logs(); // Status and Error lines on, as in the program

    // Port and line count are written to the settings before the server is set up. The line
    // setting is stored as lines - 1, for example 11 for the default 12.
    const int port = free_port();
    save_setting(QStringLiteral("ChatServer_Class"), QStringLiteral("mvarServerPort"),
                 QString::number(port));
    save_setting(QStringLiteral("ChatServer_Class"), QStringLiteral("mvarChatZeilen"),
                 QString::number(lines - 1));
    Chat_Class& server = chat();
    server.setListenAddress(QHostAddress::LocalHost);
    server.Init_ChatServer();
    server.apply_settings();
    // Without a listening server no figure means anything, so the run stops with exit code 1.
    if (!server.listening()) {
        std::fprintf(stderr, "chat server does not listen on %d\n", port);
        return 1;
    }
    // A full line buffer of typical lines and a few users.
    for (int i = 0; i < 5; ++i)
        server.page_for(QStringLiteral("CHAT.HTML?NICKNAME=Zuschauer%1 ").arg(i),
                        QStringLiteral("127.0.0.%1").arg(i + 2));
    // Fills the buffer with `lines` lines spread over five nicknames (i % 5), all from 127.0.0.2.
    for (int i = 0; i < lines; ++i)
        server.add_line(
            QStringLiteral("Zuschauer%1").arg(i % 5),
            QStringLiteral("Eine ganz gewöhnliche Chatzeile Nummer %1, nicht zu kurz.").arg(i),
            QStringLiteral("127.0.0.2"));

    // The heartbeat runs as in the program (watchdog and pending counter).
    Heartbeat heartbeat([] { return 0; }, [] { return 0; });
    // Both hooks are called from tick, which this one-second timer drives on the same event loop,
    // so their work shows in the latency figures.
    heartbeat.hooks().chat_pending = [&] { server.heartbeat_pending(); };
    heartbeat.hooks().chat_watchdog = [&] { server.heartbeat_watchdog(); };
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, &heartbeat, &Heartbeat::tick);
    beat.start(1000);

    // The page is fetched once by a real request; its bytes are also written for nginx, so both
    // servers send the same content.
    const QByteArray page = fetch_body(port, "LINKS.HTML");
    print("page_bytes", double(page.size()), "bytes");
    print("clients", clients, "concurrent keep-alive connections");

    // The idle baseline: 2 s of the event loop with only the heartbeat running.
    LatencyProbe probe;
    probe.start();
    QEventLoop idle;
    QTimer::singleShot(2000, &idle, &QEventLoop::quit);
    idle.exec();
    probe.stop();
    print("idle_loop_latency_p99", probe.percentile(99), "ms");
    print("idle_loop_latency_max", probe.max(), "ms");

    // The probe samples during the whole ab run, because run_ab's nested loop keeps the timer
    // firing.
    probe.start();
    const AbResult chatRun =
        run_ab(QStringLiteral("http://127.0.0.1:%1/LINKS.HTML").arg(port), clients, seconds);
    probe.stop();
    if (!chatRun.error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(chatRun.error));
        return 1;
    }
    print("chat_requests_per_second", chatRun.rps, "req/s");
    print("chat_complete_requests", double(chatRun.complete), "");
    print("chat_failed_requests", double(chatRun.failed), "");
    print("chat_keepalive_requests", double(chatRun.keepAlive), "");
    print("chat_request_time_p99", chatRun.p99ms, "ms");
    // Send sockets still open after the load, read from the server once ab is done.
    print("chat_send_sockets_after", server.send_socket_count(), "");
    print("loaded_loop_latency_p50", probe.percentile(50), "ms");
    print("loaded_loop_latency_p99", probe.percentile(99), "ms");
    print("loaded_loop_latency_max", probe.max(), "ms");
    print("loaded_loop_latency_samples", double(probe.count()), "");

    // nginx with the same page as a static file, one worker (the chat server has one
    // thread too).
    const QString nginx = QStandardPaths::findExecutable(
        QStringLiteral("nginx"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
    // A missing nginx is not an error: the chat figures are already printed, so the run ends with
    // exit code 0.
    if (nginx.isEmpty()) {
        std::printf("nginx not installed (package nginx-light): no comparison\n");
        return 0;
    }
    const QString root = dir.path() + QStringLiteral("/nginx");
    QDir().mkpath(root + QStringLiteral("/www"));
    // nginx's worker may run as another user: it must be able to read the page.
    const auto readable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                          QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    // Owner rwx and group/other r-x, so every directory down to the page can be entered by another
    // user.
    for (const QString& d : {dir.path(), root, root + QStringLiteral("/www")})
        QFile::setPermissions(d, readable);
    QDir().mkpath(root + QStringLiteral("/logs"));
    QFile file(root + QStringLiteral("/www/LINKS.HTML"));
    file.open(QIODevice::WriteOnly);
    file.write(page);
    file.close();
    // The page itself must be readable by group and others as well.
    file.setPermissions(file.permissions() | QFile::ReadOther | QFile::ReadGroup);
    const int nginxPort = free_port();
    QFile conf(root + QStringLiteral("/nginx.conf"));
    conf.open(QIODevice::WriteOnly);
    // daemon off keeps nginx in the foreground as QProcess's child, so terminate stops it. The pid
    // file, error log and temp paths all sit under root. %1 is root and %2 the port.
    conf.write(QStringLiteral("daemon off;\nworker_processes 1;\npid %1/nginx.pid;\n"
                              "error_log %1/logs/error.log;\n"
                              "events { worker_connections 1024; }\n"
                              "http { access_log off; default_type text/html;\n"
                              "  keepalive_requests 1000000;\n"
                              "  client_body_temp_path %1/tmp; proxy_temp_path %1/tmp;\n"
                              "  fastcgi_temp_path %1/tmp; uwsgi_temp_path %1/tmp;\n"
                              "  scgi_temp_path %1/tmp;\n"
                              "  server { listen 127.0.0.1:%2; root %1/www; } }\n")
                   .arg(root)
                   .arg(nginxPort)
                   .toUtf8());
    conf.close();
    QProcess nginxProcess;
    nginxProcess.start(nginx, {QStringLiteral("-p"), root, QStringLiteral("-c"),
                               root + QStringLiteral("/nginx.conf")});
    // Starting the process does not mean it listens yet; connects are retried every 200 ms for up
    // to 5 s until one succeeds.
    nginxProcess.waitForStarted(5000);
    QElapsedTimer wait;
    wait.start();
    QTcpSocket probeSocket;
    while (wait.elapsed() < 5000) {
        probeSocket.connectToHost(QHostAddress::LocalHost, quint16(nginxPort));
        if (probeSocket.waitForConnected(200)) break;
        probeSocket.abort();
    }
    // The test connection is dropped before the measured run begins.
    probeSocket.abort();
    const AbResult nginxRun =
        run_ab(QStringLiteral("http://127.0.0.1:%1/LINKS.HTML").arg(nginxPort), clients, seconds);
    // SIGTERM, with up to 5 s for nginx to exit.
    nginxProcess.terminate();
    nginxProcess.waitForFinished(5000);
    if (!nginxRun.error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(nginxRun.error));
        return 1;
    }
    print("nginx_requests_per_second", nginxRun.rps, "req/s");
    print("nginx_failed_requests", double(nginxRun.failed), "");
    print("nginx_keepalive_requests", double(nginxRun.keepAlive), "");
    print("nginx_request_time_p99", nginxRun.p99ms, "ms");
    // The chat rate as a percentage of nginx's; for example, 4000 against 20000 req/s prints 20.
    print("chat_share_of_nginx", 100.0 * chatRun.rps / nginxRun.rps, "%");
    // Closes the chat server's connections before exiting.
    server.close_all();
    return 0;
}
