/*
 * Tests how the conference page builder for one webcam picks its template, target folder and two
 * stream addresses from stored settings or defaults, and how it writes, replaces and opens the
 * page. Each test runs in a fresh temporary program folder with the shipped German language file
 * and page template, a Web folder, fresh logs with error popups off, a scripted dialog stub, one
 * fed network address and a fake encoder for "WEBCAM 1" on port 8080. Settings live in the section
 * "Konferenz_Class <webcam name>", and errors are compared as "source | text" lines taken from the
 * error log.
 */
#include "conference/konferenz_class.h"
#include "conference/konferenz_support.h"
#include "core/authorization.h"
#include "core/dialogs.h"
#include "core/languages.h"
#include "core/settings_store.h"
#include "support/file_size_limit.h"
#include "support/log_lines.h"
#include "support/temp_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

#include <sys/resource.h>

namespace {

const QString kTemplate = QStringLiteral("Konferenz_Template.html");

class KonferenzTest : public ::testing::Test {
protected:
    // The application object is created once per suite, and only if none exists yet; argc and argv
    // are static because Qt keeps using them for the application's whole lifetime.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "konferenz_class_test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    }
    // Order matters here: the language file must be installed before load_language reads it, and
    // the logs restarted before the test writes to them. With error popups off, errors only reach
    // the error log that the tests inspect.
    void SetUp() override {
        set_dialogs(&dialogs_);
        env_.install_shipped("Lang", {"Deutsch.txt"});
        env_.install_shipped("Templates", {kTemplate});
        QDir().mkpath(web());
        languages().reset();
        languages().load_language();
        start_logs_for_test();
        error_log().set_Show_Errors(false);
        // The default own address in the tests below uses this host together with the encoder's
        // port.
        feed_network({"192.168.7.20"});
    }
    // Clearing the authorization hook and the dialog pointer keeps later tests from calling into
    // this fixture's lambdas or its destroyed dialog stub.
    void TearDown() override {
        set_authorization_check({});
        set_dialogs(nullptr);
        languages().reset();
    }

    // With init false, the caller must run Init_Konferenz itself before reading any derived value.
    std::unique_ptr<Konferenz_Class> make(const QString& name, bool init = true) {
        auto k = std::make_unique<Konferenz_Class>();
        k->WebcamName = name;
        k->WebcamIndex = 1;
        if (init) k->Init_Konferenz();
        return k;
    }
    QString web() const { return env_.programDir() + "/Web"; }
    QString shippedTemplate() const { return env_.programDir() + "/Templates/" + kTemplate; }
    static QString stored(const QString& webcam, const QString& key) {
        return get_setting("Konferenz_Class " + webcam, key, "<none>");
    }
    static void store(const QString& webcam, const QString& key, const QString& value) {
        save_setting("Konferenz_Class " + webcam, key, value);
    }
    static QStringList errors() {
        QStringList out;
        for (const LogEntry& e : error_log().entries())
            out << e.source + " | " + e.text;
        return out;
    }

