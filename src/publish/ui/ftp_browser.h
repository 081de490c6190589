#pragma once

#include "publish/ftp_account.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QSslCertificate>

class FtpBrowse;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class Tip;

// The FTP browser: a modal dialog that logs in, reads the server's whole folder tree and
// lets the operator pick the remote folder of the site. The walk starts when the dialog
// is first shown; "Refresh" reads the tree again; closing or "Abbrechen" ends a running
// walk. chosenFolder() is the picked folder after OK, "" otherwise.
class Ftp_Browser : public QDialog {
    Q_OBJECT
public:
    explicit Ftp_Browser(QWidget* parent = nullptr);
    ~Ftp_Browser() override;

    // The login and the folder shown first (the site's current remote folder).
    void init_FTPLog(const QString& webcamName, int webcamIndex, const FtpAccount& account,
                     const QString& startFolder);
    // Authorities trusted besides the system's (tests).
    void setExtraCaCertificates(const QList<QSslCertificate>& authorities);

    QString chosenFolder() const { return chosen_; }
    FtpBrowse& browse() const { return *browse_; }
    QTreeWidget* tree() const { return tree_; }
    QString pathText() const;
    QString statusText(int panel) const;
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* refreshButton() const { return refresh_; }

    // The image of a node: 1 closed folder, 2 open folder (the selected node).
    static int image(const QTreeWidgetItem* item);

    static int designWidth();
    static int designHeight();

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void addNode(const QString& parentKey, const QString& key, const QString& text);
    void nodeSelected(QTreeWidgetItem* item);
    void setImage(QTreeWidgetItem* item, int image);
    void ok_Click();
    void finish(int result);

    FtpBrowse* browse_;
    Tip* tip_;
    QTreeWidget* tree_;
    QLabel* pathCaption_;
    QLabel* ftppfad_;
    QPushButton* refresh_;
    QPushButton* ok_;
    QPushButton* cancel_;
    QLabel* panel1_;
    QLabel* panel2_;
    QHash<QString, QTreeWidgetItem*> nodes_;
    QString chosen_;
    bool activated_ = false;
    bool finished_ = false;
};

// Shows the browser modally over parent and returns the chosen folder ("" when the
// operator cancelled).
QString choose_ftp_folder(QWidget* parent, const QString& webcamName, int webcamIndex,
                          const FtpAccount& account, const QString& startFolder);
