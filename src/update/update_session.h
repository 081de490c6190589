#pragma once

#include "update/update_class.h"
#include "update/update_launch.h"
#include "update/update_settings.h"

#include <QObject>
#include <QString>

#include <functional>

// What the online update window does, apart from its widgets: the version check against
// the chosen server, the download after the operator's yes, and at its end the start of
// the update program (only when its signature verifies) and the end of the program.
//
// The window shows what the session tells it through View. caption is the window's
// caption, the source of the log lines. GUI thread only.
class UpdateSession : public QObject {
    Q_OBJECT
public:
    static constexpr int kServerWeb = 0; // "Update Server 1": HTTP
    static constexpr int kServerFtp = 1; // "Update Server 2": FTP, folder "release"

    struct View {
        std::function<void(bool)> enable_test;
        std::function<void(bool)> enable_download;
        std::function<void(bool)> enable_ok;
        std::function<void(const QString&)> set_download_caption;
        std::function<void(const QString&)> set_server_version;
        std::function<void(int)> set_progress; // 0 … 100
    };

    explicit UpdateSession(QString caption, QObject* parent = nullptr);

    void set_view(View view) { view_ = std::move(view); }
    // How the program ends after starting the update program (QCoreApplication::exit(0)
    // by default) and how the update program is started (a detached process by default).
    void set_exit(std::function<void()> exit) { exit_ = std::move(exit); }
    void set_starter(UpdateStarter starter) { starter_ = std::move(starter); }

    Update_Class& update() { return update_; }
    QString localVersion() const { return localVersion_; }
    QString serverVersion() const { return serverVersion_; }
    bool cancelled() const { return cancelled_; }

    // Whether the package manager installed the program (platform/program_folder.h,
    // installed_layout() by default): the check then only tells whether another version is
    // published (T137), and nothing is ever downloaded or started.
    bool packaged() const { return packaged_; }
    void set_packaged(bool packaged) { packaged_ = packaged; }

    // "Jetzt auf neue Updates prüfen." with the server of the list (kServerWeb, kServerFtp).
    // Without an address for that server or without a valid release key it says so (T128,
    // T129, T130) and asks no server. Else it asks the server and returns; the verdict
    // follows when the answers have come (checking() until then; an FTP server is asked
    // within the call).
    void check(int server);
    bool checking() const { return checking_; }
    // The servers and key as the operator typed them: checked and stored (true), or refused
    // with the message that says why (false; nothing stored).
    bool apply_servers(const UpdateServers& typed);
    // "Download Update": question T79, on Yes the download (never when packaged).
    void download();
    // "Abbrechen" and "OK": the running download stops and nothing is started.
    void cancel();

private:
    // Whether server and key are set up; else the message and false.
    bool set_up(int server);
    // The server's answers are in: the verdict, its message and the buttons.
    void checked(const QString& version, const QString& size);
    void started();
    void progress(qint64 bytes, qint64 size);
    void failed(const QString& funktion, const QString& text);
    void finished();
    template <typename F, typename... A> void show(const F& f, A&&... a) {
        if (f) f(std::forward<A>(a)...);
    }

    QString caption_;
    Update_Class update_;
    View view_;
    std::function<void()> exit_;
    UpdateStarter starter_;
    QString localVersion_;
    QString serverVersion_;
    bool cancelled_ = false;
    bool checking_ = false;
    bool packaged_;
};
