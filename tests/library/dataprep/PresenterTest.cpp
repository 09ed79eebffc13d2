// The rules of the data-preparation dialogs, without widgets, on a small
// prepared run and on the run file behind it.
#include "interfaces/IDataSet.h"
#include "interfaces/IDataSetTransform.h"
#include "interfaces/IRunParameters.h"
#include "interfaces/MrvnError.h"
#include "library/dataprep/ClassMergingPresenter.h"
#include "library/dataprep/MappingPresenters.h"
#include "library/dataprep/PartitionPresenter.h"
#include "library/dataprep/SmallDialogs.h"
#include "library/foundation/RegistryLib.h"
#include "library/foundation/RunHelper.h"
#include "platform/core/Run.h"
#include "platform/core/runfile/ReplacedTables.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/core/runfile/SqliteDb.h"
#include "platform/datalib/WorkFile.h"
#include "support/PreparedRunFixture.h"
#include "support/FileDigest.h"

#include <QFile>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace dataprep;
using foundation::RunHelper;
using prepfixture::PreparedRun;
namespace keys = runfile::keys;

// Builds a fresh prepared run for nearly each check, drives one presenter through the calls its
// dialog would make, then compares the presenter's texts with the run's parameters, data sets or
// file bytes. Where a test needs other data, it rewrites tables through SqliteDb before making the
// presenter, and calls ReloadDataSets when the data sets the run holds must follow. Tests of
// stopping hand the presenter a runner, which receives the work and calls it with a progress
// function and a "go on?" function. Parameters are read with -1 as the fallback, so a key that is
// not stored differs from a stored 0.
long Param(IRun& run, const char* key) { return RunHelper::GetParam(QLatin1String(key), &run, -1).toLongLong(); }

// ------------------------------------------------------------ partition

TEST(PartitionPresenter, ShowsTheCurrentSplitAndTheClasses)
{
    PreparedRun prepared;
    PartitionPresenter p(prepared.Run.get());
    EXPECT_EQ(8, p.Records());
    EXPECT_EQ(2, p.Variables());
    // The slider counts training records, so 6 of 8 gives 75% in one alternate text and 25% in the
    // other. The class texts count both sets together: 4 and 4 of the 8 records.
    EXPECT_EQ(6, p.SliderValue());
    EXPECT_EQ("6", p.TrainingText().toStdString());
    EXPECT_EQ("2", p.ValidationText().toStdString());
    EXPECT_EQ("75%", p.TrainingAlternate().toStdString());
    EXPECT_EQ("25%", p.ValidationAlternate().toStdString());
    EXPECT_TRUE(p.ShowsClasses());
    EXPECT_EQ("50% (4)", p.NegativeText().toStdString());
    EXPECT_EQ("50% (4)", p.PositiveText().toStdString());
    EXPECT_TRUE(p.DefaultEnabled());
}

// One typing into one box. Box 1 is the training size and 2 the validation size; Slider is in
// records even when Percentages is set, so 25 typed as a training percentage expects 2 of the 8
// records.
struct TypingCase {
    const char* Name;
    bool Percentages;
    int Box;
    const char* Typed;
    long Slider;
    const char* Training;
    const char* Validation;
};

// Typing is followed at once but not corrected: the typed text stays in its box, and the slider
// and the other box are worked out from it. Correction belongs to EnterTraining and Ok, which have
// their own tests below.
TEST(PartitionPresenter, TypedSizesMoveTheSliderAndTheOtherBox)
{
    const TypingCase cases[] = {
        {"count in the training box", false, 1, "5", 5, "5", "3"},
        {"count in the validation box", false, 2, "3", 5, "5", "3"},
        {"percentage in the training box", true, 1, "25", 2, "25", "75"},
        {"percentage in the validation box", true, 2, "25", 6, "75", "25"},
        {"a count above every record stops at the end", false, 1, "20", 8, "20", "-12"},
        {"not a number", false, 1, "abc", 0, "0", "8"},
    };
    // A validation percentage of 25 leaves 75 for training, which is 6 records. A count of 20
    // stops the slider at 8, yet the other box still shows the plain difference, 8 - 20 = -12.
    // Text that is no number counts as 0, leaving 8 for validation.
    for (const TypingCase& c : cases) {
        SCOPED_TRACE(c.Name);
        PreparedRun prepared;
        PartitionPresenter p(prepared.Run.get());
        // The unit is set before typing, since the same text means records or percent depending on
        // it.
        p.SetPercentages(c.Percentages);
        p.TypeText(c.Box, QString::fromLatin1(c.Typed));
        EXPECT_EQ(c.Slider, p.SliderValue());
        EXPECT_EQ(c.Training, p.TrainingText().toStdString());
        EXPECT_EQ(c.Validation, p.ValidationText().toStdString());
    }
}

// The minimum is kept in records whichever unit is shown, and it is applied when the box is
// entered, not while a digit is typed.
TEST(PartitionPresenter, EnterKeepsAtLeastTwoTrainingRecords)
{
    PreparedRun prepared;
    PartitionPresenter p(prepared.Run.get());
    p.TypeText(1, QStringLiteral("1"));
    p.EnterTraining();
    EXPECT_EQ("2", p.TrainingText().toStdString());
    EXPECT_EQ(2, p.SliderValue());
    // The same floor seen through percentages: 0 typed would mean no training records, and the
    // raise to 2 records comes back as 2 / 8 = 25.
    p.SetPercentages(true);
    p.TypeText(1, QStringLiteral("0"));
    p.EnterTraining();
    EXPECT_EQ("25", p.TrainingText().toStdString()); // 2 of 8 records
}

// No Ok is called here: a method or unit chosen in the dialog reaches the run's parameters by the
// click alone. That is why a stopped Ok, tested further down, has settings to put back.
TEST(PartitionPresenter, MethodsAndPercentagesAreStoredAtOnce)
{
    PreparedRun prepared;
    PartitionPresenter p(prepared.Run.get());
    p.SetMethod(PartitionPresenter::OddsEvens);
    EXPECT_EQ(PartitionPresenter::OddsEvens, Param(*prepared.Run, keys::kPartitionType));
    // Odds and evens fixes the split at half, 4 of 8, so the size cannot be edited until another
    // method is chosen.
    EXPECT_EQ(4, p.SliderValue());
    EXPECT_FALSE(p.SizeEnabled());
    p.SetMethod(PartitionPresenter::RandomShuffle);
    EXPECT_TRUE(p.SizeEnabled());
    p.SetPercentages(true);
    EXPECT_EQ(1, Param(*prepared.Run, keys::kPartitionShowPercentage));
    // Going to Random Shuffle kept the 4 records of the previous method. With percentages on, the
    // box shows 50 and the alternate text changes over to the count.
    EXPECT_EQ("50", p.TrainingText().toStdString());
    EXPECT_EQ("4", p.TrainingAlternate().toStdString());
    // The next opening starts in percentages with the stored method.
    PartitionPresenter again(prepared.Run.get());
    EXPECT_TRUE(again.Percentages());
    EXPECT_EQ(PartitionPresenter::RandomShuffle, again.MethodCode());
}

// The slider stops at the end while typing, and Ok must likewise store a size the run can hold.
// The two halves go from a 6/2 split to no validation set, and from there back to two sets.
TEST(PartitionPresenter, OkSplitsTheRunAndBoundsTheTrainingSize)
{
    PreparedRun prepared;
    auto& run = *prepared.Run;
    PartitionPresenter p(&run);
    p.SetMethod(PartitionPresenter::Partitions);
    p.TypeText(1, QStringLiteral("20")); // more than every record
    QString message;
    ASSERT_TRUE(p.Ok(message)) << message.toStdString();
    EXPECT_EQ(8, run.GetDataset(IRun::kTraining)->Rows());
    // With 8 of 8 records in training nothing is left for validation, so the set itself goes and
    // the use-test-set parameter falls to 0 with it.
    EXPECT_FALSE(run.HasTestingSet());
    EXPECT_EQ(0, Param(run, keys::kUseTestSet));
    EXPECT_EQ(8, Param(run, keys::kTrainSamples));

    // A new presenter on the run that now has one set only: the split has to create the validation
    // set again, not just move records between two existing ones.
    PartitionPresenter second(&run);
    second.SetMethod(PartitionPresenter::Partitions);
    second.TypeText(1, QStringLiteral("5"));
    ASSERT_TRUE(second.Ok(message));
    EXPECT_EQ(5, run.GetDataset(IRun::kTraining)->Rows());
    EXPECT_EQ(3, run.GetDataset(IRun::kValidation)->Rows());
    // Original indices count from 1. Partitions keeps the record order, so records 1 to 5 train
    // and the first validation row is record 6.
    EXPECT_EQ(6, run.GetDataset(IRun::kValidation)->GetRowOriginalIndex(0));
    EXPECT_EQ(1, Param(run, keys::kUseTestSet));
}

