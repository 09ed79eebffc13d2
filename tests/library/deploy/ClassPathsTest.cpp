// The most likely class of a logistic model through every place that gives
// it: the results (the class beside each record's probability and the
// confusion counts of the engine's test), the Data panel's model columns,
// the Model panel's code, the Scoring panel's script, the workbook's values,
// the embedded workbook's model function and the raw-output workbook's class
// column, each against the class of the model's line, worked out here from
// its program (mean texture - mean radius): 1 where 1 / (1 + e^-(b y + c))
// is 1/2 or more. Rising, falling and flat lines.
#include "library/deploy/EnsembleSamples.h"
#include "GeneratedCodePaths.h"

#include "interfaces/IRunPersist.h"
#include "library/datasets/DVDataset.h"
#include "library/datasets/frmCalculateModels.h"
#include "library/deploy/RunDeploymentSource.h"
#include "library/deploy/WorkbookBuilder.h"
#include "library/foundation/PromptRecorder.h"
#include "library/results/ResultsPresenter.h"
#include "library/results/StatsFormatters.h"
#include "library/runner/StatsCalculations.h"
#include "platform/codegen/CodeGenerator.h"
#include "platform/excel/FormulaEvaluator.h"
#include "platform/script/ScriptEngine.h"
#include "tests/support/MissingSamples.h"

#include <QStringList>

#include <cmath>
#include <map>

using namespace modeltest;
using namespace deploy;

