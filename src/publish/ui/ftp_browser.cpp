/*
 * Builds the folder-picker dialog around an FtpBrowse object, which runs the FTP walk and reports
 * through signals; the dialog only mirrors them. treeCleared, nodeAdded and nodeExpanded rebuild
 * the QTreeWidget, and nodes_ maps each key to its item so that a child finds its parent.
 * statusChanged, pathShown and refreshEnabled feed the status panel, the path label and Refresh.
 * The first showEvent queues the walk, and selecting a node writes its key into the path label,
 * which OK turns into chosenFolder. OK and every close go through finish, which cancels the walk
 * before the dialog closes.
 */
#include "publish/ui/ftp_browser.h"

#include "controls/ui/tip_box.h"
#include "controls/ui/tip_visibility.h"
#include "controls/ui/window_parts.h"
#include "core/busy_pointer.h"
#include "core/logs.h"
#include "core/themed_frame.h"
#include "core/ui/design_geometry.h"
#include "core/ui/translate_window.h"
#include "publish/ftp_browse.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>

namespace {
const QString kWindowName = QStringLiteral("ftp_browser");
const QString kCaption = QStringLiteral("Select FTP-Directory");
const QString kRootKey = QStringLiteral("root");
// Each item keeps its key and its current image number in user roles of column 0. setImage reads
// kImageRole to skip icon changes that change nothing.
constexpr int kKeyRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;
constexpr int kClosedFolder = 1; // images of the tree: a closed and an open folder
constexpr int kOpenFolder = 2;
// The strip is pinned to the bottom edge in the constructor after the final size is known.
constexpr int kStatusHeight = 20; // pixels
} // namespace

// The client design size plus the themed frame, so the outer window holds the whole design.
// resize_to_design receives this sum.
int Ftp_Browser::designWidth() {
    return 6240 + themed_frame().width;
}
int Ftp_Browser::designHeight() {
    return 6660 + themed_frame().height;
}

// The flags give a fixed-size dialog with only a title and a close button. browse_ has the dialog
// as parent, so it is deleted with it.
Ftp_Browser::Ftp_Browser(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      browse_(new FtpBrowse(this)) {
    setObjectName(kWindowName);
    setWindowTitle(kCaption);
    setModal(true);
    log_debug(kCaption, QStringLiteral("Start Form_Load"));

    tip_ = make_tip(this, QStringLiteral("Tipp"), 0,
                    QStringLiteral("Wählen Sie den Ordner auf dem FTP-Server, in den die "
                                   "Webseite geladen wird, und klicken Sie auf OK."));
    place_twips(tip_, 120, 120, 6000, 600);

    tree_ = new QTreeWidget(this);
    set_control(tree_, QStringLiteral("ftp_tree"));
    tree_->setHeaderHidden(true);
    tree_->setToolTip(QStringLiteral("Die Ordner des FTP-Servers."));
    place_twips(tree_, 120, 840, 6000, 3960);

    pathCaption_ = new QLabel(QStringLiteral("FTP-Pfad: "), this);
    set_control(pathCaption_, QStringLiteral("Label1"));
    place_twips(pathCaption_, 120, 4935, 1000, 255);
    ftppfad_ = new QLabel(this);
    set_control(ftppfad_, QStringLiteral("ftppfad"));
    ftppfad_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    place_twips(ftppfad_, 1140, 4935, 4980, 255);

    refresh_ = new QPushButton(QStringLiteral("Refresh"), this);
    set_control(refresh_, QStringLiteral("refresh_button"));
    refresh_->setToolTip(QStringLiteral("Liest die Ordner des Servers neu ein."));
    place_twips(refresh_, 120, 5400, 1455, 375);
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    set_control(ok_, QStringLiteral("ok"));
    ok_->setToolTip(QStringLiteral("Übernimmt den gewählten Ordner."));
    place_twips(ok_, 3090, 5400, 1455, 375);
    cancel_ = new QPushButton(QStringLiteral("Abbrechen"), this);
    set_control(cancel_, QStringLiteral("Abbrechen"));
    cancel_->setToolTip(QStringLiteral("Schliesst das Fenster ohne Ordnerwahl."));
    place_twips(cancel_, 4665, 5400, 1455, 375);
    bind_default_and_cancel(this, ok_, cancel_);

    auto* status = new QWidget(this);
    set_control(status, QStringLiteral("StatusBar"));
    auto* statusLayout = new QHBoxLayout(status);
    statusLayout->setContentsMargins(2, 0, 2, 0);
    panel1_ = new QLabel(status);
    panel2_ = new QLabel(status);
    panel1_->setFrameShape(QFrame::StyledPanel);
    panel2_->setFrameShape(QFrame::StyledPanel);
    statusLayout->addWidget(panel1_);
    statusLayout->addWidget(panel2_, 1);

    // The controls are placed by position, not by a layout. The size is frozen after
    // resize_to_design, and only then can the status strip take the final height for its place.
    resize_to_design(this, designWidth(), designHeight());
    setFixedSize(size());
    status->setGeometry(0, height() - kStatusHeight, width(), kStatusHeight);

    // clear() deletes the items, so nodes_ must be emptied with it; otherwise it would keep
    // pointers to deleted items.
    connect(browse_, &FtpBrowse::treeCleared, this, [this] {
        tree_->clear();
        nodes_.clear();
    });
    connect(browse_, &FtpBrowse::nodeAdded, this, &Ftp_Browser::addNode);
    // An unknown key gives nullptr from value() and is ignored.
    connect(browse_, &FtpBrowse::nodeExpanded, this, [this](const QString& key) {
        if (QTreeWidgetItem* item = nodes_.value(key)) item->setExpanded(true);
    });
    connect(browse_, &FtpBrowse::statusChanged, panel2_, &QLabel::setText);
    connect(browse_, &FtpBrowse::pathShown, ftppfad_, &QLabel::setText);
    connect(browse_, &FtpBrowse::refreshEnabled, refresh_, &QPushButton::setEnabled);
    // Clicks and keyboard moves both end in nodeSelected. itemClicked also covers a click on the
    // item that is already current, which fires no currentItemChanged.
    connect(tree_, &QTreeWidget::itemClicked, this, &Ftp_Browser::nodeSelected);
    connect(tree_, &QTreeWidget::currentItemChanged, this, &Ftp_Browser::nodeSelected);
    connect(refresh_, &QPushButton::clicked, browse_, &FtpBrowse::durchsuchen_ftp_browser);
    connect(ok_, &QPushButton::clicked, this, &Ftp_Browser::ok_Click);
    // The close button and Escape also end in reject, so every way out passes through finish.
    connect(cancel_, &QPushButton::clicked, this, &Ftp_Browser::reject);

    translate_window(this);
    apply_tooltips(this);
    log_debug(kCaption, QStringLiteral("Ende Form_Load"));
}

Ftp_Browser::~Ftp_Browser() = default;

// choose_ftp_folder calls this before exec, so the walk that the first showEvent queues already
// has its login. The path label starts with startFolder until a node is picked.
void Ftp_Browser::init_FTPLog(const QString& webcamName, int webcamIndex, const FtpAccount& account,
                              const QString& startFolder) {
    browse_->init_FTPLog(webcamName, webcamIndex, account, startFolder);
    panel1_->setText(account.server);
    ftppfad_->setText(startFolder);
}

void Ftp_Browser::setExtraCaCertificates(const QList<QSslCertificate>& authorities) {
    browse_->setExtraCaCertificates(authorities);
}

QString Ftp_Browser::pathText() const {
    return ftppfad_->text();
}

QString Ftp_Browser::statusText(int panel) const {
    return panel == 1 ? panel1_->text() : panel2_->text();
}

void Ftp_Browser::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // activated_ limits the walk to the first show; a later show event leaves the tree as it is.
    // The zero-delay timer starts the walk only after this event has returned.
    if (activated_) return;
    // The walk runs once the dialog is on the screen (its events keep running meanwhile).
    activated_ = true;
    QTimer::singleShot(0, browse_, &FtpBrowse::durchsuchen_ftp_browser);
}

