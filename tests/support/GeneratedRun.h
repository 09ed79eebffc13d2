#pragma once
// Large runs made of generated records, written by the new-run wizard's own
// writer from the default run of their kind: inputs x0, x1, ... drawn
// uniformly, a response "y" worked out from them, a tenth of the records
// for validation. For the tests and benchmarks that need a run of 100,000
// records or more.
#include "platform/wizard/DataImporter.h"
#include "platform/wizard/RunFileWriter.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace testsupport {

struct GeneratedRun {
    int Records = 100000;
    int Inputs = 5;
    // The inputs are uniform in [-Range, Range].
    double Range = 10.0;
    unsigned Seed = 1;
    // The response of a record from its inputs; for a classification run
    // (Classes) a class from 0 to ClassCount - 1.
    std::function<double(const std::vector<double>& inputs)> Response;
    bool Classes = false;
    // The classes of a classification run, named "0", "1", ...
    int ClassCount = 2;
    // With Classes: a logistic-regression run (made from the function-finding
    // default run) instead of a classification one.
    bool Logistic = false;
    // The file the data are said to come from.
    QString Source = QStringLiteral("generated.csv");
    // With MissingEvery > 0, the first MissingInputs inputs miss the value
    // of every MissingEvery-th record of each set, given as "?" and replaced
    // by the average of the values present, as the importer replaces them.
    int MissingInputs = 0;
    int MissingEvery = 0;
    // The first CategoricalInputs inputs are categorical: the range cut into
    // CategoryCount equal parts, categories "c1", "c2", ... standing for 1,
    // 2, ... (the response is worked out from the inputs as drawn).
    int CategoricalInputs = 0;
    int CategoryCount = 3;
};

// Writes the run to `path`; answers its data.
inline wizard::NewRunData WriteGeneratedRun(const GeneratedRun& spec, const QString& templatePath,
                                            const QString& path)
{
    wizard::NewRunData run;
    run.Category = !spec.Classes ? wizard::ProblemCategory::kFunctionFinding
                   : spec.Logistic ? wizard::ProblemCategory::kLogisticRegression
                                   : wizard::ProblemCategory::kClassification;
    run.TrainingSource = spec.Source;
    std::mt19937_64 rng(spec.Seed);
    std::uniform_real_distribution<double> value(-spec.Range, spec.Range);
    std::vector<double> inputs(static_cast<std::size_t>(spec.Inputs));
    auto data = [&](int rows) {
        wizard::ImportedData d;
        d.Rows = rows;
        d.Columns.resize(inputs.size() + 1);
        for (std::size_t c = 0; c < d.Columns.size(); ++c) {
            d.Columns[c].Label = c == inputs.size() ? QStringLiteral("y") : QStringLiteral("x%1").arg(c);
            d.Columns[c].Values.resize(static_cast<std::size_t>(rows));
            d.Columns[c].Missing.assign(static_cast<std::size_t>(rows), false);
            d.Columns[c].MissingEntryOf.assign(static_cast<std::size_t>(rows), -1);
        }
        for (int r = 0; r < rows; ++r) {
            for (std::size_t c = 0; c < inputs.size(); ++c)
                d.Columns[c].Values[r] = inputs[c] = value(rng);
            d.Columns.back().Values[r] = spec.Response(inputs);
        }
        for (int c = 0; c < std::min(spec.CategoricalInputs, spec.Inputs); ++c) {
            wizard::ImportedColumn& column = d.Columns[static_cast<std::size_t>(c)];
            column.IsNominal = true;
            for (int k = 1; k <= spec.CategoryCount; ++k)
                column.Categories.push_back({QStringLiteral("c%1").arg(k), static_cast<double>(k), 0});
            for (double& v : column.Values)
                v = 1.0 + std::clamp(std::floor((v + spec.Range) / (2.0 * spec.Range) * spec.CategoryCount), 0.0,
                                     spec.CategoryCount - 1.0);
        }
        for (int c = 0; spec.MissingEvery > 0 && c < std::min(spec.MissingInputs, spec.Inputs); ++c) {
            wizard::ImportedColumn& column = d.Columns[static_cast<std::size_t>(c)];
            double sum = 0;
            int present = 0;
            for (int r = 0; r < rows; ++r)
                if (r % spec.MissingEvery != 0) {
                    sum += column.Values[r];
                    ++present;
                }
            column.Replacement = present > 0 ? sum / present : 0.0;
            column.ReplacementKind = wizard::MissingReplacement::Average;
            for (int r = 0; r < rows; r += spec.MissingEvery) {
                column.Values[r] = column.Replacement;
                column.Missing[r] = true;
                column.MissingEntryOf[r] = 0;
                ++column.MissingCount;
            }
            column.MissingEntries = {{QStringLiteral("?"), column.MissingCount}};
        }
        if (spec.Classes)
            for (int c = 0; c < spec.ClassCount; ++c) {
                int count = 0;
                for (const double y : d.Columns.back().Values)
                    count += y == c ? 1 : 0;
                d.Columns.back().Categories.push_back({QString::number(c), static_cast<double>(c), count});
            }
        return d;
    };
    const int validation = spec.Records / 10;
    run.Training = data(spec.Records - validation);
    run.Validation = data(validation);
    wizard::RunFileWriter::Create(templatePath, path, run);
    return run;
}

