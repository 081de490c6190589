#pragma once

#include <QString>
#include <QWidget>

class EncoderPush;
class Hintergrund;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class Tip;

// The "Weiterleitung" page of a webcam's configuration window: the push to an RTMP ingest
// switched on or off, the ingest's address, the stream key (shown as dots), the push's video
// bitrate, and a test that connects to the ingest with what the page shows and reports.
// A thin page: laden() fills it from the webcam's EncoderPush, speichern() writes it back
// (the hosting window's OK / Übernehmen); changed() tells the host that something was
// edited. Translated from its own section "Weiterleitung_Page".
//
// GUI thread only.
class Weiterleitung_Page : public QWidget {
    Q_OBJECT
public:
    explicit Weiterleitung_Page(EncoderPush& push, QWidget* parent = nullptr);
    ~Weiterleitung_Page() override;

    // Design size in twips.
    static constexpr int kDesignWidth = 6960;
    static constexpr int kDesignHeight = 3600;

    void laden();
    void speichern();
    // The ingest's answer to the test is awaited.
    bool testing() const { return testing_; }
    // Time limit of the test (default 10 s).
    void setTestTimeLimitMs(int ms) { testLimitMs_ = ms; }

    QCheckBox* enabledCheck() const { return enabled_; }
    QLineEdit* addressEdit() const { return address_; }
    QLineEdit* keyEdit() const { return key_; }
    QSpinBox* bitrateSpin() const { return bitrate_; }
    QPushButton* testButton() const { return test_; }
    QLabel* reportLabel() const { return report_; }

signals:
    void changed();

private:
    void buildControls();
    void Test_Click();
    void showReport(bool ok, const QString& text);

    EncoderPush& push_;
    Hintergrund* frame_ = nullptr;
    QCheckBox* enabled_ = nullptr;
    QLabel* addressLabel_ = nullptr;
    QLineEdit* address_ = nullptr;
    QLabel* keyLabel_ = nullptr;
    QLineEdit* key_ = nullptr;
    QLabel* bitrateLabel_ = nullptr;
    QSpinBox* bitrate_ = nullptr;
    QPushButton* test_ = nullptr;
    QLabel* report_ = nullptr;
    Tip* tip_ = nullptr;
    bool testing_ = false;
    int testLimitMs_ = 10000;
};
