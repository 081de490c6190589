#pragma once

#include <QDialog>

#include <array>

class QLabel;
class QPushButton;
class mycaptions;

// The about window "About": the program's banner, the maker's details, the version and
// four web addresses. Shown modally from the menu entry "&Info".
//
// A click on the banner opens the project's web site, a click on a link "http://" + its
// caption, both with the desktop's opener. A link turns white under the mouse; moving the
// mouse over the window or the right-hand panel turns all links dark blue again.
class Tavi_About : public QDialog {
    Q_OBJECT
public:
    static constexpr int kFields = 5;
    static constexpr int kLinks = 4;

    explicit Tavi_About(QWidget* parent = nullptr);

    // Translates and fills in the version (major.minor.revision).
    void Form_Load();

    QLabel* banner() const { return banner_; }
    mycaptions* field(int i) const { return fields_.at(size_t(i)); }
    QLabel* link(int i) const { return links_.at(size_t(i)); }
    QWidget* panel() const { return panel_; }
    QPushButton* okButton() const { return ok_; }

    // The address the banner opens.
    static QString website();
    static QColor linkColour();  // dark blue, &HC00000
    static QColor hoverColour(); // white

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void setLinkColour(QLabel* link, const QColor& colour);
    void allLinksBlue();

    QLabel* banner_;
    QWidget* panel_;
    std::array<mycaptions*, kFields> fields_{};
    std::array<QLabel*, kLinks> links_{};
    QPushButton* ok_;
    bool unloaded_ = false;
};

// "&Info": shows the about window modally over parent.
void open_about_window(QWidget* parent);
