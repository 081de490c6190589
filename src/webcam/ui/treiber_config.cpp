/*
 * Lets the operator choose an encoder's TV input and channel in a modal dialog. open builds the
 * dialog on the stack, runs Form_Load and then init, and blocks in exec. init hooks the encoder's
 * preview into the picture control and calls laden, which fills the input box and the slider range
 * from the encoder's sources. Each change in the box, the text field or the slider goes straight
 * to the sources through set_TVinput and enables Apply. speichern writes the chosen input and
 * channel to the encoder. done ends the preview however the dialog closes.
 */
#include "webcam/ui/treiber_config.h"
#include "webcam/ui/preview_picture.h"

#include "controls/ui/tip_box.h"
#include "controls/ui/tip_visibility.h"
#include "controls/ui/window_parts.h"
#include "core/busy_pointer.h"
#include "core/languages.h"
#include "core/logs.h"
#include "core/themed_frame.h"
#include "core/ui/design_geometry.h"
#include "core/ui/translate_window.h"
#include "webcam/encoder_class.h"
#include "webcam/encoder_sources.h"
#include "webcam/ui/encoder_windows.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int kDesignWidth = 7050;
constexpr int kDesignHeight = 4590;
const QString kLogSource = QStringLiteral("Tavi");

// The channel typed into the box, rounded; 0 when it is no number.
int channel_number(const QString& text) {
    bool ok = false;
    const double v = QString(text).replace(u',', u'.').trimmed().toDouble(&ok);
    // Accepts a comma as the decimal sign and rounds, so "12,6" gives 13. NaN and infinity give 0,
    // and the value is clamped to ±2e9 before lround so it fits an int.
    return ok && std::isfinite(v) ? int(std::lround(qBound(-2.0e9, v, 2.0e9))) : 0;
}

} // namespace

int Treiber_Config::designWidth() {
    return kDesignWidth + themed_frame().width;
}
int Treiber_Config::designHeight() {
    return kDesignHeight + themed_frame().height;
}

Treiber_Config::Treiber_Config(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Treiber_Config"));
    setWindowTitle(QStringLiteral("Treiber Konfiguration"));
    buildControls();
    resize_to_design(this, designWidth(), designHeight());
}

Treiber_Config::~Treiber_Config() = default;

