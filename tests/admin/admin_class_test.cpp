/*
 * Tests Admin_Class against the German language file, a scripted dialog layer and the test logs.
 * It covers protection flags read from and written to the settings, the hidden password prompt
 * with exact comparison, the empty-password case and out-of-range numbers. It also checks that the
 * password is stored only as a salted argon2id hash, including the replacement of a clear-text
 * one. The free verifiziere_authentification goes through the installed check, which TearDown
 * clears.
 */
#include "admin/admin_class.h"

#include "core/languages.h"
#include "core/authorization.h"
#include "core/dialogs.h"
#include "core/logs.h"
#include "core/settings_store.h"
#include "support/log_lines.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

namespace {

const QString kSection = QStringLiteral("Admin Class");

// Scripted answers that also remember whether each input box hid the typing.
class RecordingDialogs : public ScriptedDialogs {
public:
    // Records the hidden flag and the default of each prompt, then answers from the script like
    // the base class.
    std::optional<QString> input(const QString& prompt, const QString& title, const QString& def,
                                 bool hidden) override {
        hiddenInputs.append(hidden);
        defaults.append(def);
        return ScriptedDialogs::input(prompt, title, def, hidden);
    }
    QList<bool> hiddenInputs;
    QStringList defaults;
};

class AdminTest : public ::testing::Test {
protected:
    // The German file is loaded so that texts 51 and 52 are real prompt and title texts.
    void SetUp() override {
        env.install_shipped("Lang", {"Deutsch.txt"});
        languages().reset();
        languages().load_language();
        set_dialogs(&answers);
        start_logs_for_test();
    }
    // Global hooks are cleared so the next test starts without this test's authorization check or
    // dialog script.
    void TearDown() override {
        set_authorization_check({});
        set_dialogs(nullptr);
        languages().reset();
    }

    QByteArray settingsFile() const { return read_all(env.settingsDir() + "/Tavi_Settings.ini"); }

    TempEnv env;
    RecordingDialogs answers;
};

} // namespace

// Only a stored 1 switches a flag on: " 1" still counts, "2" does not, and numbers outside the
// protection range read as off.
TEST_F(AdminTest, InitReadsTheFlagsAndTracesItself) {
    save_setting(kSection, "mvarProtected0", "1");
    save_setting(kSection, "mvarProtected13", " 1");
    save_setting(kSection, "mvarProtected25", "1");
    save_setting(kSection, "mvarProtected2", "2"); // a flag is on only for 1
    PanelRecorder panel;
    Admin_Class a;
    a.Init_Admin();
    for (int n = 0; n < Admin_Class::kProtectionCount; ++n)
        EXPECT_EQ(a.Protected(n), n == 0 || n == 13 || n == 25) << n;
    EXPECT_FALSE(a.Protected(26));
    EXPECT_FALSE(a.Protected(-1));
    EXPECT_FALSE(a.hasPassword());
    EXPECT_EQ(log_lines(debug_log(), kSection),
              (QStringList{"Start Init_Admin Class", "Ende Init_Admin Class"}));
    EXPECT_EQ(log_lines(status_log(), kSection), QStringList{"Initialisieren Admin Class ..."});
    // The status panel must be cleared after the init line has been shown.
    EXPECT_TRUE(panel.clearedAfter("Initialisieren Admin Class ..."));

    // Each setter writes its flag at once as "1" or "0"; number 26 writes no key at all.
    a.setProtected(7, true);
    a.setProtected(0, false);
    a.setProtected(26, true); // ignored
    EXPECT_EQ(get_setting(kSection, "mvarProtected7", "?"), "1");
    EXPECT_EQ(get_setting(kSection, "mvarProtected0", "?"), "0");
    EXPECT_EQ(get_setting(kSection, "mvarProtected26", "?"), "?");
}

TEST_F(AdminTest, UnprotectedNumbersPassWithoutAPrompt) {
    admin().Init_Admin();
    admin().setAdminPasswort("Geheim");
    PanelRecorder panel;
    // No number is protected, so even with a password set, every check passes without a prompt.
    // Each check writes one status line and clears the panel.
    for (int n = 0; n < Admin_Class::kProtectionCount; ++n) {
        status_log().clear_entries();
        EXPECT_TRUE(verifiziere_authentification(n)) << n; // the installed check
        const QString line =
            QStringLiteral("Initialisieren verifiziere_authentification %1").arg(n);
        EXPECT_EQ(log_lines(status_log(), kSection), QStringList{line});
        EXPECT_TRUE(panel.clearedAfter(line));
    }
    EXPECT_TRUE(answers.asked().isEmpty());
    EXPECT_TRUE(log_lines(error_log(), kSection + " / verifiziere_authentification").isEmpty());
}

