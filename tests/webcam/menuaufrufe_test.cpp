/*
 * Tests the Add and Remove menu actions against a webcam registry kept in numbered slots (Count,
 * NameN) and a navigation bar whose bands are the webcams, then Web-Chat, then settings. Dialog
 * answers are queued before each call, and the message boxes shown are compared with language
 * texts. The registry is initialised in SetUp before any action runs.
 */
#include "webcam/menuaufrufe.h"

#include "controls/outbar_model.h"
#include "registry_fixture.h"
#include "webcam/controller_class.h"

namespace {

class AddRemoveTest : public RegistryFixture {
protected:
    void SetUp() override {
        RegistryFixture::SetUp();
        registry_.init();
    }
    // The answer is queued first for the input box, and earlier boxes are cleared, so lastBox and
    // asked() show only this call.
    void add(const QString& answer) {
        dialogs_.addAnswer(answer);
        dialogs_.clearAsked();
        Show_AddWebcam(registry_);
    }
    // Bands as the navigation bar holds them: webcams, chat, settings.
    void bands(const QStringList& webcams) {
        for (const QString& w : webcams)
            outbar_.AddBand(w, w);
        outbar_.AddBand("Web-Chat", "Web-Chat");
        outbar_.AddBand("Einstellungen", "Einstellungen");
    }
    QString lastBox() const {
        // An empty string means no box was shown.
        return dialogs_.asked().isEmpty() ? QString() : dialogs_.asked().last().text;
    }

    Controller_Class registry_;
    cOutBar outbar_;
};

} // namespace

TEST_F(AddRemoveTest, AddStoresTheNameInUpperCaseInTheNextSlot) {
    // A fresh registry holds WEBCAM 1 in slot 1, so "garten" goes to slot 2 in upper case and
    // Count becomes 2.
    add("garten");
    EXPECT_EQ(stored("Count"), "2");
    EXPECT_EQ(stored("Name2"), "GARTEN");
    EXPECT_EQ(lastBox(), languages().text(8) + "\r\n\r\n" + languages().text(9));
    EXPECT_TRUE(has_line(status_log(), "Tavi", "Webcam: GARTEN hinzugefügt"));
    EXPECT_TRUE(has_line(debug_log(), "Menuaufrufe", "Ende Show_AddWebcam"));
}

TEST_F(AddRemoveTest, RefusedNames) {
    // The name is compared without regard to case; refusals, cancels and empty answers write no
    // Count at all.
    add("Webcam 1"); // exists in any letter case
    EXPECT_EQ(lastBox(), languages().text(7));
    EXPECT_EQ(registry_.Count(), 1);

    add("cancel"); // Cancel ends without further lines
    add("text:");  // so does an empty answer
    EXPECT_EQ(stored("Count"), "<none>");
    EXPECT_EQ(dialogs_.asked().size(), 1); // only the input box

    // A name stored outside the counted slots (Name0) still counts and exists.
    store("Name0", "ALT");
    add("alt");
    EXPECT_EQ(lastBox(), languages().text(7));
}

TEST_F(AddRemoveTest, FourWebcamsAreTheLimitUntilOneIsRemoved) {
    add("a");
    add("b");
    add("c");
    EXPECT_EQ(stored("Count"), "4");
    add("d");
    EXPECT_EQ(lastBox(), languages().text(6));
    EXPECT_TRUE(
        has_line(status_log(), "Tavi", "Sie können maximal 4 Webcams gleichzeitig betreiben !"));
    EXPECT_EQ(stored("Count"), "4");

    // Removal empties slot 3, but "d" takes the new slot 5, so Count counts slots and not webcams:
    // five slots, four names.
    registry_.remove("B");
    add("d");
    EXPECT_EQ(stored("Count"), "5");
    EXPECT_EQ(stored("Name5"), "D");
}

TEST_F(AddRemoveTest, FirstAndSettingsBandsCannotBeRemoved) {
    // Band indices run from 1: index 1 is the first webcam band and index 4 is the settings band,
    // and each gets its own refusal text.
    bands({"WEBCAM 1", "HOF"});
    outbar_.setBandIndex(1);
    Show_RemoveWebcam(registry_, outbar_);
    EXPECT_EQ(lastBox(), languages().text(10));
    outbar_.setBandIndex(4);
    Show_RemoveWebcam(registry_, outbar_);
    EXPECT_EQ(lastBox(), languages().text(11));
    EXPECT_EQ(stored("Name1"), "WEBCAM 1");
}

TEST_F(AddRemoveTest, RemoveAsksAndEmptiesTheSlot) {
    add("hof");
    bands({"WEBCAM 1", "HOF"});
    outbar_.setBandIndex(2);

    // "no" leaves the slot as it is; "yes" empties the name to "" and keeps the slot.
    dialogs_.addAnswer("no");
    Show_RemoveWebcam(registry_, outbar_);
    EXPECT_EQ(stored("Name2"), "HOF");
    EXPECT_EQ(dialogs_.asked().last().text, languages().text(12) + "HOF");
    EXPECT_EQ(dialogs_.asked().last().title, languages().text(13));

    dialogs_.addAnswer("yes");
    Show_RemoveWebcam(registry_, outbar_);
    EXPECT_EQ(stored("Name2"), "");
    EXPECT_EQ(lastBox(), languages().text(14) + "\r\n\r\n" + languages().text(9));
    EXPECT_TRUE(has_line(status_log(), "Tavi", "Webcam: HOF entfernt"));

    // Removing it again (the band stays until restart): not in the list any more.
    dialogs_.addAnswer("yes");
    Show_RemoveWebcam(registry_, outbar_);
    EXPECT_EQ(lastBox(), "Webcam: HOF" + languages().text(15));
    EXPECT_TRUE(has_line(status_log(), "Tavi",
                         "Webcam: HOF wurde bereits entfernt, bitte starten Sie die Software "
                         "neu."));
}

TEST_F(AddRemoveTest, TheChatBandIsNoWebcam) {
    // With one webcam, index 2 is the chat band; it is taken as a name that is not in the list,
    // and gets the same message as a removed webcam.
    bands({"WEBCAM 1"});
    outbar_.setBandIndex(2);
    dialogs_.addAnswer("yes");
    Show_RemoveWebcam(registry_, outbar_);
    EXPECT_EQ(lastBox(), "Webcam: Web-Chat" + languages().text(15));
}
