/*
 * Small delimited texts go through DataFileReader::Parse, and the resulting table with a set of
 * ImportChoices goes to DataImporter::Import, whose columns, codes and missing-value records are
 * then compared with values worked out by hand. ImportedData is in turn the input of Split, which
 * divides it into a training and a validation part, and of ImportLike, which reads a second file
 * with the codes of the first. ProposedCategory works on the parsed table alone, before an import.
 * Refusals arrive as MrvnError and are checked by a piece of their description or, for a stop
 * through the progress callback, by the number Cancelled.
 */
#include "platform/wizard/DataImporter.h"

#include "interfaces/MrvnError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace wizard;

namespace {

// With the defaults the choices stay open: a response of -1 makes the last column the response,
// and an empty input list takes the other columns as inputs, except in a time series, which has
// none.
ImportedData ImportText(const char* text, ProblemCategory category, int response = -1, std::vector<int> inputs = {})
{
    ImportChoices choices;
    choices.Category = category;
    choices.ResponseColumn = response;
    choices.Inputs = std::move(inputs);
    return DataImporter::Import(DataFileReader::Parse(QString::fromUtf8(text)), choices);
}

// Turns a refusal into text that a test can search. An import that goes through gives "accepted",
// so a search for an expected message then fails as an ordinary expectation. Exceptions of other
// types are not caught and end the test.
std::string ErrorOf(const char* text, ProblemCategory category, int response = -1)
{
    try {
        ImportText(text, category, response);
    } catch (const MrvnError& e) {
        return e.Description();
    }
    return "accepted";
}

} // namespace

// The response is the first column of the file and the inputs are named backwards, 3 before 1, so
// neither the file's order nor the order of choice alone would give the expected result a, c, y.
// Column b is not chosen and must be gone.
TEST(DataImporter, PutsTheResponseLastAndKeepsChosenInputs)
{
    const ImportedData d = ImportText("y,a,b,c\n1,2,3,4\n5,6,7,8\n", ProblemCategory::kFunctionFinding, 0, {3, 1});
    // A fatal check, because the lines below index the columns and would read past the end of a
    // shorter vector.
    ASSERT_EQ(d.Columns.size(), 3u);
    EXPECT_EQ(d.Columns[0].Label, QStringLiteral("a")); // file order, not the order of choice
    EXPECT_EQ(d.Columns[1].Label, QStringLiteral("c"));
    EXPECT_EQ(d.Response().Label, QStringLiteral("y"));
    EXPECT_EQ(d.Response().Values, (std::vector<double>{1, 5}));
    // The terminals are the inputs without the response: three columns less one.
    EXPECT_EQ(d.TerminalCount(), 2);
}

TEST(DataImporter, MapsNominalColumnsAndReplacesMissingValues)
{
    // Semicolons separate the fields here, so the comma is a decimal mark and "1,5" reads as 1.5.
    // The data hold two kinds of missing cell: "?" in the second record and an empty cell in the
    // fourth.
    const ImportedData d =
        ImportText("colour;w;y\nred;1,5;1\nblue;?;2\nred;2,5;3\n;4,5;4\n", ProblemCategory::kFunctionFinding);
    const ImportedColumn& colour = d.Columns[0];
    ASSERT_TRUE(colour.IsNominal);
    ASSERT_EQ(colour.Categories.size(), 2u);
    EXPECT_EQ(colour.Categories[0].Text, QStringLiteral("blue")); // ascending text order
    EXPECT_EQ(colour.Categories[0].Code, 0);
    // The count covers the cells that really read "red", records one and three. The filled record
    // is not added, although the values below hold the code 1 three times.
    EXPECT_EQ(colour.Categories[1].Count, 2);
    EXPECT_EQ(colour.MissingCount, 1);
    EXPECT_EQ(colour.ReplacementKind, MissingReplacement::MajorityClass);
    // Red, blue, red and a missing cell: blue is 0 and red is 1, and red is the majority with two
    // records against one, which gives 1, 0, 1, 1.
    EXPECT_EQ(colour.Values, (std::vector<double>{1, 0, 1, 1})); // the missing record takes "red"

    const ImportedColumn& w = d.Columns[1];
    EXPECT_FALSE(w.IsNominal);
    EXPECT_EQ(w.MissingCount, 1);
    ASSERT_EQ(w.MissingEntries.size(), 1u);
    // The spelling of a missing cell is kept beside the count, so the original text is still known
    // after a number has taken its place.
    EXPECT_EQ(w.MissingEntries[0].Representation, QStringLiteral("?"));
    EXPECT_EQ(w.ReplacementKind, MissingReplacement::Average);
    // The average runs over the three cells that are present, 8.5 / 3 or about 2.83. The missing
    // record counts neither in the sum nor in the divisor.
    EXPECT_DOUBLE_EQ(w.Replacement, (1.5 + 2.5 + 4.5) / 3);
    EXPECT_DOUBLE_EQ(w.Values[1], w.Replacement);
    // The flag stays set after the cell is filled. Without it a replaced value could not be told
    // from one that was read.
    EXPECT_TRUE(w.Missing[1]);
}