// Writes a time-series run of `values` values (a slow sine with a little
// noise drawn from `seed`) to `path` from the default time-series run, with
// windows of `embedding` values one apart and nothing held back.
inline void WriteGeneratedSeries(int values, int embedding, unsigned seed, const QString& templatePath,
                                 const QString& path)
{
    wizard::NewRunData run;
    run.Category = wizard::ProblemCategory::kTimeSeries;
    run.TrainingSource = QStringLiteral("series.csv");
    run.Training.Rows = values;
    run.Training.Columns.resize(1);
    wizard::ImportedColumn& y = run.Training.Columns[0];
    y.Label = QStringLiteral("y");
    y.Values.resize(static_cast<std::size_t>(values));
    y.Missing.assign(static_cast<std::size_t>(values), false);
    y.MissingEntryOf.assign(static_cast<std::size_t>(values), -1);
    std::mt19937_64 rng(seed);
    std::normal_distribution<double> noise(0.0, 0.1);
    for (int i = 0; i < values; ++i)
        y.Values[static_cast<std::size_t>(i)] = std::sin(i / 50.0) + noise(rng);
    run.Embedding = embedding;
    wizard::RunFileWriter::Create(templatePath, path, run);
}

// Writes spec.Records records of generated inputs and their response (none
// missing, none held back) to a text file, each value with six significant
// digits, the names of `header` on its first line (x0, x1, ..., y when
// empty); false when the file cannot be written.
inline bool WriteGeneratedText(const GeneratedRun& spec, const QString& path, const QString& header = QString())
{
    std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "w");
    if (!file)
        return false;
    if (header.isEmpty()) {
        for (int c = 0; c < spec.Inputs; ++c)
            std::fprintf(file, "x%d,", c);
        std::fprintf(file, "y\n");
    } else {
        std::fprintf(file, "%s\n", qPrintable(header));
    }
    std::mt19937_64 rng(spec.Seed);
    std::uniform_real_distribution<double> value(-spec.Range, spec.Range);
    std::vector<double> inputs(static_cast<std::size_t>(spec.Inputs));
    for (int r = 0; r < spec.Records; ++r) {
        for (double& v : inputs)
            v = value(rng);
        for (const double v : inputs)
            std::fprintf(file, "%.6g,", v);
        std::fprintf(file, "%.6g\n", spec.Response(inputs));
    }
    return std::fclose(file) == 0;
}

// Writes the inputs of the records, their names on the first line, to a
// text file to score, each value with `digits` significant digits; false
// when the file cannot be written.
inline bool WriteInputs(const wizard::ImportedData& data, const QString& path, int digits)
{
    std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "w");
    if (!file)
        return false;
    const std::size_t inputs = data.Columns.size() - 1;
    for (std::size_t c = 0; c < inputs; ++c)
        std::fprintf(file, c ? ",%s" : "%s", qPrintable(data.Columns[c].Label));
    std::fputc('\n', file);
    for (int r = 0; r < data.Rows; ++r) {
        for (std::size_t c = 0; c < inputs; ++c)
            std::fprintf(file, c ? ",%.*g" : "%.*g", digits, data.Columns[c].Values[r]);
        std::fputc('\n', file);
    }
    return std::fclose(file) == 0;
}

} // namespace testsupport