TEST_F(AdminTest, ProtectedNumberAsksHiddenAndComparesExactly) {
    Admin_Class a;
    a.Init_Admin();
    a.setAdminPasswort(QString::fromUtf8("Geheim-Wört1"));
    a.setProtected(1, true);

    struct Case {
        const char* answer;
        bool granted;
    };
    // Only the exact text passes. A different case, a trailing blank, a missing last character,
    // the empty text and Cancel all fail.
    const Case cases[] = {
        {"Geheim-Wört1", true},   {"geheim-wört1", false}, {"GEHEIM-WÖRT1", false},
        {"Geheim-Wört1 ", false}, {"Geheim-Wört", false},  {"", false},
        {"cancel", false}, // Cancel answers the empty text
    };
    for (const Case& c : cases) {
        status_log().clear_entries();
        answers.clearAsked();
        answers.addAnswer(QString::fromUtf8(c.answer));
        EXPECT_EQ(verifiziere_authentification(1), c.granted) << c.answer;
        ASSERT_EQ(answers.asked().size(), 1);
        EXPECT_EQ(answers.asked()[0].text, languages().text(51));
        EXPECT_EQ(answers.asked()[0].title, languages().text(52));
        EXPECT_FALSE(languages().text(51).isEmpty());
        // The second status line of each check names the outcome.
        EXPECT_EQ(log_lines(status_log(), kSection).value(1),
                  c.granted ? "Zugang authorisiert." : "Zugang nicht authorisiert.")
            << c.answer;
    }
    // Every prompt hid the typing and offered an empty default.
    for (bool hidden : answers.hiddenInputs)
        EXPECT_TRUE(hidden);
    for (const QString& def : answers.defaults)
        EXPECT_EQ(def, "");
}

// Clearing the password stores an empty setting. After that, the empty answer and Cancel (which
// answers empty) pass, and any other text is refused.
TEST_F(AdminTest, WithoutPasswordOnlyTheEmptyAnswerPasses) {
    Admin_Class a;
    a.Init_Admin();
    a.setAdminPasswort("Geheim");
    a.setAdminPasswort(""); // cleared
    EXPECT_EQ(get_setting(kSection, "mvarAdminPasswort", "?"), "");
    a.setProtected(10, true);
    answers.addAnswer("");
    EXPECT_TRUE(a.verifiziere_authentification(10));
    answers.addAnswer("cancel");
    EXPECT_TRUE(a.verifiziere_authentification(10));
    answers.addAnswer("Geheim");
    EXPECT_FALSE(a.verifiziere_authentification(10));
}

TEST_F(AdminTest, NumberOutOfRangeIsRefusedWithAnErrorLine) {
    Admin_Class a;
    a.Init_Admin();
    for (int n : {26, -1, 1000}) {
        error_log().clear_entries();
        debug_log().clear_entries();
        // Each out-of-range number is refused with one error line. The debug log shows only the
        // start line, so the check leaves without its end line and without a prompt.
        EXPECT_FALSE(a.verifiziere_authentification(n)) << n;
        EXPECT_EQ(log_lines(error_log(), kSection + " / verifiziere_authentification").size(), 1)
            << n;
        EXPECT_EQ(log_lines(debug_log(), kSection),
                  QStringList{"Start verifiziere_authentification"});
    }
    for (const ScriptedDialogs::Asked& asked : answers.asked())
        EXPECT_FALSE(asked.input); // only the Error log's message boxes, no prompt
}

TEST_F(AdminTest, PasswordIsStoredAsASaltedHashOnly) {
    Admin_Class a;
    a.Init_Admin();
    a.setAdminPasswort("KlarText99");
    const QString first = get_setting(kSection, "mvarAdminPasswort", "");
    // The stored value is an argon2id hash string, and the settings file holds no clear text.
    EXPECT_TRUE(first.startsWith("$argon2id$")) << first.toStdString();
    EXPECT_FALSE(settingsFile().contains("KlarText99"));
    EXPECT_TRUE(settingsFile().contains("argon2id"));

    a.setAdminPasswort("KlarText99");
    // Storing the same password twice gives different hashes, so each hash carries its own salt.
    EXPECT_NE(get_setting(kSection, "mvarAdminPasswort", ""), first); // a new salt each time

    // A later program start reads the hash back and still knows the password.
    reset_settings_stores();
    Admin_Class later;
    later.Init_Admin();
    EXPECT_TRUE(later.passwort_stimmt("KlarText99"));
    // Case matters, and the empty text fails against a set hash.
    EXPECT_FALSE(later.passwort_stimmt("klartext99"));
    EXPECT_FALSE(later.passwort_stimmt(""));
}

TEST_F(AdminTest, PasswordInClearFromAnOlderInstallIsReplacedByItsHash) {
    save_setting(kSection, "mvarAdminPasswort", "AltesPw");
    save_setting(kSection, "mvarProtected0", "1");
    Admin_Class a;
    a.Init_Admin();
    // Init_Admin replaces a clear-text password in the settings by its hash, and the old text
    // still verifies, case-sensitively.
    EXPECT_TRUE(get_setting(kSection, "mvarAdminPasswort", "").startsWith("$argon2id$"));
    EXPECT_FALSE(settingsFile().contains("AltesPw"));
    answers.addAnswer("AltesPw");
    EXPECT_TRUE(a.verifiziere_authentification(0));
    answers.addAnswer("altespw");
    EXPECT_FALSE(a.verifiziere_authentification(0));
}

TEST_F(AdminTest, AHashThatCannotBeVerifiedRefuses) {
    save_setting(kSection, "mvarAdminPasswort", "$argon2id$v=19$broken");
    Admin_Class a;
    a.Init_Admin();
    // A value with the argon2id prefix that cannot be parsed matches nothing, not even its own
    // text or the empty answer.
    EXPECT_FALSE(a.passwort_stimmt("$argon2id$v=19$broken"));
    EXPECT_FALSE(a.passwort_stimmt(""));
}
