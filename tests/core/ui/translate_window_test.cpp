/*
 * Tests translate_window, which replaces the captions, texts, tool tips, SSTab tab labels and list
 * column headers of a window's controls with entries from the loaded language file. Keys are
 * looked up in the section named after the window's object name. Each key is a prefix for the kind
 * of text (c_ caption, t_ text, i_ tool tip) followed by the control's object name and, for array
 * members marked with set_control, its index. Each test writes kSample as Lang/Deutsch.txt into a
 * temporary program folder, loads the language and builds a window. It then checks which design
 * texts were replaced and which the rules keep.
 */
#include "core/ui/translate_window.h"

#include "core/languages.h"
#include "controls/ui/hintergrund.h"
#include "controls/ui/mycaptions.h"
#include "controls/ui/tip_box.h"
#include "core/settings_store.h"
#include "support/temp_env.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// [Other] holds a c_ok for another window name, so a hit there would show that the wrong section
// was read. [Tavi_Sample] matches SampleWindow's name. Some of its keys must not apply: c_Label1
// meets an empty design caption, c_Check_adm and c_Option1 lack the array index, and t_Combo2
// names a fixed list. c_Label3 has an empty value. c_SSTab1_3 names a fourth tab that does not
// exist.
const QByteArray kSample = "[Text]\nT0=Tavi\n"
                           "[Other]\nc_ok=Wrong window\n"
                           "[Tavi_Sample]\n"
                           "c_ok=Fine\n"
                           "i_ok=Store and close\n"
                           "c_Label1=Never shown\n"
                           "c_Label3=\n"
                           "t_Text1=xyz\n"
                           "i_Text1=Tip\n"
                           "i_Text3=No design tip\n"
                           "t_Notes=same\n"
                           "c_Check_adm=Not an array key\n"
                           "c_Check_adm3=Protect 3\n"
                           "c_Frame1=Frame\n"
                           "c_Option1=Option\n"
                           "c_Option11=Option one\n"
                           "t_Combo12=combo text\n"
                           "t_Combo2=not editable\n"
                           "c_SSTab1=One\n"
                           "c_SSTab1_1=Two\n"
                           "c_SSTab1_2=Three\n"
                           "c_SSTab1_3=Four\n"
                           "c_TabStrip1=First\n"
                           "c_TabStrip1_1=Second\n"
                           "c_mnu_Datei=&File\n"
                           "c_mnu_Beenden=E&xit\n"
                           "i_mnu_Beenden=no tool tip on menu entries\n"
                           "c_mnu_Lang0=English\n"
                           "c_act_Window=Window action\n";

// A window built like the program's windows: named controls, arrays marked with an index.
struct SampleWindow {
    QWidget window;
    QPushButton* ok;
    QLabel *label1, *label3;
    QLineEdit *text1, *text3;
    QPlainTextEdit* notes;
    // Members 0 to 3 of the Check_adm array; only index 3 has a key (c_Check_adm3), so the others
    // keep their German design text.
    QList<QCheckBox*> check;
    QGroupBox* frame;
    QRadioButton* option;
    QComboBox *combo12, *combo2;
    QTabWidget *sstab, *tabstrip;
    QMenu* datei;
    QAction *beenden, *lang0, *windowAction;

