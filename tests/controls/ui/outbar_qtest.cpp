#include "controls/control_layouts.h"
#include "controls/ui/outbar_icons.h"
#include "controls/ui/ucoutbar.h"
#include "core/logs.h"
#include "support/temp_env.h"

#include <QApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

// The navigation bar under real mouse events: band switching, clicks, hot items, scrolling,
// and the icons it is given at start.
class OutbarTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TempEnv> env;

    // A shown bar 140 × 500 with four bands; band 2 has `items` items, the others one each.
    std::unique_ptr<ucOutbar> makeBar(int items) {
        auto bar = std::make_unique<ucOutbar>();
        bar->resize(140, 500);
        for (int b = 1; b <= 4; ++b) {
            cBand* band = bar->AddBand(QStringLiteral("Band %1").arg(b));
            const int n = b == 2 ? items : 1;
            for (int i = 1; i <= n; ++i)
                bar->outbar()->AddItem(band, QStringLiteral("Item %1").arg(i), i % 14,
                                       QStringLiteral("Tip %1.%2").arg(b).arg(i));
        }
        bar->show();
        if (!QTest::qWaitForWindowExposed(bar.get())) qWarning("bar not exposed");
        bar->setBandIndex(2);
        return bar;
    }

    static QPoint centre(const QRect& r) { return r.center(); }

    static QRgb pixel(ucOutbar& bar, const QPoint& at) { return bar.grab().toImage().pixel(at); }

