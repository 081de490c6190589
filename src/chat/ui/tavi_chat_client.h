#pragma once

#include "chat/ui/chat_title_bar.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class Tip;
class WindowHost;
class Hintergrund;

// The chat client window: the operator reads and writes in the chat, sees the users and
// bans them, opens the chat in a browser or mails its address. The lists follow the chat
// every 10 seconds while the window is loaded.
class Tavi_Chat_Client : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTimerMs = 10000;

    explicit Tavi_Chat_Client(QWidget* parent = nullptr);

    // The load handler: translation, tip boxes, size, place in main's window area, and
    // the timer starts.
    void Form_Load(const WindowHost* main);
    // Caption from the language (title bar and window), then laden.
    void init();
    // Status bar and both lists.
    void laden();
    void akt_listview_user();
    void akt_listview_text();

    // The buttons' and the user list's handlers.
    void Senden_Click();
    void Kicken_Click();
    void openbrowser_Click();
    void Email_Click();
    void Timer1_Timer();

    // The chat's address for viewers: "http://<current address>:<port>/Login.html".
    static QString chat_url();

    QTreeWidget* textList() const { return textList_; }
    QTreeWidget* userList() const { return userList_; }
    QLineEdit* chatTextBox() const { return chatText_; }
    QPushButton* sendButton() const { return send_; }
    QPushButton* kickButton() const { return kick_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* browserButton() const { return browser_; }
    QPushButton* emailButton() const { return email_; }
    Tip* tipBox() const { return tip_; }
    Hintergrund* chatFrame() const { return frame_; }
    const ChatTitleBar& titleBar() const { return title_; }
    QLabel* imageLabel() const { return image_; }
    // Panel n (1 … 4) of the status bar.
    QLabel* statusPanel(int n) const;
    QTimer* timer() const { return timer_; }

    static int designWidth();
    static int designHeight();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void layout_controls();
    void set_column_widths();
    void show_server_state();
    void user_clicked(QTreeWidgetItem* item);
    void user_double_clicked(QTreeWidgetItem* item);
    QString selected_user() const;

    ChatTitleBar title_;
    QLabel* image_;
    Hintergrund* frame_;
    QTreeWidget* textList_;
    QTreeWidget* userList_;
    QPushButton* send_;
    QLineEdit* chatText_;
    QPushButton* kick_;
    QPushButton* ok_;
    QPushButton* browser_;
    QPushButton* email_;
    Tip* tip_;
    QStatusBar* statusBar_;
    QLabel* panels_[4] = {};
    QTimer* timer_;
};

// The navigation bar's "Chat Client" (the password check has passed): creates the window
// in main's window area on first use, loads it when it is not open, initialises it and
// shows it in front.
void open_chat_client_window(WindowHost& main);
