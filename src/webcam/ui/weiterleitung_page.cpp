/*
 * Builds the webcam's forwarding page from controls placed in twips inside a captioned frame, and
 * links it to the webcam's EncoderPush. laden() copies the push's switch, address, key and bitrate
 * into the controls, and speichern() writes them back. Any user edit in between emits changed().
 * The test button joins address and key into one URL and checks it locally. Only if it parses is
 * the URL handed to EncoderPush::test, and the answer is reported in green or red below the
 * button.
 */
#include "webcam/ui/weiterleitung_page.h"

#include "controls/ui/hintergrund.h"
#include "controls/ui/tip_box.h"
#include "controls/ui/tip_visibility.h"
#include "controls/ui/window_parts.h"
#include "core/ui/translate_window.h"
#include "platform/media/push_address.h"
#include "webcam/encoder_push.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>

namespace {
const QString kPageName = QStringLiteral("Weiterleitung_Page");
constexpr int kLabelWidth = 1800;
constexpr int kEditLeft = 2040;
constexpr int kEditWidth = 4680;
constexpr int kRow = 285;
} // namespace

Weiterleitung_Page::Weiterleitung_Page(EncoderPush& push, QWidget* parent)
    : QWidget(parent), push_(push) {
    setObjectName(kPageName);
    // Its texts are in a section of its own, also when the configuration window translates it.
    setProperty(kOwnSectionProperty, true);
    buildControls();
    connect(enabled_, &QCheckBox::toggled, this, &Weiterleitung_Page::changed);
    connect(address_, &QLineEdit::textEdited, this, &Weiterleitung_Page::changed);
    connect(key_, &QLineEdit::textEdited, this, &Weiterleitung_Page::changed);
    connect(bitrate_, &QSpinBox::valueChanged, this, &Weiterleitung_Page::changed);
    connect(test_, &QPushButton::clicked, this, &Weiterleitung_Page::Test_Click);
    translate_window(this);
    apply_tooltips(this);
}

Weiterleitung_Page::~Weiterleitung_Page() = default;

void Weiterleitung_Page::buildControls() {
    frame_ = new Hintergrund(this);
    set_control(frame_, QStringLiteral("Frame_Weiterleitung"));
    frame_->setCaption(QStringLiteral("Weiterleitung an einen RTMP-Server"));
    place_twips(frame_, 0, 0, kDesignWidth, kDesignHeight);

    enabled_ = new QCheckBox(QStringLiteral("Webcam zusätzlich an den Server senden"), frame_);
    set_control(enabled_, QStringLiteral("Check_Weiterleitung"));
    place_twips(enabled_, 120, 300, 6720, kRow);

    // Puts the label at the left, 15 twips below the field's top, as the field's buddy. The field
    // goes at kEditLeft with the full edit width and a height of 315 twips.
    auto row = [&](QLabel*& label, const QString& name, const QString& text, QWidget* field,
                   int top) {
        label = new QLabel(text, frame_);
        set_control(label, QStringLiteral("lbl_") + name);
        place_twips(label, 120, top + 15, kLabelWidth, kRow);
        label->setBuddy(field);
        place_twips(field, kEditLeft, top, kEditWidth, 315);
    };
    address_ = new QLineEdit(frame_);
    set_control(address_, QStringLiteral("txt_Adresse"));
    address_->setPlaceholderText(QStringLiteral("rtmp://server/live"));
    address_->setToolTip(QStringLiteral("rtmp:// oder rtmps://, Server und Anwendung, ohne "
                                        "Stream-Schlüssel"));
    row(addressLabel_, QStringLiteral("Adresse"), QStringLiteral("Adresse:"), address_, 720);

    key_ = new QLineEdit(frame_);
    set_control(key_, QStringLiteral("txt_Schluessel"));
    key_->setEchoMode(QLineEdit::Password);
    key_->setToolTip(QStringLiteral("Wird im Schlüsselbund des Desktops aufbewahrt"));
    row(keyLabel_, QStringLiteral("Schluessel"), QStringLiteral("Stream-Schlüssel:"), key_, 1125);

    bitrate_ = new QSpinBox(frame_);
    set_control(bitrate_, QStringLiteral("txt_Bitrate"));
    // The value 0 shows the special-value text "wie im Profil" instead of "0 kbit/s"; the value
    // moves in steps of 100 up to 20000.
    bitrate_->setRange(0, 20000);
    bitrate_->setSingleStep(100);
    bitrate_->setSuffix(QStringLiteral(" kbit/s"));
    bitrate_->setSpecialValueText(QStringLiteral("wie im Profil"));
    row(bitrateLabel_, QStringLiteral("Bitrate"), QStringLiteral("Video-Bitrate:"), bitrate_, 1530);
    // Overrides the full width that row() gave the spin box, narrowing it to 2040 twips like the
    // test button.
    place_twips(bitrate_, kEditLeft, 1530, 2040, 315);

    test_ = new QPushButton(QStringLiteral("Verbindung testen"), frame_);
    set_control(test_, QStringLiteral("btn_Testen"));
    place_twips(test_, kEditLeft, 1980, 2040, 375);

    report_ = new QLabel(frame_);
    set_control(report_, QStringLiteral("lbl_Bericht"));
    report_->setWordWrap(true);
    report_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    place_twips(report_, kEditLeft, 2415, kEditWidth, 480);

    tip_ = make_tip(frame_, QStringLiteral("Tipp"), 0,
                    QStringLiteral("Der Schlüssel ist das letzte Stück der Adresse, die der "
                                   "Server nennt. H.264 und AAC, ein Schlüsselbild je Sekunde."));
    place_twips(tip_, 120, 2955, 6720, 525);
}