// Both texts and numbers end as 0 and 1 when there are two classes, in ascending order: "no"
// before "yes", and 2 before 4.
TEST(DataImporter, CodesTwoClassResponsesAsZeroAndOne)
{
    const ImportedData text = ImportText("a,class\n1,yes\n2,no\n3,yes\n", ProblemCategory::kClassification);
    EXPECT_EQ(text.Response().Values, (std::vector<double>{1, 0, 1}));
    // The responses 4, 2, 4 become 1, 0, 1. The original numbers live on as the category texts "2"
    // and "4", which lead from a code back to the class in the file.
    const ImportedData numbers = ImportText("a,class\n1,4\n2,2\n3,4\n", ProblemCategory::kLogisticRegression);
    EXPECT_EQ(numbers.Response().Values, (std::vector<double>{1, 0, 1}));
    ASSERT_EQ(numbers.Response().Categories.size(), 2u);
    EXPECT_EQ(numbers.Response().Categories[0].Text, QStringLiteral("2"));
    EXPECT_EQ(numbers.Response().Categories[1].Count, 2);
}

// A classification may start with more than two classes (Data > Merge
// Classes makes two of them): texts keep their codes, numbers their values.
TEST(DataImporter, KeepsTheClassesOfAClassificationWithMoreThanTwo)
{
    const ImportedData text =
        ImportText("a,species\n1,setosa\n2,virginica\n3,versicolor\n4,setosa\n", ProblemCategory::kClassification);
    // In text order setosa is 0, versicolor 1 and virginica 2, so the four records read 0, 2, 1,
    // 0.
    EXPECT_EQ(text.Response().Values, (std::vector<double>{0, 2, 1, 0}));
    ASSERT_EQ(text.Response().Categories.size(), 3u);
    EXPECT_EQ(text.Response().Categories[1].Text, QStringLiteral("versicolor"));
    EXPECT_EQ(text.Response().Categories[0].Count, 2);
    const ImportedData numbers = ImportText("a,cyl\n1,6\n2,4\n3,8\n4,6\n", ProblemCategory::kClassification);
    EXPECT_EQ(numbers.Response().Values, (std::vector<double>{6, 4, 8, 6}));
    // Numbers that keep their own values need no table from code to text, so code that reads the
    // categories must accept an empty list for a numeric response.
    EXPECT_TRUE(numbers.Response().Categories.empty());
    // The other two-class problems still need exactly two.
    for (const ProblemCategory category : {ProblemCategory::kLogisticRegression, ProblemCategory::kLogicSynthesis})
        EXPECT_NE(ErrorOf("a,y\n1,1\n0,2\n1,0\n", category).find("exactly two"), std::string::npos)
            << ErrorOf("a,y\n1,1\n0,2\n1,0\n", category);
}