// A Cancel heard once the partition is committed, while the old tables are
// dropped (in a run file large enough for them to go on a thread of their
// own, and kept from going by a read of the file until the Cancel): the
// partition stands, and the run reads and keeps the new data sets.
TEST(PartitionPresenter, ACancelOnceCommittedKeepsThePartition)
{
    PreparedRun prepared;
    auto& run = *prepared.Run;
    const std::string path = run.Path().toStdString();
    {
        // The block closes this connection before the presenter starts, so that the padding is
        // committed and no writer of the test's own is left on the file.
        runfile::SqliteDb db(path, runfile::SqliteDb::Mode::ReadWrite);
        db.Exec("CREATE TABLE Padding (b BLOB)");
        // Shifting by 20 turns the byte limit into whole mebibytes, and 2 more put the file above
        // it: a limit of 8 MiB would give 10 blobs. Tied to the constant, the test still reaches
        // the threaded drop if the limit is changed.
        const int megabytes = static_cast<int>(datalib::workfile::kDropHereUpTo >> 20) + 2;
        // The recursive query counts from 1 up to megabytes, and each counted row inserts one blob
        // of 1048576 bytes, which is 1 MiB.
        db.Exec("WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < " + std::to_string(megabytes)
                + ") INSERT INTO Padding SELECT zeroblob(1048576) FROM n");
    }
    PartitionPresenter p(&run);
    p.SetMethod(PartitionPresenter::Partitions);
    p.TypeText(1, QStringLiteral("5"));
    // Holds the read that blocks the drop. Whether it is engaged also tells the two functions
    // below that the commit has been reported, so they need no separate flag.
    std::optional<runfile::SqliteDb> reading;
    int askedOnceCommitted = 0;
    p.SetRunner([&](const PartitionPresenter::Work& work) {
        const auto progress = [&](double share) {
            // Only the share 1.0 counts as the sign of the commit, and a reader already open is
            // kept instead of being opened twice.
            if (share < 1.0 || reading)
                return;
            reading.emplace(path, runfile::SqliteDb::Mode::ReadOnly);
            reading->Begin();
            // The transaction needs a real read to hold the file: a plain BEGIN in SQLite takes no
            // lock until a statement touches the database.
            reading->Exec("SELECT COUNT(*) FROM TrainingSet");
        };
        return work(progress, [&] {
            // Until the reader is open the partition is not committed, and a no at that point
            // would stop it. Answering yes lets the work reach the stage under test.
            if (!reading)
                return true;
            ++askedOnceCommitted;
            // The read is released before the no is returned. Kept open, it would go on blocking
            // the drop of the old tables, and the check for leftover tables at the end could not
            // hold.
            reading->Rollback();
            reading.reset();
            return false;
        });
    });
    QString message;
    // Ok answers true although the runner's last word was no: after the commit a stop has nothing
    // left to undo.
    ASSERT_TRUE(p.Ok(message)) << message.toStdString();
    EXPECT_EQ(1, askedOnceCommitted);
    EXPECT_EQ(5, run.GetDataset(IRun::kTraining)->Rows());
    EXPECT_EQ(3, run.GetDataset(IRun::kValidation)->Rows());
    EXPECT_EQ(5, Param(run, keys::kTrainSamples));
    EXPECT_EQ(3, Param(run, keys::kTestSamples));
    runfile::SqliteDb db(path, runfile::SqliteDb::Mode::ReadOnly);
    // No replaced table is still waiting to be dropped, so the Cancel did not leave the clean-up
    // half done.
    EXPECT_EQ(std::vector<std::string>{}, runfile::ReplacedTables(db));
}

// Every setting of the run, as key, type code and value.
std::vector<std::string> Settings(IRun& run)
{
    std::vector<std::string> settings;
    IRunParameters* parameters = run.Parameters();
    // The list follows the order of Keys, and callers compare whole vectors, so an added, removed
    // or reordered key shows up just as a changed value does.
    for (const QString& key : parameters->Keys()) {
        const RunParameter p = parameters->ItemByKey(key);
        // The type code and the variant's type name are included because the text alone can hide a
        // change: the number 1 and the string "1" read the same.
        settings.push_back(key.toStdString() + " " + std::to_string(p.Type) + " " + p.Value.typeName() + " "
                           + p.Value.toString().toStdString());
    }
    return settings;
}

// A partition stopped at any of its questions (as the wait form's Cancel
// stops it) changes nothing: neither the data sets nor a setting, the
// method, percentages and Default's choices made in the dialog included.
// Let go to the end, the same partition stores those choices.
TEST(PartitionPresenter, AStoppedPartitionLeavesEverySettingAsItWas)
{
    // Makes the dialog's choices on a presenter. They reach the run's parameters at once, so a
    // snapshot of the settings meant for comparison has to be taken before this is called.
    const auto choose = [](PartitionPresenter& p) {
        p.Default(); // Random Shuffle and the suggested size
        p.SetPercentages(true);
        p.SetMethod(PartitionPresenter::RandomShuffle);
    };
    // The first pass answers yes throughout and only counts how often the work asks. The second
    // pass then stops a new run at each of those questions in turn, so the test follows the work
    // if questions are added to it.
    long questions = 0;
    {
        PreparedRun prepared;
        PartitionPresenter p(prepared.Run.get());
        choose(p);
        p.SetRunner([&](const PartitionPresenter::Work& work) {
            // The empty braces pass no progress function; only the questions matter here.
            return work({}, [&] {
                ++questions;
                return true;
            });
        });
        QString message;
        ASSERT_TRUE(p.Ok(message)) << message.toStdString();
        EXPECT_EQ(PartitionPresenter::RandomShuffle, Param(*prepared.Run, keys::kPartitionType));
        EXPECT_EQ(1, Param(*prepared.Run, keys::kPartitionShowPercentage));
    }
    // Without a single question the loop below would run zero times and the test would pass
    // without checking anything.
    ASSERT_GT(questions, 0);
    long stopped = 0;
    for (long k = 1; k <= questions; ++k) {
        SCOPED_TRACE(testing::Message() << "no at question " << k << " of " << questions);
        PreparedRun prepared;
        auto& run = *prepared.Run;
        // Taken before the choices are made, so that what is compared after the stop is the state
        // from before the dialog was touched.
        const std::vector<std::string> before = Settings(run);
        // The run must not start with the method that the choices set, or a setting that was not
        // put back would go unnoticed.
        ASSERT_NE(PartitionPresenter::RandomShuffle, Param(run, keys::kPartitionType));
        PartitionPresenter p(&run);
        choose(p);
        long asked = 0;
        // The no comes at question k and holds for later ones: with k = 3 the answers are yes,
        // yes, no, no. With k = 1 the first question already stops the work.
        p.SetRunner([&](const PartitionPresenter::Work& work) { return work({}, [&] { return ++asked < k; }); });
        QString message;
        if (p.Ok(message))
            continue; // stopped once committed: the partition stands
        // Counts the runs that were really stopped. The check after the loop needs at least one,
        // since a partition that ignored each no would otherwise pass through the continue above.
        ++stopped;
        // The order of checks matters: settings and sets are compared here, before the second Ok
        // changes them for good.
        EXPECT_EQ(before, Settings(run));
        EXPECT_EQ(6, run.GetDataset(IRun::kTraining)->Rows());
        EXPECT_EQ(2, run.GetDataset(IRun::kValidation)->Rows());
        // OK again, not stopped: the choices come with the partition.
        p.SetRunner({});
        // The run's settings were put back, yet the presenter still holds its own choices, and
        // this second Ok stores them along with the split.
        ASSERT_TRUE(p.Ok(message)) << message.toStdString();
        EXPECT_EQ(PartitionPresenter::RandomShuffle, Param(run, keys::kPartitionType));
        EXPECT_EQ(1, Param(run, keys::kPartitionShowPercentage));
    }
    EXPECT_GT(stopped, 0);
}

