#pragma once

#include <QPointer>
#include <QWidget>

#include <array>

class Encoder_Class;
class QLineEdit;

// The "Internes" tab of a webcam's configuration window: the description a viewer's player
// shows (author, copyright, description, title). laden() fills it from the encoder,
// speichern() writes it back. Translated with its window.
//
// GUI thread only.
class Internes_Page : public QWidget {
    Q_OBJECT
public:
    explicit Internes_Page(Encoder_Class& encoder, QWidget* parent = nullptr);

    void laden();
    void speichern();

    // 0 author, 1 copyright, 2 description, 3 title.
    QLineEdit* descText(int i) const { return desc_.at(size_t(i)); }

signals:
    void changed();

private:
    QPointer<Encoder_Class> encoder_;
    std::array<QLineEdit*, 4> desc_{};
};
