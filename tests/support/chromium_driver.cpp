/*
 * Launches chromedriver on a free loopback port, polls its /status until it is ready, then opens
 * browser sessions by POSTing /session with headless Chromium options. Each ChromiumBrowser
 * prefixes its commands with "/session/<id>" and sends them through the driver's command(), which
 * blocks in a local event loop for at most 60 s. Errors travel as strings: command() fills the
 * caller's error slot, the driver keeps the last session error in error_, and each browser clears
 * its own error_ per call. The driver must outlive its browsers, because a browser's destructor
 * deletes its session through the driver.
 */
#include "support/chromium_driver.h"

#include "support/media_support.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QTimer>

namespace {
// The W3C WebDriver key under which an element's id is returned and sent. find() reads ids from it
// and enter_frame() wraps ids in it.
const QString kElementKey = QStringLiteral("element-6066-11e4-a52e-4f735466cecf");
constexpr int kCommandTimeoutMs = 60000;
} // namespace

ChromiumDriver::ChromiumDriver() {
    media_test::ensureApp();
    // Both programs must be on PATH; if either lookup is empty, port_ stays 0 and ok() is false.
    const QString driver = QStandardPaths::findExecutable(QStringLiteral("chromedriver"));
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (driver.isEmpty() || chromium.isEmpty()) {
        error_ = QStringLiteral("chromium and chromedriver (packages chromium, chromium-driver) "
                                "are not installed");
        return;
    }
    const int port = media_test::freePort();
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.start(driver, {QStringLiteral("--port=%1").arg(port)});
    if (!process_.waitForStarted(5000)) {
        error_ = QStringLiteral("chromedriver did not start: ") + process_.errorString();
        return;
    }
    // port_ is set before polling because command() builds its URL from it. It is cleared again if
    // chromedriver never reports ready, which keeps ok() false.
    port_ = port;
    QString why;
    // Polls for up to 15 s. While chromedriver is not yet answering, why holds "no JSON answer to
    // /status" from the last attempt.
    const bool ready = media_test::waitFor(
        [&] {
            const QJsonValue status = command("GET", QStringLiteral("/status"), {}, &why);
            return status.toObject().value(QStringLiteral("ready")).toBool();
        },
        15000);
    if (!ready) {
        error_ = QStringLiteral("chromedriver is not ready: ") + why;
        port_ = 0;
    }
}

ChromiumDriver::~ChromiumDriver() {
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }
}

QJsonValue ChromiumDriver::command(const QByteArray& method, const QString& path,
                                   const QJsonObject& body, QString* error) {
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // GET and DELETE go without a body. Every other method sends body as JSON, so an empty object
    // still goes as a JSON object.
    const QByteArray payload =
        method == "GET" || method == "DELETE" ? QByteArray() : QJsonDocument(body).toJson();
    QNetworkReply* reply = network.sendCustomRequest(request, method, payload);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(kCommandTimeoutMs, &loop, &QEventLoop::quit);
    // A reply that has already finished has emitted its signal before the connect, so entering the
    // loop would only wait out the timer.
    if (!reply->isFinished()) loop.exec();
    // Still unfinished here means the 60 s timer ended the loop, so the request is aborted and
    // reported as undefined.
    if (!reply->isFinished()) {
        reply->abort();
        if (error) *error = QStringLiteral("no answer to ") + path;
        reply->deleteLater();
        return QJsonValue(QJsonValue::Undefined);
    }
    const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
    reply->deleteLater();
    const QJsonValue value = answer.value(QStringLiteral("value"));
    // WebDriver reports a failure as a value object carrying "error" and "message"; these become
    // "error: message" in *error, e.g. "no such element: ...".
    if (value.isObject() && value.toObject().contains(QStringLiteral("error"))) {
        if (error)
            *error = value.toObject().value(QStringLiteral("error")).toString() +
                     QStringLiteral(": ") +
                     value.toObject().value(QStringLiteral("message")).toString();
        return QJsonValue(QJsonValue::Undefined);
    }
    // A reply without a JSON object, such as one from a refused connection, yields an undefined
    // value and this message. A JSON answer lacking "value" also returns undefined, but sets no
    // error.
    if (answer.isEmpty() && error) *error = QStringLiteral("no JSON answer to ") + path;
    return value;
}