// A refusal differs from a stop: here Ok itself finds the chosen training set unusable, and the
// method and unit clicked before remain stored, while the split stays at 6 and 2.
TEST(PartitionPresenter, AConstantTrainingResponseIsRefusedAndNothingChanges)
{
    PreparedRun prepared;
    auto& run = *prepared.Run;
    {
        runfile::SqliteDb db(run.Path().toStdString(), runfile::SqliteDb::Mode::ReadWrite);
        db.Exec("UPDATE TrainingSet SET d2 = 0 WHERE row <= 2");
    }
    // The run holds its data sets in memory, so the change made in the file counts only once they
    // are read again.
    run.ReloadDataSets();
    ASSERT_NE(PartitionPresenter::Partitions, Param(run, keys::kPartitionType));
    PartitionPresenter p(&run);
    p.SetMethod(PartitionPresenter::Partitions);
    // Switched on and off again, so the unit ends at 0 by way of clicks. Param would give -1 if
    // the key were not stored, so the 0 checked below is a stored value.
    p.SetPercentages(true);
    p.SetPercentages(false);
    p.TypeText(1, QStringLiteral("1")); // raised to 2 by OK: records 1 and 2, both of class 0
    QString message;
    EXPECT_FALSE(p.Ok(message));
    // The choices clicked stay stored: the dialog is still open, and a
    // Cancel now keeps them as it keeps every click.
    EXPECT_EQ(PartitionPresenter::Partitions, Param(run, keys::kPartitionType));
    EXPECT_EQ(0, Param(run, keys::kPartitionShowPercentage));
    // The argument is the number of kinds of class found; records 1 and 2 are both of class 0, so
    // it is 1. Passing 0 picks the other wording, the one about a constant response.
    EXPECT_EQ(PartitionPresenter::ConstantResponseMessage(1), message);
    EXPECT_TRUE(message.contains(QStringLiteral("only 1 kind of class in the Training dataset.\r\n\r\nPlease")));
    EXPECT_EQ(6, run.GetDataset(IRun::kTraining)->Rows());
    EXPECT_EQ(2, run.GetDataset(IRun::kValidation)->Rows());
    EXPECT_TRUE(PartitionPresenter::ConstantResponseMessage(0).contains(QStringLiteral("is a constant")));
}

// One call of AdjustedSamples. Selection goes in and may come back changed, which is why
// SelectionAfter stands beside the expected sample count.
struct SamplesCase {
    long Selection;
    long N;
    long Before;
    long Minority;
    long Samples;
    long SelectionAfter;
};

// How the sample count follows a new set of N records. With 500 before, selection 1 keeps 500 of
// 800, but with N = 400 it takes 400 and falls back to selection 0. Selection 5 gives twice the
// minority, 2 * 300 = 600. For N = 7, selection 7 gives half rounded up, 4, and selection 8 half
// rounded down, 3, though for N = 1 it still gives 1.
TEST(PartitionPresenter, SamplingFollowsTheNewSets)
{
    const SamplesCase cases[] = {
        {0, 300, 500, 0, 300, 0}, {1, 800, 500, 0, 500, 1}, {1, 400, 500, 0, 400, 0}, {6, 500, 500, 0, 500, 0},
        {2, 800, 500, 0, 500, 2}, {3, 400, 500, 0, 400, 3}, {4, 500, 500, 0, 500, 4}, {5, 900, 900, 300, 600, 5},
        {7, 7, 0, 0, 4, 7},       {8, 7, 0, 0, 3, 8},       {7, 8, 0, 0, 4, 7},       {8, 8, 0, 0, 4, 8},
        {7, 1, 0, 0, 1, 7},       {8, 1, 0, 0, 1, 8},       {9, 7, 0, 0, 3, 9},       {10, 8, 0, 0, 4, 10},
    };
    for (const SamplesCase& c : cases) {
        // A copy, because AdjustedSamples changes its first argument and the table is const.
        long selection = c.Selection;
        EXPECT_EQ(c.Samples, PartitionPresenter::AdjustedSamples(selection, c.N, c.Before, c.Minority))
            << "selection " << c.Selection << ", n " << c.N;
        EXPECT_EQ(c.SelectionAfter, selection);
    }
}

// Default and Original only move the dialog's state here; Ok is not called, so the run keeps its
// 6/2 split and Original can return to it.
TEST(PartitionPresenter, DefaultAndOriginal)
{
    PreparedRun prepared;
    auto& run = *prepared.Run;
    PartitionPresenter p(&run);
    p.Default();
    // 8 records: the validation set would hold fewer than 10, so all train.
    EXPECT_EQ(8, p.SliderValue());
    EXPECT_EQ(PartitionPresenter::RandomShuffle, p.MethodCode());
    EXPECT_FALSE(p.UseMiniBatch());
    p.Original();
    // Back to the split the run holds, 6 and 2, together with the Partitions method, which undoes
    // the method set by Default as well as the size.
    EXPECT_EQ(6, p.SliderValue());
    EXPECT_EQ("2", p.ValidationText().toStdString());
    EXPECT_EQ(PartitionPresenter::Partitions, p.MethodCode());

    // A run of category 3 does not offer Default at all, unlike the fixture's usual run, where the
    // first test finds it enabled.
    PreparedRun logic(3);
    EXPECT_FALSE(PartitionPresenter(logic.Run.get()).DefaultEnabled());
}

// ------------------------------------------------------------ normalisation

struct NormalizationCase {
    // One attempt at Ok. An empty Message stands for success; otherwise it is the refusal
    // expected.
    long Type;
    const char* Min;
    const char* Max;
    const char* Message;
};

// Only type 3 looks at the two range texts: it needs numbers in both and a maximum strictly above
// the minimum, so 5 and 5 are refused. Type 2 passes with 9 and 1, and type 0 with both boxes
// empty.
TEST(NormalizationPresenter, RangeChecksAndStoredChoice)
{
    const NormalizationCase cases[] = {
        {3, "x", "6", "Invalid new minimum value."},
        {3, "5", "", "Invalid new maximum value."},
        {3, "5", "5", "The value for the new maximum must be greater than the min."},
        {3, "5", "6", ""},
        {2, "9", "1", ""},
        {0, "", "", ""},
    };
    for (const NormalizationCase& c : cases) {
        SCOPED_TRACE(c.Type);
        PreparedRun prepared;
        NormalizationPresenter p(prepared.Run.get());
        p.SetType(c.Type);
        p.SetMinText(QString::fromLatin1(c.Min));
        p.SetMaxText(QString::fromLatin1(c.Max));
        QString message;
        // A first character of zero means an empty C string, so this reads as "no message
        // expected, so Ok must succeed".
        EXPECT_EQ(*c.Message == 0, p.Ok(message));
        EXPECT_EQ(c.Message, message.toStdString());
        // After a refusal the parameter is still 0, the run's earlier value. The type is therefore
        // stored by Ok and not by SetType, unlike the method of a partition, which is stored on
        // the click.
        EXPECT_EQ(*c.Message == 0 ? c.Type : 0, Param(*prepared.Run, keys::kNormalizationType));
    }
}

// Of the five run categories, 1 and 4 leave the response out of the normalisation; 0, 2 and 3
// include it.
TEST(NormalizationPresenter, IncludesTheResponseOutsideClassLikeRuns)
{
    for (const auto& [category, include] : std::vector<std::pair<long, long>>{{0, 1}, {1, 0}, {2, 1}, {3, 1}, {4, 0}}) {
        PreparedRun prepared(category);
        EXPECT_EQ(include, NormalizationPresenter(prepared.Run.get()).IncludeResponse()) << category;
    }
}

// ------------------------------------------------------------ change data set

TEST(ChangeDataSetPresenter, ChoicesAreRememberedAndATimeSeriesRunChangesItsSeries)
{
    PreparedRun prepared;
    {
        // The block destroys this presenter before the next one is made. What the second one shows
        // must therefore have been kept outside the presenter, although no Ok was called.
        ChangeDataSetPresenter p(prepared.Run.get());
        EXPECT_EQ("Change Dataset", p.Caption().toStdString());
        p.SetDataSet(ChangeDataSetPresenter::Original);
        p.SetSource(ChangeDataSetPresenter::ExcelAndDatabases);
    }
    ChangeDataSetPresenter again(prepared.Run.get());
    EXPECT_EQ(ChangeDataSetPresenter::Original, again.WhatDataSet());
    EXPECT_EQ(ChangeDataSetPresenter::ExcelAndDatabases, again.DataSourceType());
    EXPECT_EQ("location=changedataset&what=100&ds=1", again.HelpContext().toStdString());

    PreparedRun series(2);
    ChangeDataSetPresenter t(series.Run.get());
    EXPECT_EQ(ChangeDataSetPresenter::Training, t.WhatDataSet());
    EXPECT_EQ("Time Series", t.TrainingCaption().toStdString());
    // On a time series run the choice of the validation set has no effect: the answer stays at
    // Training, which here stands for the series.
    t.SetDataSet(ChangeDataSetPresenter::Validation);
    EXPECT_EQ(ChangeDataSetPresenter::Training, t.WhatDataSet());
}

// ------------------------------------------------------------ class merging

TEST(ClassMergingPresenter, ATwoClassResponseIsNotOffered)
{
    PreparedRun prepared;
    ClassMergingPresenter p(prepared.Run.get());
    QString message;
    // Init is the gate of this dialog: false means it must not be shown, and the message says why.
    EXPECT_FALSE(p.Init(message));
    EXPECT_EQ("This feature is only available when the response variable has more than 2 classes.",
              message.toStdString());
}

