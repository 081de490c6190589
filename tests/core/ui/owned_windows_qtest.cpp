/*
 * Tests OwnedWindows, which keeps at most one window per owner object inside the window area of an
 * installed host. Windows are made on the first obtain and loaded with that host. None are made
 * while no host is installed, and uninstalling the host removes them with their frames. A closed
 * window is replaced by a fresh one on the next obtain, and a window goes when its owner is
 * destroyed. OwnedWindow counts constructions and loads and records what it saw while loading, and
 * its static onClose picks how it answers a close. The global g_windows lets Form_Load ask the
 * container about the window being loaded.
 */
#include "core/ui/owned_windows.h"
#include "support/test_window_host.h"

#include <QCloseEvent>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>

#include <memory>

namespace {

class Owner : public QObject {};

// How a window answers the operator's close: it hides (and is replaced on the next use)
// or it goes with its frame.
enum class OnClose { Hide, Go };

// Declared ahead so g_windows can name the container type. Only the first test sets g_windows and
// it resets it to null at its end, so Form_Load in other tests records knownAtLoad as false.
class OwnedWindow;
OwnedWindows<Owner, OwnedWindow>* g_windows = nullptr;

class OwnedWindow : public QWidget {
public:
    // Shared by all instances and test slots; init() puts it back to Hide before each slot.
    static inline OnClose onClose = OnClose::Hide;
    // Counts constructions across all instances, so a test can check that obtain made none (0) or
    // exactly one per owner (2 for two owners).
    static inline int made = 0;

    OwnedWindow(Owner& owner, QWidget* parent) : QWidget(parent), owner_(owner) { ++made; }

    // Records the number of loads, the host passed in, and whether the container already returns
    // this window from current(owner) during the load.
    void Form_Load(const WindowHost* host) {
        ++loads;
        loadedBy = host;
        knownAtLoad = g_windows && g_windows->current(owner_) == this;
    }
    bool discarded() const { return discarded_; }

    int loads = 0;
    const WindowHost* loadedBy = nullptr;
    bool knownAtLoad = false;

protected:
    // Both modes mark the window discarded and hide it. Hide ignores the event so the widget stays
    // alive but hidden. Go accepts it and schedules the deletion of the frame, which takes the
    // window with it, as the QPointer checks in the tests show.
    void closeEvent(QCloseEvent* event) override {
        discarded_ = true;
        if (onClose == OnClose::Hide) {
            event->ignore();
            hide_child_window(this);
        } else {
            event->accept();
            hide_child_window(this);
            child_window_frame(this)->deleteLater();
        }
    }

private:
    Owner& owner_;
    bool discarded_ = false;
};

using Windows = OwnedWindows<Owner, OwnedWindow>;

} // namespace

class OwnedWindowsTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test slot, because the statics outlive each slot and a data row may have
    // switched the close mode.
    void init() {
        OwnedWindow::made = 0;
        OwnedWindow::onClose = OnClose::Hide;
    }

    void madeOnFirstUseOnePerOwner() {
        TestWindowHost host;
        Windows windows;
        // Set before install and obtain so that Form_Load already sees the container.
        g_windows = &windows;
        windows.install(host);
        Owner a, b;
        QVERIFY(!windows.current(a));
        QCOMPARE(OwnedWindow::made, 0);

        OwnedWindow* first = windows.obtain(a);
        QVERIFY(first);
        QCOMPARE(windows.obtain(a), first);
        QCOMPARE(windows.existing(a), first);
        QCOMPARE(first->loads, 1);
        QCOMPARE(first->loadedBy, static_cast<const WindowHost*>(&host));
        QVERIFY(first->knownAtLoad); // a load that lets events run finds the window
        QVERIFY(qobject_cast<QMdiSubWindow*>(first->parentWidget())); // in the window area
        QVERIFY(!child_window_visible(first));                        // hidden until shown

        OwnedWindow* second = windows.obtain(b);
        QVERIFY(second && second != first);
        QCOMPARE(OwnedWindow::made, 2);
        g_windows = nullptr;
    }

    void noWindowWithoutTheHost() {
        TestWindowHost host, other;
        Windows windows;
        Owner owner;
        // obtain gives null and constructs nothing until a host is installed.
        QVERIFY(!windows.obtain(owner)); // not installed yet
        QCOMPARE(OwnedWindow::made, 0);

        windows.install(host);
        QPointer<OwnedWindow> window = windows.obtain(owner);
        QVERIFY(window);
        QPointer<QWidget> frame = child_window_frame(window);
        windows.uninstall(other); // not the installed host: nothing happens
        QCOMPARE(windows.existing(owner), window.data());

        windows.uninstall(host);
        // Uninstalling the installed host deletes the window and its frame at once; afterwards
        // obtain stays null for every owner.
        QVERIFY(!window);
        QVERIFY(!frame); // the frame in the window area went too
        QVERIFY(!windows.current(owner));
        QVERIFY(!windows.obtain(owner));
        QCOMPARE(OwnedWindow::made, 1);
    }

    void closedWindowIsReplacedOnNextUse_data() {
        QTest::addColumn<bool>("hides");
        QTest::newRow("hides when closed") << true;
        QTest::newRow("goes when closed") << false;
    }
    void closedWindowIsReplacedOnNextUse() {
        QFETCH(bool, hides);
        // The data row picks the close mode: hides keeps the old window alive but hidden, goes
        // deletes its frame later.
        OwnedWindow::onClose = hides ? OnClose::Hide : OnClose::Go;
        TestWindowHost host;
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        Windows windows;
        windows.install(host);
        Owner owner;
        QPointer<OwnedWindow> old = windows.obtain(owner);
        show_child_window_focused(old);
        QVERIFY(child_window_visible(old));

        windows.close(owner);
        QVERIFY(old && old->discarded());
        QVERIFY(!child_window_visible(old));
        QVERIFY(!windows.existing(owner));
        // current still returns the closed window while the object lives, but existing no longer
        // does, so obtain makes a fresh one.
        QCOMPARE(windows.current(owner), old.data()); // until it is gone

        OwnedWindow* fresh = windows.obtain(owner);
        QVERIFY(fresh && fresh != old);
        QCOMPARE(fresh->loads, 1);
        QCOMPARE(windows.existing(owner), fresh);
        // QTRY_VERIFY lets events run, so the deferred deletion in Go mode can happen; in both
        // modes the old object must be gone in the end.
        QTRY_VERIFY(!old); // the closed one goes, whichever way it closed
        QCOMPARE(windows.existing(owner), fresh);
    }

    void windowGoesWithItsOwner() {
        TestWindowHost host;
        Windows windows;
        windows.install(host);
        auto owner = std::make_unique<Owner>();
        Owner stays;
        QPointer<OwnedWindow> window = windows.obtain(*owner);
        QPointer<QWidget> frame = child_window_frame(window);
        QPointer<OwnedWindow> other = windows.obtain(stays);
        owner.reset();
        // Destroying the owner removes its window and frame; the event loop runs until the frame
        // is gone.
        QTRY_VERIFY(!frame);
        QVERIFY(!window);
        QVERIFY(other); // the other owner's window stays
        QCOMPARE(windows.existing(stays), other.data());
    }
};

QTEST_MAIN(OwnedWindowsTest)
#include "owned_windows_qtest.moc"
