#pragma once

// For window tests with an embedded browser (Qt WebEngine; tests below a ui/ folder only):
// a guard that keeps the tests' browser on 127.0.0.0/8, the page's text, a script's
// result, a mouse click on a link and whether a live picture moves. Header only.

#include <QHostAddress>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QList>
#include <QSet>
#include <QString>
#include <QTest>
#include <QUrl>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <memory>

#include <unistd.h>

// Holds back every request of the default profile's pages to a host outside 127.0.0.0/8
// (the pages under test name the partner's or the Internet address): a test never sends
// traffic elsewhere. Made after the application, before the first page loads; as root it
// runs the browser engine without its sandbox, as the program does (PagePreview).
class LoopbackOnlyBrowser : public QWebEngineUrlRequestInterceptor {
public:
    LoopbackOnlyBrowser() {
        if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(this);
    }
    ~LoopbackOnlyBrowser() override {
        QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(nullptr);
    }
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        const QUrl url = info.requestUrl();
        const QString host = url.host();
        if (host.isEmpty() || host == u"localhost" || QHostAddress(host).isLoopback()) return;
        blocked_ << url;
        info.block(true);
    }
    // What was held back, in order.
    QList<QUrl> blocked() const { return blocked_; }
    void clear() { blocked_.clear(); }

private:
    QList<QUrl> blocked_;
};

// The embedded browser of a window's view: the view itself or the first one inside it.
inline QWebEngineView* web_view_of(QWidget* view) {
    if (auto* web = qobject_cast<QWebEngineView*>(view)) return web;
    return view ? view->findChild<QWebEngineView*>() : nullptr;
}

// The result of a script in the page; an invalid QVariant when none came within the time.
inline QVariant run_script(QWebEnginePage* page, const QString& script, int timeoutMs = 10000) {
    struct Answer {
        bool done = false;
        QVariant value;
    };
    auto answer = std::make_shared<Answer>();
    page->runJavaScript(script, [answer](const QVariant& v) {
        answer->value = v;
        answer->done = true;
    });
    (void)QTest::qWaitFor([&] { return answer->done; }, timeoutMs);
    return answer->value;
}

// A text as a script's string literal.
inline QString script_string(const QString& text) {
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// The page's text as the embedded browser has it (after its scripts ran).
inline QString page_text(QWebEnginePage* page) {
    struct Answer {
        bool done = false;
        QString text;
    };
    auto answer = std::make_shared<Answer>();
    page->toPlainText([answer](const QString& t) {
        answer->text = t;
        answer->done = true;
    });
    if (!QTest::qWaitFor([&] { return answer->done; }, 10000))
        return QStringLiteral("<no page text>");
    return answer->text;
}

// Clicks with the mouse on the page's link whose href is `href`; a page without one gets
// one at its top first. False when the page did not answer where the link is.
inline bool click_link(QWebEngineView* view, const QString& href) {
    const QVariant at = run_script(
        view->page(),
        QStringLiteral(
            "(function (h) {"
            "  var a = Array.prototype.find.call(document.querySelectorAll('a'),"
            "                                    function (x) { return x.getAttribute('href') === "
            "h; });"
            "  if (!a) {"
            "    a = document.createElement('a'); a.href = h; a.textContent = 'link';"
            "    a.style.cssText = 'position:fixed;left:0;top:0;padding:10px;z-index:99;"
            "                       background:#fff';"
            "    document.body.appendChild(a);"
            "  }"
            "  a.scrollIntoView({block: 'center'});"
            "  var r = a.getBoundingClientRect();"
            "  return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];"
            "})(%1)")
            .arg(script_string(href)));
    const QVariantList xy = at.toList();
    if (xy.size() != 2) return false;
    QWidget* target = view->focusProxy() ? view->focusProxy() : view;
    const QPoint point(xy[0].toInt(), xy[1].toInt());
    QTest::mouseMove(target, point);
    QTest::mouseClick(target, Qt::LeftButton, {}, point);
    return true;
}

// Whether the live picture of the page a view shows (the first element matching
// `selector`: a picture, or a video, which counts once it has a picture to show) has
// arrived within 20 s and then changes within 3 s on the screen: the view is grabbed where
// the picture is, once the picture is painted and again until it differs. why says what
// was missing.
inline bool live_picture_moves(QWidget* view, const QString& selector, QString* why) {
    QWebEngineView* web = web_view_of(view);
    if (!web) {
        *why = QStringLiteral("no embedded browser in ") + view->objectName();
        return false;
    }
    const QString where =
        QStringLiteral("(function (s) {"
                       "  var p = document.querySelector(s);"
                       "  if (!p) return null;"
                       "  if (p.tagName === 'VIDEO' ? p.readyState < 2 || !p.videoWidth"
                       "                            : !p.complete || !p.naturalWidth)"
                       "    return null;"
                       "  p.scrollIntoView({block: 'nearest'});"
                       "  var r = p.getBoundingClientRect();"
                       "  return [r.left, r.top, r.width, r.height];"
                       "})(%1)")
            .arg(script_string(selector));
    QRect picture;
    const bool arrived = QTest::qWaitFor(
        [&] {
            const QVariantList r = run_script(web->page(), where).toList();
            if (r.size() != 4) return false;
            picture = QRectF(r[0].toDouble(), r[1].toDouble(), r[2].toDouble(), r[3].toDouble())
                          .toAlignedRect() &
                      web->rect();
            return !picture.isEmpty();
        },
        20000);
    if (!arrived) {
        *why = QStringLiteral("no picture arrived in ") + selector;
        return false;
    }
    auto shot = [&] {
        const QImage image = web->grab().toImage();
        const qreal ratio = image.devicePixelRatio();
        const QRect scaled((QPointF(picture.topLeft()) * ratio).toPoint(), picture.size() * ratio);
        return image.copy(scaled);
    };
    auto colours = [](const QImage& image) {
        QSet<QRgb> seen;
        for (int y = 0; y < image.height(); y += 3)
            for (int x = 0; x < image.width(); x += 3)
                seen.insert(image.pixel(x, y));
        return seen.size();
    };
    QImage first;
    if (!QTest::qWaitFor(
            [&] {
                first = shot();
                return colours(first) > 8;
            },
            5000)) {
        *why = QStringLiteral("the picture is not painted in the view");
        return false;
    }
    if (!QTest::qWaitFor([&] { return shot() != first; }, 3000)) {
        *why = QStringLiteral("the picture did not change within 3 s");
        return false;
    }
    return true;
}
