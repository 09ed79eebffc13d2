// A classification run made by the new-run wizard from a response of three
// classes: START refuses it and names Data > Merge Classes; Merge Classes
// then singles out one class against the other two, and START evolves the
// run with the engine.
#include "JourneyFixture.h"

#include "interfaces/CommandIds.h"
#include "interfaces/IDataSet.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "interfaces/ProblemCategory.h"
#include "platform/wizard/frmNewRun.h"
#include "shell/BaseChild.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QWizard>

#include <map>

namespace journeys {
namespace {

// Drives one run from CSV text to evolved models through the application's own menus and dialogs.
// The test writes the file, lets a polling timer fill in the wizard while the menu click is still
// in progress, then gives START twice with Merge Classes in between. Counts of the response
// values, taken from the run before and after the merge, show what the dialog did to the data. The
// steps depend on their order: each dialog's answer is set up before the menu click that opens it,
// and prompts are cleared before each action whose messages are checked.
constexpr int kRecords = 90;

// Three classes of 30 records, told apart by the first input.
QString ThreeClasses()
{
    static const char* const kNames[] = {"setosa", "versicolor", "virginica"};
    QString text = QStringLiteral("width,length,species\n");
    // The class cycles with the record number, so each gets 30 of the 90. Width stays within 0.6
    // above twice the class index, so the ranges 0-0.6, 2-2.6 and 4-4.6 never overlap. Record 4,
    // for example, is class 1: width 2.4, length 1.0 + (148 % 11) * 0.3 = 2.5, "versicolor".
    for (int r = 0; r < kRecords; ++r) {
        const int c = r % 3;
        text += QStringLiteral("%1,%2,%3\n")
                    .arg(c * 2.0 + (r % 7) * 0.1)
                    .arg(1.0 + (r * 37 % 11) * 0.3)
                    .arg(QLatin1String(kNames[c]));
    }
    return text;
}

// The response values of the run's training set and how often each occurs.
std::map<double, int> ResponseCounts(IRun& run)
{
    std::map<double, int> counts;
    const auto training = run.GetDataset(IRun::kTraining);
    // Without a training set the map stays empty, which fails the callers' comparisons instead of
    // crashing.
    if (!training)
        return counts;
    // The response is read at the column index equal to the number of inputs, just past the last
    // input.
    for (int r = 0; r < training->Rows(); ++r)
        ++counts[training->GetItem(training->TerminalCount(), r)];
    return counts;
}

class MergeClassesJourney : public JourneyFixture {};

TEST_F(MergeClassesJourney, AThreeClassRunStartsOnceMergeClassesMadeTwoClasses)
{
    const QString csv = Folder() + QStringLiteral("/three-classes.csv");
    {
        // The inner block closes the file, so its contents are flushed before the wizard reads it.
        QFile file(csv);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(ThreeClasses().toUtf8());
    }
    const QString saved = Folder() + QStringLiteral("/three-classes.gep");
    QFile::remove(saved);
    Shell().m_dialogs->Saves.push_back(saved);
    const std::size_t before = Shell().RunWindows().size();

    // The wizard: the file, a classification of "species", no validation set.
    bool driven = false;
    QTimer find;
    find.setInterval(5);
    // The lambda holds references to locals of the test; the timer is a local too, so its
    // connection ends with them.
    QObject::connect(&find, &QTimer::timeout, [&] {
        wizard::frmNewRun* form = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* shown = qobject_cast<wizard::frmNewRun*>(top); shown && shown->isVisible())
                form = shown;
        if (!form || driven)
            return;
        // Set before the first page is touched, so that a further tick during the steps below
        // can't drive the wizard twice.
        driven = true;
        find.stop();
        form->FileEdit()->setText(csv);
        form->next();
        EXPECT_EQ(form->currentId(), wizard::frmNewRun::ProblemPage) << form->Message().toStdString();
        QComboBox* response = form->ResponseCombo();
        // Matched by prefix, so an item may carry more text after the column name.
        for (int i = 0; i < response->count(); ++i)
            if (response->itemText(i).startsWith(QLatin1String("species")))
                response->setCurrentIndex(i);
        form->CategoryCombo()->setCurrentIndex(
            form->CategoryCombo()->findData(static_cast<int>(categories::kClassification)));
        form->next();
        EXPECT_EQ(form->currentId(), wizard::frmNewRun::ValidationPage) << form->Message().toStdString();
        form->NoValidationOption()->click();
        form->next();
        EXPECT_EQ(form->currentId(), wizard::frmNewRun::NamePage) << form->Message().toStdString();
        form->NameEdit()->setText(QStringLiteral("three-classes"));
        form->button(QWizard::FinishButton)->click();
        // A wizard still open here would keep the menu click from returning, so the failure is
        // recorded and the form dismissed.
        if (form->isVisible()) {
            ADD_FAILURE() << "Finish did not make the run: " << form->Message().toStdString();
            form->reject();
        }
    });
    find.start();
    Shell().m_prompts.clear();
    ASSERT_TRUE(Shell().ClickMenu(cmd::kNewRun));
    find.stop();
    ASSERT_TRUE(driven) << "no wizard showed";
    ASSERT_TRUE(Shell().WaitFor([&] { return Shell().RunWindows().size() > before; }));
    shell::BaseChild* window = Active();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitForComplete(window));
    ExpectNothingSaid("making and opening the run");
    const auto run = RunOf(window);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->ProblemCategory(), categories::kClassification);
    const std::map<double, int> three = ResponseCounts(*run);
    ASSERT_EQ(three.size(), 3u);

    // START refuses the run, naming the dialog that makes two classes.
    Shell().m_prompts.clear();
    // True even though the run is refused: the refusal shows only in the prompt and in the model
    // count below.
    EXPECT_TRUE(Evolve(window, QStringLiteral("5")));
    ASSERT_EQ(Shell().m_prompts.size(), 1u);
    const QString refusal = Shell().m_prompts.front().Text;
    EXPECT_TRUE(refusal.contains(QStringLiteral("3 classes"))) << refusal.toStdString();
    EXPECT_TRUE(refusal.contains(QStringLiteral("Data > Merge Classes"))) << refusal.toStdString();
    EXPECT_EQ(run->Models()->Count(), 0);

    // Merge Classes: "versicolor" against the other two.
    bool merged = false;
    Answer([&merged](QDialog& dialog) {
        Child<QRadioButton>(dialog, "optType0")->click();
        auto* classes = Child<QComboBox>(dialog, "cmbPositiveClass");
        const int versicolor = classes->findText(QStringLiteral("versicolor"));
        ASSERT_GE(versicolor, 0);
        classes->setCurrentIndex(versicolor);
        // Qt emits activated only for a user's choice, not for setCurrentIndex, so the signal is
        // sent by hand.
        emit classes->activated(versicolor);
        Child<QPushButton>(dialog, "OKButton")->click();
        merged = true;
    });
    Shell().m_prompts.clear();
    ASSERT_TRUE(Shell().ClickMenu(cmd::kMergeClasses));
    ASSERT_TRUE(merged) << "Merge Classes showed no dialog";
    ExpectNothingSaid("Merge Classes");
    const std::map<double, int> two = ResponseCounts(*run);
    // The chosen class becomes 1 with 90 / 3 = 30 records; the other two share 0 with 90 * 2 / 3 =
    // 60.
    EXPECT_EQ(two, (std::map<double, int>{{0.0, kRecords * 2 / 3}, {1.0, kRecords / 3}}));

    // START now evolves the run.
    Shell().m_prompts.clear();
    ASSERT_TRUE(Evolve(window, QStringLiteral("5")));
    ExpectNothingSaid("START after Merge Classes");
    EXPECT_GT(run->Models()->Count(), 0);
}

} // namespace
} // namespace journeys
