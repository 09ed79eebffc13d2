/*
 * Checks the stored settings and the recent-path lists built on them. Each fixture test points the
 * settings store at an empty temporary folder, so it neither sees nor changes the user's own
 * settings. Values are written through RegistryLib or MruList and read back by section and key,
 * which also pins down the stored layout: numbered slots beside "Pointer" and "MaxValues".
 */
#include "library/foundation/RegistryLib.h"

#include "library/foundation/MruList.h"
#include "library/foundation/shFolderWrapper.h"
#include "platform/shellbase/SettingsStore.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using foundation::RegistryLib;

struct SettingsFixture : ::testing::Test {
    QTemporaryDir dir;
    void SetUp() override { shellbase::SettingsStore::SetRoot(dir.path()); }
    // The root is shared by the whole process, so it is set back before the temporary folder
    // disappears.
    void TearDown() override { shellbase::SettingsStore::SetRoot(QString()); }

    static QString Get(const char* section, const char* key)
    {
        // The marker tells a key that was never written from one that holds an empty text.
        return RegistryLib::GetSettingValue(section, key, "<none>");
    }
};

TEST_F(SettingsFixture, ValuesAndDefaults)
{
    EXPECT_EQ(RegistryLib::GetSettingValue("Charts", "Markers"), "");
    EXPECT_EQ(RegistryLib::GetSettingValue("Charts", "Markers", "1"), "1");
    RegistryLib::SaveSettingValue("Charts", "Markers", "0");
    EXPECT_EQ(RegistryLib::GetSettingValue("Charts", "Markers", "1"), "0");
    EXPECT_TRUE(RegistryLib::GetAllSettingValues("Empty").empty());
}

TEST_F(SettingsFixture, TextsComeBackExactly)
{
    const char* values[] = {
        "/runs/a,b.gep", " padded ", "@Variant(x)", "quote \" and ' ", "C:\\Runs\\x.gep", "/r/1.gep\t/r/2.gep", "1,5",
        "true",          "",         "a;b=c [x]"};
    int i = 0;
    // Commas, quotes, outer spaces, tabs, backslashes and a leading "@" can mean something to a
    // settings file format, so each text has to survive the round trip unchanged. The marker
    // default shows that the empty text was really stored.
    for (const char* v : values) {
        const QString key = QStringLiteral("k%1").arg(i++);
        RegistryLib::SaveSettingValue("Texts", key, QString::fromUtf8(v));
        EXPECT_EQ(RegistryLib::GetSettingValue("Texts", key, "<none>"), QString::fromUtf8(v)) << v;
    }
}

TEST_F(SettingsFixture, MenuCheckedUnlessTheShellStoredZero)
{
    EXPECT_TRUE(RegistryLib::IsMenuChecked());
    EXPECT_FALSE(RegistryLib::IsMenuUnchecked());
    // The shell writes under its title, which is the library's application.
    shellbase::SettingsStore::Save("Morvane 5.0", "CheckedMenus", "1049", "0");
    EXPECT_FALSE(RegistryLib::IsMenuChecked());
    EXPECT_TRUE(RegistryLib::IsMenuUnchecked());
}

TEST_F(SettingsFixture, RecentListFirstValueCreatesTheList)
{
    RegistryLib::AddToRecentList("ignored", "Scoring_OutputFilePath", "/out/a.txt", 4);
    EXPECT_EQ(Get("Scoring_OutputFilePath", "Pointer"), "1");
    EXPECT_EQ(Get("Scoring_OutputFilePath", "MaxValues"), "4");
    EXPECT_EQ(Get("Scoring_OutputFilePath", "1"), "/out/a.txt");
    for (const char* slot : {"2", "3", "4"})
        EXPECT_EQ(Get("Scoring_OutputFilePath", slot), "") << slot;
}

TEST_F(SettingsFixture, RecentListDropsTheOldestBeyondCapacityAndIgnoresRepeats)
{
    for (const char* v : {"a", "b", "c", "d"})
        RegistryLib::AddToRecentList("", "S", v, 4);
    RegistryLib::AddToRecentList("", "S", "b", 4); // present: nothing changes
    EXPECT_EQ(Get("S", "Pointer"), "4");
    EXPECT_EQ(Get("S", "2"), "b");
    // The list is full, so the values move down one slot and "a" falls out: slots 1 to 4 now hold
    // b, c, d, e. The pointer stays at the capacity.
    RegistryLib::AddToRecentList("", "S", "e", 4);
    EXPECT_EQ(Get("S", "Pointer"), "4");
    EXPECT_EQ(Get("S", "1"), "b");
    EXPECT_EQ(Get("S", "3"), "d");
    EXPECT_EQ(Get("S", "4"), "e");
    EXPECT_GE(RegistryLib::FindInRecentList("", "S", "d"), 0);
    EXPECT_EQ(RegistryLib::FindInRecentList("", "S", "a"), -1);
    // Searching for an empty text finds nothing, although a list that is not full has empty slots.
    EXPECT_EQ(RegistryLib::FindInRecentList("", "S", ""), -1);
}