// A regression run whose response is x (eight values, one per record).
TEST(ClassMergingPresenter, NumericResponseOffersDiscretisationInsideItsRange)
{
    PreparedRun prepared(0);
    auto& run = *prepared.Run;
    // Make x the response by writing its values into y: 1 2 0 4 5 6 | 7 8.
    run.BeginDataEdit();
    run.CommitDataEdit();
    {
        runfile::SqliteDb db(run.Path().toStdString(), runfile::SqliteDb::Mode::ReadWrite);
        // Column d0 holds x and d2 the response. Both tables are rewritten, because the classes
        // are counted over the two sets together.
        db.Exec("UPDATE TrainingSet SET d2 = d0");
        db.Exec("UPDATE TestingSet SET d2 = d0");
        // The old response had named classes. With its category rows left in place, the new values
        // would still be described by the two old classes.
        db.Exec("DELETE FROM DataSetColumnCategories WHERE Name = 'd2'");
    }
    run.ReloadDataSets();
    ClassMergingPresenter p(&run);
    QString message;
    ASSERT_TRUE(p.Init(message));
    // The missing x was stored as 0, which makes the values 1 2 0 4 5 6 and 7 8: eight different
    // ones.
    EXPECT_EQ(8, p.ClassCount());
    // 8 classes for 6 training records: more than a quarter, so no merging.
    EXPECT_FALSE(p.MergingEnabled());
    EXPECT_FALSE(p.Merging());
    // Kind 3 takes the threshold from the typed text; kind 0, used further down, replaces it with
    // a computed one.
    p.SelectThresholdKind(3);
    // The range is open at both ends and comes from the training records alone: their smallest
    // value is 0, so 0 itself is refused, and the upper end is 6 although validation reaches 8.
    p.TypeThreshold(QStringLiteral("0"));
    EXPECT_FALSE(p.Ok(message));
    EXPECT_EQ("Threshold out of range: Please enter a value between (0, 6).", message.toStdString());
    // A letter cannot be part of a number, so the text before it stays. A lone minus is accepted
    // because it may be the start of a negative number; refusing it would make such a number
    // impossible to type.
    p.TypeThreshold(QStringLiteral("q"));
    EXPECT_EQ("0", p.ThresholdText().toStdString());
    p.TypeThreshold(QStringLiteral("-"));
    EXPECT_EQ("-", p.ThresholdText().toStdString());
    p.SelectThresholdKind(0);
    // (1 + 2 + 0 + 4 + 5 + 6) / 6 = 3, with the validation records 7 and 8 left out.
    EXPECT_EQ("3", p.ThresholdText().toStdString()); // the training average
    ASSERT_TRUE(p.Ok(message)) << message.toStdString();
    const auto training = run.GetDataset(IRun::kTraining);
    std::vector<double> y;
    for (int r = 0; r < training->Rows(); ++r)
        y.push_back(training->GetItem(2, r));
    // Split at 3, the training values 1 2 0 become class 0 and 4 5 6 become class 1.
    EXPECT_EQ((std::vector<double>{0, 0, 0, 1, 1, 1}), y);
    EXPECT_EQ(1, Param(run, keys::kDiscretization));
    EXPECT_EQ(0, Param(run, keys::kMerging));
}

// The statistics grid shows its figures in the general form (15 significant
// digits), as the copy gives them. The response is x / 7: 1/7 2/7 0 4/7 5/7
// 6/7 | 1 8/7.
TEST(ClassMergingPresenter, StatisticsShowTheGeneralForm)
{
    PreparedRun prepared(0);
    auto& run = *prepared.Run;
    {
        runfile::SqliteDb db(run.Path().toStdString(), runfile::SqliteDb::Mode::ReadWrite);
        // Dividing by 7.0 forces real arithmetic; dividing whole numbers by 7 in SQLite would cut
        // the fractions off and leave nothing to round.
        db.Exec("UPDATE TrainingSet SET d2 = d0 / 7.0");
        db.Exec("UPDATE TestingSet SET d2 = d0 / 7.0");
        db.Exec("DELETE FROM DataSetColumnCategories WHERE Name = 'd2'");
    }
    run.ReloadDataSets();
    ClassMergingPresenter p(&run);
    QString message;
    ASSERT_TRUE(p.Init(message)) << message.toStdString();
    // Only the first four of the six rows are compared. The maximum is 6/7 and the average 3/7,
    // both from training: the validation set's 8/7 would have been a larger maximum.
    const auto& shown = p.Statistics();
    ASSERT_EQ(shown.size(), 6u);
    const struct {
        const char* Caption;
        const char* Shown;
    } cells[] = {
        {"Type", "Numeric"},
        {"Minimum", "0"},
        {"Maximum", "0.857142857142857"},
        {"Average", "0.428571428571429"},
    };
    for (std::size_t i = 0; i < std::size(cells); ++i) {
        EXPECT_EQ(shown[i].first, QLatin1String(cells[i].Caption));
        EXPECT_EQ(shown[i].second, QLatin1String(cells[i].Shown)) << cells[i].Caption;
    }
    // The copied text puts a tab between caption and figure and ends each line with a carriage
    // return and line feed, with the same rounded figure as the grid.
    EXPECT_TRUE(p.StatisticsText().contains(QStringLiteral("Maximum\t0.857142857142857\r\n")));
}

// The statistics of a numeric response are worked out through the runner
// (off the window's thread in the dialog): a stop asked for before or while
// they are worked out leaves Init false without a message; a runner that
// lets them end gives the figures worked out here and now.
TEST(ClassMergingPresenter, TheStatisticsGoThroughTheRunnerAndAStopEndsInitQuietly)
{
    const struct {
        const char* Name;
        int AnswersBeforeStop; // the go-on questions answered yes; -1: all
        bool Ready;
    } cases[] = {
        {"stopped before it began", 0, false},
        {"stopped while it ran", 1, false},
        {"let to its end", -1, true},
    };
    for (const auto& c : cases) {
        PreparedRun prepared(0);
        auto& run = *prepared.Run;
        {
            runfile::SqliteDb db(run.Path().toStdString(), runfile::SqliteDb::Mode::ReadWrite);
            db.Exec("UPDATE TrainingSet SET d2 = d0 / 7.0");
            db.Exec("UPDATE TestingSet SET d2 = d0 / 7.0");
            db.Exec("DELETE FROM DataSetColumnCategories WHERE Name = 'd2'");
        }
        run.ReloadDataSets();
        // The reference presenter has no runner set, so its figures are worked out directly. Both
        // presenters read the same run, which lets the last case compare them exactly.
        ClassMergingPresenter here(&run);
        QString message;
        ASSERT_TRUE(here.Init(message)) << message.toStdString();

        ClassMergingPresenter p(&run);
        int runs = 0, asked = 0;
        std::vector<double> shares;
        p.SetRunner([&](const ClassMergingPresenter::Work& work) {
            ++runs;
            // With 0 the first question is answered no; with 1 the first is answered yes and the
            // second no. The negative value short-circuits, so asked does not move and the work
            // runs to its end.
            return work([&](double share) { shares.push_back(share); },
                        [&] { return c.AnswersBeforeStop < 0 || asked++ < c.AnswersBeforeStop; });
        });
        // The message starts filled, so finding it empty after a stop proves that Init cleared it
        // and did not merely leave it alone.
        message = QStringLiteral("left over");
        EXPECT_EQ(p.Init(message), c.Ready) << c.Name;
        EXPECT_EQ(runs, 1) << c.Name;
        // The work tells a single share, 0.0, in the three cases alike: it is told before the
        // first question, and a finished run does not tell 1.0 afterwards.
        EXPECT_EQ(shares, std::vector<double>{0.0}) << c.Name;
        if (c.Ready) {
            EXPECT_EQ(p.Statistics(), here.Statistics()) << c.Name;
            EXPECT_EQ(p.ThresholdText(), here.ThresholdText()) << c.Name;
        } else {
            EXPECT_TRUE(message.isEmpty()) << c.Name << ": " << message.toStdString();
        }
    }
}

