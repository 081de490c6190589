/*
 * Builds the conference window and places its controls. The constructor makes the title strip, the
 * three tab pages (buildPage1 to buildPage3), the online field, the status bar and the dialog
 * buttons, then connects the handlers and sizes the window to its design. Positions are design
 * units passed to place_twips, and pixel sizes from Qt are multiplied by 15 to match them.
 * layoutControls runs on each resize of the window and calls layoutPages. layoutPages also runs
 * from eventFilter when the first tab page is resized. Any edit of an address box or a path box
 * enables Apply.
 */
#include "conference/ui/tavi_konferenz.h"

#include "conference/konferenz_class.h"
#include "controls/ui/control_colours.h"
#include "controls/ui/mycaptions.h"
#include "controls/ui/outbar_icons.h"
#include "controls/ui/tip_box.h"
#include "controls/ui/window_parts.h"
#include "core/languages.h"
#include "core/logs.h"
#include "core/themed_frame.h"
#include "core/ui/child_window.h"
#include "core/ui/design_geometry.h"
#include "core/ui/page_preview.h"
#include "core/ui/translate_window.h"
#include "core/ui/window_host.h"
#include "platform/program_folder.h"

#include <QEvent>
#include <QFrame>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>

namespace {

const QString kWindowName = QStringLiteral("Tavi_Konferenz");
constexpr unsigned kWarningTipColour = 0xC0C0FF; // light red
// Vertical positions and heights in design units, shared by layoutControls and layoutPages.
constexpr int kTitleTop = 120;
constexpr int kTitleHeight = 435;
constexpr int kTabTop = 660;
constexpr int kButtonHeight = 345;

// Registers the box under name and index through set_control. Bold is used for the two address
// boxes and not for the path boxes.
QLineEdit* make_box(QWidget* parent, const QString& name, int index, bool bold) {
    auto* box = new QLineEdit(parent);
    set_control(box, name, index);
    if (bold) {
        QFont f = box->font();
        f.setBold(true);
        box->setFont(f);
    }
    return box;
}

QPushButton* make_button(QWidget* parent, const QString& name, int index, const QString& text) {
    auto* button = new QPushButton(text, parent);
    set_control(button, name, index);
    return button;
}

QLabel* make_label(QWidget* parent, const QString& name, int index, const QString& text) {
    auto* label = new QLabel(text, parent);
    set_control(label, name, index);
    return label;
}

// A sunken styled panel holding a page's controls; buildPage2 and buildPage3 place their controls
// relative to it.
QFrame* make_frame(QWidget* parent, const QString& name) {
    auto* frame = new QFrame(parent);
    set_control(frame, name);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Sunken);
    return frame;
}

} // namespace

// Adds the themed frame's allowance, so the area inside the frame keeps the design's size whatever
// frame the theme draws.
int Tavi_Konferenz::designWidth() {
    return 8460 + themed_frame().width;
}
int Tavi_Konferenz::designHeight() {
    return 8235 + themed_frame().height;
}

