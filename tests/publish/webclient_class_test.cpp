/*
 * Unit tests for WebClient_Class built on WebClientFixture, using its make(), encoder_, store_,
 * onAir(), section() and pagePath(). They cover the defaults Init_WebClient() reads and the
 * refusal of missing templates or folders. They check how generate_aus_vorlage() fills the %%...%%
 * placeholders from the settings, the encoder state and the chat server, and that values are
 * escaped. Further tests cover saving the page and offline video, and uploads through
 * site_transfer().upload_File. The last ones cover when the password comes from the keyring or the
 * file, and the authorization check before the window is shown.
 */
#include "webclient_fixture.h"

#include "chat/chat_class.h"
#include "core/authorization.h"
#include "core/funktionen.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>

namespace {

// Holds each placeholder once, so a case's expected substring shows all the values together.
const QString kSmall =
    QStringLiteral("%%webcamname%% %%Breite%%x%%Hoehe%% controls=%%Anzeige%% stretch=%%Stretch%% "
                   "src=%%Adresse%% chat=%%ChatAdresse%% (%%STATUS%%)");

} // namespace

using WebClientTest = WebClientFixture;

TEST_F(WebClientTest, InitReadsDefaultsAndNamesThePage) {
    WebClient_Class& c = make();
    EXPECT_EQ(c.Vorlage(), program("Templates/WebClient_Template.html"));
    EXPECT_EQ(c.Zielpfad(), program("Web/"));
    EXPECT_EQ(c.Zieldatei(), "WebClient_WEBCAM_1.html");
    EXPECT_EQ(c.FTPquelle(), program("Web/WebClient_WEBCAM_1.html"));
    EXPECT_EQ(c.FTPzieldatei(), "WebClient_WEBCAM_1.html");
    EXPECT_EQ(c.FTPoffline(), program("Templates/offline.wmv"));
    EXPECT_EQ(c.FTPzielpfad(), "/");
    EXPECT_EQ(c.FTPport(), 21);
    // Address option 2 is the Internet address, which the cases below use as src.
    EXPECT_EQ(c.Option_Adresse(), 2);
    EXPECT_TRUE(c.auto_generate());
    EXPECT_FALSE(c.auto_upload());
    EXPECT_FALSE(c.FTPtls());
    EXPECT_TRUE(c.FTPcloselog());
    EXPECT_EQ(c.Url_lokal(), "http://127.0.0.1:8081");
    EXPECT_EQ(c.Url_Internet(), "http://203.0.113.7:8081");
    // The LAN address uses the machine's LAN name with the same port 8081.
    EXPECT_EQ(c.Url_LAN(), "http://" + netzwerk().LAN_Name() + ":8081");
    EXPECT_TRUE(has_line(debug_log(), "WebClient_ClassWEBCAM 1", "Start Init_WebClient"));
    EXPECT_TRUE(has_line(debug_log(), "WebClient_ClassWEBCAM 1", "Ende Init_WebClient"));
    EXPECT_TRUE(has_line(status_log(), "WEBCAM 1", "Initialisieren WebClient Class ..."));
    EXPECT_TRUE(error_log().entries().isEmpty());
    // Computed names are not written at start.
    EXPECT_EQ(get_setting(section(), "mvarZieldatei", "<none>"), "<none>");
    EXPECT_EQ(get_setting(section(), "mvarFTPquelle", "<none>"), "<none>");
}

TEST_F(WebClientTest, MissingTemplateAndFolderAtStart) {
    const QString s = QStringLiteral("WebClient_Class CAM A");
    save_setting(s, "mvarVorlage", "/nowhere/vorlage.htm");
    save_setting(s, "mvarZielpfad", "/nowhere/web");
    WebClient_Class& c = make("CAM A", 2);
    // The template stays as stored (with an Error line), the folder falls back to Web/.
    EXPECT_EQ(c.Vorlage(), "/nowhere/vorlage.htm");
    // The page takes the template's .htm extension, and the space in "CAM A" becomes an
    // underscore.
    EXPECT_EQ(c.Zieldatei(), "WebClient_CAM_A.htm");
    EXPECT_EQ(c.Zielpfad(), program("Web/"));
    EXPECT_TRUE(has_line(error_log(), s + " / Init_WebClient",
                         "Die Vorlage '/nowhere/vorlage.htm'für den WebClient existiert nicht !"));

    // Without the Web folder too, a second start also logs that the stored target folder is
    // missing.
    QDir(program("Web")).removeRecursively();
    make("CAM A", 2);
    EXPECT_TRUE(has_line(error_log(), s + " / Init_WebClient",
                         "Der Zielpfad '/nowhere/web'für den WebClient existiert nicht !"));
}

