/*
 * Builds the log configuration window as a QTabWidget of three Page structs made by buildPage. It
 * moves settings between page i and log i of all_logs() by position. laden fills each page and
 * sets its enabling. speichern writes back page by page, converting the byte limit with to_int32,
 * and stops at the first invalid limit. Per-page handlers reapply enabling, pick a file or delete
 * the log file, and most edits enable Apply. open_logfiles_window keeps one instance in a static
 * QPointer and loads it only while it is hidden.
 */
#include "admin/ui/tavi_logfiles.h"

#include "controls/ui/window_parts.h"
#include "core/dialogs.h"
#include "core/languages.h"
#include "core/logs.h"
#include "core/themed_frame.h"
#include "core/ui/child_window.h"
#include "core/ui/design_geometry.h"
#include "core/ui/translate_window.h"
#include "core/ui/window_host.h"
#include "core/ui/window_placement.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <cmath>
#include <limits>
#include <optional>

namespace {

const QString kWindowName = QStringLiteral("Tavi_Logfiles");
const QString kSource = QStringLiteral("Tavi");
// Ids passed to language_text for the three limit errors; each error text receives the typed text,
// and the below-minimum one also receives the minimum.
constexpr int kNoNumberText = 124;
constexpr int kOutOfRangeText = 125;
constexpr int kBelowMinimumText = 126;

// The byte limit as typed: a number (blanks around it allowed), rounded to the nearest
// whole number (halves to even) and within the 32-bit range.
std::optional<qint32> to_int32(const QString& text, QString* error) {
    bool ok = false;
    // The C locale makes '.' the decimal separator whatever the user's locale. Surrounding blanks
    // are trimmed first.
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(v)) {
        *error = language_text(kNoNumberText, text);
        return std::nullopt;
    }
    // With the default rounding mode, 2.5 becomes 2 and 3.5 becomes 4.
    const double whole = std::nearbyint(v);
    // The range is checked in double before the cast, because converting an out-of-range double to
    // an int is undefined behaviour. For example, "3000000000" yields the out-of-range error.
    if (whole < double(std::numeric_limits<qint32>::min()) ||
        whole > double(std::numeric_limits<qint32>::max())) {
        *error = language_text(kOutOfRangeText, text);
        return std::nullopt;
    }
    return qint32(whole);
}

// Size in bytes of a regular file; a missing path or a directory shows "0".
QString file_size_text(const QString& file) {
    const QFileInfo info(file);
    return info.isFile() ? QString::number(info.size()) : QStringLiteral("0");
}

// Caption tables indexed by the page (0 Status, 1 Error, 2 Debug). kDelimiters is indexed by k,
// the value stored as Delimiter.
const char* const kLogChecks[] = {"Statusmeldungen protokollieren",
                                  "Fehlermeldungen protokollieren",
                                  "Debugmeldungen protokollieren"};
const char* const kShowCaptions[] = {"Statusmeldungen per Messagebox anzeigen",
                                     "unkritische Fehlermeldungen per Messagebox anzeigen",
                                     "Debugmeldungen per Messagebox anzeigen"};
const char* const kTabCaptions[] = {"Status", "Error", "Debug"};
const char* const kDelimiters[] = {"Tab", "Komma", "Semikolon"};

} // namespace

int Tavi_Logfiles::designWidth() {
    return 7965 + themed_frame().width;
}
int Tavi_Logfiles::designHeight() {
    return 5685 + themed_frame().height;
}

Tavi_Logfiles::Tavi_Logfiles(QWidget* parent) : QWidget(parent) {
    setObjectName(kWindowName);
    setWindowTitle(QStringLiteral("Logfile Konfiguration"));

    title_ = make_title_label(this, QStringLiteral("Logfile"));
    place_twips(title_, 120, 120, 7605, 375);

    tabs_ = new QTabWidget(this);
    set_control(tabs_, QStringLiteral("SSTab1"));
    place_twips(tabs_, 120, 600, 7605, 4080);
    // Pages are built in order, so tab index, page index and log index coincide.
    for (int i = 0; i < kPages; ++i)
        buildPage(i);
    tabs_->setCurrentIndex(0);

    const DialogButtons buttons = make_dialog_buttons(this, 4800, {3480, 4935, 6390}, 1335);
    ok_ = buttons.ok;
    cancel_ = buttons.cancel;
    apply_ = buttons.apply;

    connect_dialog_buttons(
        buttons, {[this] { laden(); }, [this] { speichern(); }, [this] { close_window(); }});

    resize_to_design(this, designWidth(), designHeight());
}