void Treiber_Config::buildControls() {
    auto* layout = new QVBoxLayout(this);
    caption_ = new QLabel(QStringLiteral("Treiber: "), this);
    set_control(caption_, QStringLiteral("mycaptions1"));
    set_heading_font(caption_);
    layout->addWidget(caption_);

    auto* middle = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* inputFrame = new QGroupBox(QStringLiteral("TV-Input"), this);
    set_control(inputFrame, QStringLiteral("Frame_Input"));
    auto* il = new QVBoxLayout(inputFrame);
    input_ = new QComboBox(inputFrame);
    set_control(input_, QStringLiteral("Combo1"));
    il->addWidget(input_);
    left->addWidget(inputFrame);

    auto* channelFrame = new QGroupBox(QStringLiteral("TV-Kanal"), this);
    set_control(channelFrame, QStringLiteral("Frame_Kanal"));
    auto* cl = new QHBoxLayout(channelFrame);
    channel_ = new QLineEdit(QStringLiteral("0"), channelFrame);
    set_control(channel_, QStringLiteral("Text1"));
    channel_->setMaximumWidth(70);
    slider_ = new QSlider(Qt::Horizontal, channelFrame);
    set_control(slider_, QStringLiteral("Slider1"));
    cl->addWidget(channel_);
    cl->addWidget(slider_, 1);
    left->addWidget(channelFrame);
    tip_ = make_tip(this, QStringLiteral("Tipp"), 0,
                    QStringLiteral("Diese Einstellungen benötigen sie nur bei TV-Karten mit "
                                   "mehrern Inputs."));
    // Room for three text lines plus 12 pixels, so the tip's text is not cut off in the layout.
    tip_->setMinimumHeight(3 * tip_->fontMetrics().height() + 12);
    left->addWidget(tip_);
    left->addStretch(1);
    middle->addLayout(left, 1);

    picture_ = new PreviewPicture(this);
    set_control(picture_, QStringLiteral("Picture1"));
    picture_->setMinimumSize(176, 144);
    middle->addWidget(picture_);
    layout->addLayout(middle, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    set_control(ok_, QStringLiteral("ok"));
    cancel_ = new QPushButton(QStringLiteral("Abbrechen"), this);
    set_control(cancel_, QStringLiteral("Abbrechen"));
    apply_ = new QPushButton(QStringLiteral("Übernehmen"), this);
    set_control(apply_, QStringLiteral("Uebernehmen"));
    // Apply stays disabled until a change is made; laden disables it again.
    apply_->setEnabled(false);
    for (QPushButton* b : {ok_, cancel_, apply_}) {
        b->setMinimumWidth(100);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    ok_->setDefault(true);

    connect(input_, &QComboBox::activated, this, &Treiber_Config::Combo1_Click);
    // The slider writes the channel text, which in turn fires Text1_Change and sends the channel.
    connect(slider_, &QSlider::valueChanged, this,
            [this](int v) { channel_->setText(QString::number(v)); });
    connect(channel_, &QLineEdit::textChanged, this, &Treiber_Config::Text1_Change);
    connect(ok_, &QPushButton::clicked, this, [this] {
        speichern();
        accept();
    });
    // Apply stores the values and then reloads them, and the reload disables Apply again.
    connect(apply_, &QPushButton::clicked, this, [this] {
        BusyPointer busy;
        speichern();
        laden();
    });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

void Treiber_Config::Form_Load() {
    translate_window(this);
    apply_tooltips(this);
}

// The dialog lives on the stack and exec blocks until it closes. It is centred on the top-level
// window and clamped at 0: a 800x600 main window at (100,100) and a 470-wide dialog give x = 100 +
// 400 - 235 = 265.
void Treiber_Config::open(Encoder_Class& encoder, const QString& device, QWidget* parent) {
    QWidget* top = parent ? parent->window() : nullptr;
    Treiber_Config window(top);
    window.Form_Load();
    window.init(encoder, device);
    window.setWindowTitle(device + QStringLiteral(" - ") + window.windowTitle());
    if (top) {
        const QRect main = top->geometry();
        const QSize own = window.size();
        window.move(qMax(0, main.left() + main.width() / 2 - own.width() / 2),
                    qMax(0, main.top() + main.height() / 2 - own.height() / 2));
    }
    window.exec();
}

void Treiber_Config::init(Encoder_Class& encoder, const QString& device) {
    encoder_ = &encoder;
    setWindowTitle(languages().caption(LangCaption::T_Treiber_Config) + QStringLiteral(" - ") +
                   encoder.WebcamName);
    Trace trace(source(), QStringLiteral("Init"));
    caption_->setText(QStringLiteral("Treiber: ") + device);
    // make_preview may be unset. When it is set, it draws the encoder's preview into picture_.
    if (const auto& make = encoder_dialog_openers().make_preview) make(encoder, picture_);
    laden();
}

bool Treiber_Config::laden() {
    BusyPointer busy;
    Trace trace(source(), QStringLiteral("laden"));
    if (!encoder_) {
        trace.fail(QStringLiteral("No encoder"));
        return false;
    }
    log_status(kLogSource, QStringLiteral("lade TV-Einstellungen ..."));
    // Makes Text1_Change ignore the channel text set below, so loading sends nothing to the
    // sources.
    loading_ = true;
    const EncoderSources::TvInputs inputs = encoder_->sources().get_TVinputs();
    lowest_.clear();
    highest_.clear();
    input_->clear();
    // Entry 0, "none", stands for input -1, so a combo entry is always its input number + 1.
    input_->addItem(QStringLiteral("none"));
    for (qsizetype i = 0; i < inputs.names.size(); ++i) {
        // Empty names are skipped, and lowest_ and highest_ grow only with added entries. This
        // keeps them parallel to the combo entries after "none".
        if (inputs.names[i].isEmpty()) continue;
        input_->addItem(inputs.names[i]);
        lowest_ << inputs.lowest.value(i);
        highest_ << inputs.highest.value(i);
    }
    input_->setCurrentIndex(0);
    const bool any = input_->count() > 1;
    input_->setEnabled(any);
    channel_->setEnabled(any);
    slider_->setEnabled(any);
    if (any) {
        // Maps the stored input to its combo entry: input -1 gives entry 0 ("none"), input 2 gives
        // entry 3.
        const int entry = encoder_->TVInput() + 1;
        if (entry >= 0 && entry < input_->count()) {
            input_->setCurrentIndex(entry);
            // Entry 0 has no range, so the slider keeps its previous one.
            if (entry > 0) slider_->setRange(lowest_[entry - 1], highest_[entry - 1]);
            channel_->setText(QString::number(encoder_->TVKanal()));
        }
    }
    loading_ = false;
    apply_->setEnabled(false);
    clear_statuspanel();
    return true;
}

void Treiber_Config::Combo1_Click(int entry) {
    if (!encoder_) return;
    // Blocks the slider so setValue and setRange do not fire valueChanged, which would overwrite
    // the typed channel.
    const QSignalBlocker block(slider_);
    slider_->setValue(0);
    if (entry > 0 && entry - 1 < lowest_.size())
        slider_->setRange(lowest_[entry - 1], highest_[entry - 1]);
    // Sends the entry converted back to an input number (entry - 1), together with the current
    // channel.
    encoder_->sources().set_TVinput(entry - 1, channel_number(channel_->text()));
    apply_->setEnabled(true);
}

void Treiber_Config::Text1_Change() {
    if (loading_ || !encoder_) return;
    const int n = channel_number(channel_->text());
    // A channel outside the slider's range is still sent; only the slider stays where it was.
    // Blocking the slider stops its valueChanged from rewriting the text and re-entering this
    // handler.
    if (n >= slider_->minimum() && n <= slider_->maximum()) {
        const QSignalBlocker block(slider_);
        slider_->setValue(n);
    }
    encoder_->sources().set_TVinput(input_->currentIndex() - 1, n);
    apply_->setEnabled(true);
}

bool Treiber_Config::speichern() {
    BusyPointer busy;
    Trace trace(source(), QStringLiteral("speichern"));
    if (!encoder_) {
        trace.fail(QStringLiteral("No encoder"));
        return false;
    }
    log_status(kLogSource, QStringLiteral("speichere TV-Einstellungen ..."));
    encoder_->setTVInput(qint16(input_->currentIndex() - 1));
    // Clamped to the 16-bit range, so "40000" is stored as 32767.
    encoder_->setTVKanal(qint16(qBound(-32768, channel_number(channel_->text()), 32767)));
    clear_statuspanel();
    return true;
}

// QDialog routes OK, Cancel and closing through done, so the preview is ended on every path.
void Treiber_Config::done(int result) {
    if (encoder_) {
        if (const auto& close = encoder_dialog_openers().close_preview) close(*encoder_);
    }
    QDialog::done(result);
}
