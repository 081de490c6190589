#pragma once

#include "core/ui/list_log.h"

#include <QPointer>
#include <QWidget>

class FtpUpload;
struct FtpProtocolEntry;
class QPushButton;
class QTreeWidget;
class WindowHost;

// The FTP log window of one webcam: shows what its site upload (FtpUpload) does, the
// protocol list ("Date", "What") and the status in panel 2. It lives as long as the web
// client, hidden until an operation shows it; at the operation's end it hides again or
// stays with OK enabled, as the operation was asked. The user cannot close it, only hide
// it with OK; "Clear" empties the list.
class Ftp_Log : public QWidget {
    Q_OBJECT
public:
    Ftp_Log(FtpUpload& upload, QWidget* parent = nullptr);

    // The load handler: translation, design height (4050 twips) and, with main, the place
    // at the top left of the window area, as wide as it less the navigation bar and 200
    // twips.
    void Form_Load(const WindowHost* main);

    QTreeWidget* list() const { return parts_.list(); }
    QPushButton* okButton() const { return parts_.ok(); }
    QPushButton* clearButton() const { return parts_.clear(); }
    QString statusText(int panel) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void addEntry(const FtpProtocolEntry& entry);
    void operationStarted();
    void operationEnded(bool closeAfter);

    QPointer<FtpUpload> upload_;
    ListLog parts_;
};

// Creates the FTP log window of upload's webcam in main's window area, loaded and hidden;
// its caption is "FTP Log-Fenster <webcam name>". The window belongs to the main window.
Ftp_Log* create_ftp_log_window(WindowHost& main, FtpUpload& upload);
