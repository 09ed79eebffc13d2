// Every sample run deployed to workbooks through the run's own data and the
// engine, then recalculated by LibreOffice Calc: all the workbooks are
// converted in one headless invocation (a throwaway profile that makes it
// recalculate every formula on load), and every formula cell's value is
// compared with ours and with the engine's statistics. One workbook goes in
// with deliberately wrong cached values, to show they are recomputed.
// Ensembles of five models of every category go into the same invocation;
// their combined outputs, correlations, confusion matrices and accuracies are
// also computed here from the model columns LibreOffice shows.
#include "library/deploy/EnsembleSamples.h"
#include "support/SheetFigures.h"

#include "interfaces/IModel.h"
#include "library/deploy/DeploymentEnsemblesHelper.h"
#include "library/deploy/DeploymentModelHelper.h"
#include "library/deploy/RunDeploymentSource.h"
#include "library/deploy/WorkbookBuilder.h"
#include "library/foundation/PromptRecorder.h"
#include "library/runner/StatsCalculations.h"
#include "platform/excel/FormulaEvaluator.h"
#include "platform/excel/WorkbookWriter.h"
#include "tests/support/LibreOfficeBooks.h"
#include "tests/support/MissingSamples.h"

#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>
#include <map>

using namespace modeltest;
using namespace deploy;
using testsupport::ConvertAll;
using testsupport::OdsBook;
using testsupport::ReadOds;

namespace {

struct Deployed {
    std::string name;
    long category = 0;
    bool embedded = false;
    bool wrongCache = false;
    std::unique_ptr<excel::Workbook> book; // our workbook, with our values
    std::vector<double> trainingStats;
    // Ensembles: the layout and the number of models.
    EnsembleLayout layout = EnsembleLayout::None;
    int models = 0;
};

using testsupport::Near;

using OdsCells = std::map<std::pair<int, int>, OdsBook::Cell>;

using testsupport::Correl;

// The combined outputs and the statistics of an ensemble data sheet (models
// not embedded: target in A, models from B) computed from the cells
// LibreOffice shows, against the cells it computed.
void CheckEnsembleSheet(const std::string& where, const OdsCells& cells, EnsembleLayout layout, int n)
{
    SCOPED_TRACE(where);
    auto number = [&](int row, int col) {
        const auto it = cells.find({row, col});
        return it != cells.end() && it->second.number ? it->second.value : NAN;
    };
    const int l = 1 + n, s = ensemble::StatisticsColumn(layout, l);
    std::vector<double> target;
    std::vector<std::vector<double>> models(static_cast<std::size_t>(n));
    std::vector<double> first, second; // the combined columns L+1, L+2
    for (int row = 2; !std::isnan(number(row, 1)); ++row) {
        target.push_back(number(row, 1));
        std::vector<double> v;
        for (int i = 0; i < n; ++i) {
            v.push_back(number(row, 2 + i));
            ASSERT_FALSE(std::isnan(v.back())) << row;
            models[static_cast<std::size_t>(i)].push_back(v.back());
        }
        if (layout == EnsembleLayout::MajorityVote) {
            const double share = double(std::count(v.begin(), v.end(), 1.0)) / n;
            first.push_back(share);
            second.push_back(share >= 0.5 ? 1.0 : 0.0);
        } else {
            double sum = 0;
            for (double x : v)
                sum += x;
            std::sort(v.begin(), v.end());
            first.push_back(sum / n);
            second.push_back(n % 2 ? v[std::size_t(n / 2)] : (v[std::size_t(n / 2 - 1)] + v[std::size_t(n / 2)]) / 2);
        }
        EXPECT_TRUE(Near(number(row, l + 1), first.back())) << row;
        EXPECT_TRUE(Near(number(row, l + 2), second.back())) << row;
    }
    const double rows = double(target.size());
    ASSERT_GT(rows, 0);
    if (layout == EnsembleLayout::Regression || layout == EnsembleLayout::RawOutput) {
        const int r = layout == EnsembleLayout::Regression ? 3 : 6;
        EXPECT_TRUE(Near(number(r + 2, s + 3), Correl(target, first)));
        EXPECT_TRUE(Near(number(r + 2, s + 4), Correl(target, second)));
        for (int i = 0; i < n; ++i) {
            const double ck = Correl(target, models[std::size_t(i)]);
            EXPECT_TRUE(Near(number(r + 9 + i, s + 1), ck)) << i;
            EXPECT_TRUE(Near(number(r + 9 + i, s), ck * ck)) << i;
        }
        return;
    }
    const bool probability = layout == EnsembleLayout::Probability;
    double tp = 0, fp = 0, fn = 0, tn = 0;
    for (std::size_t k = 0; k < target.size(); ++k) {
        const bool p = probability ? first[k] >= 0.5 : second[k] == 1.0, t = target[k] == 1.0;
        (p && t ? tp : p ? fp : t ? fn : tn) += 1;
    }
    EXPECT_EQ(number(8, s + 6), tp);
    EXPECT_EQ(number(9, s + 6), fp);
    EXPECT_EQ(number(8, s + 7), fn);
    EXPECT_EQ(number(9, s + 7), tn);
    EXPECT_TRUE(Near(number(8, s + 10), tp / rows));
    EXPECT_TRUE(Near(number(9, s + 11), tn / rows));
    EXPECT_TRUE(Near(number(13, s), (tp + tn) / rows));
    for (int i = 0; i < n; ++i) {
        double wrong = 0;
        for (std::size_t k = 0; k < target.size(); ++k) {
            const double v = models[std::size_t(i)][k];
            const bool one = probability ? v >= 0.5 : v == 1.0, zero = probability ? v < 0.5 : v == 0.0;
            wrong += (target[k] == 0.0 && one) || (target[k] == 1.0 && zero) ? 1 : 0;
        }
        EXPECT_TRUE(Near(number((probability ? 15 : 14) + i, s), 1.0 - wrong / rows)) << i;
    }
}

} // namespace

