/*
 * Runs the six system-check tests, each a method returning an empty string on success or a reason
 * from the language table. start_Tests resets every state, then for each test sets Running, lets
 * events run so the window repaints, stores the reason and sets Passed or Failed; every state
 * change goes to the observer. Tests 3 and 4 share public_address and loopback_test, test 4 pauses
 * the chat server through the ChatServer callbacks, and setters shorten the page timeout and the
 * loopback tries.
 */
#include "admin/system_check.h"

#include "admin/loopback_test.h"
#include "core/busy_pointer.h"
#include "core/dialogs.h"
#include "core/encoder_view.h"
#include "core/event_wait.h"
#include "core/funktionen.h"
#include "core/languages.h"
#include "core/logs.h"
#include "core/setting.h"
#include "core/webclient_view.h"
#include "network/netzwerk.h"
#include "network/page_fetch.h"

namespace {

// The echo page the network object asks first: it answers with more than four characters.
const Setting<QString> kTestPage{QStringLiteral("Tavi_SysCheck"), "mvarTestPage",
                                 QStringLiteral("http://checkip.amazonaws.com/")};
constexpr int kStopEncoderFirst = 20;
// The reasons of failed tests, shown as the fields' tool tips.
constexpr int kOnlineStateText = 105;
constexpr int kPageUnreadableText = 106;
constexpr int kPageTooShortText = 107;
constexpr int kNotPublicText = 108;
constexpr int kNoWebcamText = 109;
constexpr int kNoChatServerText = 110;
constexpr int kNoWebClientText = 111;
constexpr int kAddressOptionText = 112;

// The first encoder view stands for the first webcam in the running check and in tests 3 and 5;
// null when there is none.
EncoderView* first_encoder() {
    const QList<EncoderView*> encoders = encoder_views();
    return encoders.isEmpty() ? nullptr : encoders.first();
}

} // namespace

QString SystemCheck::test_page() {
    return kTestPage.read();
}

QString SystemCheck::state_text(State s) {
    switch (s) {
    case State::Reset:
        return QStringLiteral("unchecked");
    case State::Running:
        return QStringLiteral("checking");
    case State::Passed:
        return QStringLiteral("OK");
    case State::Failed:
        return QStringLiteral("FAILED");
    }
    // Reached only for a value outside the enum.
    return QString();
}

StateColour SystemCheck::state_colour(State s) {
    switch (s) {
    case State::Reset:
        return state_colour::kNone;
    case State::Running:
        return state_colour::kTransition;
    case State::Passed:
        return state_colour::kGood;
    case State::Failed:
        return state_colour::kBad;
    }
    return state_colour::kNone;
}

void SystemCheck::set_state(int test, State s) {
    // at() throws for a test number outside 0 to kTests - 1 instead of writing past the array.
    states_.at(size_t(test)) = s;
    if (observer_) observer_(test, s);
}

bool SystemCheck::start_Tests() {
    log_debug(source_, QStringLiteral("Start Systemtest"));
    EncoderView* first = first_encoder();
    // Only a running first encoder stops the check; states and reasons then keep their last
    // values.
    if (first && first->IsRunning()) {
        dialogs().message(languages().text(kStopEncoderFirst), source_, MsgIcon::Warning);
        log_debug(source_, QStringLiteral("Ende Systemtest"));
        return false;
    }
    {
        // The busy pointer covers both loops and is released by its destructor before the status
        // panel is cleared.
        BusyPointer busy;
        // All fields go back to Reset first, so the observer clears every old result before the
        // first test starts.
        for (int i = 0; i < kTests; ++i) {
            reasons_.at(size_t(i)).clear();
            set_state(i, State::Reset);
        }
        for (int i = 0; i < kTests; ++i) {
            log_status(source_, QStringLiteral("Start Systemtest ") + QString::number(i));
            set_state(i, State::Running);
            EventWait::pass(source_); // shows the running test
            const QString problem = run_test(i);
            reasons_.at(size_t(i)) = problem;
            if (!problem.isEmpty())
                log_debug(source_, QStringLiteral("error at test") + QString::number(i) +
                                       QStringLiteral(": ") + problem);
            set_state(i, problem.isEmpty() ? State::Passed : State::Failed);
            log_debug(source_, QStringLiteral("Status Systemtest ") + QString::number(i) +
                                   QStringLiteral(": ") + state_text(state(i)));
        }
    }
    clear_statuspanel();
    log_debug(source_, QStringLiteral("Ende Systemtest"));
    return true;
}

