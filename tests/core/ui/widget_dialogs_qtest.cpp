// The message boxes the operator sees: their text shows whole, the accents of capital
// letters included ("Soll diese Webcam wirklich entfernt werden? KÜCHE" must not read
// "KUCHE" because the box cuts the top of its line).

#include "core/ui/widget_dialogs.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

namespace {

// The pixels where two pictures of the same size differ clearly (not only in a faint edge
// of anti-aliasing): the marks that tell one text from the other.
int clear_differences(const QImage& a, const QImage& b) {
    int count = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x)
            if (qAbs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 96) ++count;
    return count;
}

} // namespace

class WidgetDialogsTest : public QObject {
    Q_OBJECT

private:
    // The picture of a question box's text, taken while the box is open.
    static QImage shownText(const QString& text) {
        QImage picture;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            QCoreApplication::processEvents();
            if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
                picture = label->grab().toImage();
            box->reject();
        });
        WidgetDialogs dialogs;
        dialogs.message(text, QStringLiteral("Webcam entfernen"), MsgIcon::Question,
                        MsgButtons::YesNoCancel);
        return picture;
    }

private slots:
    void capitalUmlautsShowTheirDots_data() {
        QTest::addColumn<QString>("with");
        QTest::addColumn<QString>("without");
        const QString question = QStringLiteral("Soll diese Webcam wirklich entfernt werden? ");
        QTest::newRow("Ü") << question + QStringLiteral("KÜCHE")
                           << question + QStringLiteral("KUCHE");
        QTest::newRow("Ä") << question + QStringLiteral("BÄR") << question + QStringLiteral("BAR");
        QTest::newRow("Ö") << question + QStringLiteral("HÖF") << question + QStringLiteral("HOF");
        QTest::newRow("two lines")
            << QStringLiteral("Erste Zeile\nÜBERBLICK") << QStringLiteral("Erste Zeile\nUBERBLICK");
    }
    void capitalUmlautsShowTheirDots() {
        QFETCH(QString, with);
        QFETCH(QString, without);
        const QImage a = shownText(with);
        const QImage b = shownText(without);
        QVERIFY(!a.isNull() && !b.isNull());
        QCOMPARE(a.size(), b.size());
        // The two dots of the umlaut: clearly dark pixels that the plain letter lacks (a box
        // that cuts them shows at most a faint line of their lowest edge).
        const int dots = clear_differences(a, b);
        QVERIFY2(dots >= 2,
                 qPrintable(QStringLiteral("%1 pixels tell the umlaut apart").arg(dots)));
    }
};

QTEST_MAIN(WidgetDialogsTest)
#include "widget_dialogs_qtest.moc"
