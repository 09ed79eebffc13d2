#include "library/functions/frmScript.h"
#include "library/functions/frmCustomFitnessFunction.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include "library/foundation/FakeRun.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/controls/CodeEdit.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/core/runfile/keys/Fitness.h"

namespace {

using functions::CustomFitnessForm;
using functions::frmCustomFitnessFunction;
using functions::frmScript;
using functions::ScriptTester;

class ResponseSet final : public FakeDataSet {
public:
    int Columns() const override
    {
        const FakeDataSet& self = *this;
        return static_cast<int>(self.Columns.size());
    }
};

struct RunFixture {
    RunFixture() : run(std::make_shared<FakeRun>())
    {
        auto training = std::make_shared<ResponseSet>();
        FakeDataSet& data = *training;
        data.Columns = {{1, 2, 3}, {4, 5, 6}, {0, 1, 1}};
        data.Terminals = 2;
        run->DataSets[1] = training;
        run->Category = 1;
        run->Params.Put(QLatin1String(runfile::keys::kTrainSamples), 3, 3);
        run->Params.Put(QLatin1String(runfile::keys::kCFFTrainMaxFitness), 1000.0, 5);
        run->Params.Put(QLatin1String(runfile::keys::kCFFTimeout), 2000, 3);
    }
    std::shared_ptr<FakeRun> run;
};

QStringList Lines(const QListWidget* list)
{
    QStringList lines;
    for (int i = 0; i < list->count(); ++i)
        lines << list->item(i)->text();
    return lines;
}

} // namespace

TEST(frmScript, ADdfIsWrittenTestedAndSavedInTheForm)
{
    RunFixture f;
    FunctionItem item;
    item.itemtype = 1;
    item.symbol = QStringLiteral("DDF01");
    frmScript form;
    form.Init(ScriptTester::DdfMode, f.run, item, true);
    auto* header = form.findChild<QLineEdit*>(QStringLiteral("txtFunctionHeader"));
    auto* arity = form.findChild<QComboBox*>(QStringLiteral("cmbArity"));
    ASSERT_TRUE(header && arity);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Edit DDF01"));
    EXPECT_EQ(header->text(), QStringLiteral("function DDF01(x0, x1)")) << "a new DDF takes two arguments";
    arity->setCurrentIndex(2);
    EXPECT_EQ(header->text(), QStringLiteral("function DDF01(x0, x1, x2)"));
    EXPECT_FALSE(form.CommandButton(ScriptTester::StopButton)->isVisibleTo(&form));

    form.Editor()->SetText(QStringLiteral("{\n  return x0 + x1 +;\n}"));
    form.CommandButton(ScriptTester::TestButton)->click();
    const QStringList failed = Lines(form.OutputList());
    ASSERT_EQ(failed.size(), 3);
    EXPECT_TRUE(failed[1].startsWith(QStringLiteral("Error 1002 at line 2: "))) << failed[1].toStdString();
    EXPECT_EQ(failed[2], QStringLiteral("Invalid DDF."));

    form.Editor()->SetText(QStringLiteral("{\n  return x0 + x1 + x2;\n}"));
    form.Editor()->findChild<QWidget*>();
    form.findChild<QLineEdit*>(QStringLiteral("txtTitle"))->setText(QStringLiteral("Sum of three"));
    form.show();
    form.CommandButton(ScriptTester::SaveButton)->click();
    EXPECT_EQ(Lines(form.OutputList()), (QStringList{"Testing DDF...", "The DDF is valid."}));
    EXPECT_TRUE(form.SavePressed());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.FunctionItm().arity, 3);
    EXPECT_EQ(form.FunctionItm().shortdef, QStringLiteral("Sum of three"));
    EXPECT_EQ(form.FunctionItm().paramlst, QStringLiteral("(x0, x1, x2)"));
}

