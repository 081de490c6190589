#pragma once

// Headless Chromium as a real peer for tests of our HTTP pages: chromedriver (Debian's
// chromium-driver) started on a free loopback port and spoken to over its W3C WebDriver
// protocol (plain HTTP and JSON). Every call waits in a local event loop, so servers of
// the test on the same thread keep serving meanwhile.

#include <QJsonObject>
#include <QJsonValue>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class ChromiumBrowser;

class ChromiumDriver {
public:
    ChromiumDriver();
    ~ChromiumDriver();
    ChromiumDriver(const ChromiumDriver&) = delete;
    ChromiumDriver& operator=(const ChromiumDriver&) = delete;

    // Whether chromedriver runs; else error() tells why (not installed, did not start).
    bool ok() const { return port_ > 0; }
    QString error() const { return error_; }

    // A new headless browser window of its own profile, with further command line switches;
    // nullptr (and error()) on failure.
    std::unique_ptr<ChromiumBrowser> open_browser(const QStringList& switches = {});

    // One WebDriver command: its "value", or an undefined value with *error set.
    QJsonValue command(const QByteArray& method, const QString& path, const QJsonObject& body,
                       QString* error);

private:
    QProcess process_;
    QTemporaryDir profiles_;
    int port_ = 0;
    int browsers_ = 0;
    QString error_;
};

// One browser session. Element references are the WebDriver's element ids.
class ChromiumBrowser {
public:
    ChromiumBrowser(ChromiumDriver& driver, QString session);
    ~ChromiumBrowser();

    bool go(const QString& url);
    // The first element matching a CSS selector in the current frame, "" when none.
    QString find(const QString& css);
    // Waits (events running) until the selector matches, at most timeoutMs.
    QString wait_for(const QString& css, int timeoutMs = 10000);
    bool type(const QString& element, const QString& text);
    bool click(const QString& element);
    // Into the iframe matching the selector, or back to the top document.
    bool enter_frame(const QString& css);
    bool top();
    // Runs a script in the current frame and returns its result.
    QJsonValue script(const QString& js);
    // Waits until the script returns true, at most timeoutMs.
    bool wait_until(const QString& js, int timeoutMs = 15000);
    // The text of an open alert box, "" when there is none.
    QString alert_text();
    // A PNG of the window.
    QByteArray screenshot();

    QString last_error() const { return error_; }

private:
    QJsonValue call(const QByteArray& method, const QString& path, const QJsonObject& body = {});

    ChromiumDriver& driver_;
    QString session_;
    QString error_;
};
