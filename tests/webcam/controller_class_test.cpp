#include "webcam/controller_class.h"

#include "controls/outbar_model.h"
#include "core/authorization.h"
#include "filters/filter_class.h"
#include "filters/grabber_class.h"
#include "publish/webclient_class.h"
#include "registry_fixture.h"
#include "webcam/encoder_class.h"
#include "webcam/webcam_items.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

class RegistryTest : public RegistryFixture {
protected:
    void TearDown() override {
        set_authorization_check({});
        RegistryFixture::TearDown();
    }
    // Runs init and Build with a navigation bar and a recording view.
    void build(Controller_Class& registry) {
        registry.setOutbar(&outbar_);
        QObject::connect(&registry, &Controller_Class::addWebcamPanels,
                         [this](int slot, int k, const QString& name) {
                             panels_.append(QStringLiteral("%1:%2:%3").arg(slot).arg(k).arg(name));
                         });
        QObject::connect(&registry, &Controller_Class::placeProgressBar,
                         [this](int bar, int panel) {
                             placed_.append(QStringLiteral("%1->%2").arg(bar).arg(panel));
                         });
        QObject::connect(&registry, &Controller_Class::splashProgress,
                         [this](int p) { progress_.append(p); });
        registry.init();
        registry.Build();
    }
    QStringList bandCaptions() const {
        QStringList captions;
        for (const auto& band : outbar_.Bands())
            captions << band->ButtonText;
        return captions;
    }

    static QString chat() { return languages().caption(LangCaption::T_Web_Chat); }
    static QString settings() { return languages().caption(LangCaption::T_Einstellungen); }

    cOutBar outbar_;
    QStringList panels_;
    QStringList placed_;
    QList<int> progress_;
};

} // namespace

TEST_F(RegistryTest, FreshInstallHasOneWebcamWithItsBandPanelsAndProgressBar) {
    Controller_Class registry;
    build(registry);

    EXPECT_EQ(registry.Count(), 1);
    EXPECT_EQ(stored("Name1"), "WEBCAM 1");
    ASSERT_EQ(registry.Encoder_Collection().size(), 1);
    EXPECT_EQ(registry.Encoder_Collection()[0]->WebcamName, "WEBCAM 1");
    EXPECT_EQ(registry.Encoder_Collection()[0]->WebcamIndex, 1);
    EXPECT_EQ(bandCaptions(), QStringList({"WEBCAM 1", chat(), settings()}));
    EXPECT_EQ(panels_, QStringList({"1:1:WEBCAM 1"}));
    EXPECT_EQ(placed_, QStringList({"1->3"}));
    EXPECT_EQ(outbar_.BandIndex(), 1);
    EXPECT_EQ(progress_.first(), 60);
    EXPECT_EQ(progress_.last(), 100);

    // The items of a webcam band, in order, with their icons and tool tips.
    const cBand* band = outbar_.Bands().Item(1);
    ASSERT_EQ(band->Items().count(), 7);
    QList<int> icons;
    for (const auto& item : band->Items())
        icons << item->IconIndex;
    EXPECT_EQ(icons, QList<int>({0, 1, 2, 3, 13, 4, 5}));
    EXPECT_EQ(band->Items().Item(1)->Text, languages().caption(LangCaption::T_Konfiguration));
    EXPECT_EQ(band->Items().Item(1)->Tooltip, languages().text(63));
    const cBand* settings = outbar_.Bands().Item(3);
    ASSERT_EQ(settings->Items().count(), 4);
    EXPECT_EQ(settings->Items().Item(4)->Tooltip, languages().text(79));

    EXPECT_TRUE(has_line(debug_log(), "ControllerClass", "Start Build"));
    EXPECT_TRUE(has_line(debug_log(), "ControllerClass", "Ende Build"));
    EXPECT_TRUE(has_line(debug_log(), "Encoder_Class WEBCAM 1", "Start Init_Encoder"));
    EXPECT_TRUE(has_line(status_log(), "WEBCAM 1", "Initialisieren Encoder: WEBCAM 1"));
}