    SampleWindow() {
        window.setObjectName("Tavi_Sample");
        auto* layout = new QVBoxLayout(&window);
        auto* bar = new QMenuBar(&window);
        layout->setMenuBar(bar);
        datei = bar->addMenu("&Datei");
        datei->setObjectName("mnu_Datei");
        beenden = datei->addAction("&Beenden");
        beenden->setObjectName("mnu_Beenden");
        auto* langMenu = datei->addMenu("Sprache");
        lang0 = langMenu->addAction("Deutsch");
        // Marks the action as member 0 of the mnu_Lang array, so its key is c_mnu_Lang0.
        set_control(lang0, "mnu_Lang", 0);
        windowAction = new QAction("Fensteraktion", &window);
        windowAction->setObjectName("act_Window");
        window.addAction(windowAction);

        ok = new QPushButton("OK");
        ok->setObjectName("ok");
        ok->setToolTip("Speichern und schliessen");
        label1 = new QLabel();
        label1->setObjectName("Label1");
        label3 = new QLabel("Bleibt");
        label3->setObjectName("Label3");
        text1 = new QLineEdit("abc");
        text1->setObjectName("Text1");
        text1->setToolTip("Tipp");
        text3 = new QLineEdit("def");
        text3->setObjectName("Text3");
        notes = new QPlainTextEdit("same");
        notes->setObjectName("Notes");
        for (QWidget* w : {(QWidget*)ok, (QWidget*)label1, (QWidget*)label3, (QWidget*)text1,
                           (QWidget*)text3, (QWidget*)notes})
            layout->addWidget(w);
        for (int i = 0; i < 4; ++i) {
            auto* c = new QCheckBox(QStringLiteral("Schutz %1").arg(i));
            set_control(c, "Check_adm", i);
            layout->addWidget(c);
            check << c;
        }
        frame = new QGroupBox("Rahmen");
        frame->setObjectName("Frame1");
        auto* inner = new QVBoxLayout(frame);
        option = new QRadioButton("Auswahl eins", frame);
        // Index 1 of Option1 makes the key c_Option11; the unindexed c_Option1 must not reach it.
        set_control(option, "Option1", 1);
        inner->addWidget(option);
        layout->addWidget(frame);
        combo12 = new QComboBox();
        combo12->setEditable(true);
        combo12->setEditText("abc");
        // Name Combo1 with index 2 gives the key t_Combo12. Being editable, its edit text is what
        // the t_ entry replaces.
        set_control(combo12, "Combo1", 2);
        combo2 = new QComboBox();
        combo2->addItem("fest");
        // Not editable: t_Combo2 finds no text to replace, and the selected item "fest" stays.
        combo2->setObjectName("Combo2");
        layout->addWidget(combo12);
        layout->addWidget(combo2);
        sstab = new QTabWidget();
        sstab->setObjectName("SSTab1");
        tabstrip = new QTabWidget();
        tabstrip->setObjectName("TabStrip1");
        // Both tab widgets get the same three tabs. Only the SSTab takes its keys: c_SSTab1 for
        // the current tab and c_SSTab1_1 onwards for the rest. The extra c_SSTab1_3 must not add a
        // fourth tab.
        for (const char* t : {"Eins", "Zwei", "Drei"}) {
            sstab->addTab(new QWidget, t);
            tabstrip->addTab(new QWidget, t);
        }
        layout->addWidget(sstab);
        layout->addWidget(tabstrip);
    }
};

class TranslateWindowTest : public ::testing::Test {
protected:
    // Google Test supplies no Qt application, so the first suite makes one from static argc and
    // argv that outlive it; later suites reuse the existing instance.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "translate_window_test";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
    }
    // languages() is shared across tests, so it is reset before and after each test; otherwise a
    // language loaded by one test would carry into the next.
    void SetUp() override {
        languages().reset();
        QDir().mkpath(env_.programDir() + "/Lang");
        write_all(env_.programDir() + "/Lang/Deutsch.txt", kSample);
    }
    void TearDown() override { languages().reset(); }

    TempEnv env_;
};

} // namespace

TEST_F(TranslateWindowTest, ReplacesTextsCaptionsAndTipsByNameAndIndex) {
    // Loads the Deutsch.txt written in SetUp; without this, translate_window changes nothing (see
    // NothingWithoutALanguageOrWithoutAnEntry).
    languages().load_language();
    SampleWindow s;
    EXPECT_TRUE(translate_window(&s.window));

    EXPECT_EQ(s.ok->text(), "Fine");
    EXPECT_EQ(s.ok->toolTip(), "Store and close");
    EXPECT_EQ(s.text1->text(), "xyz");
    EXPECT_EQ(s.text1->toolTip(), "Tip");
    EXPECT_EQ(s.frame->title(), "Frame");
    EXPECT_EQ(s.option->text(), "Option one");
    EXPECT_EQ(s.combo12->currentText(), "combo text");
    EXPECT_EQ(s.datei->title(), "&File");
    EXPECT_EQ(s.beenden->text(), "E&xit");
    EXPECT_EQ(s.lang0->text(), "English");
    EXPECT_EQ(s.windowAction->text(), "Window action");
    // Array members take only their own indexed key.
    EXPECT_EQ(s.check[0]->text(), "Schutz 0");
    EXPECT_EQ(s.check[3]->text(), "Protect 3");
}