TEST(DataImporter, RefusesResponsesThatDoNotSuitTheCategory)
{
    // Each row pairs a text with a fragment of the refusal it must cause. Logic synthesis checks
    // the inputs as well as the response: an "x" or a 2 in column a is refused although y holds
    // proper values. A missing response is refused too, whereas a missing input is replaced. The
    // last row has a single column, which becomes the response and leaves no input.
    const struct {
        const char* text;
        ProblemCategory category;
        const char* message;
    } cases[] = {
        {"a,y\n1,1\n2,1\n", ProblemCategory::kClassification, "only one class"},
        {"a,y\n1,0\n0,0\n", ProblemCategory::kLogicSynthesis, "only one class"},
        {"a,y\n1,a\n2,b\n3,c\n", ProblemCategory::kLogisticRegression, "3 classes"},
        {"a,y\n1,5\n2,5\n", ProblemCategory::kFunctionFinding, "constant"},
        {"a,y\n1,x\n2,z\n", ProblemCategory::kFunctionFinding, "holds text"},
        {"a,y\n1,0\nx,1\n", ProblemCategory::kLogicSynthesis, "holds text"},
        {"a,y\n1,0\n0,2\n", ProblemCategory::kLogicSynthesis, "values 0 and 1"},
        {"a,y\n2,0\n0,1\n", ProblemCategory::kLogicSynthesis, "value 2"},
        {"a,y\n1,?\n2,1\n3,0\n", ProblemCategory::kClassification, "missing values"},
        {"y\nhigh\nlow\nhigh\n", ProblemCategory::kTimeSeries, "one numeric series"},
        {"y\n1\n2\n", ProblemCategory::kTimeSeries, "more than 2 values"},
        {"y\n1\n2\n3\n", ProblemCategory::kFunctionFinding, "at least one input"},
    };
    // The message after the expectation is built only when it fails, so the second import costs
    // nothing in a passing run.
    for (const auto& c : cases)
        EXPECT_NE(ErrorOf(c.text, c.category).find(c.message), std::string::npos)
            << c.text << " -> " << ErrorOf(c.text, c.category);
}

// The response is given as column 1, and the year beside it is dropped without being chosen or
// refused. The one remaining column is both the series and the response.
TEST(DataImporter, TimeSeriesKeepsOnlyTheSeries)
{
    const ImportedData d = ImportText("year,spots\n1700,5\n1701,11\n1702,16\n", ProblemCategory::kTimeSeries, 1);
    ASSERT_EQ(d.Columns.size(), 1u);
    EXPECT_EQ(d.Response().Label, QStringLiteral("spots"));
}

TEST(DataImporter, SplitsAShareOfRecordsRepeatablyAndInOrder)
{
    QString text = QStringLiteral("a,y\n");
    for (int i = 0; i < 100; ++i)
        text += QStringLiteral("%1,%2\n").arg(i).arg(i % 2);
    ImportChoices choices;
    choices.Category = ProblemCategory::kClassification;
    const ImportedData d = DataImporter::Import(DataFileReader::Parse(text), choices);
    // A quarter of 100 records is 25 for validation, the second of the pair, and 75 remain for
    // training.
    const auto [train, test] = DataImporter::Split(d, 0.25);
    EXPECT_EQ(train.Rows, 75);
    EXPECT_EQ(test.Rows, 25);
    // Column a holds the record number, so ascending values mean that the chosen records kept the
    // order of the file.
    EXPECT_TRUE(std::is_sorted(test.Columns[0].Values.begin(), test.Columns[0].Values.end()));
    // The same data and share must pick the same records again, so a split can be repeated without
    // storing it.
    const auto again = DataImporter::Split(d, 0.25);
    EXPECT_EQ(again.second.Columns[0].Values, test.Columns[0].Values);
    EXPECT_THROW(DataImporter::Split(d, 0.0), MrvnError);
    EXPECT_THROW(DataImporter::Split(d, 0.001), MrvnError); // rounds to no validation record
}

