// The optimisation window.

#include "webcam/ui/opti_config.h"

#include "controls/ui/mycaptions.h"
#include "controls/ui/tip_box.h"
#include "controls/ui/tip_visibility.h"
#include "controls/ui/window_parts.h"
#include "core/busy_pointer.h"
#include "core/dialogs.h"
#include "core/languages.h"
#include "core/logs.h"
#include "core/themed_frame.h"
#include "core/ui/design_geometry.h"
#include "core/ui/translate_window.h"
#include "core/ui/window_host.h"
#include "platform/media/media_engine.h"
#include "webcam/controller_class.h"
#include "webcam/encoder_class.h"
#include "webcam/encoder_sources.h"

#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

namespace {

const QString kWindowName = QStringLiteral("Opti_Config");
const QString kDesignCaption = QStringLiteral("Video Optimierung");
// Design size in twips without the frame; designWidth and designHeight add the themed frame's
// size.
constexpr int kDesignWidth = 6090;
constexpr int kDesignHeight = 4215;

struct OptionDesign {
    const char* caption;
    const char* tip;
};
// Entry i stands for code i + 1, which leaves 0 meaning that no option is chosen.
const OptionDesign kOptionDesigns[4] = {{"STANDARD", "Standard-Optimierung"},
                                  {"DEINTERLACE", "Zeilensprünge entfernen"},
                                  {"INVERSETELECINE", "umgekehrte Filmabtastung"},
                                  {"PROCESS_INTERLACED", "Zeilensprünge beibehalten"}};

} // namespace

int Opti_Config::designWidth() {
    return kDesignWidth + themed_frame().width;
}
int Opti_Config::designHeight() {
    return kDesignHeight + themed_frame().height;
}

Opti_Config::Opti_Config(QWidget* parent) : QDialog(parent) {
    setObjectName(kWindowName);
    setWindowTitle(kDesignCaption);
    // While this window is open, the other windows take no input. WA_DeleteOnClose deletes it once
    // it is closed, and the waiting optimisation opener relies on that.
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_DeleteOnClose);
    buildControls();
    for (int i = 0; i < 4; ++i)
        connect(options_[size_t(i)], &QRadioButton::clicked, this,
                [this, i] { chosen_ = qint16(i + 1); });
    connect(auto_, &QPushButton::clicked, this, &Opti_Config::Auto_Click);
    connect(ok_, &QPushButton::clicked, this, &Opti_Config::ok_Click);
    // Abbrechen only closes the window, so chosen_ never reaches the encoder.
    connect(cancel_, &QPushButton::clicked, this, &QDialog::close);
    resize_to_design(this, designWidth(), designHeight());
}

void Opti_Config::buildControls() {
    name_ = new mycaptions(this);
    set_control(name_, QStringLiteral("Optimierung"));
    name_->setCaption(QStringLiteral("Optimierung: "));
    name_->setLocked(true);
    name_->setProzent_Text(60);
    place_twips(name_, 120, 120, 5730, 285);

    for (int i = 0; i < 4; ++i) {
        auto* option = new QRadioButton(QString::fromLatin1(kOptionDesigns[i].caption), this);
        set_control(option, QStringLiteral("Option1"), i);
        option->setToolTip(QString::fromUtf8(kOptionDesigns[i].tip));
        // The options are stacked 330 twips apart from 540, so the fourth sits at 540 + 3 × 330 =
        // 1530.
        place_twips(option, 240, 540 + i * 330, 3000, 285);
        options_[size_t(i)] = option;
    }
    auto_ = new QPushButton(QStringLiteral("Automatisch erkennen"), this);
    set_control(auto_, QStringLiteral("Auto"));
    place_twips(auto_, 3480, 540, 2370, 375);

    bar_ = new QProgressBar(this);
    set_control(bar_, QStringLiteral("ProgressBar1"));
    bar_->setRange(0, 100);
    bar_->setValue(0);
    bar_->setTextVisible(false);
    place_twips(bar_, 120, 1965, 5730, 255);

    tip_ = make_tip(this, QStringLiteral("Tipp"), 4,
                    QStringLiteral("Das Resultat der Optimierung sehen sie in der Vorschau."));
    place_twips(tip_, 120, 2370, 5730, 450);

    ok_ = new QPushButton(QStringLiteral("OK"), this);
    set_control(ok_, QStringLiteral("ok"));
    cancel_ = new QPushButton(QStringLiteral("Abbrechen"), this);
    set_control(cancel_, QStringLiteral("Abbrechen"));
    place_twips(ok_, 3300, 3240, 1215, 375);
    place_twips(cancel_, 4635, 3240, 1215, 375);
    bind_default_and_cancel(this, ok_, cancel_);
}

