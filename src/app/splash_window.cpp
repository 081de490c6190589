/*
 * Shows a fixed 480x280 frameless, always-on-top start-up window with a drawn background, the
 * program's mark, a progress bar, the version and a notice. set_progress sets the bar and then
 * forces a repaint and an event pass, so progress stays visible while start-up blocks the loop.
 * While the window is shown, an application-wide filter hides it whenever a modal window appears
 * and shows it again once the last such window hides.
 */
#include "app/splash_window.h"

#include "core/event_wait.h"
#include "core/ui/translate_window.h"
#include "version.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>

namespace {
constexpr int kWidth = 480;
constexpr int kHeight = 280;
} // namespace

SplashWindow::SplashWindow(bool hidden)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("Tavi_Splash"));
    setFixedSize(kWidth, kHeight);

    progress_ = new QProgressBar(this);
    set_control(progress_, QStringLiteral("ProgressBar"));
    progress_->setRange(0, 100);
    progress_->setTextVisible(false);
    // The bar keeps a 24 pixel margin on each side and runs 14 pixels high from y 236 to 250.
    progress_->setGeometry(24, kHeight - 44, kWidth - 48, 14);

    version_ = new QLabel(this);
    set_control(version_, QStringLiteral("lblVersion"));
    version_->setText(QStringLiteral("Version %1.%2.%3")
                          .arg(tavi::kVersionMajor)
                          .arg(tavi::kVersionMinor)
                          .arg(tavi::kVersionRevision));
    version_->setGeometry(24, kHeight - 72, 200, 20);
    version_->setStyleSheet(QStringLiteral("color: white;"));

    warning_ = new QLabel(this);
    set_control(warning_, QStringLiteral("lblWarning"));
    warning_->setText(QStringLiteral("Freie Software. Bitte beachten Sie die Rechte der "
                                     "Personen, die Ihre Kamera zeigt."));
    warning_->setWordWrap(true);
    warning_->setGeometry(24, 150, kWidth - 48, 44);
    warning_->setStyleSheet(
        QStringLiteral("color: rgb(28, 23, 95); background: rgba(255,255,255,200);"
                       "padding: 3px; border-radius: 3px;"));

    translate_window(this);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    // A hidden splash is never shown and installs no filter, so refresh never repaints it.
    if (!hidden) {
        show();
        EventWait::pass(QStringLiteral("Startbild"));
    }
    if (isVisible() && isEnabled()) setFocus();
    if (!hidden) qApp->installEventFilter(this);
}

bool SplashWindow::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type == QEvent::Show || type == QEvent::Hide) && watched != this &&
        watched->isWidgetType()) {
        auto* window = static_cast<QWidget*>(watched);
        // boxes_ holds every modal window seen showing. Example: two dialogs open and the splash
        // hides with the first; closing one keeps it hidden, and closing the second shows it
        // again.
        if (type == QEvent::Show && window->isWindow() && window->isModal() &&
            !boxes_.contains(window)) {
            boxes_.append(window);
            hide();
        } else if (type == QEvent::Hide && boxes_.removeOne(window) && boxes_.isEmpty()) {
            show();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SplashWindow::set_progress(int percent) {
    progress_->setValue(percent);
    refresh();
}

void SplashWindow::refresh() {
    // A hidden or disabled splash skips the repaint and the event pass.
    if (!isVisible() || !isEnabled()) return;
    setFocus();
    repaint();
    EventWait::pass(QStringLiteral("Startbild"));
}

int SplashWindow::progress() const {
    return progress_->value();
}
QString SplashWindow::versionText() const {
    return version_->text();
}

void SplashWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, width(), height());
    bg.setColorAt(0, QColor(20, 40, 90));
    bg.setColorAt(1, QColor(40, 110, 160));
    p.fillRect(rect(), bg);

    // A lens: the program's mark.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 40));
    p.drawEllipse(QPoint(width() - 90, 80), 60, 60);
    p.setBrush(QColor(255, 255, 255, 90));
    p.drawEllipse(QPoint(width() - 90, 80), 32, 32);
    p.setBrush(QColor(200, 40, 40));
    p.drawEllipse(QPoint(width() - 90, 80), 10, 10);

    p.setPen(Qt::white);
    QFont title = font();
    title.setPointSize(34);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRect(24, 30, 300, 60), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Tavi"));
    QFont sub = font();
    sub.setPointSize(12);
    p.setFont(sub);
    p.drawText(QRect(26, 90, 320, 24), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Tavicam – Webcams live im Netz"));
}