// A validation file must be read with the codes of the training data, since codes worked out
// afresh would depend on which texts happen to occur in it.
TEST(DataImporter, ImportsAValidationFileWithTheTrainingCodes)
{
    ImportChoices choices;
    choices.Category = ProblemCategory::kClassification;
    const ImportedData train = DataImporter::Import(
        DataFileReader::Parse(QStringLiteral("colour,w,y\nred,1,yes\nblue,2,no\ngreen,3,yes\n")), choices);
    const ImportedData test = DataImporter::ImportLike(
        DataFileReader::Parse(QStringLiteral("colour,w,y\ngreen,?,no\nred,5,yes\n")), choices, train);
    // The file holds just green and red. Imported by itself it would code them 0 and 1; with the
    // training codes they are 1 and 2, and the same number means the same colour in both sets.
    EXPECT_EQ(test.Columns[0].Values, (std::vector<double>{1, 2})); // blue 0, green 1, red 2
    EXPECT_EQ(test.Response().Values, (std::vector<double>{0, 1}));
    EXPECT_EQ(test.Columns[1].MissingCount, 1);
    // "pink" has no training code, and a code made up for it would mean nothing to a model, so the
    // file is refused as a whole.
    EXPECT_THROW(DataImporter::ImportLike(DataFileReader::Parse(QStringLiteral("colour,w,y\npink,1,no\nred,2,yes\n")),
                                          choices, train),
                 MrvnError);
    // The colour column is absent here, and a file that lacks an input of the training data is
    // refused as well.
    EXPECT_THROW(DataImporter::ImportLike(DataFileReader::Parse(QStringLiteral("w,y\n1,no\n2,yes\n")), choices, train),
                 MrvnError);
}

TEST(DataImporter, MatchesNumericClassesOfAValidationFileByValue)
{
    ImportChoices choices;
    choices.Category = ProblemCategory::kLogisticRegression;
    const ImportedData train =
        DataImporter::Import(DataFileReader::Parse(QStringLiteral("a,y\n1,2\n2,4\n3,2\n")), choices);
    // The two files differ in separator and decimal mark: "4,0" is the number 4 and belongs to the
    // class written "4" in training. A comparison of the texts would miss it.
    const ImportedData test =
        DataImporter::ImportLike(DataFileReader::Parse(QStringLiteral("a;y\n1,5;4,0\n2;2\n")), choices, train);
    // Training maps 2 to 0 and 4 to 1, so the responses 4,0 and 2 become 1 and 0.
    EXPECT_EQ(test.Response().Values, (std::vector<double>{1, 0}));
    EXPECT_DOUBLE_EQ(test.Columns[0].Values[0], 1.5);
    // A 3 is neither of the two training classes and has no code, although it is a valid number.
    EXPECT_THROW(DataImporter::ImportLike(DataFileReader::Parse(QStringLiteral("a,y\n1,3\n")), choices, train),
                 MrvnError);
}