TEST(SampleDeployment, LibreOfficeRecalculatesEveryFormulaToOurValues)
{
    PromptRecorder prompts;
    QTemporaryDir dir;
    std::vector<Deployed> deployed;
    std::vector<std::unique_ptr<ModelSample>> samples;
    QStringList files;
    for (const SampleCase& c : kSamples) {
        auto sample = std::make_unique<ModelSample>();
        if (!sample->Open(c.File) || !sample->SetCategoryProgram())
            MRVN_SAMPLES_NOT_BUILT();
        for (bool embed : {false, true}) {
            // Time series are always embedded; one other embedded workbook
            // shows the code module arriving.
            if (c.Category == categories::kTimeSeries ? !embed : embed && c.Category != categories::kClassification)
                continue;
            DeployOptions options;
            options.embed = embed;
            options.useLabels = false;
            options.dataSets = sample->Run->HasTestingSet() ? deploy::datasets::kBoth : deploy::datasets::kTraining;
            options.outputType = outputtype::kRaw;
            DeploymentData data;
            QString error;
            ASSERT_TRUE(CollectDeploymentData(*sample->Run, options, data, error)) << error.toStdString();
            Deployed d;
            d.name = std::string(c.Name) + (embed ? "-embedded" : "");
            d.category = c.Category;
            d.embedded = data.embed;
            d.book = std::make_unique<excel::Workbook>();
            ASSERT_TRUE(BuildModelWorkbook(data, *d.book, {}));
            excel::FormulaEvaluator evaluator(*d.book);
            InstallModelFunction(data, *d.book, evaluator);
            evaluator.CalculateAll();
            d.trainingStats = EngineStatistics(*sample->Run, 1);
            const QString file = QString::fromStdString(d.name) + (data.embed ? ".xlsm" : ".xlsx");
            std::string why;
            ASSERT_TRUE(excel::SaveWorkbook(*d.book, dir.filePath(file).toStdString(), why)) << why;
            files << file;

            // The model column's values are the engine's outputs.
            if (!data.embed) {
                const excel::Worksheet& s = *d.book->Sheet(1);
                for (std::size_t k = 0; k < data.training.rows; k += 7) {
                    if (!std::isnan(data.training.outputs[k])) {
                        EXPECT_EQ(s.GetValue(static_cast<int>(k) + 2, 2).number, data.training.outputs[k]);
                    }
                }
            }
            // The same workbook once more with every cached value wrong.
            if (c.Category == categories::kClassification && !embed) {
                Deployed wrong;
                wrong.name = "classification-wrong-cache";
                wrong.category = c.Category;
                wrong.wrongCache = true;
                wrong.book = std::make_unique<excel::Workbook>();
                BuildModelWorkbook(data, *wrong.book, {});
                for (int s = 1; s <= wrong.book->Count(); ++s) {
                    excel::Worksheet& sheet = *wrong.book->Sheet(s);
                    for (int col = 1; col <= sheet.MaxColumn(); ++col)
                        for (int row = 1; row <= sheet.MaxRow(); ++row)
                            if (sheet.Kind(row, col) == excel::CellKind::Formula)
                                sheet.SetCached(row, col, excel::Value::Num(-98765.0));
                }
                ASSERT_TRUE(excel::SaveWorkbook(*wrong.book,
                                                dir.filePath("classification-wrong-cache.xlsx").toStdString(), why));
                files << QStringLiteral("classification-wrong-cache.xlsx");
                wrong.book = std::make_unique<excel::Workbook>();
                BuildModelWorkbook(data, *wrong.book, {});
                excel::FormulaEvaluator right(*wrong.book);
                InstallModelFunction(data, *wrong.book, right);
                right.CalculateAll();
                deployed.push_back(std::move(wrong));
            }
            deployed.push_back(std::move(d));
        }
        // Ensembles of five models, not embedded (LibreOffice does not run
        // the modules), for every output type of the category.
        if (c.Category != categories::kTimeSeries) {
            const auto models = AddEnsemble(*sample, 5);
            ASSERT_EQ(models.size(), 5u);
            const bool classLike =
                c.Category == categories::kClassification || c.Category == categories::kLogisticRegression;
            for (int output : {outputtype::kRaw, outputtype::kProbability, outputtype::kMostLikelyClass}) {
                if (!classLike && output != outputtype::kRaw)
                    continue;
                DeployOptions options;
                options.embed = false;
                options.useLabels = false;
                options.dataSets = sample->Run->HasTestingSet() ? deploy::datasets::kBoth : deploy::datasets::kTraining;
                options.outputType = output;
                EnsembleData data;
                QString error;
                ASSERT_TRUE(DeploymentEnsemblesHelper::CollectEnsembleData(*sample->Run, models, options, data, error))
                    << error.toStdString();
                Deployed d;
                d.name = std::string(c.Name) + "-ensemble-" + std::to_string(output);
                d.category = c.Category;
                d.layout = ensemble::ChooseLayout(c.Category, output);
                d.models = data.Count();
                d.book = std::make_unique<excel::Workbook>();
                ASSERT_TRUE(BuildEnsembleWorkbook(data, *d.book, {}));
                excel::FormulaEvaluator evaluator(*d.book);
                InstallEnsembleFunctions(data, evaluator);
                evaluator.CalculateAll();
                const QString file = QString::fromStdString(d.name) + QStringLiteral(".xlsx");
                std::string why;
                ASSERT_TRUE(excel::SaveWorkbook(*d.book, dir.filePath(file).toStdString(), why)) << why;
                files << file;
                deployed.push_back(std::move(d));
            }
        }
        samples.push_back(std::move(sample));
    }

    // MRVN_DEPLOY_WORKBOOKS=<folder> keeps a copy of every workbook (for the
    // pictures of the documentation).
    const QString keep = qEnvironmentVariable("MRVN_DEPLOY_WORKBOOKS");
    if (!keep.isEmpty()) {
        QDir().mkpath(keep);
        for (const QString& f : files) {
            QFile::remove(keep + QLatin1Char('/') + f);
            QFile::copy(dir.filePath(f), keep + QLatin1Char('/') + f);
        }
    }

    // Only a missing LibreOffice skips (outside CI); a conversion that
    // failed is a failure.
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        MRVN_TOOL_MISSING() << "LibreOffice (soffice) is not installed (Debian package libreoffice-calc-nogui)";
    QString why;
    qint64 elapsed = 0;
    ASSERT_TRUE(ConvertAll(soffice, dir.path(), files, why, elapsed)) << why.toStdString();
    std::cout << "LibreOffice converted " << files.size() << " workbooks in " << elapsed << " ms\n";

    for (const Deployed& d : deployed) {
        OdsBook ods;
        ASSERT_TRUE(ReadOds(
            dir.filePath(QStringLiteral("out/") + QString::fromStdString(d.name) + QStringLiteral(".ods")), ods))
            << d.name;
        if (d.embedded) {
            // The module travels with the workbook; LibreOffice does not run
            // it, so its formulas' values are not compared.
            EXPECT_TRUE(ods.hasModelModule) << d.name;
            continue;
        }
        int compared = 0;
        for (int s = 1; s <= d.book->Count(); ++s) {
            const excel::Worksheet& sheet = *d.book->Sheet(s);
            const auto found = ods.sheets.find(sheet.Name());
            ASSERT_NE(found, ods.sheets.end()) << d.name << " " << sheet.Name();
            for (int col = 1; col <= sheet.MaxColumn(); ++col)
                for (int row = 1; row <= sheet.MaxRow(); ++row) {
                    if (sheet.Kind(row, col) != excel::CellKind::Formula)
                        continue;
                    const excel::Value ours = sheet.GetValue(row, col);
                    const auto cell = found->second.find({row, col});
                    ASSERT_NE(cell, found->second.end()) << d.name << " " << sheet.Name() << " " << row << "," << col;
                    if (ours.IsNumber()) {
                        ASSERT_TRUE(cell->second.number) << d.name << " " << sheet.Name() << " " << row << "," << col;
                        EXPECT_TRUE(Near(cell->second.value, ours.number))
                            << d.name << " " << sheet.Name() << " " << row << "," << col << ": " << cell->second.value
                            << " vs " << ours.number;
                    } else {
                        EXPECT_EQ(cell->second.text, ours.text) << d.name << " " << row << "," << col;
                    }
                    ++compared;
                }
        }
        EXPECT_GE(compared, 4) << d.name;
        if (d.layout != EnsembleLayout::None) {
            for (const auto& [name, cells] : ods.sheets)
                if (name == "Training" || name == "Testing")
                    CheckEnsembleSheet(d.name + " " + name, cells, d.layout, d.models);
            continue;
        }

        // The headline figures against the engine's own statistics.
        const auto& training = ods.sheets["Training"];
        auto at = [&](int row, int col) { return training.count({row, col}) ? training.at({row, col}).value : NAN; };
        if (d.category == categories::kFunctionFinding && !d.trainingStats.empty()) {
            EXPECT_TRUE(Near(at(4, 7), d.trainingStats[runner::statid::kCorrelation])) << at(4, 7);
        }
        if (d.category == categories::kClassification && !d.trainingStats.empty()) {
            // Raw output, not embedded: T = 1, Class C, Match D, b = 7,
            // matrix values in M/N (13, 14) rows 4 and 5.
            EXPECT_EQ(at(4, 13), d.trainingStats[runner::statid::kTP]);
            EXPECT_EQ(at(5, 13), d.trainingStats[runner::statid::kFP]);
            EXPECT_EQ(at(4, 14), d.trainingStats[runner::statid::kFN]);
            EXPECT_EQ(at(5, 14), d.trainingStats[runner::statid::kTN]);
        }
    }
}

