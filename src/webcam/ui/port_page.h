#pragma once

#include <QPointer>
#include <QWidget>

class Encoder_Class;
class QLineEdit;
class Trace;

// The "Port" tab of a webcam's configuration window: the port the encoder streams on.
// laden() fills it from the encoder; speichern() stores a port 1 … 65535 and is false (its
// Error line written under the window's name) for any other text. Translated with its window.
//
// GUI thread only.
class Port_Page : public QWidget {
    Q_OBJECT
public:
    explicit Port_Page(Encoder_Class& encoder, QWidget* parent = nullptr);

    void laden();
    // trace: the window's Speichern, which a bad port fails.
    bool speichern(Trace& trace);

    QLineEdit* portBox() const { return port_; }

signals:
    void changed();

private:
    QPointer<Encoder_Class> encoder_;
    QLineEdit* port_ = nullptr;
};
