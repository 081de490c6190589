#pragma once

#include "admin/system_check.h"

#include <QWidget>

#include <array>
#include <memory>

class QLabel;
class QPushButton;
class Tip;
class WindowHost;
class mycaptions;

// The system check window: one coloured line per test of the SystemCheck, "Refresh" runs
// them again.
class Tavi_SysCheck : public QWidget {
    Q_OBJECT
public:
    explicit Tavi_SysCheck(QWidget* parent = nullptr);
    ~Tavi_SysCheck() override;

    static int designWidth();
    static int designHeight();

    void Form_Load(const WindowHost* main);
    // Caption and title from the language.
    void init();
    // Runs the six tests (buttons disabled meanwhile).
    void start_Tests();

    SystemCheck& check() { return *check_; }
    mycaptions* field(int i) const { return fields_.at(size_t(i)); }
    Tip* tipBox(int i) const { return tips_.at(size_t(i)); }
    QPushButton* okButton() const { return ok_; }
    QPushButton* refreshButton() const { return refresh_; }
    QPushButton* cancelButton() const { return cancel_; }
    QLabel* titleLabel() const { return title_; }

private:
    void show_state(int i, SystemCheck::State state);
    void close_window();

    std::unique_ptr<SystemCheck> check_;
    QLabel* title_ = nullptr;
    std::array<mycaptions*, SystemCheck::kTests> fields_{};
    std::array<Tip*, SystemCheck::kTests> tips_{};
    QPushButton* ok_ = nullptr;
    QPushButton* refresh_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// What the check needs of the chat server; the main window sets it where a chat server
// exists (without one, test 4 fails with that reason).
SystemCheck::ChatServer& system_check_chat_server();

// "? → System Check": the window, made on first use in main's window area, initialised,
// shown, and the tests run at once.
void open_syscheck_window(WindowHost& main);
