/*
 * Checks the prompts' flags, titles, answers and window counting against a recorder that keeps
 * what would be shown and supplies the answer. The last test installs its own presenter instead,
 * to prove that nothing is presented without a hub.
 */
#include "library/foundation/UserPromptLib.h"

#include "PromptRecorder.h"
#include "interfaces/MrvnError.h"

#include <gtest/gtest.h>

using namespace foundation;

TEST(UserPromptLib, TitleAndFlags)
{
    PromptRecorder prompts;
    UserPromptLib::PromptInfo("info");
    UserPromptLib::PromptWarn("warn");
    EXPECT_EQ(UserPromptLib::PromptShow("custom", 3 | 48 | 256), UserPromptLib::AnswerOk);
    EXPECT_EQ(prompts.Flags, (QList<long>{64, 48, 3 | 48 | 256}));
    EXPECT_EQ(prompts.Titles, QStringList({"Morvane 5.0", "Morvane 5.0", "Morvane 5.0"}));
    EXPECT_EQ(prompts.Shown, QStringList({"info", "warn", "custom"}));
}

TEST(UserPromptLib, QuestionIsTrueOnlyForYes)
{
    const struct {
        long answer;
        bool result;
    } cases[] = {{UserPromptLib::AnswerYes, true},
                 {UserPromptLib::AnswerNo, false},
                 {UserPromptLib::AnswerCancel, false},
                 {UserPromptLib::AnswerOk, false}};
    for (const auto& c : cases) {
        PromptRecorder prompts(c.answer);
        EXPECT_EQ(UserPromptLib::PromptQuestion("Save?"), c.result) << c.answer;
        EXPECT_EQ(prompts.Flags.value(0), 36);
    }
}

TEST(UserPromptLib, PromptsCountAsModalWindows)
{
    PromptRecorder prompts;
    prompts.Hub.RegisterWindow(); // some other modal window is already open
    bool nested = false;
    prompts.WhileShown = [&] {
        if (nested)
            return;
        // Set before the inner prompt, whose own showing runs this callback again; otherwise the
        // prompts would nest without end.
        nested = true;
        UserPromptLib::PromptInfo("inner"); // shown from code running while the first is open
    };
    UserPromptLib::PromptWarn("outer");
    // One window was registered beforehand, so the outer prompt counts 2 and the inner, opened
    // while the outer is still up, 3.
    EXPECT_EQ(prompts.WindowsWhileShown, (QList<long>{2, 3}));
    EXPECT_EQ(prompts.Hub.RegisteredWindows(), 1);
}

TEST(UserPromptLib, NoHubRaisesAndShowsNothing)
{
    QStringList shown;
    UserPromptLib::SetPresenter([&](const QString& p, long, const QString&) {
        shown << p;
        return 1L;
    });
    LibraryServices::SetHub(nullptr);
    EXPECT_THROW(UserPromptLib::PromptInfo("lost"), MrvnError);
    EXPECT_TRUE(shown.isEmpty());
    // The presenter captures the local list by reference, so it must not stay installed after this
    // test.
    UserPromptLib::ResetPresenter();
}
