#pragma once
// Sample runs with a random model of the run's own functions, the training
// records written as a text file, and the engine's outputs to compare with.
#include "library/model/ModelFixture.h"

#include "interfaces/IDataSet.h"
#include "library/scoring/ScoringPresenter.h"
#include "platform/codegen/CodeGenerator.h"
#include "platform/engine/Evaluator.h"
#include "platform/engine/RoundingThresholds.h"
#include "platform/engine/RunFileProblem.h"
#include "platform/engine/Program.h"

#include <QFile>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <cmath>
#include <random>
#include <vector>

namespace scoringtest {

namespace codes = runfile::codes;

// A view that records what the presenter asks of the panel.
class RecordingView final : public scoring::IScoringView {
public:
    void PromptInfo(const QString& message) override { Messages.append(message); }
    bool PromptQuestion(const QString& message) override
    {
        Questions.append(message);
        return Answer;
    }
    void Raise(int event, QVariantList& arguments) override
    {
        Events.push_back(event);
        if (event == scoring::scoringevent::kBeforeScoringStarts && Cancel && !arguments.isEmpty())
            arguments[0] = true;
    }
    void StateChanged() override {}
    void Focus(const QString& name) override { Focused = name; }

    QStringList Messages, Questions;
    std::vector<int> Events;
    QString Focused;
    bool Answer = true;
    bool Cancel = false;
};

// A random model of the run's selected functions and inputs, the current one.
// Periodic functions are left out: of an argument like e^93 they turn a
// difference in the last place of a library's cube root into any value.
inline bool SetRandomModel(modeltest::ModelSample& sample, unsigned seed)
{
    engine::Problem problem = engine::LoadProblem(sample.Run->Path().toStdString());
    std::erase_if(problem.Functions, [](const engine::FunctionSetEntry& f) {
        const QString symbol = QString::fromStdString(f.Symbol).toLower();
        for (const char* periodic : {"sin", "cos", "tan", "sec", "csc", "cot"})
            if (symbol.startsWith(QLatin1String(periodic)))
                return true;
        return false;
    });
    const int inputs = sample.Run->GetDataset(IRun::kTraining)->TerminalCount();
    std::mt19937 rng(seed);
    auto model = sample.Run->Models()->NewModel(*sample.Run);
    const long head = model->HeadSize();
    std::vector<std::vector<int>> genes;
    for (long g = 0; g < model->Genes(); ++g) {
        std::vector<int> gene;
        for (long i = 0; i < head; ++i) {
            if (rng() % 3 != 0 && !problem.Functions.empty())
                gene.push_back(problem.Functions[rng() % problem.Functions.size()].Index);
            else
                gene.push_back(codes::VariableCode(int(rng() % unsigned(inputs))));
        }
        for (long i = 0; i < model->TailSize(); ++i)
            gene.push_back(codes::VariableCode(int(rng() % unsigned(inputs))));
        genes.push_back(gene);
    }
    return sample.SetProgram(genes);
}

// The engine's outputs of the current model on the training records, for an
// output type.
inline std::vector<double> EngineOutputs(IRun& run, int outputType)
{
    const codegen::ModelSource s = codegen::CodeGenerator::SourceOf(run, *run.Models()->CurrentModel());
    const engine::Problem problem = engine::LoadProblem(run.Path().toStdString());
    const engine::SymbolSet symbols(s.Functions, s.Variables, s.Shape.HasConstants());
    engine::Program program;
    engine::Decode(s.Shape, symbols, s.Codes, s.Constants, s.LinkingFunction, program);
    std::vector<double> out(problem.Training.Rows);
    engine::Evaluator ev;
    ev.Evaluate(program, problem.Training, out);
    for (double& v : out) {
        if (std::isnan(v))
            continue;
        if (outputType == codegen::output::kProbability)
            v = 1.0 / (1.0 + std::exp(-(s.Slope * v + s.Intercept)));
        else if (outputType == codegen::output::kClass)
            v = engine::PredictsPositive(v, s.Threshold) ? 1.0 : 0.0;
    }
    return out;
}

// A random model whose outputs are numbers on most training records (the
// engine's undefined steps give NaN, which compares with nothing).
inline bool SetUsableRandomModel(modeltest::ModelSample& sample, unsigned seed)
{
    for (unsigned attempt = 0; attempt < 200; ++attempt) {
        if (!SetRandomModel(sample, seed + 7919 * attempt))
            return false;
        const std::vector<double> out = EngineOutputs(*sample.Run, codegen::output::kRaw);
        std::size_t finite = 0;
        for (double v : out)
            finite += std::isfinite(v) ? 1 : 0;
        if (finite * 10 >= out.size() * 9)
            return true;
    }
    return false;
}

// The training records as a text file: inputs only, or with the response.
inline QString WriteRecords(IRun& run, const QString& path, const QString& separator, bool names, bool withResponse)
{
    const auto data = run.GetDataset(IRun::kTraining);
    const int columns = withResponse ? data->Columns() : data->TerminalCount();
    QString text;
    if (names) {
        QStringList labels;
        for (int c = 0; c < columns; ++c)
            labels.append(data->GetLabel(c));
        text += labels.join(separator) + QStringLiteral("\n");
    }
    for (int r = 0; r < data->Rows(); ++r) {
        QStringList cells;
        for (int c = 0; c < columns; ++c)
            cells.append(QString::number(data->GetItem(c, r), 'g', QLocale::FloatingPointShortest));
        text += cells.join(separator) + QStringLiteral("\n");
    }
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    f.write(text.toUtf8());
    return path;
}

inline QStringList ReadLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(f.readAll());
    if (text.endsWith(QStringLiteral("\r\n")))
        text.chop(2);
    return text.split(QStringLiteral("\r\n"));
}

} // namespace scoringtest
