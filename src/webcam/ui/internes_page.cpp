#include "webcam/ui/internes_page.h"

#include "webcam/encoder_class.h"
#include "webcam/ui/config_controls.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

using namespace config_controls;

Internes_Page::Internes_Page(Encoder_Class& encoder, QWidget* parent)
    : QWidget(parent), encoder_(&encoder) {
    set_control(this, QStringLiteral("Frame_Configs"), 6);
    auto* grid = new QGridLayout(this);
    const char* const kDesc[] = {"Author:", "Copyright:", "Beschreibung:", "Title:"};
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(
            named(new QLabel(QString::fromLatin1(kDesc[i]), this), QStringLiteral("Label_desc"), i),
            i, 0);
        desc_[size_t(i)] = named(new QLineEdit(this), QStringLiteral("desctext"), i);
        grid->addWidget(desc_[size_t(i)], i, 1);
        // textEdited fires only on the operator's typing, so filling the boxes in laden signals no
        // change.
        connect(desc_[size_t(i)], &QLineEdit::textEdited, this, &Internes_Page::changed);
    }
    grid->setColumnStretch(1, 1);
    // The empty fifth row takes the spare height, which keeps the four rows at the top.
    grid->setRowStretch(4, 1);
}

void Internes_Page::laden() {
    // The encoder is held by a QPointer, so once it is deleted both laden and speichern do
    // nothing.
    if (!encoder_) return;
    desc_[0]->setText(encoder_->Desc_Author());
    desc_[1]->setText(encoder_->Desc_Copyright());
    desc_[2]->setText(encoder_->Desc_Description());
    desc_[3]->setText(encoder_->Desc_Title());
}

void Internes_Page::speichern() {
    if (!encoder_) return;
    encoder_->setDesc_Author(desc_[0]->text());
    encoder_->setDesc_Copyright(desc_[1]->text());
    encoder_->setDesc_Description(desc_[2]->text());
    encoder_->setDesc_Title(desc_[3]->text());
}
