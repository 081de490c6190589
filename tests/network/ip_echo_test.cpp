#include "core/busy_pointer.h"
#include "core/event_wait.h"
#include "network/page_fetch.h"
#include "network_fixture.h"
#include "support/media_support.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

const QString kSection = QStringLiteral("Netzwerk Class");

QByteArray http(const QByteArray& status, const QByteArray& body) {
    return "HTTP/1.1 " + status +
           "\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

// An IP echo page on the loopback address, served from this thread: it can only answer
// while the caller lets events run. An empty response means it never answers.
class EchoPage {
public:
    EchoPage() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    request_ += s->readAll();
                    if (!request_.contains("\r\n\r\n") || response_.isEmpty()) return;
                    s->write(response_);
                    s->disconnectFromHost();
                });
            }
        });
    }
    QString url(const QString& path = "/") const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
    }
    void answer(const QByteArray& response) { response_ = response; }
    const QByteArray& request() const { return request_; }

private:
    QTcpServer server_;
    QByteArray response_;
    QByteArray request_;
};

// A page that answers 200 with a body of `total` bytes of '1', without announcing its
// length (the end of the body is the end of the connection). It writes as fast as the
// reader takes the bytes and counts what it could hand over.
class FloodPage {
public:
    explicit FloodPage(qint64 total) : total_(total) {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            QTcpSocket* s = server_.nextPendingConnection();
            QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                if (started_ || !s->readAll().contains("\r\n\r\n")) return;
                started_ = true;
                s->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n"
                         "Connection: close\r\n\r\n");
                more(s);
            });
            QObject::connect(s, &QTcpSocket::bytesWritten, s, [this, s] { more(s); });
            QObject::connect(s, &QTcpSocket::disconnected, s, [this] { closedByPeer_ = true; });
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/").arg(server_.serverPort()); }
    qint64 sent() const { return sent_; }
    bool closedByPeer() const { return closedByPeer_; }

private:
    void more(QTcpSocket* s) {
        // Keep a little queued in the socket; the rest follows as the reader takes it.
        while (s->state() == QAbstractSocket::ConnectedState && sent_ < total_ &&
               s->bytesToWrite() < 256 * 1024) {
            const qint64 n = qMin<qint64>(64 * 1024, total_ - sent_);
            s->write(QByteArray(n, '1'));
            sent_ += n;
        }
        if (sent_ >= total_ && s->bytesToWrite() == 0) s->disconnectFromHost();
    }

    QTcpServer server_;
    qint64 total_;
    qint64 sent_ = 0;
    bool started_ = false;
    bool closedByPeer_ = false;
};

// fetch_page on its own (the fixture brings the application object for its event loop).
class PageFetchTest : public NetworkFixture {};

class IpEchoTest : public NetworkFixture {
protected:
    QString t81() const { return languages().text(81); }
    QString t82() const { return languages().text(82); }
};

} // namespace

TEST_F(IpEchoTest, AddressFromThePageOrLoopbackWithTheReason) {
    ASSERT_FALSE(t81().isEmpty());
    ASSERT_FALSE(t82().isEmpty());
    const struct {
        QByteArray response;
        QString ip;
        QString error; // "" / T81 / T82
    } cases[] = {
        {http("200 OK", "<html><body>Ihre IP-Adresse: 84.1.2.3</body></html>"), "84.1.2.3", ""},
        {http("200 OK", "84.1.2.3"), "84.1.2.3", ""}, // the bare address of an echo service
        {http("200 OK", "84.1.2.3\n"), "84.1.2.3", ""},
        {http("200 OK", ""), "127.0.0.1", t82()},
        {http("200 OK", "Heute keine Adresse"), "127.0.0.1", t81()},
        // An error page is not the echo page's answer, whatever it holds.
        {http("404 Not Found", "Apache Server at 84.1.2.3 Port 80"), "127.0.0.1", t82()},
        // Nor is an answer past 64 KiB.
        {http("200 OK", QByteArray(70000, ' ') + "84.1.2.3"), "127.0.0.1", t82()},
    };
    for (const auto& c : cases) {
        for (Log_Class* log : all_logs())
            log->clear_entries();
        EchoPage page;
        page.answer(c.response);
        Netzwerk net;
        EXPECT_EQ(net.Get_ip_from_website(page.url("/ip")), c.ip) << c.response.toStdString();
        EXPECT_TRUE(page.request().startsWith("GET /ip HTTP/1.1\r\n"));
        if (c.error.isEmpty()) {
            EXPECT_EQ(count_source(error_log(), kSection), 0) << c.response.toStdString();
        } else {
            EXPECT_TRUE(has_line(error_log(), kSection, c.error)) << c.response.toStdString();
            EXPECT_EQ(error_log().entries().size(), 1);
        }
        EXPECT_TRUE(has_line(debug_log(), kSection, "Ende Get_ip_from_website"));
    }
    // Nothing came back: the Debug line holds the empty answer.
    for (Log_Class* log : all_logs())
        log->clear_entries();
    EchoPage empty;
    empty.answer(http("200 OK", ""));
    Netzwerk().Get_ip_from_website(empty.url());
    EXPECT_TRUE(has_line(debug_log(), kSection, ""));
}

