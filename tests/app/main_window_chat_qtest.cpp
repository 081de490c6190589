// The main window's part of the chat: Build starts the chat server, the heartbeat watches
// it, and the "Web & Chat" items open its two windows.

#include "admin/system_check.h"
#include "admin/ui/tavi_syscheck.h"
#include "app/main_window.h"
#include "chat/chat_class.h"
#include "chat/ui/tavi_chat_client.h"
#include "chat/ui/tavi_chat_server.h"
#include "controls/outbar_model.h"
#include "core/authorization.h"
#include "core/dialogs.h"
#include "core/heartbeat.h"
#include "core/languages.h"
#include "core/logs.h"
#include "core/settings_store.h"
#include "core/ui/child_window.h"
#include "support/log_lines.h"
#include "support/media_support.h"
#include "support/temp_env.h"
#include "webcam/controller_class.h"

#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QTcpServer>
#include <QTest>

class MainWindowChatTest : public QObject {
    Q_OBJECT

private:
    const cItem* item(Tavi_MDI& w, const QString& band, const QString& caption) {
        for (const auto& b : w.outbarModel().Bands()) {
            if (b->ButtonText != band) continue;
            for (int i = 1; i <= b->Items().count(); ++i)
                if (b->Items().Item(i)->Text == caption) return b->Items().Item(i);
        }
        return nullptr;
    }

private slots:
    // The registry is built once per process, like at start-up: one test uses it.
    void buildStartsTheChatAndTheItemsOpenItsWindows() {
        TempEnv env;
        ScriptedDialogs answers;
        set_dialogs(&answers);
        env.install_shipped("Icons");
        env.install_shipped("Lang", {"Deutsch.txt"});
        languages().reset();
        languages().load_language();
        start_logs_for_test();
        const int port = media_test::freePort();
        save_setting("ChatServer_Class", "mvarServerPort", QString::number(port));
        chat().setListenAddress(QHostAddress::LocalHost);

        Tavi_MDI w;
        w.load(false);
        w.Init_Outbar(nullptr);
        QVERIFY(chat().listening());
        QCOMPARE(chat().listen_socket()->serverPort(), quint16(port));
        QVERIFY(has_line(status_log(), "ChatServer_Class", "Chat Server active...1"));
        QVERIFY(has_line(debug_log(), "ChatServer_Class", "Ende Init_ChatServer"));

        // The heartbeat restarts a server whose listening socket went away.
        chat().listen_socket()->close();
        w.heartbeat().tick();
        QVERIFY(chat().listening());
        QVERIFY(has_line(status_log(), "Timer",
                         "Die Chatklasse ist nicht initialisiert und wird automatisch "
                         "zurückgesetzt."));

        // The navigation items, behind their protection numbers 7 and 8.
        const cItem* server = item(w, "Web & Chat", "Chat Server");
        const cItem* client = item(w, "Web & Chat", "Chat Client");
        QVERIFY(server && client);
        set_authorization_check([](int protection) { return protection != 7; });
        controller().Outbarclick(server);
        QVERIFY(!w.findChild<Tavi_Chat_Server*>());
        controller().Outbarclick(client);
        auto* clientWindow = w.findChild<Tavi_Chat_Client*>();
        QVERIFY(clientWindow && child_window_visible(clientWindow));
        QCOMPARE(clientWindow->statusPanel(2)->text(), QStringLiteral("OK"));
        set_authorization_check({});
        controller().Outbarclick(server);
        auto* serverWindow = w.findChild<Tavi_Chat_Server*>();
        QVERIFY(serverWindow && child_window_visible(serverWindow));
        QCOMPARE(serverWindow->portBox()->text(), QString::number(port));

        // Another program takes the configured port: the server falls back to a lower one,
        // and the system check tests the port the server listens on (the configured one
        // cannot be opened).
        chat().close_all();
        QTcpServer other;
        QVERIFY(other.listen(QHostAddress::LocalHost, quint16(port)));
        chat().apply_settings();
        QVERIFY(chat().listening());
        const int inUse = chat().listen_socket()->serverPort();
        QVERIFY(inUse != port);
        SystemCheck check(QStringLiteral("System Check"));
        check.set_chat_server(system_check_chat_server());
        check.set_target_address(QStringLiteral("127.0.0.1"));
        QCOMPARE(check.run_test(4), QString());
        // The server is back on the port it had.
        QVERIFY(chat().listening());
        QCOMPARE(int(chat().listen_socket()->serverPort()), inUse);
        QCOMPARE(chat().ServerPort(), port);

        w.quit_program(false);
        set_dialogs(nullptr);
    }
};

QTEST_MAIN(MainWindowChatTest)
#include "main_window_chat_qtest.moc"
