/*
 * Checks the reading of language texts by key and the filling of their placeholders. The first
 * test writes its own small language file, named after the code passed to Init, and the second
 * loads the shipped English file from the source tree to make sure the keys listed there have
 * text. Init must come before a text is read.
 */
#include "platform/shellbase/Resources.h"

#include "interfaces/MrvnError.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(Resources, ReadsTextsAndFillsPlaceholders)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("xx.resources.xml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"(<resources>
        <text key="EXIT">E&amp;xit</text>
        <text key="NOT_FOUND">The run {0} could not be found.</text>
        <text key="VERSION">Morvane {0}.{1}.{2}</text>
        <text key="PCT">%1 of %2</text></resources>)");
    file.close();

    shellbase::Resources resources(dir.path());
    resources.Init("xx");
    EXPECT_EQ(resources.Text("EXIT"), "E&xit");
    // The argument itself contains "{1}" and must come out untouched: inserted text is not
    // searched for placeholders again.
    EXPECT_EQ(resources.Format("NOT_FOUND", {"/a/{1}.gep"}), "The run /a/{1}.gep could not be found.");
    // Braces count from 0 while the percent form below counts from 1, so "%1" and "{0}" both take
    // the first argument.
    EXPECT_EQ(resources.Format("VERSION", {5, 0, 12}), "Morvane 5.0.12");
    EXPECT_EQ(resources.Format("PCT", {3, 4}), "3 of 4");
    // A placeholder without an argument stays.
    EXPECT_EQ(resources.Format("VERSION", {5}), "Morvane 5.{1}.{2}");
    EXPECT_THROW(resources.Text("MISSING"), MrvnError);
    // There is no file for this code, so Init throws.
    EXPECT_THROW(resources.Init("none"), MrvnError);
    // A failed Init keeps what was read.
    EXPECT_EQ(resources.Text("EXIT"), "E&xit");
}

TEST(Resources, TheShippedLanguageHasTheShellKeys)
{
    shellbase::Resources resources(QStringLiteral(MRVN_SOURCE_DIR "/config"));
    resources.Init("en");
    for (const char* key :
         {"EXIT", "OPEN", "SAVEAS", "FILE_ALREADY_OPEN", "FILE_IS_OPEN", "MAIN_OPEN_DOCUMENT_NOT_FOUND", "SAVEAS_ERROR",
          "ChildIsBusy", "FILE_MENU_PRINT", "ABOUT_APP_NAME_VERSION", "ABOUT_COPYRIGHT", "CLOSE_DOCUMENT_QUERY",
          "CONVERTED_DOCUMENT_QUERY"})
        EXPECT_FALSE(resources.Text(key).isEmpty()) << key;
}

} // namespace
