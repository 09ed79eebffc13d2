// Probability[1] of one model through every place that shows it: the results
// (logistic regression), the Data panel's model columns, the Model panel's
// code, the Scoring panel's script, the workbook's values and the embedded
// workbook's model function, each against the definition worked out here from
// the model's program (mean texture - mean radius) and the records.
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
#include "platform/codegen/CodeGenerator.h"
#include "platform/excel/FormulaEvaluator.h"
#include "platform/script/ScriptEngine.h"
#include "tests/support/MissingSamples.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>
#include <map>
#include <numeric>

using namespace modeltest;
using namespace deploy;

namespace {

// Records checked on every path (the whole set on the cheap ones would add
// nothing: every record goes through the same formula).
constexpr int kChecked = 40;

// The gepModel column of a workbook's training sheet, rows 2 onwards.
std::vector<double> ModelColumn(const DeploymentData& d, bool evaluate, QString& error)
{
    excel::Workbook book;
    if (!BuildModelWorkbook(d, book, {})) {
        error = QStringLiteral("the workbook was not built");
        return {};
    }
    excel::FormulaEvaluator evaluator(book);
    if (evaluate) {
        InstallModelFunction(d, book, evaluator);
        evaluator.CalculateAll();
    }
    const excel::Worksheet* sheet = book.SheetByName(d.training.sheetName);
    if (!sheet) {
        error = QStringLiteral("no training sheet");
        return {};
    }
    int column = 0;
    for (int c = 1; c <= d.Columns() + 2 && column == 0; ++c)
        if (QString::fromStdString(sheet->GetValue(1, c).text).startsWith(QStringLiteral("gepModel")))
            column = c;
    if (column == 0) {
        error = QStringLiteral("no model column");
        return {};
    }
    std::vector<double> p;
    for (int r = 0; r < kChecked; ++r)
        p.push_back(sheet->GetValue(r + 2, column).number);
    return p;
}

// The line b * y + c of the probability in the generated VBA module (the
// first two numbers inside its Exp(...), a minus written next to a number
// belonging to it), applied to the records' outputs x.
std::vector<double> ModuleLine(const std::string& code, const std::vector<double>& x, QString& error)
{
    const QString text = QString::fromStdString(code);
    const qsizetype exp = text.indexOf(QStringLiteral("Exp("));
    static const QRegularExpression number(QStringLiteral(R"((-?)(\d[\d.]*(?:[eE][-+]?\d+)?))"));
    std::vector<double> line;
    if (exp >= 0)
        for (auto it = number.globalMatch(text, exp + 4); it.hasNext() && line.size() < 2;) {
            const QRegularExpressionMatch m = it.next();
            line.push_back((m.captured(1).isEmpty() ? 1.0 : -1.0) * m.captured(2).toDouble());
        }
    if (line.size() < 2) {
        error = QStringLiteral("no probability line in the module:\n") + text;
        return {};
    }
    std::vector<double> p;
    for (int r = 0; r < kChecked; ++r)
        p.push_back(1.0 / (1.0 + std::exp(-(line[0] * x[std::size_t(r)] + line[1]))));
    return p;
}

TEST(ProbabilityOfClassOne, EveryPathComputesTheSameValue)
{
    PromptRecorder prompts;
    results::statstemplates::SetFolder(QStringLiteral(MRVN_BIN_DIR "/config"));
    struct Case {
        const char* Sample;
        long Category;
    };
    const Case cases[] = {{"BreastCancer.gep", categories::kClassification},
                          {"BreastCancerLogistic.gep", categories::kLogisticRegression}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Sample);
        ModelSample sample;
        if (!sample.Open(c.Sample))
            MRVN_SAMPLES_NOT_BUILT();
        ASSERT_EQ(sample.Run->ProblemCategory(), c.Category);
        ASSERT_TRUE(sample.SetCategoryProgram()); // d1 - d0; threshold 4; logistic fit 0.5 y - 2
        IRun& run = *sample.Run;
        const auto training = run.GetDataset(IRun::kTraining);
        const int n = training->Rows();
        ASSERT_GT(n, kChecked);

        // The definition: the outputs standardised by their training
        // average and deviation, centred on the threshold, or the fitted line.
        std::vector<double> x(static_cast<std::size_t>(n));
        for (int r = 0; r < n; ++r)
            x[std::size_t(r)] = training->GetItem(1, r) - training->GetItem(0, r);
        const double a = std::accumulate(x.begin(), x.end(), 0.0) / n;
        double ss = 0;
        for (double v : x)
            ss += (v - a) * (v - a);
        const double s = std::sqrt(ss / (n - 1)), t = 4.0;
        sample.Model->SetTrainAverage(a);
        sample.Model->SetTrainStdev(s);
        std::vector<double> expected;
        for (int r = 0; r < kChecked; ++r) {
            const double z = c.Category == categories::kClassification
                                 ? (x[std::size_t(r)] - a) / s - (t - a) / s
                                 : 0.5 * x[std::size_t(r)] - 2.0;
            expected.push_back(1.0 / (1.0 + std::exp(-z)));
        }
        ASSERT_TRUE(foundation::InterfaceHelpers::SaveRun(dynamic_cast<IRunPersist*>(sample.Run.get()), run.Path(),
                                                          foundation::InterfaceHelpers::SaveDocument));

        std::map<std::string, std::vector<double>> paths;
        std::map<std::string, QString> errors;

        // The Results panel computes Probability[1] for logistic regression.
        if (c.Category == categories::kLogisticRegression) {
            results::ResultsPresenter presenter;
            ASSERT_TRUE(presenter.Restore(sample.Run, QLatin1String(results::resultsview::kTableTraining)));
            std::vector<double>& p = paths["results"];
            for (int r = 0; r < kChecked; ++r)
                p.push_back(presenter.Results()[std::size_t(r)].Probability);
        }

        // The Data panel's model columns.
        {
            ::datasets::frmCalculateModels form;
            form.Init(&run, training, 0, 1, true);
            form.Run();
            const auto result = form.Result();
            ASSERT_TRUE(result);
            std::vector<double>& p = paths["data panel"];
            for (int r = 0; r < kChecked; ++r)
                p.push_back(result->GetItem(0, r));
        }

        // The Model panel's code (with labels) and the Scoring panel's script.
        deploytest::GeneratedCodePaths(sample.Run, *training, 1, kChecked, paths, errors);

        // The workbook's values, and the embedded workbook: its model function
        // as the workbook computes it, and the line of its code module.
        for (const bool embed : {false, true}) {
            DeployOptions options;
            options.dataSets = deploy::datasets::kTraining;
            options.outputType = outputtype::kProbability;
            options.embed = embed;
            DeploymentData d;
            QString why;
            ASSERT_TRUE(CollectDeploymentData(run, options, d, why)) << why.toStdString();
            const std::string name = embed ? "embedded workbook" : "workbook";
            paths[name] = ModelColumn(d, embed, errors[name]);
            if (embed)
                paths["embedded module"] = ModuleLine(d.code, x, errors["embedded module"]);
        }

        for (const auto& [path, p] : paths) {
            ASSERT_EQ(p.size(), expected.size()) << path << ": " << errors[path].toStdString();
            for (std::size_t r = 0; r < p.size(); ++r)
                EXPECT_NEAR(p[r], expected[r], 1e-12) << path << ", record " << r + 1;
        }
    }
}

} // namespace