TEST(DataImporter, SplitKeepsEachRecordsMissingSpellingInBothParts)
{
    // Record i holds its number in "id"; "a" is missing as "?" or "NA" in
    // some records, and the split must keep which record had which.
    QString text = QStringLiteral("id,a,y\n");
    // One entry per record, by record number. A null string stands for a cell that is present,
    // which is why the checks below ask isNull.
    std::vector<QString> spelling(60);
    for (int i = 0; i < 60; ++i) {
        // The test on 5 comes first: record 10 satisfies both conditions and gets "?". In all 12
        // records hold "?", 7 hold "NA" (3, 17, 24 and so on) and 41 hold a number.
        spelling[i] = i % 5 == 0 ? QStringLiteral("?") : i % 7 == 3 ? QStringLiteral("NA") : QString();
        text += QStringLiteral("%1,%2,%3\n")
                    .arg(i)
                    .arg(spelling[i].isNull() ? QString::number(i * 0.5) : spelling[i])
                    .arg(i % 2);
    }
    for (const ProblemCategory category : {ProblemCategory::kClassification, ProblemCategory::kFunctionFinding}) {
        ImportChoices choices;
        choices.Category = category;
        const ImportedData data = DataImporter::Import(DataFileReader::Parse(text), choices);
        for (const double share : {0.1, 0.3, 0.5, 0.8}) {
            const auto [train, test] = DataImporter::Split(data, share);
            for (const ImportedData* part : {&train, &test}) {
                const ImportedColumn& a = part->Columns[1];
                int counted = 0;
                // The entries of a part must count its own missing cells. Counts carried over
                // unchanged from the whole data would add up to 19 in both parts.
                for (const MissingEntry& e : a.MissingEntries)
                    counted += e.Count;
                EXPECT_EQ(counted, a.MissingCount);
                for (int r = 0; r < part->Rows; ++r) {
                    // The id column travels through the split with its record, so it leads from a
                    // row of a part back to the spelling that was written. Such small whole
                    // numbers are exact as doubles.
                    const int id = static_cast<int>(part->Columns[0].Values[r]);
                    // The entry is an index into the missing entries of the same part; a negative
                    // one marks a cell that is present.
                    const int entry = a.MissingEntryOf[r];
                    ASSERT_EQ(entry >= 0, !spelling[id].isNull()) << "record " << id;
                    ASSERT_EQ(a.Missing[r], entry >= 0);
                    if (entry >= 0) {
                        // Checked fatally before the index is used below, since an entry number
                        // that did not fit the part's own list would read outside it.
                        ASSERT_LT(entry, static_cast<int>(a.MissingEntries.size()));
                        EXPECT_EQ(a.MissingEntries[entry].Representation, spelling[id]) << "record " << id;
                    }
                }
            }
        }
    }
}

TEST(DataImporter, SplitsClassesApartSoSmallBalancedSetsWork)
{
    // Sizes this small are the hard case: a draw that ignored the classes could easily leave one
    // of them out of a set.
    const struct {
        int perClass;
    } sizes[] = {{2}, {3}, {5}, {8}};
    for (const auto& size : sizes) {
        QString text = QStringLiteral("a,y\n");
        for (int i = 0; i < 2 * size.perClass; ++i)
            text +=
                QStringLiteral("%1,%2\n").arg(i).arg(i < size.perClass ? QStringLiteral("no") : QStringLiteral("yes"));
        ImportChoices choices;
        choices.Category = ProblemCategory::kClassification;
        const ImportedData data = DataImporter::Import(DataFileReader::Parse(text), choices);
        for (int percent = 10; percent <= 90; percent += 10) {
            SCOPED_TRACE(QStringLiteral("%1 per class, %2%").arg(size.perClass).arg(percent).toStdString());
            const int n = 2 * size.perClass;
            // With two per class n is 4, so 10 percent rounds from 0.4 to 0 and 90 percent from
            // 3.6 to 4. Both must be refused. The larger sizes reach neither end.
            const int wanted = static_cast<int>(std::lround(n * percent / 100.0));
            if (wanted < 1 || wanted >= n) {
                EXPECT_THROW(DataImporter::Split(data, percent / 100.0), MrvnError); // no record, or every record
                continue;
            }
            const auto [train, test] = DataImporter::Split(data, percent / 100.0);
            const auto& v = test.Response().Values;
            const auto no = std::count(v.begin(), v.end(), 0.0), yes = std::count(v.begin(), v.end(), 1.0);
            EXPECT_GE(no, 1);
            EXPECT_GE(yes, 1);
            // An odd number of validation records cannot be shared evenly between two classes, so
            // a difference of one is allowed.
            EXPECT_LE(std::abs(no - yes), 1); // balanced stays balanced
            // Each set needs a record of each class, which moves the wanted size into 2 to n - 2.
            // With five per class, 10 percent wants 1 and gets 2, and 90 percent wants 9 and gets
            // 8.
            EXPECT_EQ(test.Rows, std::clamp(wanted, 2, n - 2));
            EXPECT_EQ(train.Rows + test.Rows, n);
            const auto& t = train.Response().Values;
            // Training holds what validation left of each class, so no record is lost or used
            // twice within a class.
            EXPECT_EQ(std::count(t.begin(), t.end(), 0.0), size.perClass - no);
            EXPECT_EQ(std::count(t.begin(), t.end(), 1.0), size.perClass - yes);
        }
    }

    // Proportions hold in unbalanced data: 80 against 20 at a quarter.
    QString text = QStringLiteral("a,y\n");
    // Every fifth record is of class 1, which makes 20 of 100. The 25 validation records must
    // divide in the same ratio, 5 to 20.
    for (int i = 0; i < 100; ++i)
        text += QStringLiteral("%1,%2\n").arg(i).arg(i % 5 == 0 ? 1 : 0);
    ImportChoices choices;
    choices.Category = ProblemCategory::kLogisticRegression;
    const auto [train, test] = DataImporter::Split(DataImporter::Import(DataFileReader::Parse(text), choices), 0.25);
    EXPECT_EQ(std::count(test.Response().Values.begin(), test.Response().Values.end(), 1.0), 5);
    EXPECT_EQ(std::count(test.Response().Values.begin(), test.Response().Values.end(), 0.0), 20);

    // A class of one record cannot be in both sets.
    choices.Category = ProblemCategory::kClassification;
    const ImportedData lonely =
        DataImporter::Import(DataFileReader::Parse(QStringLiteral("a,y\n1,no\n2,no\n3,yes\n4,no\n")), choices);
    // The exception is caught by hand because its text matters: it must name the class as the file
    // spells it, not by its code, and the column it belongs to.
    try {
        DataImporter::Split(lonely, 0.5);
        ADD_FAILURE() << "a lonely class was split";
    } catch (const MrvnError& e) {
        EXPECT_NE(e.Description().find("The class \"yes\" of \"y\" has only one record"), std::string::npos)
            << e.Description();
    }
}