TEST_F(RegistryTest, StoredListRulesOfInit) {
    struct Case {
        const char* count;
        qint16 expected;
    };
    for (const Case& c : {Case{"0", 1}, Case{"-3", 1}, Case{"abc", 1}, Case{" 4 ", 4}}) {
        store("Count", c.count);
        store("Name1", "Andere");
        Controller_Class registry;
        registry.init();
        EXPECT_EQ(registry.Count(), c.expected) << c.count;
        EXPECT_EQ(stored("Name1"), "WEBCAM 1") << "slot 1 is always WEBCAM 1";
    }
}

TEST_F(RegistryTest, EmptiedSlotsAndLowerCaseNamesAreLaidOutWithoutGaps) {
    store("Count", "4");
    store("Name2", "");
    store("Name3", "garten");
    store("Name4", "Hof");
    Controller_Class registry;
    build(registry);

    QStringList names;
    QList<int> slotNumbers;
    for (const Encoder_Class* e : registry.Encoder_Collection()) {
        names << e->WebcamName;
        slotNumbers << e->WebcamIndex;
    }
    EXPECT_EQ(names, QStringList({"WEBCAM 1", "GARTEN", "HOF"}));
    EXPECT_EQ(slotNumbers, QList<int>({1, 3, 4})); // slot numbers kept: progress bar indices
    EXPECT_EQ(panels_, QStringList({"1:1:WEBCAM 1", "3:2:GARTEN", "4:3:HOF"}));
    EXPECT_EQ(placed_, QStringList({"1->3", "3->5", "4->7"}));
    EXPECT_EQ(bandCaptions(), QStringList({"WEBCAM 1", "GARTEN", "HOF", chat(), settings()}));
    EXPECT_EQ(registry.Encoder_Collection()[1]->section(), "Encoder_Class GARTEN");
    EXPECT_EQ(registry.Finde_Item5("GARTEN")->section(), "Init_FilterClass GARTEN");
    EXPECT_EQ(registry.Finde_Item2("HOF")->WebcamIndex, 4);
}

TEST_F(RegistryTest, DuplicateNamesGiveTwoSetsButLookupsFindTheFirst) {
    store("Count", "3");
    store("Name2", "HOF");
    store("Name3", "hof");
    Controller_Class registry;
    build(registry);

    ASSERT_EQ(registry.Grabber_Collection().size(), 3);
    EXPECT_EQ(registry.Finde_Item("HOF")->WebcamIndex, 2);
    EXPECT_EQ(registry.Finde_Item4("HOF")->WebcamIndex, 2);
    // The second band with the same caption has the same key and is refused.
    EXPECT_EQ(bandCaptions(), QStringList({"WEBCAM 1", "HOF", chat(), settings()}));
    EXPECT_TRUE(has_line(error_log(), "CBands / add", "Key is not unique in collection: HOF"));

    error_log().clear_entries();
    EXPECT_EQ(registry.Finde_Item("hof"), nullptr); // exact, case-sensitive
    EXPECT_TRUE(
        has_line(error_log(), "ControllerClass / Finde_Item (Encoder)", "Webcam 'hof' not found"));
    EXPECT_EQ(registry.Finde_Item5("X"), nullptr);
    EXPECT_EQ(error_log().entries().last().source, "ControllerClass / Finde_Item4 (Filter)");
}

TEST_F(RegistryTest, AddTakesTheNextSlotAndRemoveEmptiesEveryMatchingSlot) {
    Controller_Class registry;
    registry.init();
    registry.add("GARTEN");
    registry.add("HOF");
    registry.add("GARTEN");
    EXPECT_EQ(stored("Count"), "4");
    EXPECT_EQ(stored("Name4"), "GARTEN");
    EXPECT_TRUE(has_line(status_log(), "Controller_Class", "HOF added"));

    registry.remove("GARTEN");
    EXPECT_EQ(stored("Name2"), "");
    EXPECT_EQ(stored("Name3"), "HOF");
    EXPECT_EQ(stored("Name4"), "");
    EXPECT_EQ(stored("Count"), "4"); // never lowered, slotNumbers never reused
    EXPECT_TRUE(has_line(status_log(), "Controller_Class", "GARTEN removed"));

    Controller_Class restarted;
    restarted.init();
    EXPECT_EQ(restarted.Count(), 4);
    EXPECT_EQ(restarted.get_name(3), "HOF");
    EXPECT_EQ(restarted.get_name(9), "");
}