TEST_F(WebClientTest, SettersRefuseMissingTemplateOrFolderAndRenameThePage) {
    WebClient_Class& c = make();
    c.setVorlage("/nowhere/x.html");
    c.setZielpfad("/nowhere");
    EXPECT_EQ(c.Vorlage(), program("Templates/WebClient_Template.html"));
    EXPECT_EQ(c.Zielpfad(), program("Web/"));
    // Each refused setter keeps the old value and writes one error line.
    EXPECT_EQ(error_log().entries().size(), 2);

    const QString own = program("Templates/eigene.htm");
    write_all(own, "x");
    QDir().mkpath(program("Site"));
    c.setVorlage(own);
    c.setZielpfad(program("Site"));
    // An .htm template renames the page to .htm. The FTP source follows the new folder and name.
    EXPECT_EQ(c.Zieldatei(), "WebClient_WEBCAM_1.htm");
    EXPECT_EQ(c.FTPquelle(), program("Site/WebClient_WEBCAM_1.htm"));
    EXPECT_EQ(get_setting(section(), "mvarVorlage", ""), own);
    EXPECT_EQ(get_setting(section(), "mvarZielpfad", ""), program("Site"));
}

TEST_F(WebClientTest, PageSizeControlsAndAddressByTheSettings) {
    WebClient_Class& c = make();
    struct Case {
        const char* what;
        qint16 groesse;
        qint16 anzeige;
        const char* videoWidth;
        qint16 adresse;
        const char* state;
        const char* expected;
    };
    // Heights follow the expected strings. The profile's 320x240 gives 310 with controls and 265
    // without; the capture size 640x480 gives 550; the own size 400x300 gives 370. Display 0 means
    // controls=1, own size means stretch=1, address 7 leaves the placeholder, and only STOPPED,
    // STOPPING and "-" give the offline video.
    const Case cases[] = {
        {"profile, controls", 0, 0, "320", 2, "RUNNING",
         "WEBCAM 1 320x310 controls=1 stretch=0 src=http://203.0.113.7:8081"},
        {"profile, no controls", 0, 1, "320", 2, "RUNNING",
         "WEBCAM 1 320x265 controls=0 stretch=0 src=http://203.0.113.7:8081"},
        {"capture size when the profile has none", 0, 0, "", 0, "RUNNING",
         "WEBCAM 1 640x550 controls=1 stretch=0 src=http://127.0.0.1:8081"},
        {"own size", 1, 0, "320", 0, "STARTING",
         "WEBCAM 1 400x370 controls=1 stretch=1 src=http://127.0.0.1:8081"},
        {"no address chosen", 0, 0, "320", 7, "RUNNING",
         "WEBCAM 1 320x310 controls=1 stretch=0 src=%%Adresse%%"},
        {"stopped", 0, 0, "320", 2, "STOPPED",
         "WEBCAM 1 320x310 controls=1 stretch=0 src=offline.wmv"},
        {"stopping", 0, 0, "320", 2, "STOPPING", "src=offline.wmv"},
        {"never started", 0, 0, "320", 2, "-", "src=offline.wmv"},
    };
    encoder_.profile.CaptureWidth = "640";
    encoder_.profile.CaptureHeight = "480";
    c.setGroesse_Breite(400);
    c.setGroesse_Hoehe(300);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        c.setOption_Groesse(k.groesse);
        c.setOption_Anzeige(k.anzeige);
        c.setOption_Adresse(k.adresse);
        encoder_.profile.VideoWidth = k.videoWidth;
        // An empty profile width also empties the height, so the capture size is used.
        encoder_.profile.VideoHeight = *k.videoWidth ? "240" : "";
        onAir(k.state);
        const QString page = c.generate_aus_vorlage(kSmall);
        EXPECT_TRUE(page.contains(k.expected)) << page.toStdString();
        // WithChat is never set here, so every case shows the chat as inactive.
        EXPECT_TRUE(page.contains("(Chat nicht aktiv)"));
    }
    EXPECT_TRUE(error_log().entries().isEmpty());
}