TEST(DataImporter, RefusesMoreVariablesThanARunHolds)
{
    QString header, row;
    for (int c = 0; c < 2500; ++c) {
        header += QStringLiteral("%1v%2").arg(c ? QStringLiteral(",") : QString()).arg(c);
        // The last cell is 2499 % 3, which is 0. The digit appended to the second record turns it
        // into 01, so the response varies; a constant one would be refused for that reason and the
        // limit would go untested.
        row += QStringLiteral("%1%2").arg(c ? QStringLiteral(",") : QString()).arg(c % 3);
    }
    // Two records; the response (last column) reads 0 and then 01.
    const RawTable table =
        DataFileReader::Parse(header + QLatin1Char('\n') + row + QLatin1Char('\n') + row + QStringLiteral("1\n"));
    ImportChoices choices;
    choices.Category = ProblemCategory::kFunctionFinding;
    // Of 2500 columns one is the response, and with no inputs chosen the other 2499 are all taken.
    try {
        DataImporter::Import(table, choices);
        ADD_FAILURE() << "2499 inputs were taken";
    } catch (const MrvnError& e) {
        EXPECT_NE(e.Description().find("2499 inputs are chosen: a run holds at most 1999 variables"), std::string::npos)
            << e.Description();
    }
    // The same table passes once three inputs are chosen: the limit is on the inputs taken, not on
    // the width of the file or on a column's position, as input 2000 shows.
    choices.Inputs = {0, 5, 2000};
    const ImportedData data = DataImporter::Import(table, choices);
    EXPECT_EQ(data.TerminalCount(), 3);
    EXPECT_EQ(data.Columns[2].Label, QStringLiteral("v2000"));
}