TEST_F(RegistryTest, ItemClicksGoToTheirWindowsBehindTheirPasswordChecks) {
    store("Count", "2");
    store("Name2", "HOF");
    Controller_Class registry;
    QStringList opened;
    QObject::connect(&registry, &Controller_Class::openAdministration, [&] { opened << "admin"; });
    QObject::connect(&registry, &Controller_Class::openAllgemeines, [&] { opened << "allgemein"; });
    QObject::connect(&registry, &Controller_Class::openChatClient,
                     [&] { opened << "chat client"; });
    QObject::connect(&registry, &Controller_Class::openWebcamWindow,
                     [&](const QString& webcam, LangCaption item) {
                         opened << webcam + "/" + Languages::caption_key(item);
                     });
    build(registry);
    QList<int> asked;
    set_authorization_check([&](int n) {
        asked << n;
        return n != 11; // "Allgemeines" refused
    });

    auto click = [&](int band, int item) {
        registry.Outbarclick(outbar_.Bands().Item(band)->Items().Item(item));
    };
    click(2, 5); // HOF: Grabber
    click(2, 7); // HOF: WebClient
    click(3, 2); // Web-Chat: Chat Client
    click(4, 2); // Einstellungen: Administration
    click(4, 3); // Einstellungen: Allgemeines (refused)
    click(4, 4); // Online Update: no window yet, but checked
    EXPECT_EQ(opened, QStringList({"HOF/T_Grabber", "HOF/T_WebClient", "chat client", "admin"}));
    EXPECT_EQ(asked, QList<int>({10, 11, 14}));
    EXPECT_TRUE(has_line(status_log(), "Administration Form", "Öffne Administration ..."));
    EXPECT_TRUE(has_line(status_log(), "Online_Update Form", "Öffne Online_Update ..."));
    EXPECT_TRUE(has_line(debug_log(), "ControllerClass", "Ende Outbarclick"));
}

// The main window's opener of a webcam's items: the four windows of the encoder, each
// behind its password check; the encoder's window is prepared (hidden) also when refused.
TEST_F(RegistryTest, WebcamItemsOpenTheEncodersWindows) {
    store("Count", "2");
    store("Name2", "HOF");
    Controller_Class registry;
    QObject::connect(
        &registry, &Controller_Class::openWebcamWindow,
        [&](const QString& webcam, LangCaption item) { open_webcam_item(registry, webcam, item); });
    build(registry);
    QStringList opened;
    QObject windows; // the window side: its connections go with it
    const EncoderWindowSignals* news = &Encoder_Class::windowSignals();
    QObject::connect(news, &EncoderWindowSignals::showControl, &windows,
                     [&](Encoder_Class* e, bool hidden) {
                         opened << e->WebcamName + (hidden ? "/Encoder hidden" : "/Encoder");
                     });
    QObject::connect(news, &EncoderWindowSignals::showConfig, &windows,
                     [&](Encoder_Class* e) { opened << e->WebcamName + "/Konfiguration"; });
    QObject::connect(news, &EncoderWindowSignals::showPreview, &windows,
                     [&](Encoder_Class* e) { opened << e->WebcamName + "/Vorschau"; });
    QObject::connect(news, &EncoderWindowSignals::showStatistics, &windows,
                     [&](Encoder_Class* e) { opened << e->WebcamName + "/Statistik"; });
    QList<int> asked;
    set_authorization_check([&](int n) {
        asked << n;
        return n != 3 || asked.size() > 1; // the first Encoder click is refused
    });

    auto click = [&](int band, int item) {
        registry.Outbarclick(outbar_.Bands().Item(band)->Items().Item(item));
    };
    click(1, 2); // WEBCAM 1: Encoder (refused)
    click(2, 2); // HOF: Encoder
    click(2, 1); // HOF: Konfiguration
    click(2, 3); // HOF: Vorschau
    click(2, 4); // HOF: Statistik
    click(2, 6); // HOF: Konferenz (no window of the encoder)
    EXPECT_EQ(opened, QStringList({"WEBCAM 1/Encoder hidden", "HOF/Encoder", "HOF/Konfiguration",
                                   "HOF/Vorschau", "HOF/Statistik"}));
    EXPECT_EQ(asked, QList<int>({3, 3, 2, 4, 5}));
    EXPECT_TRUE(has_line(status_log(), "Encoder_Class HOF", "Öffne Encoder ..."));
    EXPECT_TRUE(has_line(status_log(), "Encoder_Class WEBCAM 1", "Öffne Encoder ..."));
}