TEST(frmScript, AUdfIsTestedOnTheTrainingRecords)
{
    RunFixture f;
    FunctionItem item;
    item.itemtype = 2;
    item.symbol = QStringLiteral("UDF01");
    item.definition = QStringLiteral("{\n  return terminals[0] * terminals[1];\n}");
    item.shortdef = QStringLiteral("Product");
    frmScript form;
    form.Init(ScriptTester::StaticUdfMode, f.run, item, false);
    EXPECT_FALSE(form.findChild<QComboBox*>(QStringLiteral("cmbArity"))->isVisibleTo(&form));
    EXPECT_TRUE(form.findChild<QComboBox*>(QStringLiteral("cmbUDFArity"))->isVisibleTo(&form));
    EXPECT_TRUE(form.CommandButton(ScriptTester::StopButton)->isVisibleTo(&form));
    EXPECT_EQ(form.Code(), item.definition);
    EXPECT_EQ(form.Title(), QStringLiteral("Product"));
    form.CommandButton(ScriptTester::TestButton)->click();
    EXPECT_EQ(Lines(form.OutputList()),
              (QStringList{"Testing script...", "Running against the Training Set...", "Record 01 - Result: 4",
                           "Record 02 - Result: 10", "Record 03 - Result: 18", "Evaluated 3 records without errors.",
                           "The function is valid."}));
    EXPECT_TRUE(form.CommandButton(ScriptTester::SaveButton)->isEnabled()) << "enabled again after the test";

    const QString shots = qEnvironmentVariable("MRVN_PANEL_PICTURES");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        form.resize(767, 607);
        form.show();
        QApplication::processEvents();
        form.grab().save(shots + QStringLiteral("/script-editor.png"));
    }
}

TEST(frmScript, ThePanelCreatesTheEditorByItsClassName)
{
    QObject* created =
        automation::ClassRegistry::Instance().Create(QLatin1String(functions::kScriptEditorClass), nullptr);
    std::unique_ptr<QObject> owner(created);
    EXPECT_TRUE(qobject_cast<frmScript*>(created));
    EXPECT_TRUE(dynamic_cast<functions::IScriptEditor*>(created));
}

TEST(frmCustomFitnessFunction, TheDialogTestsTheCodeAndAnswersTheValues)
{
    RunFixture f;
    f.run->Params.Put(QLatin1String(runfile::keys::kCustomFitnessFunction), QStringLiteral("return 1;"), 8);
    frmCustomFitnessFunction dialog;
    dialog.Init(f.run.get());
    EXPECT_EQ(dialog.Editor()->Text(), QStringLiteral("return 1;"));
    EXPECT_EQ(dialog.Box(CustomFitnessForm::TrainingBox)->text(), QStringLiteral("1000"));
    EXPECT_FALSE(dialog.Box(CustomFitnessForm::ValidationBox)->isVisibleTo(&dialog)) << "no validation set";
    EXPECT_FALSE(dialog.CommandButton(CustomFitnessForm::StopButton)->isVisibleTo(&dialog));

    dialog.Editor()->SetText(QStringLiteral("return aOutputTarget.length;"));
    dialog.CommandButton(CustomFitnessForm::TestButton)->click();
    EXPECT_EQ(dialog.Messages()->toPlainText(), QStringLiteral("Correct function. "));

    // A fitness from the root mean squared error, tested on the training set.
    dialog.Editor()->SetText(QStringLiteral("var n = aOutputTarget.length;\n"
                                            "var sse = 0;\n"
                                            "for (var i = 0; i < n; i++) {\n"
                                            "    var e = aOutputModel[i] - aOutputTarget[i];\n"
                                            "    sse += e * e;\n"
                                            "}\n"
                                            "return 1000 / (1 + Math.sqrt(sse / n));"));
    dialog.CommandButton(CustomFitnessForm::TestButton)->click();
    EXPECT_EQ(dialog.Messages()->toPlainText(), QStringLiteral("Correct function. "));
    const QString shots = qEnvironmentVariable("MRVN_PANEL_PICTURES");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        dialog.resize(720, 560);
        dialog.show();
        QApplication::processEvents();
        dialog.grab().save(shots + QStringLiteral("/custom-fitness.png"));
        dialog.hide();
    }
    dialog.Editor()->SetText(QStringLiteral("return (;"));
    dialog.CommandButton(CustomFitnessForm::TestButton)->click();
    EXPECT_TRUE(dialog.Messages()->toPlainText().startsWith(QStringLiteral("Error 1002 at line 7: ")));

    QLineEdit* timeout = dialog.Box(CustomFitnessForm::TimeoutBox);
    timeout->clear();
    timeout->textEdited(QString());
    EXPECT_EQ(timeout->text(), QStringLiteral("1000")) << "an emptied box takes 1000";
    dialog.Box(CustomFitnessForm::TrainingBox)->setText(QStringLiteral("250"));
    dialog.Box(CustomFitnessForm::TrainingBox)->textEdited(QStringLiteral("250"));
    dialog.Editor()->SetText(QStringLiteral("return 2;"));
    dialog.CommandButton(CustomFitnessForm::SaveButton)->click();
    EXPECT_TRUE(dialog.OKPressed());
    EXPECT_EQ(dialog.CustomFitness(), QStringLiteral("return 2;"));
    EXPECT_EQ(dialog.TrainingMaxFitness(), 250);
    EXPECT_EQ(dialog.TimeOut(), 1000);
}
