#pragma once

// A main window for the tests of single windows: a navigation bar's room on the left and
// a window area, as the program's main window has them. Header only: the support library
// has no widgets, only the window tests include this.

#include "core/ui/window_host.h"

#include <QHBoxLayout>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>

class TestWindowHost : public QMainWindow, public WindowHost {
public:
    TestWindowHost() {
        auto* central = new QWidget(this);
        auto* layout = new QHBoxLayout(central);
        layout->setContentsMargins(0, 0, 0, 0);
        bar_ = new QWidget(central);
        bar_->setFixedWidth(133);
        mdi_ = new QMdiArea(central);
        layout->addWidget(bar_);
        layout->addWidget(mdi_, 1);
        setCentralWidget(central);
    }

    QWidget* hostWidget() override { return this; }
    void addChildWindow(QWidget* window) override {
        QMdiSubWindow* sub = mdi_->addSubWindow(window);
        sub->setAttribute(Qt::WA_DeleteOnClose, false);
        // As in the program's main window: the frame keeps the size the window gave itself.
        sub->resize(window->size() + sub->size() - sub->contentsRect().size());
        sub->hide();
    }
    QRect hostGeometry() const override { return geometry(); }
    int navigationBarWidth() const override { return bar_->width(); }

    QMdiArea* mdiArea() const { return mdi_; }

private:
    QWidget* bar_;
    QMdiArea* mdi_;
};
