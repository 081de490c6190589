/*
 * Checks ScriptedDialogs. It answers message boxes and input prompts from a queue of words taken
 * in turn and records every question it is asked. Once the queue is empty it gives the answer that
 * does least.
 */
#include "core/dialogs.h"

#include <gtest/gtest.h>

TEST(ScriptedDialogs, AnswersInTurnAndSafeDefaults) {
    ScriptedDialogs d({"yes", "cancel", "NO", "text:cancel", "geheim", "cancel"});
    EXPECT_EQ(d.message("a", "t", MsgIcon::Question, MsgButtons::YesNo), MsgAnswer::Yes);
    // Cancel on a Yes/No box is No; the word is case-blind.
    EXPECT_EQ(d.message("b", "t", MsgIcon::Question, MsgButtons::YesNo), MsgAnswer::No);
    EXPECT_EQ(d.message("c", "t", MsgIcon::Question, MsgButtons::YesNoCancel), MsgAnswer::No);
    // The text: prefix makes the rest a literal reply, so this prompt gets the word cancel, while
    // the bare cancel two calls later gives nullopt.
    EXPECT_EQ(d.input("p", "t", "", true), std::optional<QString>("cancel"));
    EXPECT_EQ(d.input("p", "t", "", true), std::optional<QString>("geheim"));
    EXPECT_EQ(d.input("p", "t", "", true), std::nullopt);

    // An empty queue answers the safe way.
    EXPECT_EQ(d.message("d", "t", MsgIcon::Information, MsgButtons::Ok), MsgAnswer::Ok);
    EXPECT_EQ(d.message("e", "t", MsgIcon::Question, MsgButtons::YesNo), MsgAnswer::No);
    EXPECT_EQ(d.message("f", "t", MsgIcon::Question, MsgButtons::YesNoCancel), MsgAnswer::Cancel);
    EXPECT_EQ(d.input("p", "t", "vorgabe", false), std::nullopt);

    // Six questions are answered from the queue and four after it ran dry. Index 3 is the first
    // input, and index 6 is the Information box "d".
    ASSERT_EQ(d.asked().size(), 10);
    EXPECT_EQ(d.asked()[0].text, "a");
    EXPECT_TRUE(d.asked()[3].input);
    EXPECT_EQ(d.asked()[6].icon, MsgIcon::Information);
}

TEST(ScriptedDialogs, AnswersFromTheEnvironment) {
    qputenv("TAVI_DIALOG_ANSWERS", "yes;text:a;b");
    // The variable's value is split at semicolons.
    EXPECT_EQ(ScriptedDialogs::answersFromEnvironment(), (QStringList{"yes", "text:a", "b"}));
    qunsetenv("TAVI_DIALOG_ANSWERS");
    EXPECT_TRUE(ScriptedDialogs::answersFromEnvironment().isEmpty());
}