TEST_F(TranslateWindowTest, KeepsDesignTextsTheRuleProtects) {
    languages().load_language();
    SampleWindow s;
    int notesChanged = 0;
    // Counts textChanged so the test can tell that an equal text is not set again, not merely that
    // it ends up the same.
    QObject::connect(s.notes, &QPlainTextEdit::textChanged, [&] { ++notesChanged; });
    translate_window(&s.window);

    EXPECT_EQ(s.label1->text(), "");       // empty design caption is never translated
    EXPECT_EQ(s.label3->text(), "Bleibt"); // empty value in the file
    EXPECT_EQ(s.text3->toolTip(), "");     // empty design tool tip
    EXPECT_EQ(s.notes->toPlainText(), "same");
    EXPECT_EQ(notesChanged, 0);                 // same text: not even set again
    EXPECT_EQ(s.combo2->currentText(), "fest"); // a fixed list has no Text to replace
    EXPECT_EQ(s.option->text(), "Option one");  // "c_Option1" is not its key
}

TEST_F(TranslateWindowTest, SSTabTabsFromOneOnAndTheCurrentTabAsCaption) {
    languages().load_language();
    SampleWindow s;
    translate_window(&s.window);
    EXPECT_EQ(s.sstab->tabText(0), "One"); // the caption of an SSTab is its current tab
    EXPECT_EQ(s.sstab->tabText(1), "Two");
    EXPECT_EQ(s.sstab->tabText(2), "Three");
    EXPECT_EQ(s.sstab->count(), 3);
    // Other tab widgets have neither a caption nor tab keys.
    EXPECT_EQ(s.tabstrip->tabText(0), "Eins");
    EXPECT_EQ(s.tabstrip->tabText(1), "Zwei");
}

TEST_F(TranslateWindowTest, NothingWithoutALanguageOrWithoutAnEntry) {
    SampleWindow s;
    // Returns true even with no language loaded, leaving every design text in place.
    EXPECT_TRUE(translate_window(&s.window)); // no language loaded
    EXPECT_EQ(s.ok->text(), "OK");

    languages().load_language();
    // No section "Tavi_Unknown" exists in the file, so no control changes and the call still
    // reports true.
    s.window.setObjectName("Tavi_Unknown");
    EXPECT_TRUE(translate_window(&s.window));
    EXPECT_EQ(s.ok->text(), "OK");
    // A null window is accepted and also gives true.
    EXPECT_TRUE(translate_window(nullptr));
}

// set_control sets the object name and stores an index. Marking again without an index clears it,
// so control_index gives -1, as it does for null.
TEST(ControlMarking, NameAndIndex) {
    QObject o;
    set_control(&o, "Check_adm", 3);
    EXPECT_EQ(o.objectName(), "Check_adm");
    EXPECT_EQ(control_index(&o), 3);
    set_control(&o, "ok");
    EXPECT_EQ(control_index(&o), -1);
    EXPECT_EQ(control_index(nullptr), -1);
}

