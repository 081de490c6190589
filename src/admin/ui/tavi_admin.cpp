/*
 * Builds and runs the administration window for the admin password and the per-number protection
 * flags. The constructor lays out two password boxes, fifteen check boxes in a framed two-column
 * block, two tip boxes and OK, Cancel and Apply. It hands the load, save, close and match steps to
 * connect_dialog_buttons. laden copies the administration object into the controls and speichern
 * writes them back; both boxes hold kUnchanged to mark a kept password. Any user edit enables
 * Apply, and laden disables it as its last step. open_admin_window keeps a single window and
 * reloads it through init on each opening.
 */
#include "admin/ui/tavi_admin.h"

#include "admin/admin_class.h"
#include "controls/ui/hintergrund.h"
#include "controls/ui/tip_box.h"
#include "controls/ui/tip_visibility.h"
#include "controls/ui/window_parts.h"
#include "core/busy_pointer.h"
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
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace {

const QString kWindowName = QStringLiteral("Tavi_Admin");
const QString kSource = QStringLiteral("Tavi");
// A private-use character that fills kUnchanged. passwordEdited strips it from any other text
// typed into a box.
const QChar kUnchangedChar(0xE000);

// Caption of protection number n. Number 12 and numbers outside 0 to 15 give an empty string,
// which matches kNumbers having no 12.
const char* check_caption(int n) {
    switch (n) {
    case 0:
        return "Starten der Software";
    case 1:
        return "Beenden der Software";
    case 2:
        return "Konfiguration";
    case 3:
        return "Encoder";
    case 4:
        return "Vorschau";
    case 5:
        return "Statistik";
    case 6:
        return "Konferenz";
    case 7:
        return "Chat Server";
    case 8:
        return "Chat Client";
    case 9:
        return "Netzwerk";
    case 10:
        return "Administration";
    case 11:
        return "Allgemeines";
    case 13:
        return "Software aus Tray wiederherstellen";
    case 14:
        return "Online Update";
    case 15:
        return "Web Client";
    default:
        return "";
    }
}

} // namespace

// Eight copies of kUnchangedChar.
const QString Tavi_Admin::kUnchanged = QString(8, kUnchangedChar);

int Tavi_Admin::designWidth() {
    return 7110 + themed_frame().width;
}
int Tavi_Admin::designHeight() {
    return 7725 + themed_frame().height;
}

Tavi_Admin::Tavi_Admin(QWidget* parent) : QWidget(parent) {
    setObjectName(kWindowName);
    setWindowTitle(QStringLiteral("Administration"));

    title_ = make_title_label(this, QStringLiteral("Administration"));
    place_twips(title_, 120, 120, 6735, 375);

    tips_[0] = make_tip(this, QStringLiteral("Tipp"), 0,
                        QStringLiteral("Um das Passwort zu ändern, bitte zwei mal eingeben."));
    place_twips(tips_[0], 120, 600, 6735, 495);

    const char* const labels[] = {"Admin-Passwort:", "Admin-Passwort (wiederholen):"};
    const char* const toolTips[] = {"Admin-Passwort eingeben und gut merken.",
                                    "Admin-Passwort zur Sicherheit ein zweites mal eingeben."};
    for (int i = 0; i < 2; ++i) {
        auto* label = new QLabel(QString::fromUtf8(labels[i]), this);
        set_control(label, QStringLiteral("Label1"), i);
        place_twips(label, 240, 1230 + i * 420, 3000, 255);
        auto* box = new QLineEdit(this);
        set_control(box, QStringLiteral("txt_admpass"), i);
        box->setEchoMode(QLineEdit::Password);
        // The style sheet sets the echo character by its character code.
        box->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
        box->setToolTip(QString::fromUtf8(toolTips[i]));
        place_twips(box, 3360, 1200 + i * 420, 3375, 315);
        passwords_[size_t(i)] = box;
        // textEdited fires only for user typing, so the marker handling ignores laden's setText.
        // textChanged fires for both kinds of change and enables Apply, which is why laden turns
        // Apply off last.
        connect(box, &QLineEdit::textEdited, this, [this, i] { passwordEdited(i); });
        // apply_ is assigned further down; the lambda reads it only when the signal fires.
        connect(box, &QLineEdit::textChanged, this, [this] { apply_->setEnabled(true); });
    }

    auto* frame = new Hintergrund(this);
    set_control(frame, QStringLiteral("Hintergrund1"));
    set_control(frame->captionLabel(), QStringLiteral("Hintergrund1"));
    frame->setCaption(
        QStringLiteral("Formulare oder Aktionen optional mit obigem Passwort schützen"));
    place_twips(frame, 120, 2130, 6735, 3450);
    // Two columns, numbers in order down the first column, then down the second.
    for (size_t k = 0; k < kNumbers.size(); ++k) {
        const int n = kNumbers[k];
        auto* check = new QCheckBox(QString::fromUtf8(check_caption(n)), frame);
        set_control(check, QStringLiteral("Check_adm"), n);
        // The first eight numbers go down column 0 and the remaining seven down column 1. For
        // example, k = 12 (number 13) gives column 1, row 4, placed at 3000, 1860 twips.
        const int column = k < 8 ? 0 : 1;
        const int row = k < 8 ? int(k) : int(k) - 8;
        place_twips(check, 240 + column * 2760, 360 + row * 375, column == 0 ? 2700 : 3700, 315);
        // Boxes are stored by protection number rather than by k, so checks_[12] stays nullptr.
        checks_[size_t(n)] = check;
        connect(check, &QCheckBox::clicked, this, [this] { apply_->setEnabled(true); });
    }

    tips_[1] = make_tip(
        this, QStringLiteral("Tipp"), 1,
        QStringLiteral(
            "Bei alle Formulare bzw. Aktionen die ein Häkchen haben, wird vor dem öffnen bzw. "
            "ausführen eine Passwortabfrage gestartet. Falls Sie das Passwort vergessen haben "
            "hilft nur noch eine komplette Deinstallation und Neuinstallation der Software."));
    place_twips(tips_[1], 120, 5700, 6735, 1020);

    const DialogButtons buttons = make_dialog_buttons(this, 6840, {2280, 3855, 5430}, 1455);
    ok_ = buttons.ok;
    cancel_ = buttons.cancel;
    apply_ = buttons.apply;
    ok_->setToolTip(QStringLiteral("Änderungen speichern und Fenster schliessen."));
    cancel_->setToolTip(QStringLiteral("Änderungen verwerfen und Fenster schliessen."));
    apply_->setToolTip(QStringLiteral("Übernimmt obige Einstellungen."));

    // Hands the window's load, save, close and password-match steps to the shared dialog buttons.
    connect_dialog_buttons(buttons,
                           {[this] { laden(); }, [this] { speichern(); },
                            [this] { close_window(); }, [this] { return passwordsMatch(); }});

    resize_to_design(this, designWidth(), designHeight());
}

