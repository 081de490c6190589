/*
 * Builds the port tab as a one-row grid (label, port text box) with a tip spanning the row below,
 * and reaches the encoder through a guarded pointer. laden copies the encoder's Pull_Port into the
 * box, and speichern parses the trimmed text and writes it back only when it is a whole number
 * from 1 to 65535. Each user edit emits changed, while setText from code does not.
 */
#include "webcam/ui/port_page.h"

#include "core/languages.h"
#include "core/logs.h"
#include "webcam/encoder_class.h"
#include "webcam/ui/config_controls.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

using namespace config_controls;

namespace {
// Text number passed to language_text together with the rejected text to build the failure line.
constexpr int kNoPortText = 100;
} // namespace

Port_Page::Port_Page(Encoder_Class& encoder, QWidget* parent)
    : QWidget(parent), encoder_(&encoder) {
    set_control(this, QStringLiteral("Frame_Configs"), 3);
    auto* grid = new QGridLayout(this);
    grid->addWidget(
        named(new QLabel(QStringLiteral("Encoder Port:"), this), QStringLiteral("Label_Port")), 0,
        0);
    port_ = named(new QLineEdit(this), QStringLiteral("Network_txt"), 3);
    port_->setMaximumWidth(120);
    grid->addWidget(port_, 0, 1);
    Tip* t = tip(
        this, 5,
        QStringLiteral("Jeder Encoder benötigt einen freien Port zum senden der Audio und Video "
                       "Informationen. Sie dürfen einen Port nicht 2 mal vergeben oder einen "
                       "Port angeben, der bereits verwendet wird. (z.B.: durch den Chat oder "
                       "einen anderen Encoder oder durch eine andere Software)"));
    t->setMinimumHeight(5 * t->fontMetrics().height() + 12);
    grid->addWidget(t, 1, 0, 1, 3);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(2, 1);
    connect(port_, &QLineEdit::textEdited, this, &Port_Page::changed);
}

void Port_Page::laden() {
    // encoder_ is a QPointer, so a deleted encoder leaves the box unchanged.
    if (encoder_) port_->setText(QString::number(encoder_->Pull_Port()));
}

bool Port_Page::speichern(Trace& trace) {
    bool ok = false;
    // toLongLong fails on empty or non-numeric text, and the 64-bit parse lets a large value such
    // as "70000" reach the range check. For example, " 8080 " trims to 8080 and passes, while "0"
    // and "65536" fail.
    const qint64 port = port_->text().trimmed().toLongLong(&ok);
    if (!ok || port < 1 || port > 65535) {
        trace.fail(language_text(kNoPortText, port_->text()));
        return false;
    }
    // The range check above makes the narrowing to qint32 lossless.
    if (encoder_) encoder_->setPull_Port(qint32(port));
    return true;
}
