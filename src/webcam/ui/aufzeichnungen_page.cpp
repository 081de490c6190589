/*
 * Builds the recording configuration page for one encoder: folder, size and duration limits, and
 * surveillance mode with its file count. laden copies the encoder's values into the boxes, and
 * speichern writes them back, returning false with a trace failure when a figure does not parse.
 * Edits, path changes and checkbox clicks emit changed. loading_ keeps the surveillance defaults
 * from overwriting values while laden runs.
 */
#include "webcam/ui/aufzeichnungen_page.h"

#include "core/dialogs.h"
#include "core/funktionen.h"
#include "core/languages.h"
#include "core/logs.h"
#include "webcam/config_rules.h"
#include "webcam/encoder_class.h"
#include "webcam/ui/config_controls.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cmath>
#include <optional>

using namespace config_controls;

namespace {

// Language text numbers for the failure messages of speichern.
constexpr int kNoSizeOrDurationText = 102;
constexpr int kNoCountText = 103;

// A whole number typed into a box; nothing when the text is none.
std::optional<qint64> whole_number(const QString& text) {
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return v;
}

} // namespace

Aufzeichnungen_Page::Aufzeichnungen_Page(Encoder_Class& encoder, QWidget* parent)
    : QWidget(parent), encoder_(&encoder) {
    set_control(this, QStringLiteral("Frame_Configs"), 4);
    // The controls must exist before the connects below use their pointers.
    buildControls();
    connect(browseFolder_, &QPushButton::clicked, this, &Aufzeichnungen_Page::Durchsuchen_Click);
    connect(pfad_, &QLineEdit::textChanged, this, &Aufzeichnungen_Page::pfad_Change);
    connect(autowach_, &QCheckBox::clicked, this, &Aufzeichnungen_Page::autowach_check_Click);
    // textEdited fires only on the user's typing, so laden's setText calls on these boxes do not
    // emit changed this way.
    for (QLineEdit* box : {fileSize_, fileDuration_, wachTage_})
        connect(box, &QLineEdit::textEdited, this, &Aufzeichnungen_Page::changed);
}

void Aufzeichnungen_Page::buildControls() {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(named(new QLabel(QStringLiteral("Verzeichniss für Video/Audio Files:"), this),
                            QStringLiteral("Label_Pfad")));
    auto* folderRow = new QHBoxLayout;
    // The path box is read-only; only the folder dialog of Durchsuchen_Click changes it.
    pfad_ = named(new QLineEdit(this), QStringLiteral("pfad"), 0);
    pfad_->setReadOnly(true);
    browseFolder_ =
        button(this, QStringLiteral("Durchsuchen"), QStringLiteral("Durchsuchen..."), 0);
    browseFolder_->setMinimumWidth(120);
    folderRow->addWidget(pfad_, 1);
    folderRow->addWidget(browseFolder_);
    layout->addLayout(folderRow);
    auto* spaceRow = new QHBoxLayout;
    spaceRow->addWidget(named(new QLabel(QStringLiteral("freier Speicherplatz:"), this),
                              QStringLiteral("Label_Speicherplatz")));
    speicherplatz_ = named(new QLabel(this), QStringLiteral("speicherplatz"));
    spaceRow->addWidget(speicherplatz_, 1);
    layout->addLayout(spaceRow);

    QGroupBox* limits = group(this, QStringLiteral("Frame_Limits"),
                              QStringLiteral("Limits für normale Aufzeichnung"));
    auto* ll = new QGridLayout(limits);
    fileSize_ = named(new QLineEdit(limits), QStringLiteral("Filesize"));
    fileDuration_ = named(new QLineEdit(limits), QStringLiteral("Fileduration"));
    ll->addWidget(named(new QLabel(QStringLiteral("Dateigroesse:"), limits),
                        QStringLiteral("Label_Filesize")),
                  0, 0);
    ll->addWidget(fileSize_, 0, 1);
    ll->addWidget(
        named(new QLabel(QStringLiteral("KBytes"), limits), QStringLiteral("Label_KBytes")), 0, 2);
    ll->addWidget(named(new QLabel(QStringLiteral("oder"), limits), QStringLiteral("Label_oder")),
                  1, 0);
    ll->addWidget(named(new QLabel(QStringLiteral("Aufnahmedauer:"), limits),
                        QStringLiteral("Label_Fileduration")),
                  2, 0);
    ll->addWidget(fileDuration_, 2, 1);
    ll->addWidget(
        named(new QLabel(QStringLiteral("Sekunden"), limits), QStringLiteral("Label_Sekunden")), 2,
        2);
    ll->setColumnStretch(3, 1);
    layout->addWidget(limits);

    autowach_ = named(new QCheckBox(QStringLiteral("Überwachungsmodus aktivieren"), this),
                      QStringLiteral("autowach_check"));
    layout->addWidget(autowach_);
    auto* countRow = new QHBoxLayout;
    label3_ = named(new QLabel(QStringLiteral("max. Anzahl in Schleife:"), this),
                    QStringLiteral("Label3"));
    wachTage_ = named(new QLineEdit(this), QStringLiteral("wach_tage"));
    wachTage_->setMaximumWidth(80);
    wachUnit_ = named(new QLabel(QStringLiteral("Dateien"), this), QStringLiteral("Label_Dateien"));
    countRow->addWidget(label3_);
    countRow->addWidget(wachTage_);
    countRow->addWidget(wachUnit_);
    countRow->addStretch(1);
    layout->addLayout(countRow);
    layout->addWidget(tip(this, 12,
                          QStringLiteral("Für diese Funktion, sollten Sie folgendes Profil  "
                                         "wählen: 'Sicherheitsüberwachungsvideo."),
                          true));
    layout->addStretch(1);
}