// The counterpart of the numeric tests: with a categorical response, discretisation is off and
// merging is on. The class singled out becomes 1 and the rest become 0.
TEST(ClassMergingPresenter, ACategoricalResponseIsMergedAroundTheSingledOutClass)
{
    PreparedRun prepared;
    auto& run = *prepared.Run;
    {
        // The colour becomes the response: swap columns by rewriting y.
        runfile::SqliteDb db(run.Path().toStdString(), runfile::SqliteDb::Mode::ReadWrite);
        db.Exec("UPDATE TrainingSet SET d2 = d1");
        db.Exec("UPDATE TestingSet SET d2 = d1");
        // The response's own categories must go before the colour's are renamed to d2. In the
        // other order this deletion would take the renamed rows too, and the response would have
        // no class names.
        db.Exec("DELETE FROM DataSetColumnCategories WHERE Name = 'd2'");
        db.Exec("UPDATE DataSetColumnCategories SET Name = 'd2' WHERE Name = 'd1'");
        db.Exec("UPDATE DataSetColumn SET IsNominal = 1 WHERE ColumnIndex = 2");
    }
    run.ReloadDataSets();
    ClassMergingPresenter p(&run);
    QString message;
    ASSERT_TRUE(p.Init(message));
    EXPECT_FALSE(p.DiscretizationEnabled());
    EXPECT_TRUE(p.Merging());
    EXPECT_EQ((QStringList{QStringLiteral("red"), QStringLiteral("green"), QStringLiteral("blue")}), p.ClassList());
    EXPECT_EQ("Categorical", p.Statistics().at(0).second.toStdString());
    // Class figures count both sets: red has 3 of the 8 records.
    EXPECT_EQ("37.5% (3)", p.Statistics().at(1).second.toStdString());
    // The index counts from 0 in the class list, so 2 is blue, which has one record in training
    // and one in validation: 2 of 8 is 25%.
    p.SelectClass(2);
    EXPECT_EQ("25% (2)", p.SingledOutCounts().toStdString());
    ASSERT_TRUE(p.Ok(message)) << message.toStdString();
    std::vector<double> y;
    const auto training = run.GetDataset(IRun::kTraining);
    for (int r = 0; r < training->Rows(); ++r)
        y.push_back(training->GetItem(2, r));
    // Training reads red green blue red green red, so only the third record belongs to the
    // singled-out class.
    EXPECT_EQ((std::vector<double>{0, 0, 1, 0, 0, 0}), y);
    EXPECT_EQ("blue", run.PositiveClass().toStdString());
    EXPECT_EQ(1, Param(run, keys::kMerging));
}

// ------------------------------------------------------------ categories

TEST(CategoryMappingPresenter, ShowsEditsPastesAndDefaultsTheCategories)
{
    PreparedRun prepared;
    auto& run = *prepared.Run;
    CategoryMappingPresenter p(&run);
    QString message;
    ASSERT_TRUE(p.Init(message));
    EXPECT_EQ(1, p.VariableCount());
    EXPECT_EQ("colour", p.Name().toStdString());
    // Red, green and blue have 3, 3 and 2 of the 8 records, training and validation together,
    // hence 37.5% for the first row and 25% for the last.
    ASSERT_EQ(3u, p.Rows().size());
    EXPECT_EQ("37.5%", p.Rows()[0].Percentage.toStdString());
    EXPECT_EQ("25%", p.Rows()[2].Percentage.toStdString());
    EXPECT_EQ("1.0", p.MappingText(0).toStdString());
    // A leftover text, so that an empty message afterwards shows that the refusal cleared it.
    message = QStringLiteral("before");
    EXPECT_FALSE(p.EditMapping(0, QStringLiteral("red"), message));
    EXPECT_TRUE(message.isEmpty()) << "a text that is no number is refused without a word";
    EXPECT_EQ("1.0", p.MappingText(0).toStdString());
    ASSERT_TRUE(p.EditMapping(0, QStringLiteral("2.5"), message));
    EXPECT_EQ("2.5", p.MappingText(0).toStdString());
    // Two numbers pasted into three rows change the first two only; a pasted
    // copy of the table takes nothing.
    EXPECT_EQ(2, p.Paste(QStringLiteral("7\r\n8\r\n"), message));
    EXPECT_EQ(0, p.Paste(p.CopyText(), message));
    EXPECT_EQ("Please use a column of numeric values for the mapping.", message.toStdString());
    p.Default();
    std::vector<double> mappings;
    // Default numbers the categories 1, 2, 3 in row order and so overwrites the 7 and 8 just
    // pasted.
    for (const auto& r : p.Rows())
        mappings.push_back(r.Mapping);
    EXPECT_EQ((std::vector<double>{1, 2, 3}), mappings);
    ASSERT_TRUE(p.Ok(message));
    // Records 1 (red), 2 (green) and 3 (blue) after Default.
    EXPECT_EQ(1.0, run.GetDataset(IRun::kTraining)->GetItem(1, 0));
    EXPECT_EQ(2.0, run.GetDataset(IRun::kTraining)->GetItem(1, 1));
    EXPECT_EQ(3.0, run.GetDataset(IRun::kTraining)->GetItem(1, 2));
}

// Two ways out without a change: Cancel after an edit, and an Init that refuses the run. Both must
// leave the run free for the next dialog.
TEST(CategoryMappingPresenter, CancelUndoesTheEditsAndARunWithoutCategoriesIsRefused)
{
    PreparedRun prepared;
    auto& run = *prepared.Run;
    {
        CategoryMappingPresenter p(&run);
        QString message;
        ASSERT_TRUE(p.Init(message));
        ASSERT_TRUE(p.EditMapping(2, QStringLiteral("30"), message));
        p.Cancel();
    }
    // Blue in the third record still has its old number 3, not the 30 typed before the Cancel.
    EXPECT_EQ(3.0, run.GetDataset(IRun::kTraining)->GetItem(1, 2));
    {
        runfile::SqliteDb db(run.Path().toStdString(), runfile::SqliteDb::Mode::ReadWrite);
        db.Exec("UPDATE DataSetColumn SET IsNominal = 0");
    }
    CategoryMappingPresenter none(&run);
    QString message;
    EXPECT_FALSE(none.Init(message));
    EXPECT_EQ("This feature is only available when a dataset has categorical variables.", message.toStdString());
    run.BeginDataEdit(); // the refused dialog left no edit open
    run.CancelDataEdit();
}

// ------------------------------------------------------------ missing values

TEST(MissingMappingPresenter, ChoicesOfNumericAndCategoricalVariables)
{
    // The choices are codes; they are turned into names here so that both the order of the list
    // and its wording are compared.
    std::vector<QString> numeric, categorical;
    for (long t : MissingMappingPresenter::Choices(false))
        numeric.push_back(MissingMappingPresenter::ChoiceName(t));
    for (long t : MissingMappingPresenter::Choices(true))
        categorical.push_back(MissingMappingPresenter::ChoiceName(t));
    EXPECT_EQ((std::vector<QString>{QStringLiteral("Average"), QStringLiteral("Median"), QStringLiteral("Midrange"),
                                    QStringLiteral("Min"), QStringLiteral("Max"), QStringLiteral("User Defined")}),
              numeric);
    EXPECT_EQ((std::vector<QString>{QStringLiteral("Majority Class"), QStringLiteral("User Defined")}), categorical);
    // There are two sets of names: the list of choices says "Min", while the name of a mapping's
    // type says "Minimum". An unknown code, such as 7, gives an empty name.
    EXPECT_EQ("Minimum", MissingMappingPresenter::MappingTypeName(IDataSetTransform::kMinimum).toStdString());
    EXPECT_TRUE(MissingMappingPresenter::MappingTypeName(7).isEmpty());
}

// Follows one missing x from its statistic to the stored record: until Ok the value lives in the
// presenter's row, and after it both the data set and the run's missing-value mapping hold it.
TEST(MissingMappingPresenter, AStatisticReplacesTheMissingValueOnOk)
{
    PreparedRun prepared;
    auto& run = *prepared.Run;
    MissingMappingPresenter p(&run);
    p.Init();
    ASSERT_EQ(1, p.VariableCount());
    EXPECT_EQ(1, p.MissingCount());
    QString message;
    ASSERT_TRUE(p.ChangeType(0, IDataSetTransform::kMedian, message));
    // The known values of both sets are 1 2 4 5 6 7 8, and their middle one is 5. The 0 stored in
    // place of the missing value is not counted; with it the median would be 4.5.
    EXPECT_EQ(5.0, p.Rows()[0].Value);
    // A value can be typed only for a user-defined mapping. With a statistic chosen, the edit is
    // refused and the computed value stays.
    EXPECT_FALSE(p.CanEditValue(0));
    EXPECT_FALSE(p.EditValue(0, QStringLiteral("3"), message));
    EXPECT_FALSE(p.ChangeType(0, IDataSetTransform::kMajorityClass, message)) << "not offered for a number";
    EXPECT_TRUE(p.StatisticsText().startsWith(QStringLiteral("x\r\nType\tNumeric\r\n")));
    ASSERT_TRUE(p.Ok(message));
    EXPECT_EQ(5.0, run.GetDataset(IRun::kTraining)->GetItem(0, 2));
    EXPECT_EQ(IDataSetTransform::kMedian, run.MissingValues(0)[0].Type);
}