// The import tells its progress column by column: stopped at a column it
// raises Cancelled; carried on, it imports what it imports without being
// watched.
TEST(DataImporter, ASplitStoppedThroughItsProgressRaisesCancelledAndAWatchedOneSplitsAsAPlainOne)
{
    QString text = QStringLiteral("a,b,y\n");
    for (int i = 0; i < 40; ++i)
        text += QStringLiteral("%1,%2,%3\n").arg(i).arg(i * 3 % 7).arg(i % 2);
    ImportChoices choices;
    choices.Category = ProblemCategory::kClassification;
    // The import itself is not watched, so the questions counted below come from the split alone.
    const ImportedData data = DataImporter::Import(DataFileReader::Parse(text), choices);
    const std::size_t columns = data.Columns.size();
    // Asked before each column of each set: a no at any question stops it.
    for (std::size_t stopAt = 0; stopAt < 2 * columns; ++stopAt) {
        SCOPED_TRACE(stopAt);
        std::size_t asked = 0;
        try {
            // The callback says yes to the first stopAt questions and no to the next. With stopAt
            // 0 the very first question is refused.
            DataImporter::Split(data, 0.25, 1, [&](double) { return asked++ < stopAt; });
            ADD_FAILURE() << "the split went on";
        } catch (const MrvnError& e) {
            EXPECT_EQ(e.Number(), DataImporter::Cancelled);
        }
        // The refused question is counted too, hence the one more. A higher count would mean that
        // the split asked again after a no.
        EXPECT_EQ(asked, stopAt + 1);
    }
    std::vector<double> told;
    const auto watched = DataImporter::Split(data, 0.25, 1, [&](double share) {
        told.push_back(share);
        return true;
    });
    // Three columns in two sets make six questions.
    ASSERT_EQ(told.size(), 2 * columns);
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_EQ(told.front(), 0.0);
    // The share is told before a column's work and not after it, so it starts at 0 and does not
    // reach 1 even for the last column.
    EXPECT_LT(told.back(), 1.0);
    // Watching must not change which records are drawn. The 1 passed above gives the same split as
    // leaving that argument out.
    const auto plain = DataImporter::Split(data, 0.25);
    for (std::size_t c = 0; c < columns; ++c) {
        EXPECT_EQ(watched.first.Columns[c].Values, plain.first.Columns[c].Values) << c;
        EXPECT_EQ(watched.second.Columns[c].Values, plain.second.Columns[c].Values) << c;
    }
}

// A text column of many distinct values is asked about while its texts are
// counted and sorted, not only before and after it: a stop there is heard.
TEST(DataImporter, AColumnOfManyTextsIsAskedAboutAsItIsRead)
{
    QString text = QStringLiteral("name,y\n");
    constexpr int kRecords = 30000;
    // 7919 shares no factor with 30000, so the product modulo 30000 takes each number from 0 to
    // 29999 once, out of order: t0, t7919, t15838, t23757, t1676. The texts are all distinct and
    // do not arrive sorted.
    for (int i = 0; i < kRecords; ++i)
        text += QStringLiteral("t%1,%2\n").arg((i * 7919) % kRecords).arg(i % 5);
    const RawTable table = DataFileReader::Parse(text);
    ImportChoices choices;
    choices.Category = ProblemCategory::kFunctionFinding;
    int asked = 0;
    // The comma operator counts the question and then answers yes. The total serves below to place
    // stops near the start, in the middle and at the last question.
    const ImportedData data = DataImporter::Import(table, choices, [&](double) { return ++asked, true; });
    ASSERT_EQ(data.Columns.front().Categories.size(), static_cast<std::size_t>(kRecords));
    // Two columns: two questions were all it asked before.
    EXPECT_GT(asked, 10);
    for (const int stopAt : {2, asked / 2, asked - 1}) {
        SCOPED_TRACE(stopAt);
        int count = 0;
        try {
            // Here the counter rises before the comparison, so the no falls on question stopAt
            // itself and the final count equals stopAt, not one more.
            DataImporter::Import(table, choices, [&](double) { return ++count < stopAt; });
            ADD_FAILURE() << "the import went on";
        } catch (const MrvnError& e) {
            EXPECT_EQ(e.Number(), DataImporter::Cancelled);
        }
        EXPECT_EQ(count, stopAt);
    }
}

