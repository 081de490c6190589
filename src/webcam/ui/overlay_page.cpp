/*
 * Builds the overlay tab as a column: the on/off box, a text group with the mode buttons, the text
 * field and the font button, and below it the colour and position groups side by side. laden keeps
 * the filter in a QPointer and copies its overlay settings into the controls. speichern copies
 * them back and then calls TOsave. The text field serves both modes: in date/time mode it shows
 * the current time read-only, and in free mode it shows the filter's stored free text. The field's
 * font holds the chosen font between laden and speichern.
 */
#include "webcam/ui/overlay_page.h"

#include "core/languages.h"
#include "webcam/config_rules.h"
#include "webcam/ui/config_controls.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateTime>
#include <QFontDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

using namespace config_controls;

namespace {

// The date and time as the overlay shows them: in the language's form, whatever the
// system's locale.
QString now_text() {
    return languages().date_time_text(QDateTime::currentDateTime());
}

} // namespace

Overlay_Page::Overlay_Page(QWidget* owner, QWidget* parent) : QWidget(parent), owner_(owner) {
    set_control(this, QStringLiteral("Frame_Configs"), 1);
    buildControls();
    // idClicked fires only on the operator's clicks, so laden calls Option_OT_Click itself.
    connect(modeGroup_, &QButtonGroup::idClicked, this, &Overlay_Page::Option_OT_Click);
    connect(fontButton_, &QPushButton::clicked, this, &Overlay_Page::btn_f_Click);
    // toggled also fires when laden sets the box, so filling the page can emit changed.
    connect(overlayCheck_, &QCheckBox::toggled, this, &Overlay_Page::changed);
    for (QButtonGroup* g : {colourGroup_, positionGroup_})
        connect(g, &QButtonGroup::idClicked, this, &Overlay_Page::changed);
    connect(overlayText_, &QLineEdit::textEdited, this, &Overlay_Page::changed);
}

void Overlay_Page::buildControls() {
    auto* layout = new QVBoxLayout(this);
    overlayCheck_ = named(new QCheckBox(QStringLiteral("Overlay Text aktivieren"), this),
                          QStringLiteral("Check_OT_aktiv"));
    layout->addWidget(overlayCheck_);

    QGroupBox* text = group(this, QStringLiteral("Frame_Text"), QStringLiteral("Text"));
    auto* tl = new QGridLayout(text);
    modeGroup_ = new QButtonGroup(text);
    // Date/time is made first and placed left even though its id is 1, because the id is the mode
    // value stored in the filter.
    overlayMode_[1] = named(new QRadioButton(QStringLiteral("Datum / Zeit"), text),
                            QStringLiteral("Option_OT"), 1);
    overlayMode_[0] = named(new QRadioButton(QStringLiteral("freier Text"), text),
                            QStringLiteral("Option_OT"), 0);
    modeGroup_->addButton(overlayMode_[0], 0);
    modeGroup_->addButton(overlayMode_[1], 1);
    overlayText_ = named(new QLineEdit(text), QStringLiteral("Text_OT"));
    fontButton_ = button(text, QStringLiteral("btn_f"), QStringLiteral("Fonts"));
    tl->addWidget(overlayMode_[1], 0, 0);
    tl->addWidget(overlayMode_[0], 0, 1);
    tl->addWidget(overlayText_, 1, 0, 1, 2);
    tl->addWidget(fontButton_, 1, 2);
    tl->setColumnStretch(1, 1);
    layout->addWidget(text);

    auto* lower = new QHBoxLayout;
    QGroupBox* colours = group(this, QStringLiteral("Frame_Farben"),
                               QStringLiteral("Vordergrundfarbe / Hintergrundfarbe"));
    auto* cl = new QVBoxLayout(colours);
    colourGroup_ = new QButtonGroup(colours);
    const char* const kColours[] = {" white / black", " black / white", " white / none",
                                    " black / none"};
    // Sample of each choice: the text in its colours (none: the frame's background).
    const char* const kSamples[] = {"color:white;background:black", "color:black;background:white",
                                    "color:white;background:#808080", "color:black"};
    for (int i = 0; i < 4; ++i) {
        auto* row = new QHBoxLayout;
        colours_[size_t(i)] = named(new QRadioButton(QString::fromLatin1(kColours[i]), colours),
                                    QStringLiteral("colors"), i);
        colourGroup_->addButton(colours_[size_t(i)], i);
        auto* sample =
            named(new QLabel(QStringLiteral(" Tavi "), colours), QStringLiteral("Label_Farbe"), i);
        sample->setStyleSheet(QString::fromLatin1(kSamples[i]));
        row->addWidget(colours_[size_t(i)], 1);
        row->addWidget(sample);
        cl->addLayout(row);
    }
    QGroupBox* position = group(this, QStringLiteral("Frame_Position"), QStringLiteral("Position"));
    auto* pl = new QGridLayout(position);
    positionGroup_ = new QButtonGroup(position);
    const char* const kPositions[] = {"upper left", "oben rechts", "down right", "unten links"};
    // Placed where they stand for: upper row left and right, lower row left and right.
    const int rows[] = {0, 0, 1, 1};
    // Index 2 is lower right in column 1 and index 3 is lower left in column 0, so the ids run
    // clockwise from the upper left.
    const int columns[] = {0, 1, 1, 0};
    for (int i = 0; i < 4; ++i) {
        positions_[size_t(i)] =
            named(new QRadioButton(QString::fromLatin1(kPositions[i]), position),
                  QStringLiteral("position"), i);
        positionGroup_->addButton(positions_[size_t(i)], i);
        pl->addWidget(positions_[size_t(i)], rows[i], columns[i]);
    }
    lower->addWidget(colours, 1);
    lower->addWidget(position, 1);
    layout->addLayout(lower);
    layout->addStretch(1);
}

