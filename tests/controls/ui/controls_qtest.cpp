#include "controls/ui/hintergrund.h"
#include "controls/ui/mycaptions.h"
#include "controls/ui/progress_panel.h"
#include "controls/ui/tip_box.h"
#include "controls/ui/window_parts.h"
#include "core/busy_pointer.h"
#include "core/logs.h"
#include "core/themed_frame.h"
#include "support/temp_env.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>

// The small composite controls as widgets: where their parts land in pixels (15 twips
// each), what they draw, and the progress bars in a status bar.
class ControlsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TempEnv> env;

    // How many pixels from the left edge on in row y have the colour without a break.
    static int lineColourRun(const QImage& img, int y, const QColor& colour) {
        int run = 0;
        while (run < img.width() && QColor(img.pixel(run, y)) == colour)
            ++run;
        return run;
    }

private slots:
    void init() {
        env = std::make_unique<TempEnv>();
        init_logs();
    }
    void cleanup() { env.reset(); }

    void captionedFieldDefaultsAndLayout() {
        QWidget parent;
        auto* field = new mycaptions(&parent);
        QCOMPARE(field->Caption(), QStringLiteral("Label1:"));
        QCOMPARE(field->Text(), QStringLiteral("Text1"));
        QCOMPARE(field->Prozent_Text(), 70);
        QCOMPARE(field->BackColor(), QColor(128, 128, 128));
        QCOMPARE(field->ForeColor(), QColor(255, 255, 255));
        QCOMPARE(field->FontSize(), 9);
        QVERIFY(!field->FontBold() && !field->Locked() && !field->MultiLine());
        QCOMPARE(field->valueBox()->font().pointSize(), 9);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));

        // 4500 twips wide (300 pixels), 80 % for the value: caption part 900, value box
        // from 1000 with 3500.
        QSignalSpy resized(field, &mycaptions::Resize);
        field->resize(300, 20);
        QCOMPARE(resized.size(), 1);
        field->setProzent_Text(80);
        QCOMPARE(field->captionLabel()->geometry(), QRect(3, 0, 56, 20));
        QCOMPARE(field->valueBox()->geometry(), QRect(66, 0, 233, 20));
        // Share 0: the parts stay where they are.
        field->setProzent_Text(0);
        QCOMPARE(field->valueBox()->geometry(), QRect(66, 0, 233, 20));
        field->setProzent_Text(50);
        field->resize(600, 20); // laid out again on resize: 4500 + 4500 twips
        QCOMPARE(field->valueBox()->geometry(), QRect(306, 0, 293, 20));

        // Drawn: light caption part, dark value part.
        const QImage img = field->grab().toImage();
        QCOMPARE(QColor(img.pixel(1, 10)), QColor(192, 192, 192));
        QCOMPARE(QColor(img.pixel(302, 10)), QColor(128, 128, 128));

        QSignalSpy changes(field, &mycaptions::Change);
        field->setText(QStringLiteral("WEBCAM 1"));
        QCOMPARE(changes.size(), 1);
        field->setLocked(true);
        QVERIFY(field->valueBox()->isReadOnly());
        field->setFontBold(true);
        field->setFontSize(12);
        QVERIFY(field->valueBox()->font().bold());
        QCOMPARE(field->valueBox()->font().pointSize(), 12);
        field->setAlignment(1);
        QVERIFY(field->valueBox()->alignment() & Qt::AlignRight);
    }

    void tipBoxTextInset() {
        Tip tip;
        QCOMPARE(tip.Caption(), QStringLiteral("Tooltip"));
        QCOMPARE(tip.FillColor(), QColor(255, 255, 192));
        tip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tip));
        // 450 twips high (30 pixels) is below 466: text at 25 with height H - 50.
        tip.resize(200, 30);
        QCOMPARE(tip.label()->geometry(), QRect(6, 1, 188, 26));
        // 480 twips: at 45 with height H - 90.
        tip.resize(200, 32);
        QCOMPARE(tip.label()->geometry(), QRect(6, 3, 188, 26));
        QCOMPARE(QColor(tip.grab().toImage().pixel(100, 16)), QColor(255, 255, 192));
    }

    // A text that needs more lines in this font than the design's margins leave room for
    // takes the margins' room, up to a pixel from the box's edge.
    void tipBoxTextTakesTheRoomItNeeds() {
        Tip tip;
        tip.setCaption(QStringLiteral("Die Werte werden jede Sekunde aktualisiert."));
        tip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tip));
        // Two lines at 188 pixels.
        QCOMPARE(tip.label()->heightForWidth(188), 2 * tip.label()->fontMetrics().lineSpacing());
        for (const int height : {30, 32, 36}) {
            tip.resize(200, height);
            const QRect r = tip.label()->geometry();
            QCOMPARE(r.left(), 6);
            QCOMPARE(r.width(), 188);
            QVERIFY2(r.height() >= tip.label()->heightForWidth(188),
                     qPrintable(QString::number(height)));
            QVERIFY(r.top() >= 1 && r.bottom() <= height - 2);
        }
        // A box too low even so keeps the label inside.
        tip.resize(200, 16);
        QCOMPARE(tip.label()->geometry(), QRect(6, 1, 188, 14));
    }

    void tipsSettingHidesOnlyOrdinaryTips() {
        QWidget window;
        auto* ordinary = new Tip(&window);
        auto* warning = new Tip(&window);
        warning->setFillColor(QColor(255, 192, 192));
        window.show();
        apply_tips_setting(&window, false);
        QVERIFY(ordinary->isHidden());
        QVERIFY(!warning->isHidden());
        apply_tips_setting(&window, true);
        QVERIFY(!ordinary->isHidden());
    }

    void frameTopLineAndCaption() {
        const QColor grey(172, 168, 153);
        QWidget parent;
        auto* frame = new Hintergrund(&parent);
        frame->resize(200, 100);
        parent.show();
        QCOMPARE(frame->Caption(), QStringLiteral("Caption"));
        QVERIFY(frame->Frame() && !frame->XP_Style());
        QVERIFY(!frame->themedLook());
        QCOMPARE(frame->captionLabel()->pos(), QPoint(10, 0));

        // Without caption the classic top line (y 98 twips = pixel 7) runs the full width,
        // up to the white line of the right edge (W - 20 twips = pixel 199).
        frame->setCaption(QString());
        QImage img = frame->grab().toImage();
        QCOMPARE(lineColourRun(img, 7, grey), 199);
        // With a caption the line breaks around it.
        frame->setCaption(QStringLiteral("Bilder"));
        const int a = frame_top_line(frame->captionLabel()->height() * 15);
        const int y = int(std::lround(a / 15.0));
        img = frame->grab().toImage();
        QCOMPARE(lineColourRun(img, y, grey), 8);  // 0 … 110 twips
        QVERIFY(QColor(img.pixel(12, y)) != grey); // under the caption
        const int after = int(std::lround((150 + frame->captionLabel()->width() * 15 + 40) / 15.0));
        QCOMPARE(QColor(img.pixel(after + 1, y)), grey);

        // Themed: the caption turns blue; Frame off hides the caption and draws nothing.
        frame->setXP_Style(true);
        QVERIFY(frame->themedLook());
        QCOMPARE(frame->captionLabel()->palette().color(QPalette::WindowText), QColor(0, 70, 213));
        frame->setFrame(false);
        QVERIFY(frame->lines().isEmpty());
        QVERIFY(frame->captionLabel()->isHidden());
    }

    void frameForwardsMouseEvents() {
        Hintergrund frame;
        frame.resize(200, 100);
        QSignalSpy clicks(&frame, &Hintergrund::Click);
        QSignalSpy downs(&frame, &Hintergrund::MouseDown);
        QSignalSpy ups(&frame, &Hintergrund::MouseUp);
        QTest::mouseClick(&frame, Qt::LeftButton, Qt::ShiftModifier, QPoint(40, 50));
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(downs.size(), 1);
        QCOMPARE(downs[0][0].value<Qt::MouseButton>(), Qt::LeftButton);
        QCOMPARE(downs[0][1].value<Qt::KeyboardModifiers>(), Qt::ShiftModifier);
        QCOMPARE(downs[0][2].toInt(), 40);
        QCOMPARE(ups[0][3].toInt(), 50);
    }

    void progressValuesAreLimitedAndStepsWrap() {
        QProgressBar bar;
        bar.setRange(0, 100);
        set_progress_value(&bar, 150);
        QCOMPARE(bar.value(), 100);
        set_bar_value(&bar, -3);
        QCOMPARE(bar.value(), 0);
        set_bar_value(&bar, 80);
        step_progress(&bar, 50);
        QCOMPARE(bar.value(), 50);
        step_progress(&bar, 20);
        QCOMPARE(bar.value(), 70);
        // A missing bar is ignored.
        set_progress_value(nullptr, 5);
        step_progress(nullptr, 5);
    }

    void progressBarMovesOntoItsPanel() {
        QStatusBar status;
        auto* name = new QLabel(QStringLiteral("WEBCAM 1"));
        auto* panel = new QLabel(QString());
        panel->setMinimumWidth(120);
        status.addWidget(name);
        status.addWidget(panel);
        status.resize(400, 24);
        status.show();
        QVERIFY(QTest::qWaitForWindowExposed(&status));
        const QRect r = panel_rect(&status, panel);
        QVERIFY(r.isValid() && r.left() > 0);
        auto* bar = new QProgressBar;
        set_Progress_to_Panel(&status, bar, r);
        QCOMPARE(bar->parentWidget(), &status);
        QCOMPARE(bar->geometry(), r);
        QVERIFY(bar->isVisible());
        // Nothing to place, or no panel: no harm.
        set_Progress_to_Panel(&status, nullptr, r);
        QCOMPARE(panel_rect(&status, nullptr), QRect());
        QLabel outside;
        QCOMPARE(panel_rect(&status, &outside), QRect());
    }

    // OK, Abbrechen and Übernehmen of a settings window run its handlers in this order;
    // a refused check stops OK and Übernehmen before anything is stored. A saving that
    // stops part-way keeps the window open on OK, and Übernehmen shows what was stored.
    void dialogButtonsRunTheHandlers_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("accept"); // -1 no check, 0 refused, 1 accepted
        QTest::addColumn<int>("saving"); // -1 save, 0 try_save stops, 1 try_save succeeds
        QTest::addColumn<QString>("calls");
        QTest::newRow("OK") << "ok" << -1 << -1 << "save(busy=0) close";
        QTest::newRow("OK accepted") << "ok" << 1 << -1 << "accept save(busy=0) close";
        QTest::newRow("OK refused") << "ok" << 0 << -1 << "accept";
        QTest::newRow("Abbrechen") << "Abbrechen" << -1 << -1 << "close";
        QTest::newRow("Abbrechen unchecked") << "Abbrechen" << 0 << -1 << "close";
        QTest::newRow("Uebernehmen") << "Uebernehmen" << -1 << -1 << "save(busy=1) load";
        QTest::newRow("Uebernehmen accepted")
            << "Uebernehmen" << 1 << -1 << "accept save(busy=1) load";
        QTest::newRow("Uebernehmen refused") << "Uebernehmen" << 0 << -1 << "accept";
        QTest::newRow("OK saved") << "ok" << -1 << 1 << "try_save(busy=0) close";
        QTest::newRow("OK saving stopped") << "ok" << -1 << 0 << "try_save(busy=0)";
        QTest::newRow("OK refused, no saving") << "ok" << 0 << 0 << "accept";
        QTest::newRow("Uebernehmen saved") << "Uebernehmen" << -1 << 1 << "try_save(busy=1) load";
        QTest::newRow("Uebernehmen saving stopped")
            << "Uebernehmen" << -1 << 0 << "try_save(busy=1) load";
        QTest::newRow("Uebernehmen refused, no saving") << "Uebernehmen" << 0 << 0 << "accept";
    }
    void dialogButtonsRunTheHandlers() {
        QFETCH(QString, button);
        QFETCH(int, accept);
        QFETCH(int, saving);
        QFETCH(QString, calls);
        bool busy = false;
        set_busy_pointer_handler([&busy](bool on) { busy = on; });
        QWidget window;
        const int lefts[3] = {100, 1600, 3100};
        const DialogButtons buttons = make_dialog_buttons(&window, 100, lefts, 1455);
        buttons.apply->setEnabled(true); // as a change would
        QStringList seen;
        SettingsActions actions{[&] { seen << "load"; },
                                [&] { seen << QStringLiteral("save(busy=%1)").arg(int(busy)); },
                                [&] { seen << "close"; }};
        if (accept >= 0)
            actions.accept = [&seen, accept] {
                seen << "accept";
                return accept == 1;
            };
        if (saving >= 0)
            actions.try_save = [&] {
                seen << QStringLiteral("try_save(busy=%1)").arg(int(busy));
                return saving == 1;
            };
        connect_dialog_buttons(buttons, std::move(actions));
        window.findChild<QPushButton*>(button)->click();
        QCOMPARE(seen.join(u' '), calls);
        QVERIFY(!busy); // the pointer is normal again
        set_busy_pointer_handler({});
    }
};

QTEST_MAIN(ControlsTest)
#include "controls_qtest.moc"
