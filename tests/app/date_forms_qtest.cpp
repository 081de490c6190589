// Dates and times in the forms of the program's language, whatever the system's locale:
// this test runs under LANG=C.UTF-8, the usual locale of a server or a fresh install, whose
// own form is "13 Dec 2026". The overlay preview of the configuration window, the stream
// overlay's form, the chat's pages and the snapshot list all write German dates as
// dd.MM.yyyy and English ones as the English language file says.

#include "chat/chat_class.h"
#include "core/dialogs.h"
#include "core/funktionen.h"
#include "core/languages.h"
#include "core/logs.h"
#include "core/settings_store.h"
#include "core/themed_frame.h"
#include "filters/filter_class.h"
#include "filters/kit_store.h"
#include "network/netzwerk.h"
#include "support/log_lines.h"
#include "support/media_support.h"
#include "support/temp_env.h"
#include "support/test_window_host.h"
#include "webcam/encoder_class.h"
#include "webcam/ui/encoder_windows.h"
#include "webcam/ui/overlay_page.h"
#include "webcam/ui/tavi_config.h"
#include "webcam/ui/tavi_config_windows.h"

#include <QApplication>
#include <QDir>
#include <QHostAddress>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>

#include <memory>

namespace {

const QString kWebcam = QStringLiteral("WEBCAM 1");
const QString kSection = QStringLiteral("Encoder_Class WEBCAM 1");

// A date and time somewhere in text, in one of the two forms.
const QRegularExpression kGerman(QStringLiteral(R"((^|\D)\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d($|\D))"));
const QRegularExpression kEnglish(QStringLiteral(R"((^|\D)\d\d/\d\d/\d{4} \d\d:\d\d:\d\d($|\D))"));

} // namespace

class DateFormsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TempEnv> env;
    std::unique_ptr<TestWindowHost> host;
    std::unique_ptr<Filter_Class> filter;
    std::unique_ptr<Encoder_Class> encoder;
    ScriptedDialogs answers;

private slots:
    void initTestCase() {
        themed_frame() = ThemedFrame{100, 100, true};
        // The environment this test is about: the C locale of a fresh install.
        QCOMPARE(QLocale::system().name(), QStringLiteral("C"));
        QVERIFY(!kGerman
                     .match(QLocale::system().toString(
                         QDateTime(QDate(2026, 12, 13), QTime(9, 5, 7)), QLocale::ShortFormat))
                     .hasMatch());
    }

    void init() {
        env = std::make_unique<TempEnv>();
        env->install_shipped("Lang", {"Deutsch.txt", "English.txt"});
        env->install_shipped("Profile");
        env->install_shipped("Templates", {"Chat_Template_Unten.html", "Chat_Template_Links.html"});
        languages().reset();
        languages().load_language();
        set_dialogs(&answers);
        start_logs_for_test();
        error_log().set_Show_Errors(false);
        netzwerk().set_online_probe([] { return true; });
        Filter_Class::resetCountForTests();
        reset_kit_store();
        save_setting(kSection, "mvarPull_Port", QString::number(media_test::freePort()));
        host = std::make_unique<TestWindowHost>();
        host->resize(1100, 850);
        host->show();
        install_encoder_windows(*host);
    }
    void cleanup() {
        encoder.reset();
        filter.reset();
        uninstall_encoder_windows(*host);
        host.reset();
        chat().close_all();
        set_dialogs(nullptr);
        reset_kit_store();
        languages().reset();
        env.reset();
    }

    void forms_data() {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QRegularExpression>("form");
        QTest::newRow("Deutsch") << 0 << kGerman;
        QTest::newRow("English") << 1 << kEnglish;
    }
    void forms() {
        QFETCH(int, entry);
        QFETCH(QRegularExpression, form);
        if (entry != 0) QVERIFY(languages().switch_language(entry).switched);

        // The stream overlay gets the language's form with its settings.
        filter = std::make_unique<Filter_Class>();
        filter->WebcamName = kWebcam;
        filter->WebcamIndex = 1;
        filter->Init_FilterClass();
        filter->setTOMode(1);
        filter->TOsave();
        const std::optional<QString> clock =
            kit_value_text(filter->overlayKey(), QStringLiteral("DateTimeFormat"));
        QVERIFY(clock.has_value());
        const QString stamp = QDateTime(QDate(2026, 12, 13), QTime(9, 5, 7)).toString(*clock);
        QVERIFY2(form.match(stamp).hasMatch(), qPrintable(stamp));

        // The configuration window's preview of the overlay in date and time mode.
        encoder = std::make_unique<Encoder_Class>();
        encoder->WebcamName = kWebcam;
        encoder->WebcamIndex = 1;
        encoder->setPartners(filter.get(), nullptr);
        encoder->Init_Encoder();
        encoder->Show_Konfiguration();
        Tavi_Config* w = encoder_config_window(*encoder);
        QVERIFY(w);
        QVERIFY(w->overlay()->overlayMode(1)->isChecked());
        QVERIFY2(form.match(w->overlay()->overlayText()->text()).hasMatch(),
                 qPrintable(w->overlay()->overlayText()->text()));
        w->overlay()->overlayMode(0)->click();
        w->overlay()->overlayMode(1)->click();
        QVERIFY2(form.match(w->overlay()->overlayText()->text()).hasMatch(),
                 qPrintable(w->overlay()->overlayText()->text()));

        // The chat's input frame shows the time of the page.
        save_setting("ChatServer_Class", "mvarServerPort", QString::number(media_test::freePort()));
        chat().setListenAddress(QHostAddress::LocalHost);
        chat().Init_ChatServer();
        chat().apply_settings();
        const QString page = chat().page_for("UNTEN.HTML?NICKNAME=Anna ", "127.0.0.1");
        QVERIFY2(form.match(page).hasMatch(), qPrintable(page));

        // The snapshot list.
        const QString folder = env->root() + QStringLiteral("/snaps");
        QDir().mkpath(folder);
        write_all(folder + QStringLiteral("/Manuell_20261213090507.jpg"), "jpg");
        const SnapshotTable table = list_snapshots(folder);
        QCOMPARE(table.dates.size(), 1);
        QVERIFY2(form.match(table.dates[0]).hasMatch(), qPrintable(table.dates[0]));
    }
};

int main(int argc, char** argv) {
    // Before anything reads the locale.
    qputenv("LANG", "C.UTF-8");
    qputenv("LC_ALL", "C.UTF-8");
    qunsetenv("LC_TIME");
    qunsetenv("LANGUAGE");
    QApplication app(argc, argv);
    DateFormsTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "date_forms_qtest.moc"
