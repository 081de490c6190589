/*
 * Tests the profile editor and the driver window against an encoder whose source is the shipped
 * sample file and whose stored profile is the DSL 256 one. Each test gets a fresh temporary
 * program folder, freshly loaded language files and a new encoder, so profile files written by one
 * test never reach the next. The editor tests cover the shown figures, typed figures held to each
 * slider's range, and OK writing the profile file that the encoder then reads back. The driver
 * test covers a device without TV inputs.
 */
#include "core/dialogs.h"
#include "core/languages.h"
#include "core/logs.h"
#include "core/settings_store.h"
#include "core/themed_frame.h"
#include "support/log_lines.h"
#include "support/media_support.h"
#include "support/temp_env.h"
#include "webcam/encoder_class.h"
#include "webcam/encoder_sources.h"
#include "webcam/ui/profil_config.h"
#include "webcam/ui/treiber_config.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <memory>

namespace {
const QString kSection = QStringLiteral("Encoder_Class WEBCAM 1");
const QString kDsl256 = QStringLiteral("Tavi-wmv8 Liveübertragung - (DSL 256 Kbit)");
} // namespace

class ProfilTreiberConfigTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TempEnv> env;
    std::unique_ptr<Encoder_Class> encoder;
    ScriptedDialogs answers;

    // setText alone doesn't emit editingFinished; emitting it acts as the user leaving the box,
    // which is when the window reads the typed figure.
    void leave(QLineEdit* box, const QString& text) {
        box->setText(text);
        emit box->editingFinished();
    }