std::unique_ptr<ChromiumBrowser> ChromiumDriver::open_browser(const QStringList& switches) {
    if (!ok()) return nullptr;
    // Each browser gets its own numbered user-data directory (profile1, profile2, …) inside the
    // temporary folder, so sessions share no state.
    const QString profile = profiles_.path() + QStringLiteral("/profile%1").arg(++browsers_);
    QJsonArray args = {QStringLiteral("--headless=new"),
                       QStringLiteral("--no-sandbox"),
                       QStringLiteral("--disable-gpu"),
                       QStringLiteral("--disable-dev-shm-usage"),
                       QStringLiteral("--disable-background-networking"),
                       QStringLiteral("--disable-component-update"),
                       QStringLiteral("--disable-sync"),
                       QStringLiteral("--disable-quic"),
                       QStringLiteral("--no-first-run"),
                       QStringLiteral("--window-size=1000,700"),
                       QStringLiteral("--user-data-dir=") + profile};
    // The caller's switches are appended after the defaults.
    for (const QString& s : switches)
        args.append(s);
    const QJsonObject options{
        {QStringLiteral("binary"), QStandardPaths::findExecutable(QStringLiteral("chromium"))},
        {QStringLiteral("args"), args}};
    const QJsonObject always{{QStringLiteral("browserName"), QStringLiteral("chrome")},
                             {QStringLiteral("goog:chromeOptions"), options}};
    const QJsonObject body{
        {QStringLiteral("capabilities"), QJsonObject{{QStringLiteral("alwaysMatch"), always}}}};
    // A failure lands in the driver's error_, which error() reports. An answer without a sessionId
    // also yields nullptr.
    const QJsonValue value = command("POST", QStringLiteral("/session"), body, &error_);
    const QString session = value.toObject().value(QStringLiteral("sessionId")).toString();
    if (session.isEmpty()) return nullptr;
    return std::make_unique<ChromiumBrowser>(*this, session);
}

ChromiumBrowser::ChromiumBrowser(ChromiumDriver& driver, QString session)
    : driver_(driver), session_(std::move(session)) {}

ChromiumBrowser::~ChromiumBrowser() {
    // Ends the session and ignores any error; the driver must still exist at this point.
    driver_.command("DELETE", QStringLiteral("/session/") + session_, {}, nullptr);
}

QJsonValue ChromiumBrowser::call(const QByteArray& method, const QString& path,
                                 const QJsonObject& body) {
    // Cleared first, so the bool methods' error_.isEmpty() reflects only this command.
    error_.clear();
    return driver_.command(method, QStringLiteral("/session/") + session_ + path, body, &error_);
}

bool ChromiumBrowser::go(const QString& url) {
    call("POST", QStringLiteral("/url"), {{QStringLiteral("url"), url}});
    return error_.isEmpty();
}

QString ChromiumBrowser::find(const QString& css) {
    const QJsonValue v = call("POST", QStringLiteral("/element"),
                              {{QStringLiteral("using"), QStringLiteral("css selector")},
                               {QStringLiteral("value"), css}});
    // Empty when nothing matched, since a failed lookup returns undefined.
    return v.toObject().value(kElementKey).toString();
}

QString ChromiumBrowser::wait_for(const QString& css, int timeoutMs) {
    QString element;
    // The assignment inside the predicate keeps the last lookup: a timeout returns "" and a match
    // returns its id.
    media_test::waitFor([&] { return !(element = find(css)).isEmpty(); }, timeoutMs);
    return element;
}

bool ChromiumBrowser::type(const QString& element, const QString& text) {
    call("POST", QStringLiteral("/element/%1/value").arg(element),
         {{QStringLiteral("text"), text}});
    return error_.isEmpty();
}

bool ChromiumBrowser::click(const QString& element) {
    call("POST", QStringLiteral("/element/%1/click").arg(element), {});
    return error_.isEmpty();
}

bool ChromiumBrowser::enter_frame(const QString& css) {
    const QString element = wait_for(css);
    if (element.isEmpty()) return false;
    // WebDriver switches frames by element reference, so the id is wrapped under kElementKey.
    call("POST", QStringLiteral("/frame"),
         {{QStringLiteral("id"), QJsonObject{{kElementKey, element}}}});
    return error_.isEmpty();
}

bool ChromiumBrowser::top() {
    // A null id returns to the top-level document.
    call("POST", QStringLiteral("/frame"), {{QStringLiteral("id"), QJsonValue::Null}});
    return error_.isEmpty();
}

QJsonValue ChromiumBrowser::script(const QString& js) {
    return call("POST", QStringLiteral("/execute/sync"),
                {{QStringLiteral("script"), js}, {QStringLiteral("args"), QJsonArray()}});
}

bool ChromiumBrowser::wait_until(const QString& js, int timeoutMs) {
    // Only a JSON true ends the wait. A failing script yields undefined, which reads as false, so
    // errors just run out the timeout.
    return media_test::waitFor([&] { return script(js).toBool(); }, timeoutMs);
}

QString ChromiumBrowser::alert_text() {
    const QJsonValue v = call("GET", QStringLiteral("/alert/text"));
    // With no alert open, the command fails and yields undefined, hence "".
    return v.isString() ? v.toString() : QString();
}

QByteArray ChromiumBrowser::screenshot() {
    const QJsonValue v = call("GET", QStringLiteral("/screenshot"));
    // The screenshot arrives as base64 text; a failed command decodes to an empty array.
    return QByteArray::fromBase64(v.toString().toLatin1());
}
