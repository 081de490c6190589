#pragma once

#include <QWidget>

#include <array>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class Tip;
class UpdateSession;
class WindowHost;
class mycaptions;
struct UpdateServers;

// The online update window: the server list, the local and the published version, the
// check, the download with its progress, and the operator's own update server (the HTTP
// and FTP addresses and the release key, checked and stored by the session before a check
// and on OK; Abbrechen drops what was typed); the work is the UpdateSession's.
class Tavi_Update : public QWidget {
    Q_OBJECT
public:
    explicit Tavi_Update(QWidget* parent = nullptr);
    ~Tavi_Update() override;

    static int designWidth();
    static int designHeight();

    void Form_Load(const WindowHost* main);
    // Caption, the local version, a fresh session, the server list with entry 0.
    void init();

    UpdateSession* session() const { return session_; }
    QComboBox* serverList() const { return servers_; }
    mycaptions* localVersionField() const { return v1_; }
    mycaptions* serverVersionField() const { return v2_; }
    QPushButton* testButton() const { return test_; }
    QPushButton* downloadButton() const { return download_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }
    QProgressBar* progressBar() const { return progress_; }
    QLabel* titleLabel() const { return title_; }
    mycaptions* webServerField() const { return web_; }
    mycaptions* ftpServerField() const { return ftp_; }
    mycaptions* publicKeyField() const { return key_; }

private:
    void close_window();
    UpdateServers typed_servers() const;

    UpdateSession* session_ = nullptr;
    QLabel* title_ = nullptr;
    QComboBox* servers_ = nullptr;
    mycaptions* v1_ = nullptr;
    mycaptions* v2_ = nullptr;
    Tip* tip_ = nullptr;
    QPushButton* test_ = nullptr;
    QPushButton* download_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    mycaptions* web_ = nullptr;
    mycaptions* ftp_ = nullptr;
    mycaptions* key_ = nullptr;
};

// The navigation bar's "Online Update" (the password check has passed): the window, made
// on first use in main's window area, initialised and shown in front.
void open_update_window(WindowHost& main);