void Tavi_Logfiles::buildPage(int i) {
    Page& p = pages_[size_t(i)];
    // Created without a parent; addTab reparents the page to the tab widget, which then owns it.
    auto* page = new QWidget;
    tabs_->addTab(page, QString::fromUtf8(kTabCaptions[i]));

    p.Log_Checks = new QCheckBox(QString::fromUtf8(kLogChecks[i]), page);
    set_control(p.Log_Checks, QStringLiteral("Log_Checks"), i);
    place_twips(p.Log_Checks, 240, 180, 5500, 315);

    p.logfileLabel = new QLabel(QStringLiteral("Logfile:"), page);
    set_control(p.logfileLabel, QStringLiteral("Label_Logfile"));
    place_twips(p.logfileLabel, 240, 630, 900, 255);
    // The placeholder text stays until laden. The field is read-only, so only Durchsuchen changes
    // the path.
    p.pfad = new QLineEdit(QStringLiteral("wait ..."), page);
    set_control(p.pfad, QStringLiteral("pfad"), i);
    p.pfad->setReadOnly(true);
    place_twips(p.pfad, 1200, 600, 4560, 315);
    p.Durchsuchen = new QPushButton(QStringLiteral("Durchsuchen..."), page);
    set_control(p.Durchsuchen, QStringLiteral("Durchsuchen"), i);
    place_twips(p.Durchsuchen, 5880, 570, 1455, 375);

    p.Begrenzung = new QCheckBox(QStringLiteral("Logfile archivieren ab:"), page);
    set_control(p.Begrenzung, QStringLiteral("Begrenzung"), i);
    place_twips(p.Begrenzung, 240, 1110, 2600, 315);
    p.Begrenzung_byte = new QLineEdit(page);
    set_control(p.Begrenzung_byte, QStringLiteral("Begrenzung_byte"), i);
    p.Begrenzung_byte->setAlignment(Qt::AlignRight);
    place_twips(p.Begrenzung_byte, 2900, 1080, 1500, 315);
    p.bytesLabel = new QLabel(QStringLiteral("Bytes"), page);
    set_control(p.bytesLabel, QStringLiteral("Label_Bytes"));
    place_twips(p.bytesLabel, 4500, 1110, 900, 255);

    auto* sizeLabel = new QLabel(QStringLiteral("aktuelle Dateigrösse:"), page);
    set_control(sizeLabel, QStringLiteral("Label_Groesse"));
    place_twips(sizeLabel, 240, 1530, 2600, 255);
    p.groesse = new QLabel(QStringLiteral("0"), page);
    set_control(p.groesse, QStringLiteral("groesse"), i);
    p.groesse->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    place_twips(p.groesse, 2900, 1530, 1500, 255);
    auto* sizeBytes = new QLabel(QStringLiteral("Bytes"), page);
    set_control(sizeBytes, QStringLiteral("Label_Bytes"));
    place_twips(sizeBytes, 4500, 1530, 900, 255);
    p.loeschen = new QPushButton(QStringLiteral("Logfile löschen"), page);
    set_control(p.loeschen, QStringLiteral("loeschen"), i);
    place_twips(p.loeschen, 5640, 1470, 1695, 375);

    p.Uncrititical_Show = new QCheckBox(QString::fromUtf8(kShowCaptions[i]), page);
    set_control(p.Uncrititical_Show, QStringLiteral("Uncrititical_Show"), i);
    place_twips(p.Uncrititical_Show, 240, 1980, 7000, 315);

    auto* frame = new QGroupBox(QStringLiteral("Delimiter"), page);
    set_control(frame, QStringLiteral("Frame_Delimiter"));
    place_twips(frame, 240, 2400, 4500, 735);
    // Each page has its own control array Option1..Option3 with indices 0..2; for example, page
    // 1's "Semikolon" is Option2(2).
    const QString optionName = QStringLiteral("Option") + QString::number(i + 1);
    for (int k = 0; k < 3; ++k) {
        auto* option = new QRadioButton(QString::fromUtf8(kDelimiters[k]), frame);
        set_control(option, optionName, k);
        place_twips(option, 180 + k * 1380, 330, 1300, 315);
        p.delimiter[size_t(k)] = option;
        connect(option, &QRadioButton::clicked, this, &Tavi_Logfiles::enableApply);
    }

    // The lambdas capture the page index, so one handler method serves all three pages.
    connect(p.Log_Checks, &QCheckBox::clicked, this, [this, i] { Log_Checks_Click(i); });
    connect(p.Begrenzung, &QCheckBox::clicked, this, [this, i] { Begrenzung_Click(i); });
    connect(p.Durchsuchen, &QPushButton::clicked, this, [this, i] { Durchsuchen_Click(i); });
    connect(p.loeschen, &QPushButton::clicked, this, [this, i] { loeschen_Click(i); });
    connect(p.Uncrititical_Show, &QCheckBox::clicked, this, &Tavi_Logfiles::enableApply);
    // textChanged also fires for setText from code, so laden's own setText calls enable Apply;
    // laden switches it off again at its end.
    connect(p.pfad, &QLineEdit::textChanged, this, &Tavi_Logfiles::enableApply);
    connect(p.Begrenzung_byte, &QLineEdit::textChanged, this, &Tavi_Logfiles::enableApply);
}

