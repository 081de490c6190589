/*
 * Drives choose_folder with scripted dialog answers. It returns the chosen folder only when that
 * folder exists, and otherwise the start path.
 */
#include "controls/dirlistbox.h"

#include "core/dialogs.h"
#include "core/logs.h"
#include "support/temp_env.h"

#include <QDir>

#include <gtest/gtest.h>

class DirlistboxTest : public ::testing::Test {
protected:
    // The scripted dialogs supply each test's answers and record every question asked.
    void SetUp() override {
        init_logs();
        set_dialogs(&answers);
    }
    // Resetting to null keeps later code from reaching this fixture's answers once it is
    // destroyed.
    void TearDown() override { set_dialogs(nullptr); }

    TempEnv env;
    ScriptedDialogs answers;
};

TEST_F(DirlistboxTest, CancelLeavesThePathUnchanged) {
    const QString start = env.root();
    answers.addAnswer(QStringLiteral("cancel"));
    EXPECT_EQ(choose_folder(start), start);
    ASSERT_EQ(answers.asked().size(), 1);
    EXPECT_EQ(answers.asked()[0].title, QStringLiteral("Select Directory"));
    EXPECT_EQ(answers.asked()[0].text, start); // opened at the start folder
}

TEST_F(DirlistboxTest, OnlyAnExistingFolderIsTaken) {
    const QString start = env.root();
    const QString chosen = env.root() + QStringLiteral("/Grabber");
    ASSERT_TRUE(QDir().mkpath(chosen));
    // The trailing slash on this answer is dropped in the returned path.
    answers.addAnswer(chosen + QStringLiteral("/"));
    EXPECT_EQ(choose_folder(start), chosen);

    answers.addAnswer(env.root() + QStringLiteral("/missing"));
    EXPECT_EQ(choose_folder(start), start);

    // A file is not a folder.
    write_all(env.root() + QStringLiteral("/file.txt"), "x");
    answers.addAnswer(env.root() + QStringLiteral("/file.txt"));
    EXPECT_EQ(choose_folder(start), start);
}