void Overlay_Page::laden(Filter_Class* filter) {
    filter_ = filter;
    if (!filter_) return;
    const Filter_Class& f = *filter_;
    overlayCheck_->setChecked(f.TOactiv());
    QFont font(f.TOFontname());
    // A stored size below 1 is raised to 1, so QFont always gets a positive point size.
    font.setPointSize(qMax<int>(1, f.TOFontsize()));
    font.setBold(f.TOFontbold());
    overlayText_->setFont(font);
    const int colour = overlay_colour_choice(f.TOForeColor(), f.TOBackColor(), f.TOtransparent());
    // Exclusivity is lifted so that every button can be unticked, then restored.
    colourGroup_->setExclusive(false);
    for (int i = 0; i < kOverlayColourChoices; ++i)
        colours_[size_t(i)]->setChecked(i == colour);
    colourGroup_->setExclusive(true);
    // Any non-zero stored mode counts as date/time.
    const int mode = f.TOMode() != 0 ? 1 : 0;
    overlayMode_[size_t(mode)]->setChecked(true);
    // Called directly because setChecked does not emit idClicked; filter_ is already set, so free
    // mode reads the stored text.
    Option_OT_Click(mode);
    positionGroup_->setExclusive(false);
    for (int i = 0; i < 4; ++i)
        positions_[size_t(i)]->setChecked(i == f.TOPosition());
    positionGroup_->setExclusive(true);
}

void Overlay_Page::speichern() {
    if (!filter_) return;
    Filter_Class& f = *filter_;
    // checkedId is −1 when nothing is ticked, so the stored position then stays.
    if (positionGroup_->checkedId() >= 0) f.setTOPosition(qint16(positionGroup_->checkedId()));
    f.setTOactiv(overlayCheck_->isChecked());
    const QFont font = overlayText_->font();
    f.setTOFontname(font.family());
    // Rounded to whole points: 10.5 becomes 11, since lround rounds halves away from zero.
    f.setTOFontsize(qint16(std::lround(font.pointSizeF())));
    f.setTOFontbold(font.bold());
    // With no colour ticked, the stored colours stay as they are.
    if (const int choice = colourGroup_->checkedId(); choice >= 0) {
        const OverlayColours c = overlay_colours(choice);
        f.setTOForeColor(c.fore);
        // A choice without a background keeps the stored background colour.
        if (c.back) f.setTOBackColor(*c.back);
        f.setTOtransparent(c.transparent);
    }
    const bool dateTime = overlayMode_[1]->isChecked();
    f.setTOMode(dateTime ? 1 : 0);
    // In date/time mode the field holds the time rather than free text, so the stored free text is
    // kept.
    if (!dateTime) f.setTOfreeText(overlayText_->text());
    // Saved once, after every setter has run.
    f.TOsave();
}

void Overlay_Page::Option_OT_Click(int mode) {
    if (mode == 1) {
        // The time is taken once, when the mode is chosen; the field does not update it
        // afterwards.
        overlayText_->setText(now_text());
        overlayText_->setEnabled(false);
    } else {
        // Switching back restores the stored free text, which discards any unsaved edit.
        overlayText_->setText(filter_ ? filter_->TOfreeText() : QString());
        overlayText_->setEnabled(true);
    }
    emit changed();
}

void Overlay_Page::btn_f_Click() {
    bool ok = false;
    // owner_ parents the dialog to the window, and the field's current font is preselected.
    const QFont font = QFontDialog::getFont(&ok, overlayText_->font(), owner_);
    if (!ok) return;
    // Only family, size and boldness are taken over; the field font's other attributes stay.
    QFont chosen = overlayText_->font();
    chosen.setFamily(font.family());
    chosen.setPointSizeF(font.pointSizeF());
    chosen.setBold(font.bold());
    overlayText_->setFont(chosen);
    emit changed();
}