QString SystemCheck::run_test(int test) {
    switch (test) {
    case 0:
        return internet_connection();
    case 1:
        return internet_access();
    case 2:
        return internet_ip();
    case 3:
        return stream_port();
    case 4:
        return chat_port();
    case 5:
        return webclient_settings();
    }
    // run_test can be called directly; an unknown number gives this reason instead of throwing.
    return QStringLiteral("no such test");
}

QString SystemCheck::internet_connection() {
    const StateRecord online = netzwerk().get_Onlinestatus();
    // Only the exact text ONLINE passes; any other state text is put into the reason.
    return online.text == QStringLiteral("ONLINE") ? QString()
                                                   : language_text(kOnlineStateText, online.text);
}

QString SystemCheck::internet_access() {
    const QString page = test_page();
    const PageFetch fetched = fetch_page(page, pageTimeoutMs_);
    if (!fetched.problem.isEmpty())
        return language_text(kPageUnreadableText, page, fetched.problem);
    // A body of four characters or fewer fails, for example an empty answer is reported as too
    // short rather than as unreadable.
    if (fetched.body.size() <= 4) return language_text(kPageTooShortText, page);
    return QString();
}

QString SystemCheck::internet_ip() {
    // The address is decided anew before it is read, so the test checks the current address rather
    // than a kept one.
    netzwerk().Auto_Set_InternetIP();
    const QString address = netzwerk().akt_IP();
    return is_public_ip(address) ? QString() : language_text(kNotPublicText, address);
}

QString SystemCheck::public_address(QString* address) {
    // A set target address skips the public check entirely, which lets the tests reach a loop-back
    // address.
    if (!targetAddress_.isEmpty()) {
        *address = targetAddress_;
        return QString();
    }
    *address = netzwerk().akt_IP();
    return is_public_ip(*address) ? QString() : language_text(kNotPublicText, *address);
}

QString SystemCheck::stream_port() {
    EncoderView* first = first_encoder();
    if (!first) return language_text(kNoWebcamText);
    QString address;
    const QString problem = public_address(&address);
    if (!problem.isEmpty()) return problem;
    LoopbackTiming timing;
    // A setter value of 0 or less keeps the defaults, here 100 ms per connect try and 200 ms per
    // receive try, so with 50 tries each at most 5 s and 10 s.
    timing.connectTryMs = connectTryMs_ > 0 ? connectTryMs_ : 100;
    timing.receiveTryMs = receiveTryMs_ > 0 ? receiveTryMs_ : 200;
    return loopback_test(address, quint16(first->Pull_Port()), QStringLiteral("Test8081"), timing);
}

QString SystemCheck::chat_port() {
    // All four callbacks must be set; one missing fails the test before the server is touched.
    if (!chat_.port || !chat_.active || !chat_.set_active || !chat_.apply_settings)
        return language_text(kNoChatServerText);
    QString address;
    const QString problem = public_address(&address);
    if (!problem.isEmpty()) return problem;
    // The port the server listens on (after a fallback not the configured one), taken
    // before the server stops for the test.
    const int port = chat_.port();
    const bool wasActive = chat_.active();
    // Stopping and applying frees the port so the loopback listener can bind to it; the former
    // state is restored after the test whatever its result.
    chat_.set_active(false);
    chat_.apply_settings();
    LoopbackTiming timing;
    // Here the defaults are swapped: 200 ms per connect try and 100 ms per receive try.
    timing.connectTryMs = connectTryMs_ > 0 ? connectTryMs_ : 200;
    timing.receiveTryMs = receiveTryMs_ > 0 ? receiveTryMs_ : 100;
    const QString result =
        loopback_test(address, quint16(port), QStringLiteral("Test8079"), timing);
    chat_.set_active(wasActive);
    chat_.apply_settings();
    return result;
}

QString SystemCheck::webclient_settings() {
    EncoderView* first = first_encoder();
    if (!first) return language_text(kNoWebcamText);
    WebClientView* client = find_webclient_view(first->webcamName());
    if (!client) return language_text(kNoWebClientText, first->webcamName());
    // Passes only when the view's address option equals kOptionAdresseInternet; the reason shows
    // the option's number.
    if (client->Option_Adresse() != kOptionAdresseInternet)
        return language_text(kAddressOptionText, int(client->Option_Adresse()));
    return QString();
}