// The class column beside a logistic model's raw output, as LibreOffice
// recalculates it: the class of the model's line (1 where
// 1 / (1 + e^-(b y + c)) is 1/2 or more) for rising, falling and flat lines.
TEST(SampleDeployment, LibreOfficeClassifiesALogisticModelByItsLine)
{
    struct Line {
        const char* Name;
        double Slope, Intercept;
    };
    const Line lines[] = {
        {"rising", 0.5, -2.0}, {"falling", -0.5, 2.0}, {"flat-one", 0.0, 0.5}, {"flat-zero", 0.0, -0.5}};
    PromptRecorder prompts;
    QTemporaryDir dir;
    QStringList files;
    std::vector<std::string> sheets;
    for (const Line& line : lines) {
        ModelSample sample;
        if (!sample.Open("BreastCancerLogistic.gep") || !sample.SetCategoryProgram())
            MRVN_SAMPLES_NOT_BUILT();
        sample.Model->SetSlope(line.Slope);
        sample.Model->SetIntercept(line.Intercept);
        DeployOptions options;
        options.embed = false;
        options.useLabels = false;
        options.dataSets = deploy::datasets::kTraining;
        options.outputType = outputtype::kRaw;
        DeploymentData data;
        QString error;
        ASSERT_TRUE(CollectDeploymentData(*sample.Run, options, data, error)) << error.toStdString();
        excel::Workbook book;
        ASSERT_TRUE(BuildModelWorkbook(data, book, {}));
        const QString file = QStringLiteral("logistic-%1.xlsx").arg(QLatin1String(line.Name));
        std::string why;
        ASSERT_TRUE(excel::SaveWorkbook(book, dir.filePath(file).toStdString(), why)) << why;
        files << file;
        sheets.push_back(data.training.sheetName);
    }
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        MRVN_TOOL_MISSING() << "LibreOffice (soffice) is not installed (Debian package libreoffice-calc-nogui)";
    QString why;
    qint64 elapsed = 0;
    ASSERT_TRUE(ConvertAll(soffice, dir.path(), files, why, elapsed)) << why.toStdString();
    for (std::size_t k = 0; k < std::size(lines); ++k) {
        const Line& line = lines[k];
        SCOPED_TRACE(line.Name);
        OdsBook ods;
        ASSERT_TRUE(ReadOds(dir.filePath(QStringLiteral("out/logistic-%1.ods").arg(QLatin1String(line.Name))), ods));
        const auto& cells = ods.sheets[sheets[k]];
        int model = 0, cls = 0;
        for (const auto& [at, cell] : cells) {
            if (at.first != 1)
                continue;
            if (cell.text == kModelHeader)
                model = at.second;
            if (cell.text == "Class")
                cls = at.second;
        }
        ASSERT_GT(model, 0);
        ASSERT_GT(cls, 0);
        int rows = 0, ones = 0;
        for (int row = 2;; ++row) {
            const auto y = cells.find({row, model}), c = cells.find({row, cls});
            if (y == cells.end() || !y->second.number)
                break;
            ASSERT_NE(c, cells.end()) << row;
            const double p = 1.0 / (1.0 + std::exp(-(line.Slope * y->second.value + line.Intercept)));
            EXPECT_EQ(c->second.value, p >= 0.5 ? 1.0 : 0.0) << "row " << row << ", output " << y->second.value;
            ++rows;
            ones += c->second.value == 1.0;
        }
        EXPECT_GT(rows, 100);
        if (line.Slope != 0) {
            EXPECT_GT(ones, 0);
            EXPECT_LT(ones, rows);
        }
    }
}