void Tavi_Logfiles::Form_Load(const WindowHost* main) {
    log_debug(kWindowName, QStringLiteral("Start Form_Load"));
    translate_window(this);
    // Placement happens only when a host is given; without one the window keeps its design size.
    if (main) place_in_main_window(this, *main, designWidth(), designHeight());
    title_->setText(QStringLiteral("Logfile ") + languages().caption(LangCaption::T_LogConfig));
    setWindowTitle(title_->text());
    laden();
    log_debug(kWindowName, QStringLiteral("Ende Form_Load"));
}

void Tavi_Logfiles::laden() {
    Trace trace(kWindowName, QStringLiteral("laden"));
    log_status(kSource, QStringLiteral("Lade Logfilekonfiguration..."));
    const QList<Log_Class*> logs = all_logs();
    // Handles min(kPages, logs.size()) pages. A page without a log keeps its previous contents.
    for (int i = 0; i < kPages && i < logs.size(); ++i) {
        const Log_Class& log = *logs[i];
        Page& p = pages_[size_t(i)];
        p.Log_Checks->setChecked(log.mitloggen());
        p.Begrenzung->setChecked(log.Begrenzung());
        p.Uncrititical_Show->setChecked(log.Show_Errors());
        p.pfad->setText(log.Filename());
        p.Begrenzung_byte->setText(QString::number(log.BegrenzungBytes()));
        p.groesse->setText(file_size_text(log.Filename()));
        // A stored delimiter outside 0..2 behaves as 0 (tab), and so it is shown.
        const int delimiter = log.Delimiter();
        p.delimiter[size_t(delimiter >= 0 && delimiter < 3 ? delimiter : 0)]->setChecked(true);
        // setChecked emits no clicked signal, so enabling is set explicitly after filling.
        enableByChecks(i);
    }
    // Must come after the loop, because the setText calls above enabled Apply through textChanged.
    apply_->setEnabled(false);
    clear_statuspanel();
}

void Tavi_Logfiles::speichern() {
    Trace trace(kWindowName, QStringLiteral("speichern"));
    log_status(kSource, QStringLiteral("speichere Logfilekonfiguration..."));
    const QList<Log_Class*> logs = all_logs();
    for (int i = 0; i < kPages && i < logs.size(); ++i) {
        Log_Class& log = *logs[i];
        const Page& p = pages_[size_t(i)];
        log.set_mitloggen(p.Log_Checks->isChecked());
        log.set_Begrenzung(p.Begrenzung->isChecked());
        log.set_Filename(p.pfad->text());
        QString error;
        // For example, " 1000.4 " becomes 1000, and "abc" fails with the no-number text.
        const std::optional<qint32> bytes = to_int32(p.Begrenzung_byte->text(), &error);
        if (!bytes) {
            // The settings of this log from the limit on, and of the logs after it, stay.
            trace.fail(error);
            return;
        }
        // The limit is validated even while Begrenzung is unticked, so a disabled field still
        // needs a valid number for the save to pass.
        if (*bytes < Log_Class::kMinBegrenzungBytes) {
            // 0 or a few bytes would archive the file at every line.
            trace.fail(language_text(kBelowMinimumText, p.Begrenzung_byte->text(),
                                     int(Log_Class::kMinBegrenzungBytes)));
            return;
        }
        log.set_BegrenzungBytes(*bytes);
        log.set_Show_Errors(p.Uncrititical_Show->isChecked());
        // Radio buttons in one group box are exclusive, so at most one matches. With none checked,
        // 0 (Tab) is stored.
        int delimiter = 0;
        for (int k = 0; k < 3; ++k)
            if (p.delimiter[size_t(k)]->isChecked()) delimiter = k;
        log.set_Delimiter(delimiter);
        emit log.fileStateChanged(); // the log window's status bar
    }
    // Reached only when every page was stored.
    clear_statuspanel();
}