TEST_F(WebClientTest, ChatBlockOnAirOnlyWithThePortOfTheChatServer) {
    save_setting("ChatServer_Class", "mvarServerPort", "8095");
    WebClient_Class& c = make();
    const QString block = WebClient_Class::get_Scriptblock();

    // The chat block appears only on air, with the chat server's stored port 8095 and the host
    // chosen by the address option.
    c.setWithChat(true);
    onAir();
    const QString withChat = c.generate_aus_vorlage(block);
    EXPECT_TRUE(withChat.contains(R"(<IFrame src="http://203.0.113.7:8095/login.html")"));
    EXPECT_TRUE(withChat.contains("Chat START (Chat aktiv)"));
    c.setOption_Adresse(0);
    EXPECT_TRUE(
        c.generate_aus_vorlage(block).contains(R"(src="http://127.0.0.1:8095/login.html")"));

    onAir("STOPPED"); // off air: no chat, whatever WithChat says
    const QString offAir = c.generate_aus_vorlage(block);
    EXPECT_FALSE(offAir.contains("IFrame"));
    EXPECT_TRUE(offAir.contains(R"(<EMBED SRC="offline.wmv")"));

    c.setWithChat(false);
    onAir();
    EXPECT_FALSE(c.generate_aus_vorlage(block).contains("IFrame"));
}

TEST_F(WebClientTest, ChatAddressHasThePortTheChatServerFellBackTo) {
    // The stored port is taken: the server listens one lower, and the page must send the
    // viewers there, not to the stored port.
    QTcpServer taken;
    int port = 0;
    // Looks, in up to 20 tries, for a port whose next lower port is free. It then occupies the
    // port itself, so the chat server has to fall back one lower.
    for (int attempt = 0; attempt < 20 && !taken.isListening(); ++attempt) {
        port = media_test::freePort();
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, quint16(port - 1))) {
            probe.close();
            taken.listen(QHostAddress::LocalHost, quint16(port));
        }
    }
    ASSERT_TRUE(taken.isListening());
    save_setting("ChatServer_Class", "mvarServerAktiv", "1");
    save_setting("ChatServer_Class", "mvarServerPort", QString::number(port));
    chat().setListenAddress(QHostAddress::LocalHost);
    chat().Init_ChatServer();
    chat().apply_settings();
    ASSERT_TRUE(chat().listen_socket() && chat().listen_socket()->isListening());
    EXPECT_EQ(chat().ListenPort(), port - 1);

    WebClient_Class& c = make();
    c.setWithChat(true);
    onAir();
    EXPECT_TRUE(c.generate_aus_vorlage(WebClient_Class::get_Scriptblock())
                    .contains(QStringLiteral("http://203.0.113.7:%1/login.html").arg(port - 1)));

    // Stops the chat server, so later tests find it not listening.
    chat().setServerAktiv(false);
    chat().apply_settings();
}

TEST_F(WebClientTest, SettingsValuesAreEscapedInThePage) {
    netzwerk().set_akt_IP(R"(1.2.3.4"><script>x</script>)");
    encoder_.name = "CAM <B> & \"C\"";
    WebClient_Class& c = make(encoder_.name);
    onAir();
    const QString page = c.generate_aus_vorlage(WebClient_Class::get_Scriptblock());
    // Markup in the webcam name and the IP address comes out as entities, so no raw tag reaches
    // the page.
    EXPECT_TRUE(page.contains(R"(<object id="CAM &lt;B&gt; &amp; &quot;C&quot;")"));
    EXPECT_TRUE(page.contains(
        R"(<PARAM NAME="url" VALUE="http://1.2.3.4&quot;&gt;&lt;script&gt;x&lt;/script&gt;:8081">)"));
    EXPECT_FALSE(page.contains("<script>"));
    EXPECT_FALSE(page.contains("<B>"));
}

TEST_F(WebClientTest, TemplateWithoutChatCommentsIsKeptApartFromTheReplacements) {
    WebClient_Class& c = make();
    const QString text = "<html>\r\n<p>%%webcamname%%</p>\r\n<iframe src=\"%%ChatAdresse%%\">"
                         "</iframe>\r\n</html>";
    // Without the chat comments, %%ChatAdresse%% is left untouched while the other placeholders
    // and CR LF are kept.
    EXPECT_EQ(c.generate_aus_vorlage(text),
              "<html>\r\n<p>WEBCAM 1</p>\r\n<iframe src=\"%%ChatAdresse%%\"></iframe>\r\n</html>");
}

TEST_F(WebClientTest, WithoutAnEncoderNothingIsGenerated) {
    WebClient_Class& c = make("NOBODY", 3);
    // No encoder is named NOBODY: the result is empty with an error line.
    EXPECT_EQ(c.generate_aus_vorlage(kSmall), "");
    EXPECT_TRUE(has_line(error_log(), "WebClient_Class NOBODY / generate_aus_vorlage",
                         "Kein Encoder für NOBODY"));
}

TEST_F(WebClientTest, SaveWritesThePageAndTheOfflineVideoOnce) {
    WebClient_Class& c = make();
    c.save_Zieldatei();
    const QByteArray page = read_all(pagePath());
    ASSERT_FALSE(page.isEmpty());
    EXPECT_TRUE(page.endsWith("</html>\r\n\r\n")); // the template's own CR LF and one more
    EXPECT_TRUE(page.contains(R"(<EMBED SRC="offline.wmv")"));
    EXPECT_TRUE(page.contains(R"(data-address="offline.wmv")"));
    EXPECT_FALSE(page.contains("%%"));
    EXPECT_FALSE(page.contains("<br><br>"));
    // The offline video is copied into the target folder on the first save.
    EXPECT_EQ(read_all(program("Web/offline.wmv")), read_all(program("Templates/offline.wmv")));

    write_all(program("Web/offline.wmv"), "changed by the operator");
    onAir();
    c.init_Urls();
    c.save_Zieldatei();
    // A later save does not overwrite an offline video that is already there. The page then
    // carries the Internet address, being on air after init_Urls().
    EXPECT_EQ(read_all(program("Web/offline.wmv")), "changed by the operator");
    EXPECT_TRUE(read_all(pagePath()).contains(R"(data-address="http://203.0.113.7:8081")"));
    EXPECT_TRUE(error_log().entries().isEmpty());
}

TEST_F(WebClientTest, AFailedSaveKeepsThePageOnDisk) {
    WebClient_Class& c = make();
    c.save_Zieldatei();
    const QByteArray before = read_all(pagePath());

    QFile::rename(c.Vorlage(), c.Vorlage() + ".away"); // template gone
    c.save_Zieldatei();
    EXPECT_EQ(read_all(pagePath()), before);
    EXPECT_EQ(log_lines(error_log(), section() + " / save_Zieldatei").size(), 1);
    QFile::rename(c.Vorlage() + ".away", c.Vorlage());

    encoder_.name = "SOMEONE ELSE"; // the encoder cannot be found
    c.save_Zieldatei();
    EXPECT_EQ(read_all(pagePath()), before);
    encoder_.name = "WEBCAM 1";

    // The page's name taken by a folder: it cannot be written; the folder stays.
    QFile::remove(pagePath());
    QDir().mkpath(pagePath());
    c.save_Zieldatei();
    EXPECT_TRUE(QFileInfo(pagePath()).isDir());
    // Three failed saves, three error lines. The page written first is kept each time, and the
    // folder in its place stays.
    EXPECT_EQ(log_lines(error_log(), section() + " / save_Zieldatei").size(), 3);
}

TEST_F(WebClientTest, UploadGoesThroughTheFtpLogWindowWithTheStoredSettings) {
    WebClient_Class& c = make();
    // Without an upload function, upload_page() returns false and logs an error line.
    EXPECT_FALSE(c.upload_page(false)); // no FTP client installed
    EXPECT_TRUE(has_line(error_log(), section() + " / upload_page", "Kein FTP-Client vorhanden"));

    struct Call {
        QString webcam;
        FtpLogin login;
        bool closeAfter;
        QStringList files;
    };
    QList<Call> calls;
    site_transfer().upload_File = [&](const QString& webcam, const FtpLogin& login, bool closeAfter,
                                      const QString& local, const QString& folder,
                                      const QString& name, const QString& extra) {
        calls << Call{webcam, login, closeAfter, {local, folder, name, extra}};
        return true;
    };
    c.setFTPhost("ftp.example.org");
    c.setFTPport(2121);
    c.setFTPuser("anna");
    c.setFTPpass("pa55 word");
    c.setFTPpassiv(true);
    c.setFTPtls(true);
    c.setFTPcloselog(false);
    c.setFTPzielpfad("/public_html/cam");
    EXPECT_TRUE(c.upload_page(false));
    EXPECT_TRUE(c.upload_page(true));
    ASSERT_EQ(calls.size(), 2);
    const Call& first = calls[0];
    EXPECT_EQ(first.webcam, "WEBCAM 1");
    EXPECT_EQ(first.login.server, "ftp.example.org");
    EXPECT_EQ(first.login.port, 2121);
    EXPECT_EQ(first.login.user, "anna");
    EXPECT_EQ(first.login.password, "pa55 word");
    EXPECT_TRUE(first.login.passive);
    EXPECT_TRUE(first.login.tls);
    EXPECT_FALSE(first.closeAfter);
    EXPECT_EQ(first.files, (QStringList{program("Web/WebClient_WEBCAM_1.html"), "/public_html/cam",
                                        "WebClient_WEBCAM_1.html", ""}));
    // upload_page(true) adds the offline video as the extra file, while false leaves it empty.
    EXPECT_EQ(calls[1].files.last(), program("Templates/offline.wmv"));
}

TEST_F(WebClientTest, AnUploadRightAfterTheStartWaitsForTheKeyring) {
    // An automatic start: the encoder uploads while the keyring is still being asked.
    store_.mode = FakeSecretStore::Mode::Later;
    const QString s = QStringLiteral("WebClient_Class WEBCAM 1");
    // The keyring key is the settings section followed by the settings folder in parentheses.
    store_.secrets.insert(s + " (" + settings_folder() + ")", "from keyring");
    QString used;
    site_transfer().upload_File = [&](const QString&, const FtpLogin& login, bool, const QString&,
                                      const QString&, const QString&, const QString&) {
        used = login.password;
        return true;
    };
    WebClient_Class& c = make();
    EXPECT_EQ(c.passwordKeeper().place(), FtpPassword::Place::Undecided);
    // The keyring answers only later, so the upload must wait for it rather than send an empty
    // password.
    EXPECT_TRUE(c.upload_page(false));
    EXPECT_EQ(used, "from keyring");

    // Unattended, without a keyring: the password from the settings file.
    FtpPassword::set_time_limit_ms(200);
    store_.mode = FakeSecretStore::Mode::Silent;
    save_setting(s, "mvarFTPpass", "from file");
    WebClient_Class& d = make();
    EXPECT_TRUE(d.upload_page(false));
    EXPECT_EQ(used, "from file");
    FtpPassword::set_time_limit_ms(5000);
}

TEST_F(WebClientTest, ThePasswordNeverReachesALogLine) {
    const QString secret = QStringLiteral("Xq7-very-secret");
    // The Refusing keyring leaves the password in the settings file.
    store_.mode = FakeSecretStore::Mode::Refusing; // kept in the file, the worst case
    save_setting("WebClient_Class WEBCAM 1", "mvarFTPpass", secret);
    site_transfer().upload_File = [](const QString&, const FtpLogin&, bool, const QString&,
                                     const QString&, const QString&,
                                     const QString&) { return false; };
    WebClient_Class& c = make();
    c.save_Zieldatei();
    c.upload_page(true);
    c.setFTPpass(secret + "2");
    c.upload_page(false);
    // Every entry in every log is checked, text and source, and then the page on disk.
    for (Log_Class* log : all_logs())
        for (const LogEntry& e : log->entries())
            EXPECT_FALSE(e.text.contains(secret) || e.source.contains(secret))
                << e.text.toStdString();
    EXPECT_FALSE(read_all(pagePath()).contains(secret.toUtf8()));
}

TEST_F(WebClientTest, ShowAndUnloadGoThroughTheWindowLibraryAfterTheCheck) {
    WebClient_Class& c = make();
    int shown = 0;
    int unloaded = 0;
    WebClient_Class::windows().show = [&](WebClient_Class&) { ++shown; };
    WebClient_Class::windows().unload = [&](WebClient_Class&) { ++unloaded; };
    // Only protection 15 is refused, so the first Show_WebClient() must not show the window.
    // nullptr removes the check.
    set_authorization_check([](int protection) { return protection != 15; });
    c.Show_WebClient();
    EXPECT_EQ(shown, 0);
    set_authorization_check(nullptr);
    c.Show_WebClient();
    c.Unload_WebClient();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(unloaded, 1);
    EXPECT_TRUE(has_line(status_log(), section(), "Öffne WebClient ..."));
    EXPECT_TRUE(has_line(status_log(), "WebClient Class", "Unload WebClient ..."));
    // Emptied so that later tests do not call these counters.
    WebClient_Class::windows() = {};
}
