/*
 * Builds the modal about dialog: a painted banner on the left, and a coloured panel with the
 * heading, five locked caption fields, four clickable address labels, a notice and OK. The
 * constructor installs the dialog as the event filter of the banner, the panel and each link.
 * eventFilter turns mouse releases into shell_open calls, and enter, move and leave events into
 * link colour changes. Moves over the panel or the dialog itself reset every link to linkColour.
 * Form_Load runs after construction to translate and fill in the version, and done logs the unload
 * once before closing.
 */
#include "admin/ui/tavi_about.h"

#include "controls/ui/window_parts.h"
#include "controls/ui/mycaptions.h"
#include "core/languages.h"
#include "core/logs.h"
#include "core/ui/translate_window.h"
#include "platform/desktop.h"
#include "version.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kWindowName = QStringLiteral("Tavi_About");
// Banner size in pixels. It is also the dialog's height, and the width to which 400 is added for
// the panel.
constexpr int kBannerWidth = 170;
constexpr int kBannerHeight = 330;

// The program's banner: the lens mark of the splash window on a vertical strip.
QPixmap banner_picture() {
    QPixmap pm(kBannerWidth, kBannerHeight);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // A vertical gradient from dark to lighter blue down the full banner height.
    QLinearGradient bg(0, 0, 0, kBannerHeight);
    bg.setColorAt(0, QColor(20, 40, 90));
    bg.setColorAt(1, QColor(40, 110, 160));
    p.fillRect(pm.rect(), bg);

    // Three concentric circles are drawn largest and faintest first, so each smaller one paints
    // over the larger.
    const QPoint centre(kBannerWidth / 2, 110);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 40));
    p.drawEllipse(centre, 62, 62);
    p.setBrush(QColor(255, 255, 255, 90));
    p.drawEllipse(centre, 34, 34);
    p.setBrush(QColor(200, 40, 40));
    p.drawEllipse(centre, 11, 11);

    p.setPen(Qt::white);
    QFont title;
    title.setPointSize(28);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRect(0, 190, kBannerWidth, 50), Qt::AlignCenter, QStringLiteral("Tavi"));
    QFont sub;
    sub.setPointSize(9);
    p.setFont(sub);
    p.drawText(QRect(8, 240, kBannerWidth - 16, 60), Qt::AlignHCenter | Qt::TextWordWrap,
               QStringLiteral("Webcams live im Netz"));
    return pm;
}

struct LinkRow {
    const char* info; // what the address is, a notice beside the link
    const char* address;
};
const LinkRow kLinkRows[] = {
    {"Projekt:", "tavi.example.org"},
    {"VLC Media Player:", "www.videolan.org"},
    {"mpv Media Player:", "mpv.io"},
    {"FFmpeg:", "ffmpeg.org"},
};

// Parallel to kValues and indexed by field number up to kFields. The empty last value belongs to
// Version and is set in Form_Load.
const char* const kCaptions[] = {"Firma", "Anschrift", "Email", "Website", "Version"};
const char* const kValues[] = {"Tavi-Projekt", "Open Source, entwickelt unter Linux",
                               "info@tavi.example.org", "tavi.example.org", ""};

} // namespace

QString Tavi_About::website() {
    return QStringLiteral("http://tavi.example.org");
}
QColor Tavi_About::linkColour() {
    return QColor(0, 0, 0xC0);
}
QColor Tavi_About::hoverColour() {
    return Qt::white;
}