// The two check boxes act independently: Begrenzung and its byte field stay usable even while
// logging is off.
void Tavi_Logfiles::enableByChecks(int i) {
    const Page& p = pages_[size_t(i)];
    const bool logging = p.Log_Checks->isChecked();
    p.pfad->setEnabled(logging);
    p.Durchsuchen->setEnabled(logging);
    p.logfileLabel->setEnabled(logging);
    const bool limited = p.Begrenzung->isChecked();
    p.Begrenzung_byte->setEnabled(limited);
    p.bytesLabel->setEnabled(limited);
}

void Tavi_Logfiles::Log_Checks_Click(int i) {
    log_debug(kWindowName, QStringLiteral("Start Log_Checks_Click ") + QString::number(i));
    enableByChecks(i);
    enableApply();
    log_debug(kWindowName, QStringLiteral("Ende Log_Checks_Click") + QString::number(i));
}

// Same work as Log_Checks_Click; only the debug text differs.
void Tavi_Logfiles::Begrenzung_Click(int i) {
    log_debug(kWindowName, QStringLiteral("Start Begrenzung_Click ") + QString::number(i));
    enableByChecks(i);
    enableApply();
    log_debug(kWindowName, QStringLiteral("Ende Begrenzung_Click") + QString::number(i));
}

void Tavi_Logfiles::Durchsuchen_Click(int i) {
    log_debug(kWindowName, QStringLiteral("Start Durchsuchen_Click ") + QString::number(i));
    QLineEdit* pfad = pages_[size_t(i)].pfad;
    // The dialog starts at the path currently shown. An empty optional means it was cancelled.
    const std::optional<QString> chosen = dialogs().open_file(
        QStringLiteral("Logfile auswählen"), pfad->text(), QStringLiteral("Logfile (*.log)"));
    // Cancel (or no name) leaves the path as it is.
    if (chosen && !chosen->isEmpty()) pfad->setText(*chosen);
    log_debug(kWindowName, QStringLiteral("Ende Durchsuchen_Click ") + QString::number(i));
}

// Deletes the file the log currently names, not the path in the edit field, which may be unsaved.
// A missing file counts as deleted. Apply is not enabled.
void Tavi_Logfiles::loeschen_Click(int i) {
    log_debug(kWindowName, QStringLiteral("Start loeschen_Click ") + QString::number(i));
    const QList<Log_Class*> logs = all_logs();
    if (i < logs.size()) {
        QFile file(logs[i]->Filename());
        // On a failed remove the error is logged and the size shown is left unchanged.
        if (file.exists() && !file.remove()) {
            log_error(kWindowName + QStringLiteral(" / loeschen_Click") + QString::number(i),
                      file.errorString());
            return;
        }
    }
    // Also reached for a page without a log, where nothing was deleted.
    pages_[size_t(i)].groesse->setText(QStringLiteral("0"));
    log_debug(kWindowName, QStringLiteral("Ende loeschen_Click") + QString::number(i));
}

void Tavi_Logfiles::enableApply() {
    // Unlike Tavi_Allgemein there is no loading guard; laden switches Apply off at its end
    // instead.
    apply_->setEnabled(true);
}

void Tavi_Logfiles::close_window() {
    log_debug(kWindowName, QStringLiteral("Start Form_Unload"));
    hide_child_window(this);
    log_debug(kWindowName, QStringLiteral("Ende Form_Unload"));
}

// A new window is never visible, so it is always added to the host before its first Form_Load. A
// visible window is only brought to the front, keeping its edits.
void open_logfiles_window(WindowHost& main) {
    static QPointer<Tavi_Logfiles> window;
    const bool created = !window;
    if (created) window = new Tavi_Logfiles(main.hostWidget());
    if (!child_window_visible(window)) {
        if (created) main.addChildWindow(window);
        window->Form_Load(&main);
    }
    show_child_window(window);
}
