#include "app/splash_window.h"

#include <QInputDialog>
#include <QMessageBox>
#include <QTest>

// The splash stays on top of everything but the boxes that ask the operator something.
class SplashWindowTest : public QObject {
    Q_OBJECT

private slots:
    void stepsAsideWhileABoxAsks() {
        SplashWindow splash(false);
        QVERIFY(splash.isVisible());

        // A window that asks nothing leaves the splash where it is.
        QWidget other;
        other.show();
        QVERIFY(splash.isVisible());

        // The start password prompt: the splash goes while it is open ...
        QInputDialog prompt;
        prompt.setTextEchoMode(QLineEdit::Password);
        prompt.open();
        QVERIFY(prompt.isVisible());
        QVERIFY(!splash.isVisible());
        // ... also while a second box stands over the first one ...
        QMessageBox error(QMessageBox::Critical, "Tavi", "Error: x");
        error.open();
        QVERIFY(!splash.isVisible());
        error.close();
        QVERIFY(!splash.isVisible());
        // ... and comes back once the last box has closed.
        prompt.close();
        QVERIFY(splash.isVisible());
        splash.set_progress(60);
        QCOMPARE(splash.progress(), 60);
    }

    void aHiddenSplashStaysHidden() {
        SplashWindow splash(true); // start with "min"
        QInputDialog prompt;
        prompt.open();
        prompt.close();
        QVERIFY(!splash.isVisible());
    }
};

QTEST_MAIN(SplashWindowTest)
#include "splash_window_qtest.moc"
