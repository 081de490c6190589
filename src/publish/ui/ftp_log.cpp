#include "publish/ui/ftp_log.h"

#include "core/themed_frame.h"
#include "core/ui/child_window.h"
#include "core/ui/design_geometry.h"
#include "core/ui/translate_window.h"
#include "core/ui/window_host.h"
#include "publish/ftp_upload.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTreeWidget>

namespace {
const QString kWindowName = QStringLiteral("ftp_log");
const QString kCaption = QStringLiteral("FTP Log-Fenster");
constexpr int kDesignWidth = 9000; // until the main window gives the width
constexpr int kDesignHeight = 4050;
constexpr int kDateColumn = 3000; // the "What" column gets the width beyond it
} // namespace

Ftp_Log::Ftp_Log(FtpUpload& upload, QWidget* parent) : QWidget(parent), upload_(&upload) {
    setObjectName(kWindowName);
    setWindowTitle(kCaption);

    list_ = new QTreeWidget(this);
    set_control(list_, QStringLiteral("ListView"));
    list_->setHeaderLabels({QStringLiteral("Date"), QStringLiteral("What")});
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->header()->setStretchLastSection(true);
    list_->setToolTip(
        QStringLiteral("Protokoll der FTP-Verbindung. (Fenster kann vergrössert werden.)"));

    clear_ = new QPushButton(QStringLiteral("Clear"), this);
    set_control(clear_, QStringLiteral("clear"));
    clear_->setToolTip(QStringLiteral("Löscht alle Einträge im obigen Protokoll."));
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    set_control(ok_, QStringLiteral("OK"));
    ok_->setToolTip(QStringLiteral("Schliesst das Fenster."));
    ok_->setDefault(true);
    ok_->resize(twips(1095), twips(375));
    clear_->resize(twips(1095), twips(375));

    status_ = new QWidget(this);
    set_control(status_, QStringLiteral("StatusBar"));
    auto* statusLayout = new QHBoxLayout(status_);
    statusLayout->setContentsMargins(2, 0, 2, 0);
    panel1_ = new QLabel(status_);
    panel2_ = new QLabel(status_);
    panel1_->setFrameShape(QFrame::StyledPanel);
    panel2_->setFrameShape(QFrame::StyledPanel);
    panel1_->setText(upload.webcamName());
    statusLayout->addWidget(panel1_);
    statusLayout->addWidget(panel2_, 1);

    const ThemedFrame& f = themed_frame();
    resize_to_design(this, kDesignWidth + f.width, kDesignHeight + f.height);

    for (const FtpProtocolEntry& e : upload.protocol())
        addEntry(e);
    panel2_->setText(upload.status());
    connect(&upload, &FtpUpload::protocolAdded, this, &Ftp_Log::addEntry);
    connect(&upload, &FtpUpload::protocolCleared, list_, &QTreeWidget::clear);
    connect(&upload, &FtpUpload::statusChanged, panel2_, &QLabel::setText);
    connect(&upload, &FtpUpload::operationStarted, this, &Ftp_Log::operationStarted);
    connect(&upload, &FtpUpload::operationEnded, this, &Ftp_Log::operationEnded);
    connect(clear_, &QPushButton::clicked, this, [this] {
        if (upload_) upload_->clear_protocol();
    });
    connect(ok_, &QPushButton::clicked, this, [this] { hide_child_window(this); });
}

void Ftp_Log::Form_Load(const WindowHost* main) {
    translate_window(this);
    if (!main) return;
    // Top left of the window area, as wide as the main window less the navigation bar
    // and 200 twips; the design height.
    const ThemedFrame& f = themed_frame();
    const int width = main->hostGeometry().width() * 15 - main->navigationBarWidth() * 15 - 200;
    auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
    const QSize border = frame ? frame->size() - size() : QSize();
    resize_to_design(this, qMax(width, 3000), kDesignHeight + f.height);
    if (frame) {
        frame->resize(size() + border.expandedTo(QSize(0, 0)));
        frame->move(0, 0);
    }
}

QString Ftp_Log::statusText(int panel) const {
    return panel == 1 ? panel1_->text() : panel2_->text();
}

void Ftp_Log::addEntry(const FtpProtocolEntry& entry) {
    auto* item = new QTreeWidgetItem(list_, {entry.date, entry.what});
    item->setToolTip(1, entry.what); // the whole text where the column cuts it off
    if (child_window_visible(this)) {
        list_->setCurrentItem(item);
        list_->scrollToItem(item);
    }
}

void Ftp_Log::operationStarted() {
    ok_->setEnabled(false);
    show_child_window(this);
}

void Ftp_Log::operationEnded(bool closeAfter) {
    if (closeAfter)
        hide_child_window(this);
    else
        ok_->setEnabled(true);
}

void Ftp_Log::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Laid out in twips against the design size: OK and Clear at the bottom right, the
    // list over the rest.
    const QSize inner = inner_design_size(this);
    const int H = inner.height();
    const int W = inner.width();
    const int statusHeight = 20;
    if (H - 1200 > 0) {
        ok_->move(ok_->x(), twips(H - 1200));
        clear_->move(clear_->x(), ok_->y());
    }
    if (W - 1305 > 0) ok_->move(twips(W - 1305), ok_->y());
    if (W - 2520 > 0) clear_->move(twips(W - 2520), clear_->y());
    if (H - 1400 > 0 && W - 300 > 0)
        list_->setGeometry(twips(120), twips(120), twips(W - 300), twips(H - 1400));
    list_->setColumnWidth(0, twips(kDateColumn) - 4);
    status_->setGeometry(0, height() - statusHeight, width(), statusHeight);
}

Ftp_Log* create_ftp_log_window(WindowHost& main, FtpUpload& upload) {
    auto* window = new Ftp_Log(upload, main.hostWidget());
    main.addChildWindow(window);
    window->Form_Load(&main);
    if (!upload.webcamName().isEmpty())
        window->setWindowTitle(kCaption + u' ' + upload.webcamName());
    return window;
}