Tavi_Konferenz::Tavi_Konferenz(QWidget* parent) : QWidget(parent) {
    setObjectName(kWindowName);
    setWindowTitle(QStringLiteral("Konferenz"));

    // Title strip: a grey bar with the caption in white and the conference picture.
    menuleiste0_ = make_label(this, QStringLiteral("Menuleiste"), 0, QString());
    // A QLabel does not paint its background by default; without this the grey Window colour set
    // below would not show.
    menuleiste0_->setAutoFillBackground(true);
    QPalette strip = menuleiste0_->palette();
    strip.setColor(QPalette::Window, QColor(128, 128, 128));
    menuleiste0_->setPalette(strip);
    menuleiste1_ = make_label(this, QStringLiteral("Menuleiste"), 1, QStringLiteral("Konferenz"));
    QFont titleFont = menuleiste1_->font();
    titleFont.setBold(true);
    titleFont.setPointSize(12);
    menuleiste1_->setFont(titleFont);
    QPalette white = menuleiste1_->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    menuleiste1_->setPalette(white);
    image1_ = make_label(this, QStringLiteral("Image1"), -1, QString());
    // The picture is rendered at 375 by 375 design units, the same size layoutControls gives the
    // label.
    image1_->setPixmap(QPixmap::fromImage(render_svg(
        shipped_path(QStringLiteral("Icons/outbar_4.svg")), QSize(twips(375), twips(375)))));

    sstab_ = new QTabWidget(this);
    set_control(sstab_, QStringLiteral("SSTab1"));
    // The pages have no parent yet; addTab makes the tab control their parent.
    auto* page1 = new QWidget;
    auto* page2 = new QWidget;
    auto* page3 = new QWidget;
    sstab_->addTab(page1, QStringLiteral("Konferenzschaltung"));
    sstab_->addTab(page2, QStringLiteral("Konfiguration"));
    sstab_->addTab(page3, QStringLiteral("Pfade"));
    // The pages must be built before the connects below, which use refresh_, openbrowser_, email_,
    // getip_ and the box arrays that the builders create.
    buildPage1(page1);
    buildPage2(page2);
    buildPage3(page3);
    // Lets eventFilter see the first page's resizes, which are the signal that the page has its
    // place inside the tab control.
    page1->installEventFilter(this);

    onlinestat_ = new mycaptions(this);
    set_control(onlinestat_, QStringLiteral("onlinestat"));
    onlinestat_->setCaption(QStringLiteral("OnlineStatus:"));
    onlinestat_->setText(QStringLiteral("unclear"));
    onlinestat_->setProzent_Text(50);
    onlinestat_->setFontBold(true);
    onlinestat_->setAlignment(2);
    onlinestat_->setLocked(true);

    statusBar_ = new QStatusBar(this);
    set_control(statusBar_, QStringLiteral("StatusBar1"));
    statusBar_->setSizeGripEnabled(false);
    panel1_ = new QLabel(statusBar_);
    panel1_->setObjectName(QStringLiteral("Panel1"));
    panel1_->setProperty(kInnerPartProperty, true);
    panel1_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Stretch 1 gives the panel the whole width of the status bar.
    statusBar_->addWidget(panel1_, 1);

    ok_ = make_button(this, QStringLiteral("ok"), -1, QStringLiteral("OK"));
    cancel_ = make_button(this, QStringLiteral("Abbrechen"), -1, QStringLiteral("Abbrechen"));
    apply_ = make_button(this, QStringLiteral("Uebernehmen"), -1, QStringLiteral("Übernehmen"));
    // Stays disabled until enableApply runs on an edit of an address box or a path box.
    apply_->setEnabled(false);
    ok_->setToolTip(QStringLiteral("Änderungen speichern und Fenster schliessen."));
    cancel_->setToolTip(QStringLiteral("Änderungen verwerfen und Fenster schliessen."));
    apply_->setToolTip(QStringLiteral("Übernimmt obige Einstellungen."));
    // Refresh is the window's default button; Escape closes.
    bind_default_and_cancel(this, refresh_, cancel_);

    connect(refresh_, &QPushButton::clicked, this, &Tavi_Konferenz::btn_Refresh_Click);
    connect(openbrowser_, &QPushButton::clicked, this, &Tavi_Konferenz::openbrowser_Click);
    connect(email_, &QPushButton::clicked, this, &Tavi_Konferenz::Email_Click);
    connect(getip_, &QPushButton::clicked, this, &Tavi_Konferenz::GETIP_Click);
    // i is captured by value, so each Durchsuchen button passes its own index: 0 for the template
    // row and 1 for the target-folder row.
    for (int i = 0; i < 2; ++i) {
        connect(durchsuchen_[size_t(i)], &QPushButton::clicked, this,
                [this, i] { Durchsuchen_Click(i); });
        connect(ip_[size_t(i)], &QLineEdit::textChanged, this, &Tavi_Konferenz::enableApply);
        connect(pfad_[size_t(i)], &QLineEdit::textChanged, this, &Tavi_Konferenz::enableApply);
    }
    connect_dialog_buttons({ok_, cancel_, apply_}, {[this] { laden(); }, [this] { speichern(); },
                                                    [this] { close_window(); }});
    connect(browser_, &PagePreview::linkClicked, this, &Tavi_Konferenz::WebBrowser1_LinkClick);

    // Layout runs here directly so the controls have their places even before any resize event
    // reaches the window.
    resize_to_design(this, designWidth(), designHeight());
    layoutControls();
}

