// Every dialog of the library with a help button: the dialog opened on a
// sample run, its "&Help" button pressed, and the context that reaches the
// help system read back from the address it opens.
#include "HistoryFixture.h"

#include "library/data/frmDeleteRecord.h"
#include "library/dataprep/frmMappingDialogs.h"
#include "library/dataprep/frmPartitionDataSets.h"
#include "library/dataprep/frmSmallDialogs.h"
#include "library/deploy/frmDeployEmsembleToExcel.h"
#include "library/foundation/HelpAddress.h"
#include "library/foundation/HelpControl.h"
#include "library/foundation/PromptRecorder.h"
#include "library/foundation/frmID.h"
#include "library/functions/frmCustomFitnessFunction.h"
#include "library/functions/frmScript.h"
#include "library/history/HistoryDialogs.h"
#include "library/runner/frmChangeSeed.h"

#include "tests/support/MissingSamples.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QUrl>

#include <cctype>
#include <functional>
#include <memory>

namespace {

using historytest::SampleRun;

// Captures the addresses the help system would open.
class HelpOpened {
public:
    // Both hooks are static, so one object redirects help for the whole process. The opener
    // captures this, so the object must stay in place and alive for as long as a help button may
    // be pressed.
    HelpOpened()
    {
        // A fixed base ending in "?" makes everything after it the URL's query, which is the part
        // the opener keeps as the context.
        foundation::HelpAddress::SetBaseSource([] { return QStringLiteral("https://help.example.org/m5?"); });
        foundation::HelpAddress::SetOpener([this](const QUrl& url) {
            // The query is taken fully encoded and then decoded once, so "location%3Dnotes" and
            // "location=notes" are both recorded as "location=notes" and the cases can be written
            // in plain text.
            Contexts << QUrl::fromPercentEncoding(url.query(QUrl::FullyEncoded).toUtf8());
            return true;
        });
    }
    // The opener must go before Contexts does, since it writes there through this. Being a
    // destructor, it also runs when a failed ASSERT leaves the test early.
    ~HelpOpened()
    {
        foundation::HelpAddress::ResetOpener();
        foundation::HelpAddress::SetBaseSource({});
    }
    // One entry for each address opened, in order; the test requires exactly one after a single
    // click.
    QStringList Contexts;
};

struct HelpCase;
void PrintTo(const HelpCase& c, std::ostream* os);

// One row of the table. Open runs before the help button is pressed and Expected after it, on the
// same dialog, still open, and the same run.
struct HelpCase {
    const char* Dialog;
    const char* Sample;
    // Opens the dialog on the run as its command does; null when it refuses.
    std::function<std::unique_ptr<QDialog>(SampleRun& sample)> Open;
    // The context the dialog should hand the help system, built from what it
    // shows.
    std::function<QString(QDialog& dialog, SampleRun& sample)> Expected;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it a
// failure would show the raw bytes of the struct instead of the dialog's name.
void PrintTo(const HelpCase& c, std::ostream* os) { *os << c.Dialog; }

template <typename Dialog>
Dialog& As(QDialog& dialog)
{
    // The cast is unchecked: Dialog must be the type that Open of the same row created.
    return static_cast<Dialog&>(dialog);
}

// The figures up to the linking function, as the labels show them.
QString SeedContext(QDialog& dialog, bool constants)
{
    auto& editor = static_cast<runner::SeedEditorDialog&>(dialog);
    // With 3 genes and a head of 8 on the labels, the seed dialog gives
    // "location=changeseed&g=3&h=8&lf=". The closing "=" makes the test compare only up to there,
    // so the linking function's value is left open.
    return (constants ? QStringLiteral("location=changeseedrand&g=") : QStringLiteral("location=changeseed&g="))
           + editor.lblGenes->text() + "&h=" + editor.lblHead->text() + "&lf=";
}

// Dialog also gives the test its name, so two rows must still differ once everything but letters
// and digits is dropped from it.
const HelpCase kCases[] = {
    {"Notes", "Diabetes.gep", [](SampleRun&) { return std::make_unique<foundation::frmID>(); },
     [](QDialog&, SampleRun&) { return QStringLiteral("location=notes"); }},
    {"Delete Records", "Diabetes.gep",
     [](SampleRun& s) {
         auto dialog = std::make_unique<datapanel::frmDeleteRecord>();
         dialog->Init(s.Run->RecordCount());
         return dialog;
     },
     [](QDialog&, SampleRun&) { return QStringLiteral("location=deleterecord"); }},
    {"Set Favorite Statistic", "BreastCancer.gep",
     [](SampleRun& s) {
         auto dialog = std::make_unique<history::frmWorkingStatistic>();
         dialog->Init(*s.Run);
         dialog->DefaultClicked(); // Accuracy
         return dialog;
     },
     [](QDialog&, SampleRun&) { return QStringLiteral("location=wks&s=5&cat=1"); }},
    {"Set Favorite Statistic, none highlighted", "Diabetes.gep",
     [](SampleRun& s) {
         auto dialog = std::make_unique<history::frmWorkingStatistic>();
         dialog->Init(*s.Run);
         // DefaultClicked is left out here, unlike in the row above, and the expected context has
         // zero for both the statistic and the category.
         return dialog;
     },
     [](QDialog&, SampleRun&) { return QStringLiteral("location=wks&s=0&cat=0"); }},
    {"Import Models", "BreastCancer.gep",
     [](SampleRun& s) -> std::unique_ptr<QDialog> {
         const QString path = s.MakeImportFile("BreastCancer.gep", 3, 1);
         auto dialog = std::make_unique<history::frmImportModels>(s.Run);
         dialog->Quiet = true;
         if (path.isEmpty() || !dialog->Init(path))
             return nullptr;
         // The import runs before the help button is pressed, so the context describes the dialog
         // as it stands afterwards.
         dialog->ImportAll();
         return dialog;
     },
     [](QDialog& d, SampleRun&) {
         auto& dialog = As<history::frmImportModels>(d);
         // Indexed by the structure column, in column order: kCount must not exceed the seven
         // entries here.
         static const char* const kPieces[] = {"h", "g", "l", "c", "v", "a", "f"};
         // Each column adds a pair, row 0 of the labels as "im" and row 1 as "cu"; column 0 gives
         // "&imh=...&cuh=...". The three texts go into one arg call, which fills all places in one
         // pass, so a "%" in a label is not taken for a place marker.
         QString context = QStringLiteral("location=importmodels");
         for (int c = 0; c < history::structurecol::kCount; ++c)
             context += QStringLiteral("&im%1=%2&cu%1=%3")
                            .arg(QLatin1String(kPieces[c]), dialog.StructureLabel(0, c)->text(),
                                 dialog.StructureLabel(1, c)->text());
         return context + QStringLiteral("&tm=3&imp=3&icat=1");
     }},
    {"Add Simple Models", "Diabetes.gep",
     [](SampleRun& s) -> std::unique_ptr<QDialog> {
         // The lambda spells out its return type because nullptr and the dialog's own pointer type
         // would not deduce to a common one. A null result makes the test fail with the prompts
         // recorded.
         auto dialog = std::make_unique<history::frmAddSimpleModels>(s.Run);
         if (!dialog->Init())
             return nullptr;
         return dialog;
     },
     [](QDialog&, SampleRun&) { return QStringLiteral("location=addsimplemodels&or=1&dv=0"); }},
    {"Change Seed", "Diabetes.gep",
     [](SampleRun& s) {
         auto dialog = std::make_unique<runner::frmChangeSeed>();
         dialog->Init(s.Run.get());
         return dialog;
     },
     [](QDialog& d, SampleRun&) { return SeedContext(d, false); }},
    {"Change Seed with constants", "Diabetes.gep",
     [](SampleRun& s) {
         auto dialog = std::make_unique<runner::frmChangeSeedRand>();
         dialog->Init(s.Run.get());
         return dialog;
     },
     [](QDialog& d, SampleRun&) { return SeedContext(d, true); }},
    {"Normalization", "Diabetes.gep",
     [](SampleRun& s) {
         auto dialog = std::make_unique<dataprep::frmNormalization>();
         dialog->Init(s.Run.get());
         return dialog;
     },
     [](QDialog& d, SampleRun&) {
         // The type whose option is chosen.
         for (int type = 0; type < 4; ++type)
             if (auto* option = d.findChild<QRadioButton*>(QStringLiteral("optNorm%1").arg(type)); option && option->isChecked())
                 return QStringLiteral("location=normal&nt=%1").arg(type);
         // Matches no context, so a dialog without a chosen option fails the comparison with a
         // readable reason.
         return QStringLiteral("no type chosen");
     }},
    {"Change/Add Dataset", "Diabetes.gep",
     [](SampleRun& s) {
         auto dialog = std::make_unique<dataprep::frmChangeDataSet>();
         dialog->Init(s.Run.get());
         return dialog;
     },
     [](QDialog& d, SampleRun&) {
         // The expected values come from the dialog's own state, so the row checks that this state
         // is handed over, whatever the defaults are.
         auto& dialog = As<dataprep::frmChangeDataSet>(d);
         return QStringLiteral("location=changedataset&what=%1&ds=%2")
             .arg(dialog.WhatDataSet())
             .arg(dialog.DataSourceType());
     }},
    {"Partition", "Diabetes.gep",
     [](SampleRun& s) -> std::unique_ptr<QDialog> {
         auto dialog = std::make_unique<dataprep::frmPartitionDataSets>();
         if (!dialog->Init(s.Run.get()))
             return nullptr;
         return dialog;
     },
     [](QDialog&, SampleRun& s) {
         // The closing "&" asks for a prefix comparison and also ends the record count: without
         // it, an expected "rec=76" would accept "rec=768".
         return QStringLiteral("location=partition&var=%1&rec=%2&")
             .arg(s.Run->GetDataset(IRun::kTraining)->TerminalCount())
             .arg(s.Run->RecordCount());
     }},
    {"Category Mapping", "Titanic.gep",
     [](SampleRun& s) {
         auto dialog = std::make_unique<dataprep::frmCategoryMapping>();
         dialog->Init(s.Run.get());
         return dialog;
     },
     [](QDialog&, SampleRun&) { return QStringLiteral("location=categorymapping&var="); }},
    {"Edit DDF", "Diabetes.gep",
     [](SampleRun& s) {
         FunctionItem item;
         item.itemtype = 1;
         item.symbol = QStringLiteral("DDF01");
         auto dialog = std::make_unique<functions::frmScript>();
         dialog->Init(functions::ScriptTester::DdfMode, s.Run, item, true);
         return dialog;
     },
     [](QDialog&, SampleRun&) {
         return QStringLiteral("location=script&ar=0&md=%1&n=").arg(functions::ScriptTester::DdfMode);
     }},
    {"Missing Values", "Diabetes.gep",
     [](SampleRun& s) {
         auto dialog = std::make_unique<dataprep::frmMissingMapping>();
         dialog->Init(s.Run.get());
         return dialog;
     },
     [](QDialog&, SampleRun&) {
         return QStringLiteral("location=missingmapp&var=");
     }},
    {"Custom Fitness", "Diabetes.gep",
     [](SampleRun& s) {
         auto dialog = std::make_unique<functions::frmCustomFitnessFunction>();
         dialog->Init(s.Run.get());
         return dialog;
     },
     [](QDialog&, SampleRun&) { return QStringLiteral("location=customfitness&mx="); }},
    {"Deploy Ensemble", "Diabetes.gep",
     [](SampleRun& s) -> std::unique_ptr<QDialog> {
         auto dialog = std::make_unique<deploy::frmDeployEmsembleToExcel>();
         if (!dialog->Init(*s.Run))
             return nullptr;
         return dialog;
     },
     [](QDialog&, SampleRun&) { return QStringLiteral("location=deployensmexcel&ot="); }},
};

class DialogHelp : public testing::TestWithParam<HelpCase> {};

// A context that ends in "&" or "=" is the start of one whose rest is checked
// with its dialog; the others are whole.
TEST_P(DialogHelp, TheHelpButtonHandsTheDialogsContextToTheHelpSystem)
{
    const HelpCase& c = GetParam();
    // Created before the dialog opens, so the prompts of a refusal can be quoted below. Locals are
    // destroyed in reverse order, so the dialog goes before the run and the recorder.
    PromptRecorder prompts;
    SampleRun sample;
    if (!sample.Open(c.Sample, 4))
        MRVN_SAMPLES_NOT_BUILT();
    auto dialog = c.Open(sample);
    ASSERT_TRUE(dialog) << "the dialog refused to open: " << prompts.Shown.join(';').toStdString();
    // The checks of visibility and width below need a shown dialog: a child widget does not count
    // as visible until its window is shown.
    dialog->show();
    auto* help = dialog->findChild<foundation::HelpControl*>(QStringLiteral("HelpControl"));
    ASSERT_TRUE(help) << "no help button";
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->Button()->text(), QStringLiteral("&Help"));
    // Measured without the "&", which marks the shortcut and is not drawn as a character.
    EXPECT_LT(help->Button()->fontMetrics().horizontalAdvance(QStringLiteral("Help")), help->Button()->width())
        << "the caption is cut";
    // Installed only now, so an address opened while the dialog was being set up would not be
    // counted with the click's.
    HelpOpened opened;
    help->Button()->click();
    // Has to stop the test, as front() below needs an entry.
    ASSERT_EQ(opened.Contexts.size(), 1);
    const QString expected = c.Expected(*dialog, sample);
    const QString context = opened.Contexts.front();
    if (expected.endsWith('&') || expected.endsWith('='))
        EXPECT_TRUE(context.startsWith(expected)) << context.toStdString() << "\nstarts not with "
                                                  << expected.toStdString();
    else
        EXPECT_EQ(context.toStdString(), expected.toStdString());
    // Pictures are saved only when the variable names a folder, which is created if needed; unset
    // or empty, this step is skipped.
    const QString pictures = qEnvironmentVariable("MRVN_PANEL_PICTURES");
    if (!pictures.isEmpty()) {
        QDir().mkpath(pictures);
        // Each run of characters other than letters becomes one dash: "Change/Add Dataset" is
        // saved as "help-Change-Add-Dataset.png".
        const QString name = QString::fromLatin1(c.Dialog).replace(QRegularExpression("[^A-Za-z]+"), "-");
        dialog->grab().save(pictures + "/help-" + name + ".png");
    }
    dialog->hide();
}

std::string CaseName(const testing::TestParamInfo<HelpCase>& info)
{
    // GoogleTest rejects spaces and punctuation in parameter names, so only letters and digits are
    // kept: "Change/Add Dataset" becomes "ChangeAddDataset".
    std::string name;
    for (const char* p = info.param.Dialog; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p)))
            name += *p;
    return name;
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogHelp, testing::ValuesIn(kCases), CaseName);

} // namespace