void Weiterleitung_Page::laden() {
    // Blocks the signals of the four edit controls while filling them, since toggled and
    // valueChanged would otherwise emit changed() for values that were only loaded. A stale test
    // report is cleared as well.
    const QSignalBlocker b1(enabled_), b2(address_), b3(key_), b4(bitrate_);
    enabled_->setChecked(push_.enabled());
    address_->setText(push_.address());
    key_->setText(push_.key());
    bitrate_->setValue(push_.videoBitrate());
    report_->clear();
}

void Weiterleitung_Page::speichern() {
    push_.setAddress(address_->text());
    push_.setVideoBitrate(bitrate_->value());
    // The key is written only when its trimmed text differs from the stored key, and then it is
    // written untrimmed. A field holding "abc " against a stored "abc" leaves the stored key
    // untouched.
    if (key_->text().trimmed() != push_.key()) push_.setKey(key_->text());
    push_.setEnabled(enabled_->isChecked());
}

void Weiterleitung_Page::showReport(bool ok, const QString& text) {
    QPalette p = report_->palette();
    p.setColor(QPalette::WindowText, ok ? QColor(0, 110, 0) : QColor(170, 0, 0));
    report_->setPalette(p);
    report_->setText(text);
}

void Weiterleitung_Page::Test_Click() {
    // Ignores clicks while an earlier test is still awaited; the button is disabled during that
    // time as well.
    if (testing_) return;
    const QString url = media::joinPushUrl(address_->text(), key_->text());
    const media::PushAddress parsed = media::parsePushUrl(url);
    // An empty joined URL gets a prompt to fill in address and key. A URL that does not parse
    // shows the parser's own error text.
    if (url.isEmpty() || !parsed.isValid()) {
        showReport(false, url.isEmpty() ? QStringLiteral("Bitte Adresse und Stream-Schlüssel "
                                                         "angeben (der Schlüssel ohne / und "
                                                         "Leerzeichen).")
                                        : parsed.error);
        return;
    }
    testing_ = true;
    test_->setEnabled(false);
    // The progress line shows the redacted form of the parsed address, not the URL that was joined
    // with the key.
    showReport(true, QStringLiteral("Verbinde mit %1 …").arg(parsed.redacted()));
    // The callback may run after the page is gone. The QPointer is null then, and the answer is
    // dropped instead of touching deleted controls.
    QPointer<Weiterleitung_Page> self(this);
    // testLimitMs_ (10000 unless set) bounds the wait. The callback clears testing_, re-enables
    // the button and prefixes the report with "Verbunden: " or "Fehler: ".
    push_.test(url, testLimitMs_, [self](bool ok, const QString& report) {
        if (!self) return;
        self->testing_ = false;
        self->test_->setEnabled(true);
        self->showReport(ok, (ok ? QStringLiteral("Verbunden: ") : QStringLiteral("Fehler: ")) +
                                 report);
    });
}
