// A sample opened from the home page is the user's own copy: saving it
// writes the copy in the user's samples folder and never the shipped file.
#include "JourneyFixture.h"

#include "interfaces/CommandIds.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "platform/core/RunFiles.h"
#include "shell/BaseChild.h"
#include "shell/MsgBoxHelper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace journeys {
namespace {

using shell::MsgBoxHelper;

class SampleCopyJourney : public UserSamplesJourney, public testing::WithParamInterface<sampleruns::SampleCase> {};

TEST_P(SampleCopyJourney, SavingASampleWritesTheUsersCopyNeverTheShippedFile)
{
    const QString file = QLatin1String(GetParam().File);
    const QString shipped = QStringLiteral(MRVN_BIN_DIR "/samples/") + file;
    const QByteArray shippedSum = Checksum(shipped);
    ASSERT_FALSE(shippedSum.isEmpty()) << "the samples are not built";

    ASSERT_TRUE(ClickSampleLink(file)) << "no link to " << file.toStdString() << " on the home screen";
    ASSERT_FALSE(Shell().RunWindows().empty());
    shell::BaseChild* window = Shell().RunWindows().back();
    auto run = RunOf(window);
    const QString copy = QDir(m_userFolder).filePath(file);
    // Asserted before anything is changed: a failure here writes nothing.
    ASSERT_EQ(QFileInfo(run->OriginalPath()).absoluteFilePath(), QFileInfo(copy).absoluteFilePath());
    EXPECT_EQ(Checksum(copy), shippedSum) << "the copy starts as the sample";

    // A change, then File > Save.
    ASSERT_TRUE(Evolve(window));
    const long models = run->Models()->Count();
    ASSERT_TRUE(Shell().ClickMenu(cmd::kSave));
    EXPECT_FALSE(run->Changed());

    EXPECT_EQ(Checksum(shipped), shippedSum) << "the shipped sample was written";
    EXPECT_NE(Checksum(copy), shippedSum);
    auto saved = core::RunFiles::OpenRunFile(copy);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->Models()->Count(), models) << "the copy holds the change";

    // The same link again: the copy is open already, nothing else opens.
    const size_t windows = Shell().RunWindows().size();
    ASSERT_TRUE(ClickSampleLink(file));
    EXPECT_EQ(Shell().RunWindows().size(), windows);
    EXPECT_EQ(Checksum(shipped), shippedSum);
}

// Once the user saved changes into the copy, the sample's link asks which to
// open: the copy with its changes, or a fresh copy of the sample as shipped
// beside it; the user's copy is never written over.
TEST_P(SampleCopyJourney, ASavedSampleCanBeHadFreshAgain)
{
    const QString file = QLatin1String(GetParam().File);
    const QString shipped = QStringLiteral(MRVN_BIN_DIR "/samples/") + file;
    const QByteArray shippedSum = Checksum(shipped);
    ASSERT_FALSE(shippedSum.isEmpty()) << "the samples are not built";
    const long shippedModels = core::RunFiles::OpenRunFile(shipped)->Models()->Count();

    // No copy yet: the link makes it and opens it without a question.
    ASSERT_TRUE(QDir(m_userFolder).removeRecursively());
    Shell().m_prompts.clear();
    ASSERT_TRUE(ClickSampleLink(file));
    ASSERT_FALSE(Shell().RunWindows().empty());
    shell::BaseChild* window = Shell().RunWindows().back();
    EXPECT_TRUE(Shell().m_prompts.empty()) << Shell().m_prompts.front().Text.toStdString();
    ASSERT_TRUE(Evolve(window));
    ASSERT_TRUE(Shell().ClickMenu(cmd::kSave));
    const QString copy = QDir(m_userFolder).filePath(file);
    const QByteArray savedSum = Checksum(copy);
    ASSERT_NE(savedSum, shippedSum);
    const long savedModels = RunOf(window)->Models()->Count();
    ASSERT_GT(savedModels, shippedModels);
    Shell().Execute(cmd::kCloseAll);
    ASSERT_TRUE(Shell().WaitFor([] { return Shell().RunWindows().empty(); }));

    struct Step {
        const char* Name;
        long Answer;
        bool Opens;
        bool Fresh;
    };
    const Step steps[] = {
        {"Cancel opens nothing", MsgBoxHelper::AnswerCancel, false, false},
        {"No opens a fresh copy", MsgBoxHelper::AnswerNo, true, true},
        {"Yes opens the user's copy", MsgBoxHelper::AnswerYes, true, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.Name);
        Shell().m_prompts.clear();
        Shell().m_answers = {step.Answer};
        const size_t before = Shell().RunWindows().size();
        ASSERT_TRUE(ClickSampleLink(file));
        ASSERT_EQ(Shell().m_prompts.size(), 1u);
        EXPECT_TRUE(Shell().m_prompts.front().Text.contains(file)) << Shell().m_prompts.front().Text.toStdString();
        EXPECT_TRUE(Shell().m_prompts.front().Text.contains(QStringLiteral("fresh copy")));
        if (!step.Opens) {
            EXPECT_EQ(Shell().RunWindows().size(), before);
            continue;
        }
        ASSERT_EQ(Shell().RunWindows().size(), before + 1);
        auto run = RunOf(Shell().RunWindows().back());
        const QString opened = QFileInfo(run->OriginalPath()).absoluteFilePath();
        if (step.Fresh) {
            EXPECT_NE(opened, QFileInfo(copy).absoluteFilePath());
            EXPECT_EQ(QFileInfo(opened).absolutePath(), QFileInfo(copy).absolutePath());
            EXPECT_EQ(Checksum(opened), shippedSum) << "the fresh copy is the sample as shipped";
            EXPECT_EQ(run->Models()->Count(), shippedModels);
        } else {
            EXPECT_EQ(opened, QFileInfo(copy).absoluteFilePath());
            EXPECT_EQ(run->Models()->Count(), savedModels);
        }
        EXPECT_EQ(Checksum(copy), savedSum) << "the user's copy was written over";
        EXPECT_EQ(Checksum(shipped), shippedSum);
    }
}

INSTANTIATE_TEST_SUITE_P(Samples, SampleCopyJourney, testing::ValuesIn(sampleruns::kSamples), sampleruns::CaseName);

} // namespace
} // namespace journeys
