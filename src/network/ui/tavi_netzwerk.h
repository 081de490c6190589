#pragma once

#include <QWidget>

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class Tip;
class WindowHost;
class mycaptions;

// The network window: the computer's name and addresses, the candidate local addresses
// (list 1) and the IP echo pages (list 2), and the settings of the network object: the
// Internet address in use, the automatic checks that run when an encoder starts, the
// dial-up connection and the echo page.
//
// A combo box is enabled exactly while its check box is ticked. Typing an address while
// an automatic check is on asks once (until the window closes) whether to switch the
// checks off.
class Tavi_Netzwerk : public QWidget {
    Q_OBJECT
public:
    explicit Tavi_Netzwerk(QWidget* parent = nullptr);

    static int designWidth();
    static int designHeight();

    // The load handler: translation, tip boxes, full-row lists and, with main, the place
    // in its window area.
    void Form_Load(const WindowHost* main);
    // Caption and title from the language, then Laden.
    void init();
    // Fills the controls from the network object.
    void Laden();
    // Writes the controls back to the network object.
    void Speichern();
    // Closes the window (the question flag is cleared).
    void close_window();

    // The button handlers.
    void btn_getIP_Click();
    // Asks the chosen echo page in the background; offerIpWebsite takes the answer.
    void btn_getIP_Online_Click();
    void btn_list2add_Click();
    void btn_list2remove_Click();

    // Controls, for tests.
    mycaptions* pcdata(int i) const { return fields_.at(size_t(i)); }
    mycaptions* internetIp() const { return fields_[2]; }
    mycaptions* onlineField() const { return onlinestat_; }
    QTreeWidget* list1() const { return list1_; }
    QTreeWidget* list2() const { return list2_; }
    QCheckBox* check(int i) const { return checks_.at(size_t(i)); }
    QComboBox* combo(int i) const { return combos_.at(size_t(i)); }
    QPushButton* getIpButton() const { return getIp_; }
    QPushButton* getIpOnlineButton() const { return getIpOnline_; }
    QPushButton* addButton() const { return list2add_; }
    QPushButton* removeButton() const { return list2remove_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* applyButton() const { return apply_; }
    QLabel* titleLabel() const { return title_; }
    Tip* tipBox(int i) const { return tips_.at(size_t(i)); }
    // Whether the question on typing an address has been asked since the window opened.
    bool typingQuestionAsked() const { return typingAsked_; }

private:
    // The echo page's answer in the address field, then the offer to use that page.
    void offerIpWebsite(const QString& page, const QString& answer);
    void build();
    void list1Clicked(QTreeWidgetItem* item);
    void list2Clicked(QTreeWidgetItem* item);
    void checkClicked(int i);
    void addressTyped();
    void enableApply();
    void showOnlineStatus();
    QString caption() const { return windowTitle(); }

    QLabel* title_ = nullptr;
    std::array<mycaptions*, 3> fields_{};
    mycaptions* onlinestat_ = nullptr;
    std::array<QLabel*, 2> listLabels_{};
    QLabel* onlineLabel_ = nullptr;
    QTreeWidget* list1_ = nullptr;
    QTreeWidget* list2_ = nullptr;
    QPushButton* getIp_ = nullptr;
    QPushButton* getIpOnline_ = nullptr;
    QPushButton* list2add_ = nullptr;
    QPushButton* list2remove_ = nullptr;
    std::array<QCheckBox*, 3> checks_{};
    std::array<QComboBox*, 3> combos_{};
    std::array<Tip*, 2> tips_{};
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* apply_ = nullptr;
    bool typingAsked_ = false;
    bool loading_ = false; // Laden fills the controls: no edit enables "Übernehmen"
};

// The navigation bar's "Netzwerk": the network object's opening (password check 9) of the
// window, made on first use in main's window area, loaded and shown in front.
void open_netzwerk_window(WindowHost& main);
// Closes the network window when it is open.
void close_netzwerk_window();
// The network window, nullptr before it was first opened.
Tavi_Netzwerk* netzwerk_window();
