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

// Whether any letter touches the top or the bottom edge of the picture: a line cut there.
bool ink_on_an_edge(const QImage& picture) {
    const QRgb background = picture.pixel(picture.width() - 1, picture.height() / 2);
    for (int y : {0, picture.height() - 1})
        for (int x = 0; x < picture.width(); ++x)
            if (qAbs(qGray(picture.pixel(x, y)) - qGray(background)) > 16) return true;
    return false;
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
        QCOMPARE(a.width(), b.width());
        QVERIFY2(a != b, "the box shows the umlaut's letter without its dots");
        QVERIFY2(!ink_on_an_edge(a), "the box cuts the top or the bottom of its text");
        QVERIFY(!ink_on_an_edge(b));
    }
};

QTEST_MAIN(WidgetDialogsTest)
#include "widget_dialogs_qtest.moc"