TEST_F(IpEchoTest, APageThatNeverAnswersEndsAtTheTimeout) {
    EchoPage silent; // accepts, reads, never answers
    Netzwerk net;
    net.set_fetch_timeout_ms(300);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(net.Get_ip_from_website(silent.url()), "127.0.0.1");
    EXPECT_LT(timer.elapsed(), 10000); // far below the 15 s default, on a loaded machine too
    EXPECT_FALSE(silent.request().isEmpty());
    EXPECT_TRUE(has_line(error_log(), kSection, languages().text(82)));
}

TEST_F(IpEchoTest, AddressesThatCannotBeFetchedGiveLoopback) {
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        closedPort = probe.serverPort();
    }
    const QString addresses[] = {
        QStringLiteral("http://127.0.0.1:%1/").arg(closedPort), // refused
        "",
        "kein Link",
        "file:///etc/hostname", // only web pages are asked
        "ftp://127.0.0.1/ip.txt",
    };
    for (const QString& address : addresses) {
        error_log().clear_entries();
        Netzwerk net;
        net.set_fetch_timeout_ms(5000);
        EXPECT_EQ(net.Get_ip_from_website(address), "127.0.0.1") << address.toStdString();
        EXPECT_TRUE(has_line(error_log(), kSection, languages().text(82))) << address.toStdString();
    }
}

TEST_F(IpEchoTest, BusyPointerDuringTheFetchAndEventsKeepRunning) {
    QList<bool> pointer;
    bool queuedRan = false;
    bool busyWhileQueued = false;
    set_busy_pointer_handler([&](bool busy) {
        pointer.append(busy);
        if (!busy) return;
        // Posted once the pointer is busy: it runs only if the fetch lets events run.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [&] {
                queuedRan = true;
                busyWhileQueued = pointer.last();
            },
            Qt::QueuedConnection);
    });
    EchoPage page;
    page.answer(http("200 OK", "84.1.2.3"));
    Netzwerk net;
    EXPECT_EQ(net.Get_ip_from_website(page.url()), "84.1.2.3");
    set_busy_pointer_handler(nullptr);
    EXPECT_TRUE(queuedRan);
    EXPECT_TRUE(busyWhileQueued);
    EXPECT_EQ(pointer, (QList<bool>{true, false}));
}

TEST_F(IpEchoTest, ListTwoTakesTheAddressOfTheEchoPageInUse) {
    EchoPage page;
    page.answer(http("200 OK", "Current IP Address: 85.2.3.4"));
    Netzwerk net;
    net.Init_Netzwerk();
    feed(net, {{"192.168.1.10", "84.1.2.3"}});
    net.set_IPWebsite(page.url());
    net.set_auto_IPcheck_website(true);
    net.Auto_Set_InternetIP(); // list 1 is on too: list 2 has the last word
    EXPECT_EQ(net.akt_IP(), "85.2.3.4");
    EXPECT_EQ(stored("mvarakt_IP"), "85.2.3.4");
    EXPECT_TRUE(has_line(status_log(), kSection, "setze aktuelle IP auf: 85.2.3.4"));
}

TEST_F(IpEchoTest, ListTwoWithoutAnyEchoPageLeavesListOne) {
    Netzwerk net;
    net.Init_Netzwerk();
    net.remove_ip_website(Netzwerk::kDefaultEchoPage1);
    net.remove_ip_website(Netzwerk::kDefaultEchoPage2);
    feed(net, {{"192.168.1.10", "84.1.2.3"}});
    net.set_IPWebsite("http://127.0.0.1:1/");
    net.set_auto_IPcheck_website(true);
    net.Auto_Set_InternetIP();
    EXPECT_EQ(net.akt_IP(), "84.1.2.3");
    EXPECT_EQ(count_source(error_log(), kSection), 0); // no page was asked
}