void Opti_Config::Form_Load(const WindowHost* main) {
    setWindowTitle(languages().caption(LangCaption::T_Opti_Config));
    translate_window(this);
    apply_tooltips(this);
    if (!main) return;
    // In the middle of the main window, each coordinate only when positive.
    const QRect host = main->hostGeometry();
    const QSize own = frameGeometry().size();
    // Example: a host at left 100 with width 1000 and a window 400 wide gives left = 100 + 500 −
    // 200 = 400.
    const int left = host.left() + host.width() / 2 - own.width() / 2;
    const int top = host.top() + host.height() / 2 - own.height() / 2;
    // A result of 0 or less keeps the current coordinate instead.
    move(left > 0 ? left : x(), top > 0 ? top : y());
}

void Opti_Config::init(Encoder_Class& encoder) {
    encoder_ = &encoder;
    log_debug(windowTitle(), QStringLiteral("Start Init"));
    // The name is shown for any code, even one outside 1 to 4, which then ticks no option.
    name_->setText(EncoderSources::get_optimization_name(encoder.Optimization()));
    chooseOption(encoder.Optimization());
    log_debug(windowTitle(), QStringLiteral("Ende Init"));
}

void Opti_Config::chooseOption(int code) {
    for (QRadioButton* option : options_) {
        // A group of exclusive buttons cannot be cleared otherwise.
        option->setAutoExclusive(false);
        option->setChecked(false);
        option->setAutoExclusive(true);
    }
    // For other codes chosen_ keeps its earlier value, and only the ticks are cleared.
    if (code < 1 || code > 4) return;
    options_[size_t(code - 1)]->setChecked(true);
    chosen_ = qint16(code);
}

void Opti_Config::Auto_Click() {
    if (!encoder_) return;
    set_busy_pointer(true);
    auto_->setEnabled(false);
    // Disabling the whole window keeps the operator out while detection runs; the progress
    // callback still moves the bar.
    setEnabled(false);
    // Code 0 clears the ticks without touching chosen_, so it survives a failed detection.
    chooseOption(0);
    const std::optional<qint16> code =
        encoder_->sources().optimize_Video([this](int step) { bar_->setValue(step); });
    // An empty result is a failed detection: no message is shown and chosen_ is not changed.
    if (code) {
        chosen_ = *code;
        const QString name = EncoderSources::get_optimization_name(*code);
        name_->setText(name);
        // The message is two of the language's texts placed around the optimisation's name.
        const QString message = languages().text(38) + name + languages().text(39);
        log_status(QStringLiteral("Tavi Video Optimierung"), message);
        dialogs().message(message, windowTitle(), MsgIcon::Information);
    }
    setEnabled(true);
    auto_->setEnabled(true);
    // The proposed code, or after a failed detection the choice as it was.
    chooseOption(chosen_);
    set_busy_pointer(false);
}

void Opti_Config::ok_Click() {
    if (encoder_) {
        // This stores 0 when the encoder's code was outside 1 to 4 and neither an option nor a
        // detection has set one.
        encoder_->setOptimization(chosen_);
        encoder_->sources().Refresh_Video();
        // The file source stands for the video device: it stays the picture's source.
        if (encoder_->Encode_Datei()) {
            encoder_->engine().setOptimization(chosen_);
            encoder_->sources().Refresh_Datei();
        }
        // nullptr sends the picture to the webcam's preview window, where the result can be seen.
        encoder_->Make_Preview(nullptr);
    }
    close();
}

Opti_Config* open_opti_window(WindowHost& main, const QString& webcam) {
    // An unknown webcam gives no encoder and so no window.
    Encoder_Class* encoder = controller().Finde_Item(webcam);
    return encoder ? open_opti_window(main, *encoder) : nullptr;
}

Opti_Config* open_opti_window(WindowHost& main, Encoder_Class& encoder) {
    auto* window = new Opti_Config(main.hostWidget());
    window->setWindowFlag(Qt::Window); // a window of its own over the main window
    // Form_Load runs before init, so init logs under the translated caption, and before show, so
    // the window first appears already centred.
    window->Form_Load(&main);
    window->init(encoder);
    // show, not exec: the call returns at once, and the window deletes itself when closed.
    window->show();
    return window;
}