// The statistics grid and the mapping value show the general form (15
// significant digits), as the copy gives them.
TEST(MissingMappingPresenter, StatisticsAndValuesShowTheGeneralForm)
{
    PreparedRun prepared;
    MissingMappingPresenter p(prepared.Run.get());
    p.Init();
    ASSERT_EQ(1, p.VariableCount());
    ASSERT_EQ(p.Statistics().size(), 6u);
    // x: 1 2 - 4 5 6 7 8, its average 33/7.
    EXPECT_EQ(p.Statistics()[3], std::make_pair(QStringLiteral("Average"), QStringLiteral("4.71428571428571")));
    // Halfway between the smallest and largest known values, (1 + 8) / 2; the placeholder 0 would
    // have given 4.
    EXPECT_EQ(p.Statistics()[5], std::make_pair(QStringLiteral("Midrange"), QStringLiteral("4.5")));
    EXPECT_TRUE(p.StatisticsText().contains(QStringLiteral("Average\t4.71428571428571\r\n")));
    // The average as the mapping: the same text computed or typed.
    QString message;
    ASSERT_TRUE(p.ChangeType(0, IDataSetTransform::kAverage, message)) << message.toStdString();
    // The row keeps the full double, 33/7, and only the text is cut to 15 digits. Hence the
    // comparison with the number here and with the text on the next line.
    EXPECT_DOUBLE_EQ(p.Rows()[0].Value, 33.0 / 7.0);
    EXPECT_EQ(p.ShownValue(0), QStringLiteral("4.71428571428571"));
    EXPECT_TRUE(p.CopyText().contains(QStringLiteral("4.71428571428571")));
    // Changing to a user-defined value starts from the computed average and does not clear it, so
    // the shown text remains the same.
    ASSERT_TRUE(p.ChangeType(0, IDataSetTransform::kUserDefined, message)) << message.toStdString();
    EXPECT_EQ(p.ShownValue(0), QStringLiteral("4.71428571428571"));
}

// The prepared run with a missing value in its categorical variable too:
// the import put the majority class in place of a colour given as "n/a".
void AddMissingColour(IRun& run)
{
    // The insert goes to the file behind the run, so it has to come before the presenter that
    // should see it is initialised. Replacement 1 is the number of red, which has 3 of the 6
    // training records, and type code 6 marks the majority class.
    runfile::SqliteDb db(run.Path().toStdString(), runfile::SqliteDb::Mode::ReadWrite);
    db.Exec("INSERT INTO MissingMappings (ColumnIndex, MissingCount, OriginalValue, Replacement, ReplacementType) "
            "VALUES (1, 1, 'n/a', 1, 6)");
}

using Figures = MissingMappingPresenter::Figures;

// Pairs a statistic's name, as the run is asked for it, with a pointer to the matching member, so
// one loop can compare the five figures.
struct NumericFigureCase {
    const char* Name;
    double Figures::*Figure;
};

// The figures are worked out once, by the work the runner is handed, which
// may run on any thread; they are those the dialog read variable by
// variable on the window's thread: a numeric variable's as the run tells its
// column statistics, a categorical one's as the training set works out its
// statistics.
TEST(MissingMappingPresenter, FiguresWorkedOutOnAnotherThreadAreThoseOfTheRunAndTheTrainingSet)
{
    PreparedRun prepared;
    auto& run = *prepared.Run;
    AddMissingColour(run);
    MissingMappingPresenter p(&run);
    std::vector<double> shares;
    int runs = 0;
    p.SetRunner([&](const MissingMappingPresenter::Work& work) {
        ++runs;
        long result = -1;
        // The work runs on a thread of its own, but the runner must return its result, so the
        // thread is joined first. The join also makes it valid to read result and shares here
        // without a lock.
        std::thread worker([&] { result = work([&](double share) { shares.push_back(share); }, [] { return true; }); });
        worker.join();
        return result;
    });
    ASSERT_TRUE(p.Init());
    EXPECT_EQ(runs, 1);
    ASSERT_EQ(p.VariableCount(), 2);
    ASSERT_FALSE(shares.empty());
    EXPECT_EQ(shares.back(), 1.0);

    const NumericFigureCase numeric[] = {
        {"Minimum", &Figures::Minimum}, {"Maximum", &Figures::Maximum},   {"Average", &Figures::Average},
        {"Median", &Figures::Median},   {"MidRange", &Figures::Midrange},
    };
    for (const auto& c : numeric)
        EXPECT_EQ(p.FiguresOf(0).*c.Figure, run.GetColumnStatistic(0, QString::fromLatin1(c.Name))) << c.Name;

    const auto training = run.GetDataset(IRun::kTraining);
    // Works out the training set's statistics, which the getters below are then asked for.
    training->CalculateStatistics(nullptr);
    const Figures& colour = p.FiguresOf(1);
    EXPECT_EQ(colour.Minimum, training->GetMin(1));
    EXPECT_EQ(colour.Maximum, training->GetMax(1));
    EXPECT_EQ(colour.Average, training->GetGlobalCentroid(1));
    EXPECT_EQ(colour.Median, training->GetGlobalMedoid(1));
    EXPECT_EQ(colour.Midrange, (training->GetMin(1) + training->GetMax(1)) / 2.0);
    EXPECT_EQ(colour.MajorityClass, run.MajorityClass(1));
    // colour in training: red green blue red green red.
    EXPECT_EQ(colour.Median, 1.5);

    // The grid and the statistic mappings show those figures.
    p.ShowVariable(2);
    ASSERT_TRUE(p.Categorical());
    const auto& shown = p.Statistics();
    ASSERT_EQ(shown.size(), 8u);
    EXPECT_EQ(shown[2].first, QStringLiteral("Majority Class"));
    EXPECT_EQ(shown[2].second.toDouble(), run.MajorityClass(1));
    EXPECT_EQ(shown[5].first, QStringLiteral("Average"));
    // The grid's text has 15 significant digits, so reading it back can differ from the double in
    // the last places; the direct comparisons above can be exact.
    EXPECT_NEAR(shown[5].second.toDouble(), training->GetGlobalCentroid(1), 1e-12);
    QString message;
    ASSERT_TRUE(p.ChangeType(0, IDataSetTransform::kMajorityClass, message)) << message.toStdString();
    EXPECT_EQ(p.Rows()[0].Value, run.MajorityClass(1));
    p.ShowVariable(1);
    ASSERT_TRUE(p.ChangeType(0, IDataSetTransform::kMaximum, message)) << message.toStdString();
    // The largest x of both sets is 8, in validation; training alone ends at 6.
    EXPECT_EQ(p.Rows()[0].Value, 8.0);
    EXPECT_EQ(runs, 1) << "the figures were worked out again";
}

// A point at which to stop, given as a share of the progress. The tests start their told share at
// 0.0 and go on while it is below StopFrom, so 0.0 refuses the first question.
struct StopCase {
    const char* Name;
    // The work's "go on?" answers no once it told this share.
    double StopFrom;
};