void Tavi_Konferenz::buildPage1(QWidget* page) {
    browser_ = new PagePreview(page);
    set_control(browser_, QStringLiteral("WebBrowser1"));
    refresh_ = make_button(page, QStringLiteral("btn_Refresh"), -1, QStringLiteral("Refresh"));
    refresh_->setToolTip(QStringLiteral("Erzeugt die Konferenzseite neu aus der Vorlage."));
    openbrowser_ =
        make_button(page, QStringLiteral("openbrowser"), -1, QStringLiteral("öffnen in  Browser"));
    openbrowser_->setToolTip(QStringLiteral("Öffnet die Konferenzseite in Ihrem Browser."));
    email_ = make_button(page, QStringLiteral("Email"), -1, QStringLiteral("versenden als Email"));
    email_->setToolTip(
        QStringLiteral("Öffnet Ihr Mailprogramm mit der Konferenzseite als Anhang."));
    tips_[0] = make_tip(page, QStringLiteral("Tipp"), 0,
                        QStringLiteral("Sie müssen den Encoder gestartet bevor Sie die Konferenz "
                                       "beginnen bzw. die Email schicken.."));
    // The warning colour marks the tip about starting the encoder, as it does tip 3 on the
    // configuration page.
    tips_[0]->setFillColor(vb_colour(kWarningTipColour));
}

void Tavi_Konferenz::buildPage2(QWidget* page) {
    frame1_ = make_frame(page, QStringLiteral("Frame1"));
    tips_[4] = make_tip(
        frame1_, QStringLiteral("Tipp"), 4,
        QStringLiteral("Tragen Sie Ihre eigene Streamadresse und die Ihrers Teilnehmers ein und "
                       "drücken \"Übernehmen\". die Streamadresse setzt sich aus der IP und dem "
                       "Port zusammen. Sie können Ihre eigene Streamadresse auch automatisch "
                       "anhand der Netzwerkeinstellungen ermitteln lassen."));
    // The controls of this page get fixed places in the frame's coordinates. layoutPages resizes
    // only the frame, so their positions stay put when the window grows.
    place_twips(tips_[4], 120, 180, 7560, 900);

    label1_[0] =
        make_label(frame1_, QStringLiteral("Label1"), 0, QStringLiteral("Meine Streamadresse:"));
    place_twips(label1_[0], 120, 1290, 2700, 285);
    ip_[0] = make_box(frame1_, QStringLiteral("IP"), 0, true);
    // Both address boxes start with the scheme already typed in.
    ip_[0]->setText(QStringLiteral("http://"));
    place_twips(ip_[0], 2880, 1230, 2760, 375);
    getip_ =
        make_button(frame1_, QStringLiteral("GETIP"), -1, QStringLiteral("IP-Adresse ermitteln"));
    getip_->setToolTip(
        QStringLiteral("Ermittelt Ihre Streamadresse aus der Internet-IP und dem Encoder-Port."));
    place_twips(getip_, 5760, 1230, 1920, 375);

    tips_[1] = make_tip(frame1_, QStringLiteral("Tipp"), 1,
                        QStringLiteral("Wie Ihre eigene IP-Adresse ermittelt wird, legen Sie unter "
                                       "\"Einstellungen\" -> \"Netzwerk\" fest."));
    place_twips(tips_[1], 120, 1740, 7560, 480);
    tips_[3] = make_tip(
        frame1_, QStringLiteral("Tipp"), 3,
        QStringLiteral("Wenn Sie und Ihr Teilnehmer nicht im selben Netzwerk arbeiten, sollten Sie "
                       "die Internet-IP-Adresse verwenden und nicht die LAN bzw. Locale IP. Dazu "
                       "müssen Sie Online sein !"));
    tips_[3]->setFillColor(vb_colour(kWarningTipColour));
    place_twips(tips_[3], 120, 2340, 7560, 690);

    label1_[1] = make_label(frame1_, QStringLiteral("Label1"), 1,
                            QStringLiteral("Teilnehmer Streamadresse:"));
    place_twips(label1_[1], 120, 3270, 2700, 285);
    ip_[1] = make_box(frame1_, QStringLiteral("IP"), 1, true);
    ip_[1]->setText(QStringLiteral("http://"));
    place_twips(ip_[1], 2880, 3210, 2760, 375);
    tips_[2] = make_tip(frame1_, QStringLiteral("Tipp"), 2,
                        QStringLiteral("Tragen Sie hier die Internet-IP-Adresse des Teilnehmers "
                                       "ein. (Teilnehmer fragen)"));
    place_twips(tips_[2], 120, 3720, 7560, 480);
}