// Named apart from the probability paths' helpers, which a unity build puts
// into the same source.
namespace classpaths {
namespace {

constexpr int kChecked = 60;

// The column of the training sheet whose header starts with `header`, rows 2
// onwards, after the workbook's formulas are worked out.
std::vector<double> WorkbookColumn(const DeploymentData& d, const QString& header, QString& error)
{
    excel::Workbook book;
    if (!BuildModelWorkbook(d, book, {})) {
        error = QStringLiteral("the workbook was not built");
        return {};
    }
    excel::FormulaEvaluator evaluator(book);
    if (d.embed)
        InstallModelFunction(d, book, evaluator);
    evaluator.CalculateAll();
    const excel::Worksheet* sheet = book.SheetByName(d.training.sheetName);
    if (!sheet) {
        error = QStringLiteral("no training sheet");
        return {};
    }
    int column = 0;
    for (int c = 1; c <= d.Columns() + 3 && column == 0; ++c)
        if (QString::fromStdString(sheet->GetValue(1, c).text).startsWith(header))
            column = c;
    if (column == 0) {
        error = QStringLiteral("no column ") + header;
        return {};
    }
    std::vector<double> classes;
    for (int r = 0; r < kChecked; ++r)
        classes.push_back(sheet->GetValue(r + 2, column).number);
    return classes;
}

struct Line {
    const char* Name;
    double Slope, Intercept;
};

TEST(MostLikelyClass, EveryPathGivesTheClassOfTheModelsLine)
{
    PromptRecorder prompts;
    results::statstemplates::SetFolder(QStringLiteral(MRVN_BIN_DIR "/config"));
    // y = mean texture - mean radius; the threshold of every line is 4.
    const Line lines[] = {
        {"rising", 0.5, -2.0},
        {"falling", -0.5, 2.0},
        {"flat, class 1", 0.0, 0.5},
        {"flat, class 0", 0.0, -0.5},
    };
    for (const Line& line : lines) {
        SCOPED_TRACE(line.Name);
        ModelSample sample;
        if (!sample.Open("BreastCancerLogistic.gep"))
            MRVN_SAMPLES_NOT_BUILT();
        ASSERT_EQ(sample.Run->ProblemCategory(), categories::kLogisticRegression);
        ASSERT_TRUE(sample.SetCategoryProgram());
        sample.Model->SetSlope(line.Slope);
        sample.Model->SetIntercept(line.Intercept);
        IRun& run = *sample.Run;
        const auto training = run.GetDataset(IRun::kTraining);
        const int n = training->Rows();
        ASSERT_GT(n, kChecked);
        const double positive = training->GetMax(training->TerminalCount());

        // The definition, and the counts of the whole set.
        std::vector<double> expected;
        double tp = 0, tn = 0, fp = 0, fn = 0;
        for (int r = 0; r < n; ++r) {
            const double y = training->GetItem(1, r) - training->GetItem(0, r);
            const double p = 1.0 / (1.0 + std::exp(-(line.Slope * y + line.Intercept)));
            const double cls = p >= 0.5 ? 1.0 : 0.0;
            if (r < kChecked)
                expected.push_back(cls);
            const bool actual = training->GetItem(training->TerminalCount(), r) == positive;
            (actual ? (cls == 1.0 ? tp : fn) : (cls == 1.0 ? fp : tn)) += 1;
        }
        ASSERT_TRUE(foundation::InterfaceHelpers::SaveRun(dynamic_cast<IRunPersist*>(sample.Run.get()), run.Path(),
                                                          foundation::InterfaceHelpers::SaveDocument));

        std::map<std::string, std::vector<double>> paths;
        std::map<std::string, QString> errors;

        // The Results panel: the class beside each probability, and the
        // engine's confusion counts of the set.
        {
            results::ResultsPresenter presenter;
            ASSERT_TRUE(presenter.Restore(sample.Run, QLatin1String(results::resultsview::kTableTraining)));
            std::vector<double>& v = paths["results"];
            for (int r = 0; r < kChecked; ++r) {
                const results::ResultRecord& record = presenter.Results()[std::size_t(r)];
                v.push_back(record.Value);
                EXPECT_EQ(record.Value, record.Probability >= 0.5 ? 1.0 : 0.0) << "record " << r + 1;
            }
            const std::vector<double>& s = presenter.Statistics();
            ASSERT_GT(s.size(), std::size_t(runner::statid::kTN));
            EXPECT_EQ(s[runner::statid::kTP], tp);
            EXPECT_EQ(s[runner::statid::kTN], tn);
            EXPECT_EQ(s[runner::statid::kFP], fp);
            EXPECT_EQ(s[runner::statid::kFN], fn);
        }

        // The Data panel's model columns, "Most Likely Class".
        {
            ::datasets::frmCalculateModels form;
            form.Init(&run, training, 0, 2, true);
            form.Run();
            const auto result = form.Result();
            ASSERT_TRUE(result);
            std::vector<double>& v = paths["data panel"];
            for (int r = 0; r < kChecked; ++r)
                v.push_back(result->GetItem(0, r));
        }

        // The Model panel's code and the Scoring panel's script.
        deploytest::GeneratedCodePaths(sample.Run, *training, 2, kChecked, paths, errors);

        // The workbooks: the values, the embedded model function, and the
        // class column beside the raw output.
        for (const bool embed : {false, true}) {
            DeployOptions options;
            options.dataSets = deploy::datasets::kTraining;
            options.outputType = outputtype::kMostLikelyClass;
            options.embed = embed;
            DeploymentData d;
            QString why;
            ASSERT_TRUE(CollectDeploymentData(run, options, d, why)) << why.toStdString();
            const std::string name = embed ? "embedded workbook" : "workbook";
            paths[name] = WorkbookColumn(d, QStringLiteral("gepModel"), errors[name]);
        }
        {
            DeployOptions options;
            options.dataSets = deploy::datasets::kTraining;
            options.outputType = outputtype::kRaw;
            options.embed = false;
            DeploymentData d;
            QString why;
            ASSERT_TRUE(CollectDeploymentData(run, options, d, why)) << why.toStdString();
            paths["workbook class column"] = WorkbookColumn(d, QStringLiteral("Class"), errors["workbook class column"]);
        }

        for (const auto& [path, v] : paths) {
            ASSERT_EQ(v.size(), expected.size()) << path << ": " << errors[path].toStdString();
            for (std::size_t r = 0; r < v.size(); ++r)
                EXPECT_EQ(v[r], expected[r]) << path << ", record " << r + 1;
        }
    }
}

} // namespace
} // namespace classpaths