TEST_F(TranslateWindowTest, CompositeControlsByTheirOwnNameNotTheirInnerParts) {
    // Appended after kSample, whose last section is [Tavi_Sample], so these keys belong to that
    // window. mycaptions1 with index 1 reads c_mycaptions11 and t_mycaptions11, Tipp with index 0
    // reads c_Tipp0, and the unindexed Hintergrund1 reads c_Hintergrund1.
    write_all(env_.programDir() + "/Lang/Deutsch.txt",
              kSample + "c_mycaptions11=Address\nt_mycaptions11=Street 1\nc_Tipp0=Tip text\n"
                        "c_Hintergrund1=Frame caption\n");
    languages().load_language();
    QWidget window;
    window.setObjectName("Tavi_Sample");
    auto* field = new mycaptions(&window);
    set_control(field, "mycaptions1", 1);
    field->setCaption("Anschrift");
    field->setText("Strasse 1");
    auto* tip = new Tip(&window);
    set_control(tip, "Tipp", 0);
    tip->setCaption("Hinweis");
    auto* frame = new Hintergrund(&window);
    set_control(frame, "Hintergrund1");
    frame->setCaption("Rahmen");

    translate_window(&window);
    EXPECT_EQ(field->Caption(), "Address");
    EXPECT_EQ(field->Text(), "Street 1");
    EXPECT_EQ(tip->Caption(), "Tip text");
    EXPECT_EQ(frame->Caption(), "Frame caption");
    // The inner labels are named "Label1" too; the window's key for its own Label1 must
    // not reach them.
    for (QLabel* inner : window.findChildren<QLabel*>("Label1"))
        EXPECT_NE(inner->text(), "Never shown");
}

TEST_F(TranslateWindowTest, ListViewColumnHeadersFromOneOn) {
    // Column headers are numbered from one: c_ListView_1 is column 0 and c_ListView_3 is column 2.
    // c_ListView_4 lies past the three columns and must not add one. The member with index 2 reads
    // its first header from c_ListView2_1.
    write_all(env_.programDir() + "/Lang/Deutsch.txt",
              kSample + "c_ListView_1=Datum\nc_ListView_3=Meldung\nc_ListView_4=None\n"
                        "c_ListView2_1=Array member\n");
    languages().load_language();
    QWidget window;
    window.setObjectName("Tavi_Sample");
    auto* list = new QTreeWidget(&window);
    set_control(list, "ListView");
    list->setHeaderLabels({"Date", "Modul", "What"});
    auto* member = new QTreeWidget(&window);
    set_control(member, "ListView", 2);
    member->setHeaderLabels({"Date", ""});

    translate_window(&window);
    EXPECT_EQ(list->headerItem()->text(0), "Datum");
    EXPECT_EQ(list->headerItem()->text(1), "Modul"); // no key: the design text
    EXPECT_EQ(list->headerItem()->text(2), "Meldung");
    EXPECT_EQ(list->columnCount(), 3);
    EXPECT_EQ(member->headerItem()->text(0), "Array member");
}

TEST_F(TranslateWindowTest, QtsOwnTextsFollowTheLanguage) {
    // The buttons of Qt's boxes and its file dialog come from the translations the system
    // installed for Qt; the language file names the locale.
    const QString qtGerman = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_de.qm";
    // The expectations below depend on Qt's installed German catalogue, so the test stops here
    // without it.
    ASSERT_TRUE(QFile::exists(qtGerman)) << "Qt's translations (qt6-translations-l10n) missing";

    // The Locale entry sits in the [Interna] section; English.txt holds nothing but that section.
    write_all(env_.programDir() + "/Lang/Deutsch.txt", kSample + "[Interna]\nLocale=de\n");
    write_all(env_.programDir() + "/Lang/English.txt", "[Interna]\nLocale=en\n");
    languages().load_language();
    EXPECT_EQ(languages().locale(), "de");
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Abbrechen");
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "File &name:"), "Datei&name:");

    // Stores the language choice under Languages/Sprache, so the next load reads English.txt; Qt's
    // own texts then fall back to English.
    save_setting("Languages", "Sprache", "English");
    languages().load_language();
    EXPECT_EQ(languages().locale(), "en");
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");

    // Without a "Locale" entry the known language names still find theirs.
    write_all(env_.programDir() + "/Lang/Deutsch.txt", kSample);
    save_setting("Languages", "Sprache", "Deutsch");
    languages().load_language();
    EXPECT_EQ(languages().locale(), "de");
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Abbrechen");
}