// Stopped, the dialog cannot go on: nothing was begun, the run and its file
// are as they were, and a second attempt works the figures out.
TEST(MissingMappingPresenter, StoppedFiguresBeginNothingAndASecondAttemptWorksThemOut)
{
    // With two variables, the share 0.5 falls between them: the numeric figures are done and the
    // categorical ones are not.
    const StopCase cases[] = {
        {"before the first variable", 0.0},
        {"between the numeric and the categorical variable", 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        PreparedRun prepared;
        auto& run = *prepared.Run;
        AddMissingColour(run);
        const auto mappingsBefore = run.MissingValues(1);
        {
            MissingMappingPresenter p(&run);
            double told = 0.0;
            // Shows that the work did ask. Without it, an Init failing for another reason would
            // look like a stop.
            bool asked = false;
            p.SetRunner([&](const MissingMappingPresenter::Work& work) {
                return work([&](double share) { told = share; },
                            [&] {
                                asked = true;
                                return told < c.StopFrom;
                            });
            });
            EXPECT_FALSE(p.Init());
            EXPECT_TRUE(asked);
            EXPECT_EQ(p.VariableCount(), 0);
            // After a stop there are no figures, not even those of the variable already finished,
            // and asking for them throws.
            EXPECT_THROW(p.FiguresOf(0), MrvnError);
        }
        // Beginning an edit serves as a probe here: it would throw if the stopped Init had left
        // one open. The probe's own edit is cancelled right after.
        EXPECT_NO_THROW(run.BeginDataEdit()) << "the stopped dialog left a data edit open";
        run.CancelDataEdit();
        ASSERT_EQ(run.MissingValues(1).size(), mappingsBefore.size());
        EXPECT_EQ(run.MissingValues(1)[0].Value, mappingsBefore[0].Value);
        EXPECT_FALSE(MissingMappingPresenter::StoppedMessage().isEmpty());

        MissingMappingPresenter again(&run);
        ASSERT_TRUE(again.Init());
        EXPECT_EQ(again.VariableCount(), 2);
        EXPECT_EQ(again.FiguresOf(0).Median, run.GetColumnStatistic(0, QStringLiteral("Median")));
    }
}

// Cancel and Ok are tried one after the other on the same run, so the second dialog also shows
// that the first left nothing behind that blocks it.
TEST(MissingMappingPresenter, DefaultAndPastedValuesAreAppliedAndCancelKeepsNone)
{
    PreparedRun prepared;
    auto& run = *prepared.Run;
    {
        MissingMappingPresenter p(&run);
        p.Init();
        QString message;
        // One variable misses values, so the first number is taken and the 99 has no row to go to.
        EXPECT_EQ(1, p.Paste(QStringLiteral("12.5\r\n99\r\n"), message));
        EXPECT_EQ(12.5, p.Rows()[0].Value);
        p.Cancel();
    }
    // The missing x is back to its stored 0 and not the 12.5 pasted before the Cancel.
    EXPECT_EQ(0.0, run.GetDataset(IRun::kTraining)->GetItem(0, 2));
    MissingMappingPresenter p(&run);
    p.Init();
    QString message;
    ASSERT_TRUE(p.EditValue(0, QStringLiteral("3.25"), message));
    ASSERT_TRUE(p.Ok(message));
    EXPECT_EQ(3.25, run.GetDataset(IRun::kTraining)->GetItem(0, 2));
}

using testsupport::FileDigest;

// OK writes the records that miss values and reads the data sets back
// through the runner, on another thread. Stopped there at any point, it
// answers false with the message; the run holds the data sets it held, its
// file and its missing-value mappings are as they were, and the dialog's
// edit is closed: its Cancel changes nothing, and a second OK still keeps
// the mappings the dialog holds.
TEST(MissingMappingPresenter, AStoppedOkChangesNothingAndKeepsTheMappingsPending)
{
    const StopCase cases[] = {
        {"at the first question", 0.0},
        {"once the replacements were recorded", 0.01},
        {"once the records were written", 0.3},
        {"once the training set was read back", 0.8},
    };
    // Each stopping point is tried with both ways of leaving the dialog, eight runs in total,
    // because Cancel and a second Ok start from the same stopped state and must both work from it.
    for (const bool cancelAfter : {true, false})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (cancelAfter ? ", then Cancel" : ", then OK again"));
            PreparedRun prepared;
            auto& run = *prepared.Run;
            // Clears the flag the fixture may have left set, so that a true at the end can come
            // only from the dialog.
            run.SetChanged(false);
            const QByteArray before = FileDigest(run.Path());
            // Kept to compare identity, not content: a data set read again would hold equal values
            // but be another object.
            const auto training = run.GetDataset(IRun::kTraining);
            MissingMappingPresenter p(&run);
            ASSERT_TRUE(p.Init());
            QString message;
            ASSERT_TRUE(p.EditValue(0, QStringLiteral("3.25"), message));
            double told = 0.0;
            bool offThread = false;
            // Set after Init, so that the runner sees only the work of Ok and told is not touched
            // by the figures worked out at the start.
            p.SetRunner([&](const MissingMappingPresenter::Work& work) {
                long result = -1;
                const auto caller = std::this_thread::get_id();
                std::thread worker([&] {
                    offThread = std::this_thread::get_id() != caller;
                    // The work reports its share and asks on the same worker thread, so told needs
                    // no lock. The caller reads only after the join.
                    result = work([&](double share) { told = share; }, [&] { return told < c.StopFrom; });
                });
                worker.join();
                return result;
            });
            EXPECT_FALSE(p.Ok(message));
            EXPECT_TRUE(offThread);
            EXPECT_TRUE(p.Stopped());
            EXPECT_EQ(message, MissingMappingPresenter::MappingStoppedMessage());
            EXPECT_EQ(run.GetDataset(IRun::kTraining), training) << "the data sets were read again";
            EXPECT_EQ(0.0, run.GetDataset(IRun::kTraining)->GetItem(0, 2));
            // The mapping is still pending in the presenter, while the run's own mapping on the
            // next line holds the old 0. The second Ok depends on the first of these.
            ASSERT_EQ(p.PendingMappings().size(), 1u);
            EXPECT_EQ(0.0, run.MissingValues(0).at(0).Value);
            EXPECT_EQ(FileDigest(run.Path()), before) << "the stopped mapping changed the file";
            // The stop closed the dialog's edit, so choosing another type is refused. What remains
            // is Cancel, or Ok with the mappings already made.
            EXPECT_FALSE(p.ChangeType(0, IDataSetTransform::kMedian, message)) << "a change after the stop";
            if (cancelAfter) {
                p.Cancel();
                EXPECT_EQ(FileDigest(run.Path()), before);
                EXPECT_EQ(0.0, run.MissingValues(0).at(0).Value);
                EXPECT_EQ(run.GetDataset(IRun::kTraining), training);
                EXPECT_FALSE(run.Changed());
            } else {
                // An empty runner takes the stopping one away, so the work now runs to its end.
                p.SetRunner({});
                ASSERT_TRUE(p.Ok(message)) << message.toStdString();
                EXPECT_FALSE(p.Stopped());
                EXPECT_EQ(3.25, run.GetDataset(IRun::kTraining)->GetItem(0, 2));
                EXPECT_NE(FileDigest(run.Path()), before);
                EXPECT_TRUE(run.Changed());
            }
            EXPECT_NO_THROW(run.BeginDataEdit()) << "a data edit was left open";
            run.CancelDataEdit();
        }
}

// OK without a change writes nothing and reads nothing; Cancel after
// changes leaves the run with the data sets it held.
TEST(MissingMappingPresenter, OkWithoutChangesAndCancelKeepTheDataSetsTheRunHolds)
{
    PreparedRun prepared;
    auto& run = *prepared.Run;
    run.SetChanged(false);
    const QByteArray before = FileDigest(run.Path());
    const auto training = run.GetDataset(IRun::kTraining);
    {
        MissingMappingPresenter p(&run);
        ASSERT_TRUE(p.Init());
        QString message;
        // Nothing was changed between Init and Ok, so the checks at the end must find the same
        // data set object, the same file bytes and the flag still clear.
        ASSERT_TRUE(p.Ok(message));
    }
    {
        MissingMappingPresenter p(&run);
        ASSERT_TRUE(p.Init());
        QString message;
        ASSERT_TRUE(p.ChangeType(0, IDataSetTransform::kMaximum, message));
        p.Cancel();
    }
    EXPECT_EQ(run.GetDataset(IRun::kTraining), training);
    EXPECT_EQ(FileDigest(run.Path()), before);
    EXPECT_FALSE(run.Changed());
}

// ------------------------------------------------ categories written on OK

std::vector<double> Colours(IRun& run, int set)
{
    // Column 1 is the colour, read record by record as the numbers the data set holds. This shows
    // what Ok has written, in contrast to the mappings the dialog merely displays.
    std::vector<double> values;
    const auto data = run.GetDataset(set);
    for (int r = 0; r < data->Rows(); ++r)
        values.push_back(data->GetItem(1, r));
    return values;
}

// The mappings the run itself holds for the colour, one for each category and not for each record.
// They change only when Ok has gone through.
std::vector<double> ColourMappings(core::Run& run)
{
    std::vector<double> mappings;
    for (const auto& c : run.CategoryMap(1))
        mappings.push_back(c.Mapping);
    return mappings;
}

// The mappings as the dialog displays them, pending ones included, for the variable it currently
// shows.
std::vector<double> Shown(const CategoryMappingPresenter& p)
{
    std::vector<double> mappings;
    for (const auto& r : p.Rows())
        mappings.push_back(r.Mapping);
    return mappings;
}