TEST(DataImporter, StoppedThroughItsProgressRaisesCancelled)
{
    const RawTable table = DataFileReader::Parse(QStringLiteral("a,b,c,y\n1,2,3,4\n5,?,7,8\n9,10,11,12\n"));
    ImportChoices choices;
    choices.Category = ProblemCategory::kFunctionFinding;
    // Four columns give four questions; these stops refuse the first, the third and the last of
    // them.
    for (const int stopAt : {0, 2, 3}) {
        SCOPED_TRACE(stopAt);
        int asked = 0;
        try {
            DataImporter::Import(table, choices, [&](double) { return asked++ < stopAt; });
            ADD_FAILURE() << "the import went on";
        } catch (const MrvnError& e) {
            EXPECT_EQ(e.Number(), DataImporter::Cancelled);
        }
        EXPECT_EQ(asked, stopAt + 1);
    }
    std::vector<double> told;
    const ImportedData watched = DataImporter::Import(table, choices, [&](double share) {
        told.push_back(share);
        return true;
    });
    // One share per column, told before its work: 0/4, 1/4, 2/4 and 3/4. These fractions are exact
    // in binary, so comparing doubles for equality is sound here.
    EXPECT_EQ(told, (std::vector<double>{0.0, 0.25, 0.5, 0.75}));
    const ImportedData plain = DataImporter::Import(table, choices);
    ASSERT_EQ(watched.Columns.size(), plain.Columns.size());
    for (std::size_t c = 0; c < plain.Columns.size(); ++c)
        EXPECT_EQ(watched.Columns[c].Values, plain.Columns[c].Values) << c;
}

// The problem proposed for a response: two values (numbers or texts, missing
// cells passed over) make a classification; one value, three values or a
// measurement make a function finding.
TEST(DataImporter, ProposesClassificationForAResponseOfTwoValues)
{
    // Response is the column index to ask about. The last row asks for column 5 of a table with
    // two, which must give the function finding and not an exception.
    const struct {
        const char* Name;
        const char* Text;
        int Response;
        ProblemCategory Expected;
    } cases[] = {
        {"0/1", "a,y\n1,0\n2,1\n3,1\n4,0\n", 1, ProblemCategory::kClassification},
        {"1/2", "a,y\n1,2\n2,1\n3,1\n", 1, ProblemCategory::kClassification},
        {"yes/no", "a,y\n1,yes\n2,no\n3,yes\n", 1, ProblemCategory::kClassification},
        {"0/1 with a missing cell (0 among the numbers)", "a,y\n1,1\n2,?\n3,1\n4,2\n", 1,
         ProblemCategory::kClassification},
        {"a missing cell does not make a second value", "a,y\n1,1\n2,?\n3,1\n", 1, ProblemCategory::kFunctionFinding},
        {"0/1/2", "a,y\n1,0\n2,1\n3,2\n", 1, ProblemCategory::kFunctionFinding},
        {"three texts", "a,y\n1,red\n2,green\n3,blue\n", 1, ProblemCategory::kFunctionFinding},
        {"a measurement", "a,y\n1,0.5\n2,1.25\n3,7\n4,0.5\n", 1, ProblemCategory::kFunctionFinding},
        {"a constant", "a,y\n1,1\n2,1\n", 1, ProblemCategory::kFunctionFinding},
        {"the response chosen, not the last column", "y,a\n0,5\n1,6\n0,7\n", 0, ProblemCategory::kClassification},
        {"no such column", "a,y\n1,0\n2,1\n", 5, ProblemCategory::kFunctionFinding},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The proposal is drawn from the parsed table, without choices or an import, so it can be
        // made before a category is known.
        EXPECT_EQ(DataImporter::ProposedCategory(DataFileReader::Parse(QString::fromUtf8(c.Text)), c.Response),
                  c.Expected);
    }
}
