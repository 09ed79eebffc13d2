/*
 * Tests the shell's message boxes without showing a dialog, along with two sets of helper checks.
 * MsgBoxHelper is given a presenter function in place of the dialog: it receives text, flags and
 * title, and what it returns is the answer the caller gets. DefaultPrompt is tested through the
 * same presenter. The Utility and SafeOpen tests run static functions over accepted and refused
 * inputs.
 */
#include "interfaces/IHub.h"
#include "platform/shellbase/Resources.h"
#include "shell/DefaultPrompt.h"
#include "shell/Hub.h"
#include "shell/MsgBoxHelper.h"
#include "shell/SafeOpen.h"
#include "shell/Utility.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

TEST(MsgBoxHelper, CountsTheBoxAtTheHubAndTitlesIt)
{
    shell::Hub hub;
    shell::MsgBoxHelper boxes;
    boxes.SetHub(&hub);
    // Starts at -1 so that a presenter that never ran is told apart from a count of 0.
    long countWhileShown = -1;
    QString title;
    boxes.SetPresenter([&](const QString&, long, const QString& t) {
        countWhileShown = hub.RegisteredWindows();
        title = t;
        return 7L;
    });
    EXPECT_EQ(boxes.ShowMessage(QStringLiteral("?"), 4, QString()), 7);
    EXPECT_EQ(countWhileShown, 1);
    EXPECT_EQ(hub.RegisteredWindows(), 0);
    // The call passed an empty title, and the shell's own name took its place.
    EXPECT_EQ(title, QStringLiteral("Morvane 5.0"));
    // The lambda only throws, so its return type has to be written out; it would be deduced as
    // void. The hub's count must return to 0 on this path too, or the shell would go on counting a
    // box that is gone.
    boxes.SetPresenter([&](const QString&, long, const QString&) -> long { throw std::runtime_error("boom"); });
    EXPECT_THROW(boxes.ShowMessage(QStringLiteral("?"), 0, QStringLiteral("T")), std::runtime_error);
    EXPECT_EQ(hub.RegisteredWindows(), 0);
}

TEST(DefaultPrompt, FlagsTextsAndArgumentRules)
{
    shell::MsgBoxHelper boxes;
    struct Shown {
        QString text;
        long flags;
        QString title;
    };
    std::vector<Shown> shown;
    // Captured by reference, so changing it between calls changes the next answer: 6 makes
    // PromptQuestion true, 7 makes it false.
    long answer = 6;
    boxes.SetPresenter([&](const QString& text, long flags, const QString& title) {
        shown.push_back({text, flags, title});
        return answer;
    });
    shellbase::Resources resources(QStringLiteral(MRVN_BIN_DIR "/config"));
    resources.Init(QStringLiteral("en"));
    shell::DefaultPrompt prompt(boxes, &resources, QStringLiteral("Title"));

    EXPECT_TRUE(prompt.PromptQuestion(QStringLiteral("q")));
    answer = 7;
    EXPECT_FALSE(prompt.PromptQuestion(QStringLiteral("q")));
    prompt.PromptInfo(QStringLiteral("i"));
    prompt.PromptWarn(QStringLiteral("w"));
    prompt.PromptInfoRes(QStringLiteral("FILE_ALREADY_OPEN"));
    prompt.PromptInfoResFormat(QStringLiteral("MAIN_OPEN_DOCUMENT_NOT_FOUND"), {QStringLiteral("/runs/x.gep")});
    // Neither an empty argument list nor one of five may show a box, so the count must stay as it
    // is here.
    const std::size_t before = shown.size();
    prompt.PromptInfoResFormat(QStringLiteral("MAIN_OPEN_DOCUMENT_NOT_FOUND"), {});
    prompt.PromptInfoResFormat(QStringLiteral("MAIN_OPEN_DOCUMENT_NOT_FOUND"), {1, 2, 3, 4, 5});
    EXPECT_EQ(shown.size(), before);

    ASSERT_EQ(shown.size(), 6u);
    // One entry per box in the order shown: two questions, an info, a warning and two resource
    // texts.
    const long flags[] = {36, 36, 64, 16, 64, 64};
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].flags, flags[i]) << i;
        EXPECT_EQ(shown[i].title, QStringLiteral("Title")) << i;
    }
    EXPECT_EQ(shown[4].text, resources.Text(QStringLiteral("FILE_ALREADY_OPEN")));
    EXPECT_TRUE(shown[5].text.contains(QStringLiteral("/runs/x.gep")));
}

TEST(Utility, IsTrueAndCollectionContains)
{
    for (const char* yes : {"true", "True", "TRUE"})
        EXPECT_TRUE(shell::Utility::IsTrue(QString::fromLatin1(yes))) << yes;
    // Case is ignored but spaces are not trimmed, and other usual words for yes do not count.
    for (const char* no : {"1", "yes", "", " true"})
        EXPECT_FALSE(shell::Utility::IsTrue(QString::fromLatin1(no))) << no;
    QObject a;
    QObject b;
    // A number matches the string with the same digits, while text is compared with its case.
    // Objects match by identity, wherever they stand in the list, and never match a number or a
    // string here.
    EXPECT_TRUE(shell::Utility::CollectionContains(5, {QStringLiteral("5")}));
    EXPECT_FALSE(shell::Utility::CollectionContains(QStringLiteral("a"), {QStringLiteral("A")}));
    EXPECT_FALSE(shell::Utility::CollectionContains(5, {QVariant::fromValue<QObject*>(&a)}));
    EXPECT_TRUE(shell::Utility::CollectionContains(
        QVariant::fromValue<QObject*>(&a), {QVariant::fromValue<QObject*>(&b), QVariant::fromValue<QObject*>(&a)}));
    EXPECT_FALSE(shell::Utility::CollectionContains(QVariant::fromValue<QObject*>(&a), {QStringLiteral("x")}));
}

TEST(SafeOpen, OnlyWebAddressesAndExistingFiles)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("default.htm"));
    QFile out(file);
    out.open(QIODevice::WriteOnly);
    out.write("<html/>");
    out.close();
    struct Case {
        QString target;
        bool openable;
    };
    const Case cases[] = {
        {QStringLiteral("https://example.org/help?x=1"), true},
        {QStringLiteral("http://example.org"), true},
        {file, true},
        {QUrl::fromLocalFile(file).toString(), true},
        {dir.filePath(QStringLiteral("missing.htm")), false},
        {dir.path(), false},
        {QStringLiteral("file:///etc"), false},
        {QStringLiteral("javascript:alert(1)"), false},
        {QStringLiteral("rm -rf /; echo"), false},
        {QStringLiteral("http://"), false},
        {QString(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shell::SafeOpen::IsOpenable(c.target), c.openable) << c.target.toStdString();
}