void Tavi_Konferenz::buildPage3(QWidget* page) {
    frame2_ = make_frame(page, QStringLiteral("Frame2"));
    const char* const captions[] = {"Vorlage:", "Zielpfad:"};
    for (int i = 0; i < 2; ++i) {
        // Rows 540 units apart: the template row at 300 and the target-folder row at 840.
        const int top = 300 + i * 540;
        lbl1_[size_t(i)] =
            make_label(frame2_, QStringLiteral("lbl1"), i, QString::fromUtf8(captions[i]));
        place_twips(lbl1_[size_t(i)], 120, top + 45, 1140, 285);
        pfad_[size_t(i)] = make_box(frame2_, QStringLiteral("pfad"), i, false);
        // Read-only, so the path text changes only through code.
        pfad_[size_t(i)]->setReadOnly(true);
        place_twips(pfad_[size_t(i)], 1260, top, 4860, 375);
        durchsuchen_[size_t(i)] =
            make_button(frame2_, QStringLiteral("Durchsuchen"), i, QStringLiteral("Durchsuchen"));
        place_twips(durchsuchen_[size_t(i)], 6240, top, 1440, 375);
    }
    durchsuchen_[0]->setToolTip(QStringLiteral("Wählt die HTML-Vorlage der Konferenzseite."));
    durchsuchen_[1]->setToolTip(
        QStringLiteral("Wählt den Ordner, in den die Konferenzseite geschrieben wird."));
    // Holds the page's name (pageNameLabel), in grey, right-aligned below the path boxes.
    lbl1_[2] = make_label(frame2_, QStringLiteral("lbl1"), 2, QString());
    lbl1_[2]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette grey = lbl1_[2]->palette();
    grey.setColor(QPalette::WindowText, QColor(128, 128, 128));
    lbl1_[2]->setPalette(grey);
    place_twips(lbl1_[2], 1260, 1350, 4860, 285);
    tips_[5] = make_tip(
        frame2_, QStringLiteral("Tipp"), 5,
        QStringLiteral("Hier bestimmen Sie welche HTML-Seite als Vorlage verwendet werden soll und "
                       "den Zielpfad wohin die aktualisierte Vorlage zur späteren Verwendung "
                       "(Konferenz) kopiert wird."));
    place_twips(tips_[5], 120, 1800, 7560, 690);
}

void Tavi_Konferenz::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutControls();
}