Tavi_About::Tavi_About(QWidget* parent) : QDialog(parent) {
    setObjectName(kWindowName);
    setWindowTitle(QStringLiteral("About"));
    // Mouse tracking delivers moves with no button pressed, which mouseMoveEvent needs to reset
    // the link colours.
    setMouseTracking(true);

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    banner_ = new QLabel(this);
    set_control(banner_, QStringLiteral("Image1"));
    banner_->setPixmap(banner_picture());
    banner_->setFixedSize(kBannerWidth, kBannerHeight);
    banner_->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so filtering the banner's events is what lets a click open
    // the web site.
    banner_->installEventFilter(this);
    outer->addWidget(banner_, 0, Qt::AlignTop);

    panel_ = new QWidget(this);
    set_control(panel_, QStringLiteral("Picture1"));
    panel_->setAutoFillBackground(true);
    QPalette pal = panel_->palette();
    pal.setColor(QPalette::Window, QColor(150, 170, 200));
    pal.setColor(QPalette::WindowText, Qt::black);
    panel_->setPalette(pal);
    // Tracking on the panel sends its button-less MouseMove events to eventFilter.
    panel_->setMouseTracking(true);
    panel_->installEventFilter(this);
    outer->addWidget(panel_, 1);

    auto* column = new QVBoxLayout(panel_);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(6);

    auto* heading = new QLabel(QStringLiteral("Tavi – Webcam-Übertragung für Linux"), panel_);
    set_control(heading, QStringLiteral("lblTitel"));
    set_heading_font(heading);
    // A line of the font's height cuts the dots of "Ü": room for them above and below.
    heading->setContentsMargins(0, 2, 0, 2);
    column->addWidget(heading);

    for (int i = 0; i < kFields; ++i) {
        auto* field = new mycaptions(panel_);
        set_control(field, QStringLiteral("mycaptions1"), i);
        field->setCaption(QString::fromUtf8(kCaptions[i]));
        field->setText(QString::fromUtf8(kValues[i]));
        field->setProzent_Text(72);
        // Locked fields show their values but take no input.
        field->setLocked(true);
        field->setFixedHeight(20);
        column->addWidget(field);
        // fields_ keeps the widgets so that Form_Load can reach the version field by index 4.
        fields_[size_t(i)] = field;
    }

    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 8, 0, 4);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(3);
    for (int i = 0; i < kLinks; ++i) {
        auto* info = new QLabel(QString::fromUtf8(kLinkRows[i].info), panel_);
        set_control(info, QStringLiteral("lblLinkInfo"), i);
        auto* link = new QLabel(QString::fromUtf8(kLinkRows[i].address), panel_);
        set_control(link, QStringLiteral("lblLink"), i);
        link->setCursor(Qt::PointingHandCursor);
        // Each link gets the filter for its click, hover and leave handling.
        link->installEventFilter(this);
        setLinkColour(link, linkColour());
        grid->addWidget(info, i, 0);
        grid->addWidget(link, i, 1);
        links_[size_t(i)] = link;
    }
    // Stretching the address column keeps the info captions at their natural width.
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);

    auto* notice = new QLabel(QStringLiteral("Tavi ist freie Software und baut auf Qt und den "
                                             "FFmpeg-Bibliotheken auf. Bitte beachten Sie die "
                                             "Rechte der Personen, die Ihre Kamera zeigt."),
                              panel_);
    set_control(notice, QStringLiteral("lblHinweis"));
    notice->setWordWrap(true);
    column->addWidget(notice);
    // The stretch pushes OK to the bottom of the panel.
    column->addStretch(1);

    ok_ = new QPushButton(QStringLiteral("OK"), panel_);
    set_control(ok_, QStringLiteral("cmdOK"));
    ok_->setToolTip(QStringLiteral("Schliesst das Fenster."));
    ok_->setDefault(true);
    ok_->setAutoDefault(true);
    ok_->setMinimumWidth(90);
    column->addWidget(ok_, 0, Qt::AlignRight);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);

    // Fixed size: the layouts fill it, but the user cannot resize the dialog.
    setFixedSize(kBannerWidth + 400, kBannerHeight);
}

void Tavi_About::Form_Load() {
    log_debug(kWindowName, QStringLiteral("Start Form_Load"));
    translate_window(this);
    // Index 4 is the Version entry of kCaptions. Version constants 2, 1 and 7 would give 2.1.7.
    fields_[4]->setText(QStringLiteral("%1.%2.%3")
                            .arg(tavi::kVersionMajor)
                            .arg(tavi::kVersionMinor)
                            .arg(tavi::kVersionRevision));
    log_debug(kWindowName, QStringLiteral("Ende Form_Load"));
}

void Tavi_About::done(int result) {
    // done may be reached more than once for one dialog, and the flag limits the unload log pair
    // to the first call.
    if (!unloaded_) {
        unloaded_ = true;
        log_debug(kWindowName, QStringLiteral("Start Form_Unload"));
        log_debug(kWindowName, QStringLiteral("Ende Form_Unload"));
    }
    QDialog::done(result);
}

void Tavi_About::setLinkColour(QLabel* link, const QColor& colour) {
    QPalette pal = link->palette();
    pal.setColor(QPalette::WindowText, colour);
    link->setPalette(pal);
}

void Tavi_About::allLinksBlue() {
    // Every link goes back to the normal colour, whether it is hovered or not.
    for (QLabel* link : links_)
        setLinkColour(link, linkColour());
}

bool Tavi_About::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == banner_ && type == QEvent::MouseButtonRelease) {
        shell_open(website());
        // Returning true consumes the release, so no further handling follows.
        return true;
    }
    for (QLabel* link : links_) {
        if (watched != link) continue;
        if (type == QEvent::MouseButtonRelease) {
            // The address opened is built from the label's current text.
            shell_open(QStringLiteral("http://") + link->text());
            return true;
        }
        // Colour changes do not consume the event; it still goes on to QDialog::eventFilter at the
        // end.
        if (type == QEvent::Enter || type == QEvent::MouseMove)
            setLinkColour(link, hoverColour());
        else if (type == QEvent::Leave)
            setLinkColour(link, linkColour());
    }
    // The panel gets moves only while the pointer is over it and not over a child label, so this
    // clears any link left white.
    if (watched == panel_ && type == QEvent::MouseMove) allLinksBlue();
    return QDialog::eventFilter(watched, event);
}

void Tavi_About::mouseMoveEvent(QMouseEvent* event) {
    // Moves over the dialog's own area, outside the panel and its children, reset the links as
    // well.
    allLinksBlue();
    QDialog::mouseMoveEvent(event);
}

void open_about_window(QWidget* parent) {
    // The dialog lives on the stack: exec blocks until it is closed, and the dialog is destroyed
    // when this function returns.
    Tavi_About about(parent);
    about.Form_Load();
    about.exec();
}
