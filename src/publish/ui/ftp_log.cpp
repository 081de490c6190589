/*
 * Shows an FtpUpload's protocol and status in a child window of the main window. The constructor
 * replays the entries and the status already stored, then follows the upload's signals. Each new
 * entry becomes a row, and clearing the protocol empties the list. operationStarted disables OK
 * and shows the window; operationEnded either hides it or enables OK again. create_ftp_log_window
 * builds the window in the host, sizes it through Form_Load and adds the webcam name to the title.
 */
#include "publish/ui/ftp_log.h"

#include "core/themed_frame.h"
#include "core/ui/child_window.h"
#include "core/ui/design_geometry.h"
#include "core/ui/translate_window.h"
#include "core/ui/window_host.h"
#include "publish/ftp_upload.h"

#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTreeWidget>

namespace {
const QString kWindowName = QStringLiteral("ftp_log");
const QString kCaption = QStringLiteral("FTP Log-Fenster");
constexpr int kDesignWidth = 9000; // until the main window gives the width
constexpr int kDesignHeight = 4050;
// resizeEvent gives column 0 twips(3000) less 4 pixels.
constexpr int kDateColumn = 3000; // the "What" column gets the width beyond it
} // namespace

Ftp_Log::Ftp_Log(FtpUpload& upload, QWidget* parent)
    : QWidget(parent), upload_(&upload),
      parts_(this, {QStringLiteral("Date"), QStringLiteral("What")}) {
    setObjectName(kWindowName);
    setWindowTitle(kCaption);
    QTreeWidget* list = parts_.list();
    list->setUniformRowHeights(true);
    list->setToolTip(
        QStringLiteral("Protokoll der FTP-Verbindung. (Fenster kann vergrössert werden.)"));
    parts_.clear()->setToolTip(QStringLiteral("Löscht alle Einträge im obigen Protokoll."));
    parts_.panel1()->setText(upload.webcamName());

    const ThemedFrame& f = themed_frame();
    resize_to_design(this, kDesignWidth + f.width, kDesignHeight + f.height);

    // The replay comes before the connections, and nothing can run in between on the GUI thread,
    // so each stored entry appears exactly once.
    for (const FtpProtocolEntry& e : upload.protocol())
        addEntry(e);
    parts_.panel2()->setText(upload.status());
    connect(&upload, &FtpUpload::protocolAdded, this, &Ftp_Log::addEntry);
    connect(&upload, &FtpUpload::protocolCleared, list, &QTreeWidget::clear);
    connect(&upload, &FtpUpload::statusChanged, parts_.panel2(), &QLabel::setText);
    connect(&upload, &FtpUpload::operationStarted, this, &Ftp_Log::operationStarted);
    connect(&upload, &FtpUpload::operationEnded, this, &Ftp_Log::operationEnded);
    // Clear goes through the upload, which empties its stored protocol. The list then empties
    // through protocolCleared, so a reopened window cannot replay old lines.
    connect(parts_.clear(), &QPushButton::clicked, this, [this] {
        if (upload_) upload_->clear_protocol();
    });
    connect(parts_.ok(), &QPushButton::clicked, this, [this] { hide_child_window(this); });
}

void Ftp_Log::Form_Load(const WindowHost* main) {
    translate_window(this);
    if (!main) return;
    // Top left of the window area, as wide as the main window less the navigation bar
    // and 200 twips; the design height.
    const ThemedFrame& f = themed_frame();
    // Example: a host 1000 wide with a bar of 100 gives 15000 - 1500 - 200 = 13300. Results below
    // 3000 are raised to 3000.
    const int width = main->hostGeometry().width() * 15 - main->navigationBarWidth() * 15 - 200;
    auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
    // The frame's extra size is measured before the resize, so the frame grows by the same
    // decorations. expandedTo clamps a negative difference to zero.
    const QSize border = frame ? frame->size() - size() : QSize();
    resize_to_design(this, qMax(width, 3000), kDesignHeight + f.height);
    if (frame) {
        frame->resize(size() + border.expandedTo(QSize(0, 0)));
        frame->move(0, 0);
    }
}

QString Ftp_Log::statusText(int panel) const {
    return panel == 1 ? parts_.panel1()->text() : parts_.panel2()->text();
}

void Ftp_Log::addEntry(const FtpProtocolEntry& entry) {
    parts_.addRow({entry.date, entry.what});
}

void Ftp_Log::operationStarted() {
    parts_.ok()->setEnabled(false);
    show_child_window(this);
}

void Ftp_Log::operationEnded(bool closeAfter) {
    if (closeAfter)
        hide_child_window(this);
    else
        parts_.ok()->setEnabled(true);
}

void Ftp_Log::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    parts_.layOut();
    // The width is set again on every resize, after layOut has placed the list.
    parts_.list()->setColumnWidth(0, twips(kDateColumn) - 4);
}

Ftp_Log* create_ftp_log_window(WindowHost& main, FtpUpload& upload) {
    auto* window = new Ftp_Log(upload, main.hostWidget());
    main.addChildWindow(window);
    window->Form_Load(&main);
    // An empty webcam name leaves the plain caption.
    if (!upload.webcamName().isEmpty())
        window->setWindowTitle(kCaption + u' ' + upload.webcamName());
    return window;
}