void Tavi_Konferenz::layoutControls() {
    // W and H: the window's design size less the themed-frame allowance. The controls of
    // the tab pages are placed in the tab control's coordinates, as the design gives them.
    const QSize design = inner_design_size(this);
    const int W = design.width();
    const int H = design.height();

    // Each max keeps a control at a usable width when the window is narrower than the design.
    place_twips(menuleiste0_, 120, kTitleTop, std::max(W - 300, 1200), kTitleHeight);
    place_twips(menuleiste1_, 240, kTitleTop, std::max(W - 1200, 600), kTitleHeight);
    place_twips(image1_, std::max(W - 800, 600), kTitleTop + 30, 375, 375);
    // The floors use 4000 by 3400 as the smallest design size. At the design width W = 8460 the
    // tab control is 8160 wide.
    const int tabWidth = std::max(W - 300, 4000 - 300);
    const int tabHeight = std::max(H - 1800, 3400 - 1800);
    place_twips(sstab_, 120, kTabTop, tabWidth, tabHeight);
    layoutPages();

    // At the design height H = 8235 the button row sits at 7235.
    const int buttonRow = std::max(H - 1000, 3400 - 1000);
    const int left = std::max(W, 4000);
    // The design's row (lefts W - 3700, W - 2500, W - 1300, 1095 wide) with room for the
    // captions as this platform's font needs it: each button at least as wide as its text,
    // the row ending where the design's does.
    int right = left - 1300 + 1095;
    // Placed from right to left. With hints of at most 73 pixels (73 × 15 = 1095) every button is
    // 1095 wide, which puts Apply at 7160, Abbrechen at 5960 and OK at 4760, the design's lefts.
    // Wider captions push the row leftward.
    for (QPushButton* b : {apply_, cancel_, ok_}) {
        const int width = std::max(1095, b->sizeHint().width() * 15);
        place_twips(b, right - width, buttonRow, width, kButtonHeight);
        right -= width + 105;
    }
    // Capped at 3900 and kept 225 units clear of OK's left edge. In the design case right is 4655,
    // so the field is 3900 wide.
    place_twips(onlinestat_, 120, buttonRow, std::min(3900, right - 225), kButtonHeight);
    const int barHeight = statusBar_->sizeHint().height();
    // Placed in pixels along the window's bottom edge rather than in design units, so it follows
    // the real window size.
    statusBar_->setGeometry(0, height() - barHeight, width(), barHeight);
}

void Tavi_Konferenz::layoutPages() {
    // The pages start below the tab bar: their offset in the tab control comes off the
    // design positions. The tab control places its pages when it is resized itself, so
    // this runs again when the first page has its size.
    const QSize design = inner_design_size(this);
    const int W = design.width();
    const int H = design.height();
    const QWidget* page = sstab_->widget(0);
    // The page's pixel offset inside the tab control, times 15 to turn it into design units. The
    // other pages sit at the same offset, so the offset of page 0 serves frame1_ and frame2_ as
    // well.
    const QPoint offset = page->mapTo(sstab_, QPoint(0, 0)) * 15;
    auto inTab = [&](QWidget* w, int left, int top, int width, int height) {
        place_twips(w, left - offset.x(), top - offset.y(), width, height);
    };
    // Design case: the browser is 7860 by 4835, from 480 down to 5315. The buttons start at 5415
    // and the tip at 5915.
    const int innerWidth = std::max(W - 600, 4000 - 600);
    // Floored at 0, because a window shorter than 3400 units leaves no room for the browser.
    const int innerHeight = std::max(H - 3400, 0);
    const int buttonTop = std::max(H - 2820, 3400 - 2820);
    inTab(browser_, 150, 480, innerWidth, innerHeight);
    inTab(refresh_, 150, buttonTop, 1500, kButtonHeight);
    inTab(openbrowser_, 1770, buttonTop, 2100, kButtonHeight);
    inTab(email_, 3990, buttonTop, 2100, kButtonHeight);
    inTab(tips_[0], 150, buttonTop + 500, innerWidth, 510);
    // The frames of pages two and three reach 5835 units at the design height.
    const int frameHeight = std::max(H - 2400, 3400 - 2400);
    inTab(frame1_, 150, 480, innerWidth, frameHeight);
    inTab(frame2_, 150, 480, innerWidth, frameHeight);
}

bool Tavi_Konferenz::eventFilter(QObject* watched, QEvent* event) {
    // Reacts to the first page's resizes only. The event itself passes on unchanged, since the
    // base filter stops nothing.
    if (watched == sstab_->widget(0) && event->type() == QEvent::Resize) layoutPages();
    return QWidget::eventFilter(watched, event);
}

void Tavi_Konferenz::enableApply() {
    apply_->setEnabled(true);
}