// Typed, pasted and default mappings only change what the dialog shows
// (the counts and percentages as they were, the pending mappings each
// category once) until OK, which writes them all at once: red and green
// swapping their numbers swap their records.
TEST(CategoryMappingPresenter, EditsStayPendingUntilOkWritesThemAtOnce)
{
    PreparedRun prepared;
    auto& run = *prepared.Run;
    run.SetChanged(false);
    const QByteArray before = FileDigest(run.Path());
    const auto training = run.GetDataset(IRun::kTraining);
    CategoryMappingPresenter p(&run);
    QString message;
    ASSERT_TRUE(p.Init(message));
    // Red is set twice, typed as 5 and then pasted as 2, because a paste begins at the first row.
    // The later value wins and red counts once among the pending mappings, so with green there are
    // two and not three.
    ASSERT_TRUE(p.EditMapping(0, QStringLiteral("5"), message));
    EXPECT_EQ(1, p.Paste(QStringLiteral("2"), message)) << "red pasted";
    ASSERT_TRUE(p.EditMapping(1, QStringLiteral("1"), message));
    // Showing the variable again refills the rows, and the pending numbers must survive that.
    p.ShowVariable(1);
    EXPECT_EQ((std::vector<double>{2, 1, 3}), Shown(p));
    EXPECT_EQ("37.5%", p.Rows()[0].Percentage.toStdString());
    EXPECT_EQ(3, p.Rows()[1].Count);
    ASSERT_EQ(2u, p.PendingMappings().size());
    EXPECT_EQ("red", p.PendingMappings()[0].Representation.toStdString());
    EXPECT_EQ(2.0, p.PendingMappings()[0].Value);
    EXPECT_EQ(FileDigest(run.Path()), before) << "an edit wrote the file";
    EXPECT_EQ(run.GetDataset(IRun::kTraining), training) << "an edit read the data sets again";
    EXPECT_EQ((std::vector<double>{1, 2, 3}), ColourMappings(run));
    EXPECT_FALSE(run.Changed());
    // Unlike the missing-value dialog, whose stop has an edit to close, this one opens no data
    // edit while mappings are only pending.
    EXPECT_NO_THROW(run.BeginDataEdit()) << "the dialog holds a data edit open";
    run.CancelDataEdit();

    ASSERT_TRUE(p.Ok(message)) << message.toStdString();
    EXPECT_TRUE(p.PendingMappings().empty());
    // The swap must happen in one step. Written one after the other, red's 1 would become 2, and
    // then green's change of 2 to 1 would catch those records as well, leaving both colours at 1.
    EXPECT_EQ((std::vector<double>{2, 1, 3, 2, 1, 2}), Colours(run, IRun::kTraining));
    EXPECT_EQ((std::vector<double>{3, 1}), Colours(run, IRun::kValidation));
    EXPECT_EQ((std::vector<double>{2, 1, 3}), ColourMappings(run));
    EXPECT_TRUE(run.Changed());

    // Default gives them their places back, again at OK only.
    CategoryMappingPresenter again(&run);
    ASSERT_TRUE(again.Init(message));
    again.Default();
    EXPECT_EQ((std::vector<double>{1, 2, 3}), Shown(again));
    // The default is displayed but not yet written: the records keep the swapped numbers until the
    // Ok below.
    EXPECT_EQ((std::vector<double>{2, 1, 3, 2, 1, 2}), Colours(run, IRun::kTraining));
    ASSERT_TRUE(again.Ok(message));
    EXPECT_EQ((std::vector<double>{1, 2, 3, 1, 2, 1}), Colours(run, IRun::kTraining));
}

// OK writes the records and reads the data sets back through the runner,
// on another thread. Stopped there at any point, it answers false with the
// message; the run holds the data sets it held, its file and categories are
// as they were, and the mappings stay pending in the dialog: its Cancel
// writes nothing, and a second OK writes them.
TEST(CategoryMappingPresenter, AStoppedOkChangesNothingAndKeepsTheMappingsPending)
{
    // One stopping point more than for missing values: at 0.1 the records are partly written, so
    // the stop has to undo a write in progress.
    const StopCase cases[] = {
        {"at the first question", 0.0},
        {"once the categories were recorded", 0.01},
        {"while the records are written", 0.1},
        {"once the records were written", 0.4},
        {"once the training set was read back", 0.8},
    };
    for (const bool cancelAfter : {true, false})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (cancelAfter ? ", then Cancel" : ", then OK again"));
            PreparedRun prepared;
            auto& run = *prepared.Run;
            run.SetChanged(false);
            const QByteArray before = FileDigest(run.Path());
            const auto training = run.GetDataset(IRun::kTraining);
            CategoryMappingPresenter p(&run);
            QString message;
            ASSERT_TRUE(p.Init(message));
            // Red and blue trade their numbers, 1 and 3, while green keeps 2. With a swap pending,
            // a half-applied mapping would show in the records.
            ASSERT_TRUE(p.EditMapping(0, QStringLiteral("3"), message));
            ASSERT_TRUE(p.EditMapping(2, QStringLiteral("1"), message));
            double told = 0.0;
            bool offThread = false;
            p.SetRunner([&](const CategoryMappingPresenter::Work& work) {
                long result = -1;
                const auto caller = std::this_thread::get_id();
                std::thread worker([&] {
                    offThread = std::this_thread::get_id() != caller;
                    result = work([&](double share) { told = share; }, [&] { return told < c.StopFrom; });
                });
                worker.join();
                return result;
            });
            EXPECT_FALSE(p.Ok(message));
            EXPECT_TRUE(offThread);
            EXPECT_TRUE(p.Stopped());
            EXPECT_EQ(message, CategoryMappingPresenter::MappingStoppedMessage());
            EXPECT_EQ(run.GetDataset(IRun::kTraining), training) << "the data sets were read again";
            EXPECT_EQ((std::vector<double>{1, 2, 3}), ColourMappings(run));
            EXPECT_EQ(FileDigest(run.Path()), before) << "the stopped mapping changed the file";
            EXPECT_EQ(2u, p.PendingMappings().size());
            // The dialog still shows the new numbers although the run went back to 1, 2, 3.
            EXPECT_EQ((std::vector<double>{3, 2, 1}), Shown(p));
            // Removed before the two ways part, so neither Cancel nor the second Ok can be stopped
            // again.
            p.SetRunner({});
            if (cancelAfter) {
                p.Cancel();
                EXPECT_TRUE(p.PendingMappings().empty());
                EXPECT_EQ(FileDigest(run.Path()), before);
                EXPECT_EQ(run.GetDataset(IRun::kTraining), training);
                EXPECT_FALSE(run.Changed());
            } else {
                ASSERT_TRUE(p.Ok(message)) << message.toStdString();
                EXPECT_FALSE(p.Stopped());
                // Red green blue red green red with red as 3, green as 2 and blue as 1.
                EXPECT_EQ((std::vector<double>{3, 2, 1, 3, 2, 3}), Colours(run, IRun::kTraining));
                EXPECT_EQ((std::vector<double>{3, 2, 1}), ColourMappings(run));
                EXPECT_TRUE(run.Changed());
            }
        }
}

// OK without a change writes nothing and reads nothing.
TEST(CategoryMappingPresenter, OkWithoutChangesWritesNothing)
{
    PreparedRun prepared;
    auto& run = *prepared.Run;
    run.SetChanged(false);
    const QByteArray before = FileDigest(run.Path());
    const auto training = run.GetDataset(IRun::kTraining);
    CategoryMappingPresenter p(&run);
    QString message;
    ASSERT_TRUE(p.Init(message));
    // The edit is accepted, but the number equals the one green already has, so Ok finds no
    // difference to write.
    ASSERT_TRUE(p.EditMapping(1, QStringLiteral("2"), message)) << "green's own number";
    ASSERT_TRUE(p.Ok(message));
    EXPECT_EQ(run.GetDataset(IRun::kTraining), training);
    EXPECT_EQ(FileDigest(run.Path()), before);
    EXPECT_FALSE(run.Changed());
}

// A class-like run whose response is categorical: OK refuses a mapping of
// the response's classes other than 0 and 1 as it would stand once written
// (the pending mappings counted), writing nothing; mapped to 0 and 1, even
// swapped, it writes them.
TEST(CategoryMappingPresenter, OkChecksTheResponsesPendingClasses)
{
    PreparedRun prepared;
    auto& run = *prepared.Run;
    {
        runfile::SqliteDb db(run.Path().toStdString(), runfile::SqliteDb::Mode::ReadWrite);
        // Marking the response as nominal makes it the second variable of the dialog, after the
        // colour.
        db.Exec("UPDATE DataSetColumn SET IsNominal = 1 WHERE ColumnIndex = 2");
    }
    const QByteArray before = FileDigest(run.Path());
    CategoryMappingPresenter p(&run);
    QString message;
    ASSERT_TRUE(p.Init(message));
    ASSERT_EQ(2, p.VariableCount());
    p.ShowVariable(2);
    // The response's classes would become 0 and 2, which a class-like run cannot take. The edit
    // itself is accepted; the check waits for Ok, since a swap has to pass through such a state.
    ASSERT_TRUE(p.EditMapping(1, QStringLiteral("2"), message));
    // The colour is shown again on purpose, so that finding position 2 after the refusal proves
    // that Ok itself went to the variable at fault.
    p.ShowVariable(1);
    EXPECT_FALSE(p.Ok(message));
    EXPECT_FALSE(message.isEmpty());
    EXPECT_EQ(2, p.Position()) << "the response is not shown";
    EXPECT_EQ(FileDigest(run.Path()), before);
    // These edits reach the response only because the refused Ok left it shown. After the first of
    // them the pending numbers are 1 and 2, and only the second completes the swap to 1 and 0.
    ASSERT_TRUE(p.EditMapping(0, QStringLiteral("1"), message));
    ASSERT_TRUE(p.EditMapping(1, QStringLiteral("0"), message));
    ASSERT_TRUE(p.Ok(message)) << message.toStdString();
    std::vector<double> y;
    for (int r = 0; r < run.GetDataset(IRun::kTraining)->Rows(); ++r)
        y.push_back(run.GetDataset(IRun::kTraining)->GetItem(2, r));
    // The training responses were 0 1 0 1 0 1, so each is exchanged for the other class.
    EXPECT_EQ((std::vector<double>{1, 0, 1, 0, 1, 0}), y);
}

} // namespace
