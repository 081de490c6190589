#pragma once

#include "chat/ui/chat_title_bar.h"

#include <QWidget>

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class Tip;
class WindowHost;
class mycaptions;

// The chat server window: the server's settings (on or off, port, nickname of the
// operator, lines kept, flood protection) and its state. Saving restarts the server.
class Tavi_Chat_Server : public QWidget {
    Q_OBJECT
public:
    explicit Tavi_Chat_Server(QWidget* parent = nullptr);

    // The load handler: translation, tip boxes, size and place in main's window area.
    void Form_Load(const WindowHost* main);
    // Caption from the language (title bar and window), then laden.
    void init();
    // Fills the controls from the chat server.
    void laden();
    // Writes the controls into the chat server's settings and restarts it. A port that
    // is not a whole number from 1 to 65535 stops here (after the nickname), with an
    // Error line.
    void speichern();

    mycaptions* statusField() const { return status_; }
    QRadioButton* option(int i) const { return options_.at(size_t(i)); }
    QLineEdit* zeilenbufferBox() const { return zeilenbuffer_; }
    QLineEdit* portBox() const { return port_; }
    // The port in use beside the configured one, shown only after a fallback.
    QLabel* portInUseLabel() const { return portInUse_; }
    QLineEdit* usernameBox() const { return username_; }
    QCheckBox* floodBox() const { return flood_; }
    Tip* tipBox() const { return tip_; }
    const ChatTitleBar& titleBar() const { return title_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* applyButton() const { return apply_; }

    static int designWidth();
    static int designHeight();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void close_window();

    ChatTitleBar title_;
    mycaptions* status_;
    std::array<QRadioButton*, 2> options_{};
    QLineEdit* zeilenbuffer_;
    QLineEdit* port_;
    QLabel* portInUse_;
    QLineEdit* username_;
    QCheckBox* flood_;
    Tip* tip_;
    QPushButton* ok_;
    QPushButton* cancel_;
    QPushButton* apply_;
};

// The navigation bar's "Chat Server" (the password check has passed): creates the window
// in main's window area on first use, loads it when it is not open, initialises it and
// shows it in front.
void open_chat_server_window(WindowHost& main);