TEST_F(RegistryTest, ItemsKeepWorkingAfterALanguageSwitch) {
    // The bar keeps the captions it was built with until the next start; a switch to
    // English must not cut the items off from their windows.
    Controller_Class registry;
    QStringList opened;
    QObject::connect(&registry, &Controller_Class::openAdministration, [&] { opened << "admin"; });
    QObject::connect(&registry, &Controller_Class::openChatServer,
                     [&] { opened << "chat server"; });
    QObject::connect(&registry, &Controller_Class::openWebcamWindow,
                     [&](const QString& webcam, LangCaption item) {
                         opened << webcam + "/" + Languages::caption_key(item);
                     });
    build(registry);
    const QString germanSettings = settings();

    int english = -1;
    const LanguageMenu menu = languages().load_language();
    for (int k = 0; k < menu.entries.size(); ++k)
        if (menu.entries[k].name == "English") english = k;
    ASSERT_GE(english, 0);
    ASSERT_TRUE(languages().switch_language(english).switched);
    ASSERT_NE(settings(), germanSettings); // the texts did change

    auto click = [&](int band, int item) {
        registry.Outbarclick(outbar_.Bands().Item(band)->Items().Item(item));
    };
    click(1, 2); // WEBCAM 1: Encoder
    click(2, 1); // Web-Chat: Chat Server
    click(3, 2); // Einstellungen: Administration
    EXPECT_EQ(opened, QStringList({"WEBCAM 1/T_Encoder", "chat server", "admin"}));
}

TEST_F(RegistryTest, PlacementAskedForAgainWhileItRunsIsNotNested) {
    // A log line inside the placement lets events run; a resize handled there asks for
    // the placement again. It must run after the current one, not inside it, and a
    // placement that keeps asking for itself must still come to an end.
    store("Count", "2");
    store("Name2", "HOF");
    Controller_Class registry;
    build(registry);
    int depth = 0;
    int deepest = 0;
    int runs = 0;
    // The placement's only receiver from here on.
    QObject::disconnect(&registry, &Controller_Class::placeProgressBar, nullptr, nullptr);
    QMetaObject::Connection placing =
        QObject::connect(&registry, &Controller_Class::placeProgressBar, [&](int, int) {
            ++depth;
            ++runs;
            deepest = std::max(deepest, depth);
            log_debug("Test", "placing");  // lets events run
            registry.place_progressbars(); // as a resize handled inside the log line would
            --depth;
        });
    runs = 0;
    registry.place_progressbars();
    EXPECT_EQ(deepest, 1);
    // Two bars per run: the first run and the bounded number of repeats.
    EXPECT_EQ(runs, 2 * (1 + SerialCall::kMaxRepeats));

    // A single request during the run gives exactly one more run.
    bool askedOnce = false;
    runs = 0;
    QObject::disconnect(placing);
    QObject::connect(&registry, &Controller_Class::placeProgressBar, [&](int, int) {
        ++runs;
        if (!askedOnce) {
            askedOnce = true;
            registry.place_progressbars();
        }
    });
    registry.place_progressbars();
    EXPECT_EQ(runs, 4);
}