// An empty parentKey, or one not in nodes_, makes a top-level item. A repeated key points nodes_
// at the new item, and the older item stays in the tree but can no longer be reached by key.
void Ftp_Browser::addNode(const QString& parentKey, const QString& key, const QString& text) {
    QTreeWidgetItem* parent = parentKey.isEmpty() ? nullptr : nodes_.value(parentKey);
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
    item->setText(0, text);
    item->setData(0, kKeyRole, key);
    setImage(item, kClosedFolder);
    nodes_.insert(key, item);
}

// Returns early when the image is unchanged, so the reset loop in nodeSelected only touches items
// whose icon really changes.
void Ftp_Browser::setImage(QTreeWidgetItem* item, int image) {
    if (item->data(0, kImageRole).toInt() == image) return;
    item->setData(0, kImageRole, image);
    item->setIcon(0, style()->standardIcon(image == kOpenFolder ? QStyle::SP_DirOpenIcon
                                                                : QStyle::SP_DirClosedIcon));
}

int Ftp_Browser::image(const QTreeWidgetItem* item) {
    return item->data(0, kImageRole).toInt();
}

// Every node goes back to closed and only the selected one opens, so at most one open folder
// shows. The key becomes the path, for example "/www" shows "/www", except the root key, which
// shows "/".
void Ftp_Browser::nodeSelected(QTreeWidgetItem* selected) {
    if (!selected) return;
    for (QTreeWidgetItem* item : std::as_const(nodes_))
        setImage(item, kClosedFolder);
    setImage(selected, kOpenFolder);
    const QString key = selected->data(0, kKeyRole).toString();
    ftppfad_->setText(key == kRootKey ? QStringLiteral("/") : key);
}

void Ftp_Browser::ok_Click() {
    // A path label reading "-" leaves chosen_ empty, so the caller gets "" just as after a cancel.
    if (ftppfad_->text() != QStringLiteral("-")) chosen_ = ftppfad_->text();
    finish(QDialog::Accepted);
}

void Ftp_Browser::reject() {
    finish(QDialog::Rejected);
}

void Ftp_Browser::finish(int result) {
    // finished_ makes finish run once; a second OK or close after the first does nothing.
    if (finished_) return;
    finished_ = true;
    set_busy_pointer(true);
    // A walk still running ends at its next step.
    browse_->cancel();
    log_debug(kCaption, QStringLiteral("Start Form_Unload"));
    done(result);
    log_debug(kCaption, QStringLiteral("Ende Form_Unload"));
    set_busy_pointer(false);
}

// The dialog lives on the stack for the modal loop only. The result is "" unless OK was pressed
// with a path other than "-".
QString choose_ftp_folder(QWidget* parent, const QString& webcamName, int webcamIndex,
                          const FtpAccount& account, const QString& startFolder) {
    Ftp_Browser browser(parent);
    browser.init_FTPLog(webcamName, webcamIndex, account, startFolder);
    browser.exec();
    return browser.chosenFolder();
}