    TempEnv env_;
    ScriptedDialogs dialogs_;
    // The encoder lives as long as the fixture, so every object built by make finds an encoder for
    // "WEBCAM 1", on port 8080 unless a test changes it.
    FakeEncoder encoder_{"WEBCAM 1", 8080};
};

TEST_F(KonferenzTest, InitTakesTheDefaultsWithoutStoringThem) {
    auto k = make("WEBCAM 1");
    EXPECT_EQ(k->section(), "Konferenz_Class WEBCAM 1");
    EXPECT_EQ(k->Vorlage(), shippedTemplate());
    EXPECT_EQ(k->Zielpfad(), web() + "/");
    EXPECT_EQ(k->Zieldatei(), "Konferenz_WEBCAM_1.html");
    EXPECT_EQ(k->zielpfad_datei(), web() + "/Konferenz_WEBCAM_1.html");
    EXPECT_EQ(k->url_Teilnehmer(), "http://?:?");
    EXPECT_EQ(k->url_Meine(), "http://192.168.7.20:8080");
    for (const char* key : {"mvarVorlage", "mvarZielpfad", "mvar_url_Teilnehmer", "mvar_url_Meine"})
        EXPECT_EQ(stored("WEBCAM 1", key), "<none>") << key;
    EXPECT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
    EXPECT_TRUE(has_line(status_log(), "WEBCAM 1", "Initialisieren Konferenz Class ..."));
    // The section's debug trace must open and close with Init_Konferenz, so make_zieldatei runs
    // nested inside it.
    const QStringList trace = log_lines(debug_log(), "Konferenz_Class WEBCAM 1");
    EXPECT_EQ(trace.first(), "Start Init_Konferenz");
    EXPECT_EQ(trace.last(), "Ende Init_Konferenz");
    EXPECT_TRUE(trace.contains("Start make_zieldatei"));
}

// Stored values win over the defaults. The page name follows the stored template's ".htm"
// extension, giving Konferenz_WEBCAM_1.htm, and it is joined to the stored folder with a "/" even
// though that folder has no trailing slash.
TEST_F(KonferenzTest, InitReadsTheStoredValues) {
    const QString other = env_.root() + "/vorlagen";
    QDir().mkpath(other);
    write_all(other + "/seite.htm", "x");
    store("WEBCAM 1", "mvarVorlage", other + "/seite.htm");
    store("WEBCAM 1", "mvarZielpfad", other);
    store("WEBCAM 1", "mvar_url_Teilnehmer", "http://partner.example.org:8090");
    store("WEBCAM 1", "mvar_url_Meine", "http://mine.example.org:8080");
    auto k = make("WEBCAM 1");
    EXPECT_EQ(k->Vorlage(), other + "/seite.htm");
    EXPECT_EQ(k->Zielpfad(), other);
    EXPECT_EQ(k->Zieldatei(), "Konferenz_WEBCAM_1.htm");
    EXPECT_EQ(k->zielpfad_datei(), other + "/Konferenz_WEBCAM_1.htm");
    EXPECT_EQ(k->url_Teilnehmer(), "http://partner.example.org:8090");
    EXPECT_EQ(k->url_Meine(), "http://mine.example.org:8080");
}

// A stored template that does not exist is still kept as Vorlage. One error is logged under the
// source "Konferenz_Class WEBCAM 1 / Init_Konferenz", and init goes on to build the own address
// and write its closing trace line.
TEST_F(KonferenzTest, AMissingTemplateIsReportedAndInitGoesOn) {
    store("WEBCAM 1", "mvarVorlage", env_.root() + "/weg.html");
    auto k = make("WEBCAM 1");
    EXPECT_EQ(errors(),
              QStringList{"Konferenz_Class WEBCAM 1 / Init_Konferenz | Die Vorlage '" +
                          env_.root() + "/weg.html' für die Konferenz existiert nicht !"});
    EXPECT_EQ(k->Vorlage(), env_.root() + "/weg.html");
    EXPECT_EQ(k->url_Meine(), "http://192.168.7.20:8080");
    EXPECT_EQ(log_lines(debug_log(), "Konferenz_Class WEBCAM 1").last(), "Ende Init_Konferenz");
}

// A stored folder that is gone is replaced by the Web folder only in memory, and without an error.
TEST_F(KonferenzTest, AGoneTargetFolderFallsBackToWebWithoutChangingTheSetting) {
    store("WEBCAM 1", "mvarZielpfad", env_.root() + "/gone");
    auto k = make("WEBCAM 1");
    EXPECT_EQ(k->Zielpfad(), web() + "/");
    EXPECT_EQ(stored("WEBCAM 1", "mvarZielpfad"), env_.root() + "/gone");
    EXPECT_TRUE(errors().isEmpty());

    // Without the Web folder the stored folder stays in force, with an Error line.
    QDir(web()).removeRecursively();
    // With no Web folder to fall back on, the stored folder stays in force even though it is gone.
    auto k2 = make("WEBCAM 1");
    EXPECT_EQ(k2->Zielpfad(), env_.root() + "/gone");
    EXPECT_EQ(errors(), QStringList{"Konferenz_Class WEBCAM 1 / Init_Konferenz | Der Zielpfad '" +
                                    env_.root() + "/gone' für den Konferenz existiert nicht !"});
}

// With two addresses fed, the own address takes the second one. make_url_Meine rebuilds the
// address from the present network address and encoder port, but it only returns the result.
TEST_F(KonferenzTest, TheOwnAddressFollowsTheCurrentAddressAndTheEncodersPort) {
    feed_network({"192.168.7.20", "84.12.34.56"});
    auto k = make("WEBCAM 1");
    EXPECT_EQ(k->url_Meine(), "http://84.12.34.56:8080");
    encoder_.setPort(9090);
    feed_network({"10.1.2.3"});
    EXPECT_EQ(k->make_url_Meine(), "http://10.1.2.3:9090");
    // Asking does not change the stored or the current own address.
    EXPECT_EQ(k->url_Meine(), "http://84.12.34.56:8080");
    EXPECT_EQ(stored("WEBCAM 1", "mvar_url_Meine"), "<none>");
    const QStringList trace = log_lines(debug_log(), "Konferenz_Class WEBCAM 1");
    // The last two trace lines show that make_url_Meine logs its own start and end.
    EXPECT_EQ(trace.mid(trace.size() - 2),
              (QStringList{"Start make_url_Meine", "Ende make_url_Meine"}));
}

// No encoder named "OHNE" exists, so the own address is empty both in init and in make_url_Meine.
// Each of them logs one "no encoder" error with its own method as the source.
TEST_F(KonferenzTest, AWebcamWithoutEncoderHasNoOwnAddress) {
    auto k = make("OHNE");
    EXPECT_EQ(k->url_Meine(), "");
    EXPECT_EQ(k->Zieldatei(), "Konferenz_OHNE.html"); // the rest of init went on
    EXPECT_EQ(k->make_url_Meine(), "");
    EXPECT_EQ(errors(), (QStringList{"Konferenz_Class OHNE / Init_Konferenz | no encoder for "
                                     "webcam 'OHNE'",
                                     "Konferenz_Class OHNE / make_url_Meine | no encoder for "
                                     "webcam 'OHNE'"}));
}

// A setter accepts only an existing file or folder. On success it stores the value, and for the
// template it also rebuilds the page name from the new extension, here ".php". A rejected value
// leaves both the field and the setting as they were, and logs an error whose source still reads
// Init_Konferenz.
TEST_F(KonferenzTest, TemplateAndFolderSettersTakeOnlyWhatExists) {
    auto k = make("WEBCAM 1");
    const QString other = env_.root() + "/andere.php";
    write_all(other, "<?php ?>");
    k->set_Vorlage(other);
    EXPECT_EQ(k->Vorlage(), other);
    EXPECT_EQ(stored("WEBCAM 1", "mvarVorlage"), other);
    EXPECT_EQ(k->Zieldatei(), "Konferenz_WEBCAM_1.php");

    k->set_Vorlage(env_.root() + "/fehlt.html");
    EXPECT_EQ(k->Vorlage(), other);
    EXPECT_EQ(stored("WEBCAM 1", "mvarVorlage"), other);
    EXPECT_EQ(k->Zieldatei(), "Konferenz_WEBCAM_1.php");

    k->set_Zielpfad(env_.root());
    EXPECT_EQ(k->Zielpfad(), env_.root());
    EXPECT_EQ(stored("WEBCAM 1", "mvarZielpfad"), env_.root());
    k->set_Zielpfad(env_.root() + "/fehlt");
    k->set_Zielpfad(other); // a file is no folder
    EXPECT_EQ(k->Zielpfad(), env_.root());
    EXPECT_EQ(stored("WEBCAM 1", "mvarZielpfad"), env_.root());

    // There are three errors, in call order: the rejected template and the two rejected folders.
    EXPECT_EQ(errors(),
              (QStringList{"Konferenz_Class WEBCAM 1 / Init_Konferenz | Die Vorlage '" +
                               env_.root() + "/fehlt.html' für die Konferenz existiert nicht !",
                           "Konferenz_Class WEBCAM 1 / Init_Konferenz | Der Zielpfad '" +
                               env_.root() + "/fehlt' für den Konferenz existiert nicht !",
                           "Konferenz_Class WEBCAM 1 / Init_Konferenz | Der Zielpfad '" + other +
                               "' für den Konferenz existiert nicht !"}));
}

// The address setters store text as typed, without checking it, and a fresh object reads the
// stored own address back instead of building one.
TEST_F(KonferenzTest, AddressSettersStoreWhatIsTyped) {
    auto k = make("WEBCAM 1");
    k->set_url_Teilnehmer("javascript:alert(1)");
    k->set_url_Meine("192.168.7.20:8080");
    EXPECT_EQ(k->url_Teilnehmer(), "javascript:alert(1)");
    EXPECT_EQ(stored("WEBCAM 1", "mvar_url_Teilnehmer"), "javascript:alert(1)");
    EXPECT_EQ(stored("WEBCAM 1", "mvar_url_Meine"), "192.168.7.20:8080");
    auto again = make("WEBCAM 1");
    EXPECT_EQ(again->url_Meine(), "192.168.7.20:8080");
}

// save_Zieldatei fills the template and appends CRLF, so the file equals generate_aus_vorlage of
// the template plus "\r\n". No "%%" placeholder is left, and the own webcam name and "REMOTE"
// appear as text.
TEST_F(KonferenzTest, ThePageShowsBothStreamsAndEndsWithCrLf) {
    auto k = make("WEBCAM 1");
    k->set_url_Teilnehmer("http://10.0.0.9:8081");
    ASSERT_TRUE(k->save_Zieldatei());
    const QString page = QString::fromUtf8(read_all(web() + "/Konferenz_WEBCAM_1.html"));
    EXPECT_TRUE(page.contains("href=\"http://192.168.7.20:8080\""));
    EXPECT_TRUE(page.contains("href=\"http://10.0.0.9:8081\""));
    EXPECT_TRUE(page.contains(">WEBCAM 1<"));
    EXPECT_TRUE(page.contains(">REMOTE<"));
    EXPECT_FALSE(page.contains("%%"));
    // The template may end with its own newline before the appended CRLF, so either ending is
    // accepted.
    EXPECT_TRUE(page.endsWith("</html>\n\r\n") || page.endsWith("</html>\r\n"));
    const QString tpl = QString::fromUtf8(read_all(shippedTemplate()));
    EXPECT_EQ(page, k->generate_aus_vorlage(tpl) + "\r\n");

    // A page written before is replaced as a whole.
    write_all(k->zielpfad_datei(), QByteArray(100000, 'x'));
    // Writing over a 100000-byte file must leave exactly the new, shorter page, with no old tail
    // kept.
    ASSERT_TRUE(k->save_Zieldatei());
    EXPECT_EQ(QString::fromUtf8(read_all(k->zielpfad_datei())), page);
    const QStringList trace = log_lines(debug_log(), "Konferenz_Class WEBCAM 1");
    EXPECT_TRUE(trace.contains("Ende save_Zieldatei"));
    EXPECT_TRUE(trace.contains("Ende generate_aus_vorlage"));
}

// A "javascript:" partner address stays stored, but on the page it becomes "about:blank" and
// leaves no trace, while the own link is unchanged.
TEST_F(KonferenzTest, AnUnsafePartnerAddressIsNoLink) {
    auto k = make("WEBCAM 1");
    k->set_url_Teilnehmer("javascript:alert(document.cookie)");
    ASSERT_TRUE(k->save_Zieldatei());
    const QString page = QString::fromUtf8(read_all(k->zielpfad_datei()));
    EXPECT_FALSE(page.contains("javascript", Qt::CaseInsensitive));
    EXPECT_TRUE(page.contains("href=\"about:blank\""));
    EXPECT_TRUE(page.contains("href=\"http://192.168.7.20:8080\""));
}

// Each webcam writes its own file named after it, and the second page carries only its own
// encoder's port 8081.
TEST_F(KonferenzTest, TwoWebcamsWriteTwoPagesIntoTheSameFolder) {
    FakeEncoder second{"WEBCAM 2", 8081};
    auto one = make("WEBCAM 1");
    auto two = make("WEBCAM 2");
    ASSERT_TRUE(one->save_Zieldatei());
    ASSERT_TRUE(two->save_Zieldatei());
    EXPECT_EQ(QDir(web()).entryList(QDir::Files),
              (QStringList{"Konferenz_WEBCAM_1.html", "Konferenz_WEBCAM_2.html"}));
    EXPECT_TRUE(read_all(web() + "/Konferenz_WEBCAM_2.html").contains("http://192.168.7.20:8081"));
    EXPECT_FALSE(read_all(web() + "/Konferenz_WEBCAM_2.html").contains(":8080"));
}

// When the template is removed after init, saving still reports success but writes only CRLF, and
// it logs the missing template with save_Zieldatei as the source.
TEST_F(KonferenzTest, AMissingTemplateWritesAnEmptyPage) {
    auto k = make("WEBCAM 1");
    QFile::remove(shippedTemplate());
    EXPECT_TRUE(k->save_Zieldatei());
    EXPECT_EQ(read_all(k->zielpfad_datei()), "\r\n");
    EXPECT_EQ(errors(), QStringList{"Konferenz_Class WEBCAM 1 / save_Zieldatei | Die Vorlage '" +
                                    shippedTemplate() + "' für die Konferenz existiert nicht !"});
}

// A first save gives a page of more than 1000 bytes. A later save limited to 1000 bytes by
// FileSizeLimit fails, the earlier page stays byte for byte, and the folder still holds only that
// page.
TEST_F(KonferenzTest, APageThatCannotBeWrittenIsAnErrorAndTheOldOneStays) {
    auto k = make("WEBCAM 1");
    ASSERT_TRUE(k->save_Zieldatei());
    const QByteArray before = read_all(k->zielpfad_datei());
    ASSERT_GT(before.size(), 1000);
    k->set_url_Teilnehmer("http://10.0.0.9:8081");
    // Clearing the error log makes the counts below cover only the failing saves.
    error_log().clear_entries();
    {
        FileSizeLimit full(1000);
        EXPECT_FALSE(k->save_Zieldatei());
    }
    EXPECT_EQ(read_all(k->zielpfad_datei()), before);
    EXPECT_EQ(QDir(web()).entryList(QDir::Files), QStringList{"Konferenz_WEBCAM_1.html"});
    ASSERT_EQ(errors().size(), 1);
    EXPECT_TRUE(errors().first().startsWith("Konferenz_Class WEBCAM 1 / save_Zieldatei | " +
                                            k->zielpfad_datei() + ": "));
    // The trace lacks the closing line because the save stops before reaching it.
    EXPECT_NE(log_lines(debug_log(), "Konferenz_Class WEBCAM 1").last(), "Ende save_Zieldatei");

    // A folder that has gone is an error as well.
    const QString gone = env_.root() + "/gone";
    QDir().mkpath(gone);
    // The setter accepts the folder while it exists; removing it afterwards makes the next save
    // fail with a second error.
    k->set_Zielpfad(gone);
    QDir(gone).removeRecursively();
    EXPECT_FALSE(k->save_Zieldatei());
    EXPECT_EQ(errors().size(), 2);
}

// Both passes build a fresh list and counter. show_Konferenz calls the authorization check once,
// with 6 each time, and runs the open callback only when the check returns true.
TEST_F(KonferenzTest, OpeningAsksForTheConferencePassword) {
    auto k = make("WEBCAM 1");
    for (const bool allowed : {false, true}) {
        QList<int> asked;
        set_authorization_check([&](int n) {
            asked << n;
            return allowed;
        });
        int opened = 0;
        k->show_Konferenz([&] { ++opened; });
        EXPECT_EQ(asked, QList<int>{6});
        EXPECT_EQ(opened, allowed ? 1 : 0);
    }
    EXPECT_TRUE(has_line(status_log(), "Konferenz_Class WEBCAM 1", "Öffne Konferenz ..."));
}

} // namespace
