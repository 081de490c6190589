#pragma once

#include <QStringList>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// The parts a window that shows a log as a list is made of, as children of the window:
// the list ("ListView", one column per header, the last one taking the rest of the width),
// "Clear" and "OK" (the default button) at the bottom right, and a status bar
// ("StatusBar") with two panels, the second one stretching. The window gives the texts of
// its tool tips and connects the buttons; layOut() places the parts for the window's
// size, from its resize handler.
class ListLog {
public:
    ListLog(QWidget* window, const QStringList& headers);
    ListLog(const ListLog&) = delete;
    ListLog& operator=(const ListLog&) = delete;

    // A new last row; the last column's whole text is its tool tip (where the column cuts it
    // off). While the window is shown the new row is selected and scrolled into view.
    QTreeWidgetItem* addRow(const QStringList& columns);

    // OK and Clear at the bottom right, the list over the rest, in twips against the
    // window's design size; the status bar along the bottom edge.
    void layOut();

    QTreeWidget* list() const { return list_; }
    QPushButton* clear() const { return clear_; }
    QPushButton* ok() const { return ok_; }
    QWidget* status() const { return status_; }
    QLabel* panel1() const { return panel1_; }
    QLabel* panel2() const { return panel2_; }

private:
    QWidget* window_;
    QTreeWidget* list_;
    QPushButton* clear_;
    QPushButton* ok_;
    QWidget* status_;
    QLabel* panel1_;
    QLabel* panel2_;
};