QCheckBox* Tavi_Admin::checkBox(int n) const {
    // Bounds check: -1, or 16 and above, return nullptr, as does 12, whose slot is never filled.
    return n >= 0 && n < int(checks_.size()) ? checks_[size_t(n)] : nullptr;
}

void Tavi_Admin::Form_Load(const WindowHost* main) {
    settings_form_load(this, main, designWidth(), designHeight());
}

void Tavi_Admin::init() {
    const QString caption = languages().caption(LangCaption::T_Administration);
    setWindowTitle(caption);
    title_->setText(caption);
    laden();
}

void Tavi_Admin::laden() {
    Trace trace(windowTitle(), QStringLiteral("laden"));
    BusyPointer busy;
    log_status(kSource, QStringLiteral("lade Administrationsdaten..."));
    // Both boxes are empty when no password is set; otherwise they hold kUnchanged, which
    // speichern recognises.
    const QString shown = admin().hasPassword() ? kUnchanged : QString();
    for (QLineEdit* box : passwords_)
        box->setText(shown);
    for (int n : kNumbers)
        checks_[size_t(n)]->setChecked(admin().Protected(n));
    clear_statuspanel();
    // This comes last because the setText calls above fire textChanged and enable Apply.
    apply_->setEnabled(false);
}

void Tavi_Admin::speichern() {
    Trace trace(windowTitle(), QStringLiteral("speichern"));
    log_status(kSource, QStringLiteral("speichere Administrationsdaten..."));
    const QString typed = passwords_[0]->text();
    // Only box 0 is read. An empty box is passed on too, which removes the password as the class
    // note describes.
    if (typed != kUnchanged) admin().setAdminPasswort(typed);
    for (int n : kNumbers)
        admin().setProtected(n, checks_[size_t(n)]->isChecked());
    clear_statuspanel();
}

bool Tavi_Admin::passwordsMatch() {
    // Two boxes both holding kUnchanged also match, so saving untouched boxes passes this check.
    if (passwords_[0]->text() == passwords_[1]->text()) return true;
    dialogs().message(languages().text(36), QString(), MsgIcon::Warning);
    return false;
}

void Tavi_Admin::passwordEdited(int i) {
    // The placeholder goes as a whole: typing into it or deleting from it starts afresh.
    QLineEdit* box = passwords_[size_t(i)];
    const QString text = box->text();
    // Example: the box holds the eight marker characters and the user types x after them. The text
    // is not kUnchanged but contains the character, so it becomes just x. A backspace instead
    // leaves seven markers, and the box is cleared.
    if (text != kUnchanged && text.contains(kUnchangedChar))
        box->setText(QString(text).remove(kUnchangedChar));
}

void Tavi_Admin::close_window() {
    hide_child_window(this);
}

void open_admin_window(WindowHost& main) {
    static QPointer<Tavi_Admin> window;
    if (!window) {
        window = new Tavi_Admin(main.hostWidget());
        main.addChildWindow(window);
    }
    // The load handler runs only when the window was hidden or new.
    if (!child_window_visible(window)) window->Form_Load(&main);
    // init runs on every opening, so the controls are reloaded from the administration object and
    // unsaved edits are dropped.
    window->init();
    show_child_window(window);
    // Focus starts on the first password box.
    window->passwordBox(0)->setFocus();
}