private slots:
    void init() {
        env = std::make_unique<TempEnv>();
        init_logs();
        // The shipped pictures in the test's program folder.
        env->install_shipped("Icons");
    }
    void cleanup() { env.reset(); }

    void bandsStackAroundTheOpenBandAndAReleaseOnABandOpensIt() {
        auto bar = makeBar(3);
        const int h = bar->layout().buttonHeight();
        QCOMPARE(bar->layout().bandButton(2).top(), h);
        QCOMPARE(bar->layout().bandButton(3).top(), 500 - 2 * h);
        QCOMPARE(bar->layout().bandButton(4).top(), 500 - h);
        // What is drawn: a silver button at the bottom, the grey item area above it.
        const QPoint onBand3(5, 500 - 2 * h + h / 2);
        QCOMPARE(QColor(pixel(*bar, onBand3)), QColor(192, 192, 192));
        QCOMPARE(QColor(pixel(*bar, {5, 500 - 3 * h})), QColor(128, 128, 128));

        QSignalSpy changes(bar.get(), &ucOutbar::BandChange);
        QTest::mouseClick(bar.get(), Qt::LeftButton, {}, centre(bar->layout().bandButton(4)));
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes[0][0].value<cBand*>(), bar->Bands().Item(4));
        QCOMPARE(bar->BandIndex(), 4);
        QCOMPARE(bar->TopItem(), 1);
        // Bands 3 and 4 moved to the top; the bottom row is item area now.
        QCOMPARE(bar->layout().bandButton(3).top(), 2 * h);
        QCOMPARE(bar->layout().bandButton(4).top(), 3 * h);
        QCOMPARE(QColor(pixel(*bar, onBand3)), QColor(128, 128, 128));
        QCOMPARE(QColor(pixel(*bar, {5, 3 * h + h / 2})), QColor(192, 192, 192));

        // The open band's own button changes nothing.
        QTest::mouseClick(bar.get(), Qt::LeftButton, {}, centre(bar->layout().bandButton(4)));
        QCOMPARE(changes.size(), 1);
    }

    void clickOnAnItemRaisesDownUpAndClickInThisOrder() {
        auto bar = makeBar(3);
        QStringList events;
        connect(bar.get(), &ucOutbar::ItemMouseDown, this,
                [&](cItem* it, Qt::MouseButton b, QPoint) {
                    events << QStringLiteral("down %1 %2").arg(it->Text).arg(int(b));
                });
        connect(bar.get(), &ucOutbar::ItemMouseUp, this, [&](cItem* it, Qt::MouseButton b, QPoint) {
            events << QStringLiteral("up %1 %2").arg(it->Text).arg(int(b));
        });
        connect(bar.get(), &ucOutbar::ItemClick, this,
                [&](cItem* it) { events << QStringLiteral("click ") + it->Text; });
        connect(bar.get(), &ucOutbar::BandMouseDown, this,
                [&](cBand* b, Qt::MouseButton, QPoint) { events << "band down " + b->ButtonText; });
        connect(bar.get(), &ucOutbar::BandMouseUp, this,
                [&](cBand* b, Qt::MouseButton, QPoint) { events << "band up " + b->ButtonText; });

        const OutbarGeometry g = bar->layout();
        QTest::mouseClick(bar.get(), Qt::LeftButton, {}, centre(g.iconRect(2)));
        QCOMPARE(events, QStringList({"down Item 2 1", "up Item 2 1", "click Item 2"}));

        // The caption counts as the item too.
        events.clear();
        QTest::mouseClick(bar.get(), Qt::LeftButton, {}, g.captionRect(1).topLeft() + QPoint(2, 1));
        QCOMPARE(events, QStringList({"down Item 1 1", "up Item 1 1", "click Item 1"}));

        // Beside the icons: the band. The right button never clicks.
        events.clear();
        QTest::mouseClick(bar.get(), Qt::LeftButton, {}, g.iconRect(1).topLeft() - QPoint(20, 0));
        QTest::mouseClick(bar.get(), Qt::RightButton, {}, centre(g.iconRect(1)));
        QCOMPARE(events, QStringList({"band down Band 2", "band up Band 2", "down Item 1 2",
                                      "up Item 1 2"}));
    }

    void releaseOverAnotherItemGivesNoClick() {
        auto bar = makeBar(3);
        QSignalSpy clicks(bar.get(), &ucOutbar::ItemClick);
        QSignalSpy ups(bar.get(), &ucOutbar::ItemMouseUp);
        const OutbarGeometry g = bar->layout();
        QTest::mousePress(bar.get(), Qt::LeftButton, {}, centre(g.iconRect(1)));
        QTest::mouseMove(bar.get(), centre(g.iconRect(2)));
        QTest::mouseRelease(bar.get(), Qt::LeftButton, {}, centre(g.iconRect(2)));
        QCOMPARE(clicks.size(), 0);
        QCOMPARE(ups.size(), 1);
        QCOMPARE(ups[0][0].value<cItem*>()->Text, QStringLiteral("Item 2"));

        // Back over the pressed item before the release: a click after all.
        QTest::mousePress(bar.get(), Qt::LeftButton, {}, centre(g.iconRect(1)));
        QTest::mouseMove(bar.get(), centre(g.iconRect(3)));
        QTest::mouseMove(bar.get(), centre(g.iconRect(1)));
        QTest::mouseRelease(bar.get(), Qt::LeftButton, {}, centre(g.iconRect(1)));
        QCOMPARE(clicks.size(), 1);
    }

    void hotItemShowsItsTooltipAndLeavingEmptiesIt() {
        auto bar = makeBar(3);
        QSignalSpy tips(bar.get(), &ucOutbar::hotTooltip);
        const OutbarGeometry g = bar->layout();
        QTest::mouseMove(bar.get(), centre(g.iconRect(1)));
        QTRY_COMPARE(bar->hotItem(), 1);
        QTest::mouseMove(bar.get(), centre(g.iconRect(1)) + QPoint(1, 1)); // same item: quiet
        QTest::mouseMove(bar.get(), centre(g.iconRect(3)));
        QTRY_COMPARE(bar->hotItem(), 3);
        QTest::mouseMove(bar.get(), g.iconRect(3).topLeft() - QPoint(20, 0)); // beside it
        QTRY_COMPARE(bar->hotItem(), 0);
        QStringList texts;
        for (const auto& args : tips)
            texts << args[0].toString();
        QCOMPARE(texts, QStringList({"Tip 2.1", "Tip 2.3", ""}));
        // Opening a band clears the hot item.
        QTest::mouseMove(bar.get(), centre(g.iconRect(2)));
        QTRY_COMPARE(bar->hotItem(), 2);
        bar->setBandIndex(1);
        QCOMPARE(bar->hotItem(), 0);
    }

    void scrollButtonsOnlyWhenTheItemsDoNotFit() {
        auto few = makeBar(3);
        const OutbarGeometry g = few->layout();
        QVERIFY(!g.scrollUpShown());
        QVERIFY(!g.scrollDownShown());
        const QPoint down = centre(g.scrollDownButton());
        QCOMPARE(QColor(pixel(*few, down)), QColor(128, 128, 128));
        QTest::mousePress(few.get(), Qt::LeftButton, {}, down);
        QVERIFY(!few->scrollTimerActive());
        QTest::mouseRelease(few.get(), Qt::LeftButton, {}, down);
        QCOMPARE(few->TopItem(), 1);

        auto many = makeBar(12);
        QVERIFY(many->layout().scrollDownShown());
        // The button's raised edge (white on its top left) and the down arrow in its centre:
        // 7 pixels wide on top, one at the tip.
        const QRect button = many->layout().scrollDownButton();
        const QImage img = many->grab().toImage();
        QCOMPARE(QColor(img.pixel(button.topLeft())), QColor(Qt::white));
        const QPoint glyph = button.topLeft() + QPoint(4, 6);
        QCOMPARE(QColor(img.pixel(glyph)), QColor(Qt::black));
        QCOMPARE(QColor(img.pixel(glyph + QPoint(6, 0))), QColor(Qt::black));
        QCOMPARE(QColor(img.pixel(glyph + QPoint(3, 3))), QColor(Qt::black));
        QCOMPARE(QColor(img.pixel(glyph + QPoint(0, 3))), QColor(192, 192, 192));
    }

    void anItemCutOffAtTheBottomCanBeReached() {
        // One item more than is shown whole: the last one lies partly under the lower band
        // buttons. The scroll button appears, and the wheel scrolls too.
        auto probe = makeBar(1);
        const int whole = probe->layout().wholeItems();
        QVERIFY(whole >= 1);
        auto bar = makeBar(whole + 1);
        const OutbarGeometry g = bar->layout();
        QVERIFY(g.captionRect(whole + 1).bottom() > g.itemArea().bottom());
        QVERIFY(g.scrollDownShown());
        const QRect button = g.scrollDownButton();
        QCOMPARE(QColor(bar->grab().toImage().pixel(button.topLeft())), QColor(Qt::white));

        auto wheel = [&](int delta) {
            const QPointF at = bar->layout().itemArea().center();
            QWheelEvent e(at, bar->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(bar.get(), &e);
        };
        wheel(-120); // towards the user: down
        QCOMPARE(bar->TopItem(), 2);
        QVERIFY(!bar->layout().scrollDownShown()); // the last item is whole now
        wheel(-120);
        QCOMPARE(bar->TopItem(), 2); // nothing further down
        wheel(60);                   // half a notch does nothing yet
        QCOMPARE(bar->TopItem(), 2);
        wheel(60);
        QCOMPARE(bar->TopItem(), 1);
    }

    void heldScrollButtonScrollsAtOnceThenRepeats() {
        auto bar = makeBar(12);
        const OutbarGeometry g = bar->layout();
        const int v = g.visibleItems();
        QVERIFY(v < 12);
        const QPoint down = centre(g.scrollDownButton());
        QTest::mousePress(bar.get(), Qt::LeftButton, {}, down);
        QCOMPARE(bar->TopItem(), 2); // at once
        QVERIFY(bar->scrollTimerActive());
        QCOMPARE(bar->scrollTimerInterval(), 1000);
        QTRY_COMPARE_WITH_TIMEOUT(bar->TopItem(), 3, 10000);
        QCOMPARE(bar->scrollTimerInterval(), 200);
        // It stops once the last item is in the last row.
        const int last = 12 - v + 1;
        QTRY_COMPARE_WITH_TIMEOUT(bar->TopItem(), last, 20000);
        QTest::qWait(500);
        QCOMPARE(bar->TopItem(), last);
        QTest::mouseRelease(bar.get(), Qt::LeftButton, {}, down);
        QVERIFY(!bar->scrollTimerActive());

        // Up: shown now, scrolls back one.
        QVERIFY(bar->layout().scrollUpShown());
        const QPoint up = centre(bar->layout().scrollUpButton());
        QTest::mouseClick(bar.get(), Qt::LeftButton, {}, up);
        QCOMPARE(bar->TopItem(), last - 1);
        QVERIFY(!bar->scrollTimerActive());
    }

    void topItemProperty() {
        ucOutbar empty;
        QCOMPARE(empty.BandIndex(), 0);
        QCOMPARE(empty.TopItem(), 0);
        auto bar = makeBar(12);
        bar->setTopItem(5);
        QCOMPARE(bar->TopItem(), 5);
        bar->setTopItem(13); // beyond the items
        QCOMPARE(bar->TopItem(), 5);
        bar->setTopItem(0);
        QCOMPARE(bar->TopItem(), 5);
        bar->setBandIndex(2); // opened again: from the top
        QCOMPARE(bar->TopItem(), 1);
        bar->setBandIndex(9); // no such band
        QCOMPARE(bar->BandIndex(), 2);
    }

    void narrowedBelowTheMinimumWidensAgain() {
        auto bar = makeBar(1);
        bar->resize(50, 300);
        QCOMPARE(bar->width(), kOutbarMinWidth);
        bar->resize(180, 300);
        QCOMPARE(bar->width(), 180);
    }

    void iconsFromTheProgramFolder() {
        const auto [normal, hot] = load_outbar_icons();
        QCOMPARE(normal.size(), kOutbarIconCount);
        QCOMPARE(hot.size(), kOutbarIconCount);
        for (int i = 0; i < kOutbarIconCount; ++i) {
            QVERIFY2(!normal[i].isNull(), qPrintable(QString::number(i)));
            QCOMPARE(normal[i].deviceIndependentSize().toSize(), QSize(48, 48));
            const QImage a = normal[i].toImage();
            const QImage b = hot[i].toImage();
            // Opaque in the middle, clear in the corner; the hot one is lighter.
            const QPoint mid(a.width() / 2, a.height() / 2);
            QCOMPARE(qAlpha(a.pixel(mid)), 255);
            QCOMPARE(qAlpha(a.pixel(0, 0)), 0);
            QVERIFY(qGray(b.pixel(5 * a.width() / 48, a.height() / 2)) >
                    qGray(a.pixel(5 * a.width() / 48, a.height() / 2)));
        }
        const QPixmap arrows = load_outbar_arrows();
        QCOMPARE(arrows.deviceIndependentSize().toSize(), QSize(14, 4));
        const QImage glyph = arrows.toImage();
        // Down arrow: wide on top; up arrow (from x 7): wide at the bottom.
        QCOMPARE(qAlpha(glyph.pixel(0, 0)), 255);
        QCOMPARE(qAlpha(glyph.pixel(0, 3)), 0);
        QCOMPARE(qAlpha(glyph.pixel(7, 3)), 255);
        QCOMPARE(qAlpha(glyph.pixel(7, 0)), 0);

        // A program folder without icons: empty pictures in their places.
        QDir(env->programDir() + QStringLiteral("/Icons")).removeRecursively();
        const auto [none, noneHot] = load_outbar_icons();
        QCOMPARE(none.size(), kOutbarIconCount);
        QVERIFY(none[0].isNull() && noneHot[13].isNull());
    }
};

QTEST_MAIN(OutbarTest)
#include "outbar_qtest.moc"
