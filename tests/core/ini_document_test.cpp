#include "core/ini_document.h"
#include "core/settings_store.h"

#include "support/log_lines.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

namespace {

// Names the reader could take for something else: blank lines, comments, sections, the
// "=" of a key, escapes, line breaks, blanks at either end, other kinds of white space,
// and halves of surrogate pairs that UTF-8 cannot hold.
QStringList tricky_names() {
    return {
        "WEBCAM 1",
        " ;Kommentar?",
        " #kein Kommentar",
        " [kein Abschnitt]",
        " [",
        "\t;Tab davor",
        QString::fromUtf16(u"\u00a0;NBSP davor"),
        QString::fromUtf16(u"\u3000[ideographic]"),
        QString::fromUtf16(u"\u2028#Zeilentrenner"),
        ";",
        "#",
        "[",
        "[x]",
        "]",
        "mitten ; # [ ] drin",
        "a=b",
        "=",
        "= =",
        "",
        " ",
        "  ",
        " führend",
        "folgend ",
        "\tTab\t",
        "Zeile\r\nZeile\nZeile\r",
        QString::fromUtf16(u"\x01\x1f\x7f\x85"),
        "\\",
        "Ende\\",
        "\\x41 \\u0041 \\n",
        "Kamera \"Küche\" [2]",
        QString(QChar(0xd800)) + "lone",
        "lone" + QString(QChar(0xdc00)),
        QString::fromUtf16(u"\U0001F4F7 Kamera"),
    };
}

const QString kValues[] = {"wert", "]", " ", "", "=;#[]"};

} // namespace

TEST(IniDocument, AnyKeyAndSectionNameRoundTrips) {
    const QStringList names = tricky_names();
    IniDocument doc;
    // Each name as a key in one section, and as a webcam's section name with one key.
    int n = 0;
    for (const QString& key : names)
        doc.setValue("Keys", key, kValues[n++ % std::size(kValues)]);
    for (const QString& name : names)
        doc.setValue("Encoder_Class " + name, "mvarName", name);
    for (const QString& name : names)
        doc.setValue(name, "mvarAuch", name);

    IniDocument back;
    ASSERT_FALSE(back.parse(doc.serialize(), IniDocument::Mode::Escaped))
        << doc.serialize().toStdString();
    n = 0;
    for (const QString& key : names)
        EXPECT_EQ(back.value("Keys", key), kValues[n++ % std::size(kValues)])
            << "key '" << key.toStdString() << "'";
    for (const QString& name : names) {
        EXPECT_EQ(back.value("Encoder_Class " + name, "mvarName"), name)
            << "section of '" << name.toStdString() << "'";
        EXPECT_EQ(back.value(name, "mvarAuch"), name) << "section '" << name.toStdString() << "'";
    }
    // Nothing more came back than went in.
    EXPECT_EQ(back.sections(), doc.sections());
    EXPECT_EQ(back.keys("Keys"), names);
    EXPECT_EQ(back.keys("No such section"), QStringList{});
    EXPECT_EQ(back.serialize(), doc.serialize());
}

TEST(IniDocument, AnyKeyRoundTripsThroughTheSettingsFile) {
    TempEnv env;
    const QStringList names = tricky_names();
    for (const QString& key : names)
        save_setting("Keys", key, "<" + key + ">");
    for (const QString& name : names)
        save_setting("Encoder_Class " + name, "mvarName", name);
    reset_settings_stores(); // read back from the disk
    for (const QString& key : names)
        EXPECT_EQ(get_setting("Keys", key, "?"), "<" + key + ">")
            << "key '" << key.toStdString() << "'";
    for (const QString& name : names)
        EXPECT_EQ(get_setting("Encoder_Class " + name, "mvarName", "?"), name);
    EXPECT_TRUE(settings_store().takeProblems().isEmpty());
}

TEST(IniDocument, FilesOfEarlierVersionsReadAsBefore) {
    // As the writer left them before: keys with blanks in front written bare, a first ";"
    // as "\x3b", "=" as "\x3d", backslashes doubled; and lines edited by hand.
    const QString text = "[Controller_Class]\n"
                         " führend=1\n"
                         "\\x3bKey=2\n"
                         "a\\x3db=3\n"
                         "Pfad=C:\\\\Tavi\\\\neu\\nZeile\n"
                         "  ; eingerückter Kommentar\n"
                         "# Kommentar\n"
                         "\n"
                         "  [Zweiter Abschnitt]  \n"
                         "Wert=  Blanks  \r\n"
                         "unbekannt=\\q\\u12\n";
    IniDocument doc;
    ASSERT_FALSE(doc.parse(text, IniDocument::Mode::Escaped));
    EXPECT_EQ(doc.sections(), (QStringList{"Controller_Class", "Zweiter Abschnitt"}));
    EXPECT_EQ(doc.value("Controller_Class", " führend"), "1");
    EXPECT_EQ(doc.value("Controller_Class", ";Key"), "2");
    EXPECT_EQ(doc.value("Controller_Class", "a=b"), "3");
    EXPECT_EQ(doc.value("Controller_Class", "Pfad"), "C:\\Tavi\\neu\nZeile");
    EXPECT_EQ(doc.value("Zweiter Abschnitt", "Wert"), "  Blanks  ");
    // An unknown or incomplete escape stands for the character after the backslash.
    EXPECT_EQ(doc.value("Zweiter Abschnitt", "unbekannt"), "qu12");
}
