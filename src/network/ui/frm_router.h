#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class Tip;
class WindowHost;

// The router check window: the explanation for computers behind a router
// ("Lang/Info/<language>_router.txt") and "Auto-Config" (router_autoconfig.h).
class frmRouter : public QWidget {
    Q_OBJECT
public:
    explicit frmRouter(QWidget* parent = nullptr);

    static int designWidth();
    static int designHeight();

    void Form_Load(const WindowHost* main);
    // Caption, title and the text of the current language.
    void Init();
    void cmd_autoconfig_Click();

    QPlainTextEdit* textBox() const { return text_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* autoConfigButton() const { return autoConfig_; }
    QLabel* titleLabel() const { return title_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Buttons and tip at the bottom right, the text stretched over the rest.
    void layout_controls();

    QLabel* title_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
    Tip* tip_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* autoConfig_ = nullptr;
};

// "? → Router Check": the window, made on first use in main's window area, loaded when it
// is not open, initialised and shown in front.
void open_router_window(WindowHost& main);