void Aufzeichnungen_Page::laden() {
    if (!encoder_) return;
    const Encoder_Class& e = *encoder_;
    // While loading_ is set, autowach_check_Click only enables or disables the count row and
    // leaves the loaded figures alone.
    loading_ = true;
    pfad_->setText(e.AudioVideoPfad());
    // Refreshes the free-space label and emits changed for the loaded path.
    pfad_Change();
    fileSize_->setText(QString::number(e.FileSize()));
    fileDuration_->setText(QString::number(e.FileDuration()));
    autowach_->setChecked(e.Autowach());
    autowach_check_Click();
    wachTage_->setText(QString::number(e.Autowachtage()));
    loading_ = false;
}

// Values are stored in order, so a failure leaves the earlier setters applied. The path is always
// stored, size and duration only when both parse, and the surveillance flag before the count is
// checked.
bool Aufzeichnungen_Page::speichern(Trace& trace) {
    if (!encoder_) return true;
    Encoder_Class& e = *encoder_;
    e.setAudioVideoPfad(pfad_->text());
    const std::optional<qint64> size = whole_number(fileSize_->text());
    const std::optional<qint64> duration = whole_number(fileDuration_->text());
    if (!size || !duration) {
        trace.fail(language_text(kNoSizeOrDurationText, fileSize_->text(), fileDuration_->text()));
        return false;
    }
    // Clamped to the qint32 range: -5 stores 0, and 5000000000 stores 2147483647.
    e.setFileSize(qint32(qBound<qint64>(0, *size, qint64(INT32_MAX))));
    e.setFileDuration(qint32(qBound<qint64>(0, *duration, qint64(INT32_MAX))));
    e.setAutowach(autowach_->isChecked());
    const std::optional<double> count = parse_figure(wachTage_->text());
    if (!count) {
        trace.fail(language_text(kNoCountText, wachTage_->text()));
        return false;
    }
    // The count is rounded half away from zero and clamped to the qint16 range, so 7.6 stores 8
    // and -3 stores 0.
    e.setAutowachtage(qint16(qBound(0.0, std::round(*count), 32767.0)));
    return true;
}

void Aufzeichnungen_Page::Durchsuchen_Click() {
    Trace trace(QStringLiteral("Tavi_Config"), QStringLiteral("Durchsuchen_Click"));
    const std::optional<QString> folder = dialogs().folder(QString(), pfad_->text());
    // Only an existing directory is taken; cleanPath turns "a//b/" into "a/b", and the new text
    // reaches pfad_Change through textChanged.
    if (folder && QFileInfo(*folder).isDir()) pfad_->setText(QDir::cleanPath(*folder));
}

void Aufzeichnungen_Page::pfad_Change() {
    speicherplatz_->setText(QString::number(free_space_kb(pfad_->text())) +
                            QStringLiteral(" KBytes"));
    emit changed();
}

// Ticking the box while not loading, for an encoder not yet in surveillance mode, fills 1000000
// KBytes, 86400 seconds and 7 files. Unticking, or ticking for an encoder already in that mode,
// leaves the figures as typed.
void Aufzeichnungen_Page::autowach_check_Click() {
    const bool on = autowach_->isChecked();
    wachTage_->setEnabled(on);
    label3_->setEnabled(on);
    wachUnit_->setEnabled(on);
    if (on && !loading_ && encoder_ && !encoder_->Autowach()) {
        fileSize_->setText(QStringLiteral("1000000"));
        fileDuration_->setText(QStringLiteral("86400"));
        wachTage_->setText(QStringLiteral("7"));
    }
    emit changed();
}
