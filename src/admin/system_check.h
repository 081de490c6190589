#pragma once

#include "core/state_record.h"

#include <QString>

#include <array>
#include <functional>

// The system check: six tests that tell whether viewers on the Internet can reach the
// program. 0 the online state, 1 a page of the Internet can be read, 2 the current
// Internet address (after the network object decided it anew) is public, 3 the first
// webcam's stream port and 4 the chat server's port are reachable under that address,
// 5 the first webcam's page shows the Internet address.
//
// Tests 3 and 4 connect to the own public address; without one there is nothing to reach
// from outside, so they fail with that reason instead of testing the loop-back interface.
// Test 4 stops the chat server for its port and restores its former state afterwards.
//
// source is the window's caption (the source of the log lines). GUI thread only; the
// tests let pending events run while they wait.
class SystemCheck {
public:
    static constexpr int kTests = 6;
    enum class State { Reset, Running, Passed, Failed };

    // What the check needs of the chat server; a test without it fails.
    struct ChatServer {
        std::function<int()> port;
        std::function<bool()> active;
        std::function<void(bool)> set_active;
        std::function<void()> apply_settings;
    };

    explicit SystemCheck(QString source) : source_(std::move(source)) {}

    // The page test 1 reads ("Tavi_SysCheck", "mvarTestPage").
    static QString test_page();
    void set_chat_server(ChatServer chat) { chat_ = std::move(chat); }
    // Called for every change of a test's state (the window colours its field).
    void set_observer(std::function<void(int test, State state)> observer) {
        observer_ = std::move(observer);
    }
    void set_page_timeout_ms(int ms) { pageTimeoutMs_ = ms; }
    // Tests 3 and 4 connect to this address instead of the public one (tests of the
    // loop-back on one machine).
    void set_target_address(const QString& address) { targetAddress_ = address; }
    void set_loopback_try_ms(int connectMs, int receiveMs) {
        connectTryMs_ = connectMs;
        receiveTryMs_ = receiveMs;
    }

    // Runs the six tests; false (warning T20, the states keep their last results) while
    // the first webcam's encoder runs.
    bool start_Tests();
    // One test: "" when it passes, else the reason.
    QString run_test(int test);

    State state(int test) const { return states_.at(size_t(test)); }
    QString reason(int test) const { return reasons_.at(size_t(test)); }

    static QString state_text(State s);
    static StateColour state_colour(State s);

private:
    void set_state(int test, State s);
    QString internet_connection();
    QString internet_access();
    QString internet_ip();
    QString stream_port();
    QString chat_port();
    QString webclient_settings();
    QString public_address(QString* address);

    QString source_;
    ChatServer chat_;
    std::function<void(int, State)> observer_;
    std::array<State, kTests> states_{};
    std::array<QString, kTests> reasons_{};
    int pageTimeoutMs_ = 5000;
    QString targetAddress_;
    int connectTryMs_ = 0; // 0: the specified tries
    int receiveTryMs_ = 0;
};