private slots:
    void initTestCase() {
        themed_frame() = ThemedFrame{100, 100, true};
        // With the German default locale for the whole run, the windows show a comma as the
        // decimal sign.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }

    void init() {
        env = std::make_unique<TempEnv>();
        env->install_shipped("Lang", {"Deutsch.txt", "English.txt"});
        env->install_shipped("Profile");
        env->install_shipped("Profile/VideoOnly");
        env->install_shipped("Templates", {"Sample.wmv"});
        QDir().mkpath(env->programDir() + "/Files"); // the working folder of the recordings
        languages().reset();
        languages().load_language();
        set_dialogs(&answers);
        start_logs_for_test();
        error_log().set_Show_Errors(false);
        // Video capture is off and the file source is on, so the profile figures come from the DSL
        // 256 profile file rather than from a device.
        save_setting(kSection, "mvarEncode_Video", "0");
        save_setting(kSection, "mvarEncode_Datei", "1");
        save_setting(kSection, "mvarDateiDriver", env->programDir() + "/Templates/Sample.wmv");
        save_setting(kSection, "mvarProfile", kDsl256);
        encoder = std::make_unique<Encoder_Class>();
        encoder->WebcamName = QStringLiteral("WEBCAM 1");
        encoder->WebcamIndex = 1;
        encoder->Init_Encoder();
    }
    void cleanup() {
        encoder.reset();
        set_dialogs(nullptr);
        languages().reset();
        env.reset();
    }

    void editorShowsTheProfileFigures() {
        Profil_Config w;
        w.Form_Load();
        w.init(*encoder, kDsl256);
        QCOMPARE(w.profileLabel()->text(), QStringLiteral("Profil: ") + kDsl256);
        QCOMPARE(w.sizeList()->currentText(), QStringLiteral("320 x 240"));
        QCOMPARE(w.sizeList()->itemText(0), languages().text(62));
        QCOMPARE(w.modeList()->currentText(), Profil_Config::kCbr);
        const ProfileInfo info = encoder->sources().get_profil_values(kDsl256);
        QCOMPARE(w.slider(RowFrameRate)->value(),
                 slider_position(figure_number(info.VideoFPS), RowFrameRate));
        // The bitrate row in bitrate mode, the quality row hidden.
        QVERIFY(!w.text(RowBitrate)->isHidden());
        QVERIFY(w.text(RowQuality)->isHidden());
        // setCurrentIndex doesn't emit activated, so the test emits it as a user's choice would.
        w.modeList()->setCurrentIndex(1);
        emit w.modeList()->activated(1);
        QVERIFY(w.text(RowBitrate)->isHidden());
        QVERIFY(!w.slider(RowQuality)->isHidden());
    }

    // Sliders hold tenths (12,5 → 125). A figure above the maximum or below the minimum lands on
    // that end of the slider: 5000 → 3000, shown as 300,0; 0,2 → 10, shown as 1,0. "zehn" is no
    // number and leaves the slider at 10. A point is accepted even in the comma locale.
    void typedFiguresMoveTheSliderWithinItsRange_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("slider");
        QTest::addColumn<QString>("shown");
        QTest::newRow("point in a comma locale") << int(RowFrameRate) << "12.5" << 125 << "12,5";
        QTest::newRow("comma") << int(RowFrameRate) << "12,5" << 125 << "12,5";
        QTest::newRow("above the maximum") << int(RowBitrate) << "5000" << 3000 << "300,0";
        QTest::newRow("below the minimum") << int(RowBuffer) << "0,2" << 10 << "1,0";
        QTest::newRow("no number") << int(RowKeyFrame) << "zehn" << 10 << "1,0";
        QTest::newRow("sharpness zero") << int(RowSharpness) << "0" << 0 << "0,0";
    }
    void typedFiguresMoveTheSliderWithinItsRange() {
        QFETCH(int, row);
        QFETCH(QString, typed);
        QFETCH(int, slider);
        QFETCH(QString, shown);
        Profil_Config w;
        w.init(*encoder, kDsl256);
        leave(w.text(row), typed);
        QCOMPARE(w.slider(row)->value(), slider);
        QCOMPARE(w.text(row)->text(), shown);
        // Moving the slider writes its tenths back.
        w.slider(row)->setValue(w.slider(row)->minimum());
        QCOMPARE(w.text(row)->text(), slider_text(w.slider(row)->minimum()));
    }

    void okWritesTheProfileFile() {
        Profil_Config w;
        w.init(*encoder, kDsl256);
        // Only the size list changes here, with no activated signal; speichern reads the list's
        // current entry.
        w.sizeList()->setCurrentIndex(w.sizeList()->findText(QStringLiteral("160 x 120")));
        leave(w.text(RowFrameRate), QStringLiteral("12.5"));
        leave(w.text(RowBitrate), QStringLiteral("100"));
        QVERIFY(w.speichern());
        QVERIFY(
            has_line(status_log(), w.windowTitle(), QStringLiteral("Profil geändert: ") + kDsl256));
        // What the encoder now reads from the file.
        ProfileInfo info = encoder->sources().get_profil_values(kDsl256);
        QCOMPARE(info.VideoWidth, QStringLiteral("160"));
        QCOMPARE(info.VideoHeight, QStringLiteral("120"));
        // figure_number gives the stored frame rate in the comma form, so 12.5 typed comes back as
        // "12,5".
        QCOMPARE(figure_number(info.VideoFPS), QStringLiteral("12,5"));
        // The source size entry hands 0 x 0.
        Profil_Config again;
        again.init(*encoder, kDsl256);
        QCOMPARE(again.sizeList()->currentText(), QStringLiteral("160 x 120"));
        // Entry 0 is the source size entry (language text 62), which stores a width of 0.
        again.sizeList()->setCurrentIndex(0);
        QVERIFY(again.speichern());
        info = encoder->sources().get_profil_values(kDsl256);
        QVERIFY(info.VideoWidth.toInt() == 0);
    }

    // The TV input and channel are set before the window opens, so the 1 and 0 that speichern
    // stores show that the window replaced them.
    void driverWindowWithoutTvInputs() {
        encoder->setTVInput(3);
        encoder->setTVKanal(7);
        Treiber_Config w;
        w.Form_Load();
        w.init(*encoder, QStringLiteral("Kamera"));
        QCOMPARE(w.deviceLabel()->text(), QStringLiteral("Treiber: Kamera"));
        QCOMPARE(w.windowTitle(),
                 languages().caption(LangCaption::T_Treiber_Config) + " - WEBCAM 1");
        // A device without TV inputs gets a single "none" entry, and every TV control is disabled.
        QCOMPARE(w.inputList()->count(), 1);
        QCOMPARE(w.inputList()->currentText(), QStringLiteral("none"));
        QVERIFY(!w.inputList()->isEnabled());
        QVERIFY(!w.channelBox()->isEnabled() && !w.channelSlider()->isEnabled());
        QVERIFY(!w.applyButton()->isEnabled());
        QVERIFY(has_line(status_log(), "Tavi", "lade TV-Einstellungen ..."));
        QVERIFY(w.speichern());
        QCOMPARE(encoder->TVInput(), qint16(-1));
        QCOMPARE(encoder->TVKanal(), qint16(0));
    }
};

QTEST_MAIN(ProfilTreiberConfigTest)
#include "profil_treiber_config_qtest.moc"