TEST_F(SettingsFixture, NumberedKeysComeInNumericOrder)
{
    for (int i = 1; i <= 12; ++i)
        RegistryLib::SaveSettingValue("N", QString::number(i), QString::number(i));
    RegistryLib::SaveSettingValue("N", "Pointer", "12");
    const auto pairs = RegistryLib::GetAllSettingValues("N");
    // Twelve numbers and the pointer. The named key comes first although it was saved last, and
    // the numbers follow by value; sorted as text, "10" would come before "2".
    ASSERT_EQ(pairs.size(), 13u);
    EXPECT_EQ(pairs[0].first, "Pointer");
    EXPECT_EQ(pairs[1].first, "1");
    EXPECT_EQ(pairs[10].first, "10");
    EXPECT_EQ(pairs[12].first, "12");
}

TEST_F(SettingsFixture, MruListBehindAComboBox)
{
    QComboBox combo;
    combo.setEditable(true);
    foundation::MruList list;
    list.Init("ScoringOutputPaths", &combo);
    EXPECT_EQ(combo.count(), 0);
    // Init writes the capacity even when the section has no paths yet.
    EXPECT_EQ(Get("ScoringOutputPaths", "MaxValues"), "10");

    // One path more than the capacity of ten, so the oldest, "/p/1", drops out.
    for (int i = 1; i <= 11; ++i)
        list.Add(QStringLiteral("/p/%1").arg(i));
    EXPECT_EQ(list.GetPathList().size(), 10);
    EXPECT_EQ(list.GetPathList().front(), "/p/11");
    EXPECT_FALSE(list.Contains("/p/1"));
    // A path already in the list moves to the front and the count stays the same, unlike
    // AddToRecentList, which leaves a repeated value where it is.
    list.Add("/p/5");
    EXPECT_EQ(list.GetPathList().size(), 10);
    EXPECT_EQ(list.GetPathList().front(), "/p/5");
    EXPECT_EQ(combo.itemText(0), "/p/5");
    EXPECT_EQ(combo.currentText(), "/p/5");

    // A second list over the same section reads the stored paths back.
    QComboBox other;
    foundation::MruList again;
    again.Init("ScoringOutputPaths", &other);
    EXPECT_EQ(again.GetPathList(), list.GetPathList());
}

TEST_F(SettingsFixture, MruListWithAPointerButNoEntriesLeavesTheBoxEmpty)
{
    // The pointer promises three entries but no slot exists; Init must not fill the box with
    // blanks.
    RegistryLib::SaveSettingValue("Broken", "Pointer", "3");
    QComboBox combo;
    foundation::MruList list;
    list.Init("Broken", &combo);
    EXPECT_EQ(combo.count(), 0);
    EXPECT_TRUE(list.GetPathList().isEmpty());
}

TEST_F(SettingsFixture, DefaultFolderPrefersTheRememberedPath)
{
    const QString fallback = foundation::shFolderWrapper::GetDefaultFolder("*.*");
    EXPECT_TRUE(fallback.endsWith("/*.*")) << fallback.toStdString();
    RegistryLib::SaveSettingValue("Folders", "LASTPATH", "/runs/last.gep");
    // The remembered path comes back as it is, without the pattern that the fallback has at its
    // end.
    EXPECT_EQ(foundation::shFolderWrapper::GetDefaultFolder("*.*"), "/runs/last.gep");
}

TEST(shFolderWrapper, UndoOfATextBox)
{
    QLineEdit box;
    EXPECT_FALSE(foundation::shFolderWrapper::TextCanUndo(&box));
    // Uses insert because it can be undone like typing; QLineEdit::setText would clear the undo
    // history.
    box.insert("typed");
    EXPECT_TRUE(foundation::shFolderWrapper::TextCanUndo(&box));
    foundation::shFolderWrapper::TextUndo(&box);
    EXPECT_EQ(box.text(), "");
}

} // namespace