TEST_F(PageFetchTest, AnswersUpTo64KiBAreTakenLargerOnesAreNoAnswer) {
    ASSERT_EQ(kMaxPageBytes, 65536);
    const struct {
        QByteArray response;
        qint64 bodySize; // -1: refused
    } cases[] = {
        {http("200 OK", QByteArray(kMaxPageBytes, '7')), kMaxPageBytes},
        {http("200 OK", QByteArray(kMaxPageBytes + 1, '7')), -1},
        // Without a length the body is counted as it arrives.
        {"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + QByteArray(kMaxPageBytes, '7'),
         kMaxPageBytes},
        {"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + QByteArray(kMaxPageBytes + 1, '7'), -1},
        // A length announced past the limit is refused before the body is read.
        {"HTTP/1.1 200 OK\r\nContent-Length: 1000000000\r\nConnection: close\r\n\r\n1234", -1},
    };
    for (const auto& c : cases) {
        EchoPage page;
        page.answer(c.response);
        const PageFetch got = fetch_page(page.url(), 20000);
        if (c.bodySize >= 0) {
            EXPECT_EQ(got.problem, "") << c.response.size();
            EXPECT_EQ(got.body.size(), c.bodySize);
        } else {
            EXPECT_EQ(got.problem, "answer larger than 65536 bytes") << c.response.size();
            EXPECT_EQ(got.body, "");
        }
    }
}

TEST_F(PageFetchTest, AnEndlessAnswerIsDroppedSoonAfterTheLimit) {
    // Endless as far as the fetch can tell (it is cut short only to spare the machine if
    // the fetch kept reading).
    const qint64 total = qint64(64) * 1024 * 1024;
    FloodPage flood(total);
    const PageFetch got = fetch_page(flood.url(), 60000);
    // Not the time limit: the fetch stopped at the size limit and hung up.
    EXPECT_EQ(got.problem, "answer larger than 65536 bytes");
    EXPECT_EQ(got.body, "");
    QDeadlineTimer deadline(10000);
    while (!flood.closedByPeer() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(flood.closedByPeer());
    // What the server could hand over is the limit plus what the socket buffers hold.
    EXPECT_LT(flood.sent(), 16 * 1024 * 1024) << flood.sent();
}

TEST_F(PageFetchTest, TheAsynchronousFormAnswersByCallbackOutsideAnyWait) {
    const struct {
        const char* what;
        QByteArray response; // empty: the page never answers
        QString address;     // empty: the page's own
        QString body;
        QString problem;
    } cases[] = {
        {"page", http("200 OK", "84.1.2.3"), "", "84.1.2.3", ""},
        {"too large", http("200 OK", QByteArray(kMaxPageBytes + 1, '7')), "", "",
         "answer larger than 65536 bytes"},
        {"silent", "", "", "", "no answer within 300 ms"},
        {"not http", "", "ftp://127.0.0.1/", "", "not an http or https address: ftp://127.0.0.1/"},
    };
    for (const auto& c : cases) {
        EchoPage page;
        page.answer(c.response);
        QObject context;
        int calls = 0;
        PageFetch got;
        QStringList waitsInside{"not called"};
        fetch_page_async(c.address.isEmpty() ? page.url() : c.address, 300, &context,
                         [&](const PageFetch& fetched) {
                             ++calls;
                             got = fetched;
                             waitsInside = EventWait::running();
                         });
        EXPECT_EQ(calls, 0) << c.what; // never inside the call
        ASSERT_TRUE(media_test::waitFor([&] { return calls > 0; }, 10000)) << c.what;
        media_test::spin(100); // a second answer would come now
        EXPECT_EQ(calls, 1) << c.what;
        EXPECT_EQ(waitsInside, QStringList{}) << c.what;
        EXPECT_EQ(got.body, c.body) << c.what;
        EXPECT_EQ(got.problem, c.problem) << c.what;
    }
}

TEST_F(PageFetchTest, AFetchWhoseContextIsGoneNeverAnswers) {
    EchoPage page; // answers once the request is whole
    page.answer(http("200 OK", "84.1.2.3"));
    bool called = false;
    {
        QObject context;
        fetch_page_async(page.url(), 5000, &context, [&](const PageFetch&) { called = true; });
        ASSERT_TRUE(media_test::waitFor([&] { return !page.request().isEmpty(); }, 10000));
    }
    media_test::spin(300); // the answer arrives, and is taken by nobody
    EXPECT_FALSE(called);
}

TEST_F(IpEchoTest, TheAddressByCallbackWithTheSameLinesAsTheWait) {
    EchoPage page;
    page.answer(http("200 OK", "Ihre IP-Adresse: 84.1.2.3"));
    Netzwerk net;
    QObject context;
    QString ip;
    QStringList waitsInside{"not called"};
    net.fetchIpFromWebsite(page.url("/ip"), &context, [&](const QString& answer) {
        ip = answer;
        waitsInside = EventWait::running();
    });
    EXPECT_FALSE(has_line(debug_log(), kSection, "Ende Get_ip_from_website"));
    ASSERT_TRUE(media_test::waitFor([&] { return !ip.isEmpty(); }, 10000));
    EXPECT_EQ(ip, "84.1.2.3");
    EXPECT_EQ(waitsInside, QStringList{});
    EXPECT_TRUE(has_line(debug_log(), kSection, "Ende Get_ip_from_website"));
    EXPECT_EQ(count_source(error_log(), kSection), 0);
}
