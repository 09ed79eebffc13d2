// The missing values the Map Missing Values dialog counts follow the records
// the run still holds: after Data > Delete Records and after Delete
// Validation Set, the dialog shows only the variables whose missing values
// are in the records left, with their counts.
#include "JourneyFixture.h"

#include "interfaces/CommandIds.h"
#include "interfaces/IDataSet.h"
#include "interfaces/IRun.h"
#include "library/data/frmDeleteRecord.h"
#include "platform/wizard/DataFileReader.h"
#include "platform/wizard/DataImporter.h"
#include "platform/wizard/RunFileWriter.h"
#include "shell/BaseChild.h"
#include "support/KeyClicks.h"

#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <map>
#include <set>

namespace journeys {
namespace {

using wizard::DataFileReader;
using wizard::DataImporter;

// The diabetes records (442, "age,sex,bmi,bp,...,progression"), with the
// bmi of the records in `emptyBmi` left empty and the bp of those in
// `unknownBp` given as "?" (records numbered from 1).
QString DiabetesWithGaps(const std::set<int>& emptyBmi, const std::set<int>& unknownBp)
{
    QFile file(QStringLiteral(MRVN_SOURCE_DIR "/samples/data/diabetes.csv"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (int record = 1; record < lines.size(); ++record) {
        QStringList cells = lines[record].trimmed().split(QLatin1Char(','));
        if (emptyBmi.count(record))
            cells[2].clear();
        if (unknownBp.count(record))
            cells[3] = QStringLiteral("?");
        lines[record] = cells.join(QLatin1Char(','));
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// What Map Missing Values shows for its first variable, or that the run has
// no missing values left (the dialog then does not show).
struct MissingFigures {
    bool Shown = false;
    QString Affected, Missing, Categories;
    bool operator==(const MissingFigures&) const = default;
};

std::ostream& operator<<(std::ostream& out, const MissingFigures& f)
{
    return out << (f.Shown ? "shown" : "not shown") << ", affected " << f.Affected.toStdString() << ", missing "
               << f.Missing.toStdString() << ", categories " << f.Categories.toStdString();
}

class MissingCountsJourney : public JourneyFixture {
protected:
    // Writes the run as the new-run wizard writes it: the first `trainingRecords`
    // records of `text` train, the rest (if any) validate.
    QString WriteRun(const QString& name, const QString& text, int trainingRecords)
    {
        const wizard::RawTable table = DataFileReader::Parse(text);
        wizard::ImportChoices choices;
        choices.Category = wizard::ProblemCategory::kFunctionFinding;
        wizard::NewRunData run;
        run.Category = choices.Category;
        run.TrainingSource = name + QStringLiteral(".csv");
        if (trainingRecords >= table.RowCount) {
            run.Training = DataImporter::Import(table, choices);
        } else {
            QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            const QString header = lines.front();
            const QStringList training = lines.mid(0, trainingRecords + 1);
            const QStringList validation = QStringList{header} + lines.mid(trainingRecords + 1);
            run.Training =
                DataImporter::Import(DataFileReader::Parse(training.join(QLatin1Char('\n')) + '\n'), choices);
            run.Validation = DataImporter::ImportLike(DataFileReader::Parse(validation.join(QLatin1Char('\n')) + '\n'),
                                                      choices, run.Training);
        }
        const QString path = Folder() + QLatin1Char('/') + name + QStringLiteral(".gep");
        QFile::remove(path);
        wizard::RunFileWriter::Create(QStringLiteral(MRVN_BIN_DIR "/templates/FF_1_3.db"), path, run);
        return path;
    }

    MissingFigures OpenMapMissingValues()
    {
        MissingFigures figures;
        Answer([&figures](QDialog& dialog) {
            figures.Shown = true;
            figures.Affected = Child<QLabel>(dialog, "lblAffectedVariables")->text();
            figures.Missing = Child<QLabel>(dialog, "lblMissingValues")->text();
            figures.Categories = Child<QLabel>(dialog, "lblMissingCategories")->text();
            Child<QPushButton>(dialog, "CancelButton")->click();
        });
        Shell().m_prompts.clear();
        EXPECT_TRUE(Shell().ClickMenu(cmd::kMapMissingValues));
        if (!figures.Shown) {
            EXPECT_TRUE(Shell().Prompted(QStringLiteral("only available when a dataset has missing values")));
        }
        return figures;
    }
};

TEST_F(MissingCountsJourney, DeletedRecordsTakeTheirMissingValuesWithThem)
{
    // Six empty bmi cells and three "?" in bp; records 1-5 and 9-11 go,
    // leaving one missing bp (record 12).
    const QString text = DiabetesWithGaps({1, 2, 3, 4, 5, 9}, {10, 11, 12});
    ASSERT_FALSE(text.isEmpty());
    shell::BaseChild* window = OpenCopy(WriteRun(QStringLiteral("gaps"), text, 442), QStringLiteral("gaps-copy.gep"));
    ASSERT_NE(window, nullptr);
    const auto run = RunOf(window);

    EXPECT_EQ(OpenMapMissingValues(), (MissingFigures{true, "2", "6", "1"}));

    Answer([](QDialog& dialog) {
        auto& form = dynamic_cast<datapanel::frmDeleteRecord&>(dialog);
        testsupport::KeyClicks(form.txtMin, QStringLiteral("1 2 3 4 5 9 10 11"));
        form.OKButton->click();
    });
    ASSERT_TRUE(Shell().ClickMenu(cmd::kDeleteRecords));
    ASSERT_EQ(run->GetDataset(IRun::kTraining)->Rows(), 434);
    // Only bp is left with a missing value: one, of one text.
    EXPECT_EQ(OpenMapMissingValues(), (MissingFigures{true, "1", "1", "1"}));

    // The record of the last one goes too: no missing value is left.
    Answer([](QDialog& dialog) {
        auto& form = dynamic_cast<datapanel::frmDeleteRecord&>(dialog);
        testsupport::KeyClicks(form.txtMin, QStringLiteral("12"));
        form.OKButton->click();
    });
    ASSERT_TRUE(Shell().ClickMenu(cmd::kDeleteRecords));
    ASSERT_EQ(run->GetDataset(IRun::kTraining)->Rows(), 433);
    EXPECT_EQ(OpenMapMissingValues(), MissingFigures{});
}

TEST_F(MissingCountsJourney, DeletingTheValidationSetTakesItsMissingValuesWithIt)
{
    // 400 training records, 42 validating: bmi is missing in records 1 and 2
    // (training) and 401-404 (validation), bp only in 420 and 421.
    const QString text = DiabetesWithGaps({1, 2, 401, 402, 403, 404}, {420, 421});
    ASSERT_FALSE(text.isEmpty());
    shell::BaseChild* window =
        OpenCopy(WriteRun(QStringLiteral("gaps-validated"), text, 400), QStringLiteral("gaps-validated-copy.gep"));
    ASSERT_NE(window, nullptr);
    const auto run = RunOf(window);
    ASSERT_TRUE(run->HasTestingSet());

    EXPECT_EQ(OpenMapMissingValues(), (MissingFigures{true, "2", "6", "1"}));
    ASSERT_TRUE(Shell().ClickMenu(cmd::kDeleteValidationSet));
    ASSERT_FALSE(run->HasTestingSet());
    EXPECT_EQ(OpenMapMissingValues(), (MissingFigures{true, "1", "2", "1"}));
}

} // namespace
} // namespace journeys
