#pragma once
// Copies of the sample runs with one model whose program is fixed, so that
// what the results show never moves with the engine's search.
#include "interfaces/IDataSet.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/ProblemCategory.h"
#include "library/results/StatsFormatters.h"
#include "library/runner/DLLcomm.h"
#include "platform/core/Run.h"
#include "platform/core/RunFiles.h"
#include "platform/core/runfile/ModelCodes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace resultstest {

namespace fs = std::filesystem;
namespace codes = runfile::codes;

// Function indices of the catalogue the fixed programs use.
inline constexpr int kSubtract = 1, kMultiply = 2;

struct SampleCase {
    const char* File;
    long Category;
    const char* Name;  // for pictures and golden files
};
inline void PrintTo(const SampleCase& c, std::ostream* os) { *os << c.File; }

inline const SampleCase kSamples[] = {
    {"Diabetes.gep", categories::kFunctionFinding, "function-finding"},
    {"BreastCancer.gep", categories::kClassification, "classification"},
    {"BreastCancerLogistic.gep", categories::kLogisticRegression, "logistic-regression"},
    {"Multiplexer6.gep", categories::kLogicSynthesis, "logic-synthesis"},
    {"Sunspots.gep", categories::kTimeSeries, "time-series"},
};

class FixedModelSample {
public:
    FixedModelSample() = default;
    FixedModelSample(const FixedModelSample&) = delete;
    ~FixedModelSample()
    {
        if (Run)
            runner::DLLcomm::ReleaseRun(Run.get());
        Model.reset();
        Run.reset();
        std::error_code ec;
        if (!m_folder.empty())
            fs::remove_all(m_folder, ec);
    }

    // False when the sample runs are not built.
    bool Open(const std::string& name)
    {
        const fs::path sample = fs::path(MRVN_BIN_DIR) / "samples" / name;
        if (!fs::exists(sample))
            return false;
        results::statstemplates::SetFolder(QStringLiteral(MRVN_BIN_DIR "/config"));
        std::random_device rd;
        m_folder = fs::temp_directory_path() / ("mrvn-results-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(m_folder / "work");
        fs::create_directories(m_folder / "data");
        fs::copy_file(sample, m_folder / name);
        for (const auto& entry : fs::directory_iterator(sample.parent_path() / "data"))
            fs::copy_file(entry.path(), m_folder / "data" / entry.path().filename());
        core::RunFiles::OpenOptions options;
        options.TempFolder = QString::fromStdString((m_folder / "work").string());
        Run = core::RunFiles::OpenRunFile(QString::fromStdString((m_folder / name).string()), options);
        if (!Run)
            return false;
        AddFixedModel();
        return Model != nullptr;
    }

    std::string Folder() const { return m_folder.string(); }
    long TrainingRows() { return Run->GetDataset(IRun::kTraining)->Rows(); }

    std::shared_ptr<core::Run> Run;
    std::shared_ptr<IModel> Model;

private:
    // One fixed program per category: the first gene holds the expression,
    // the others add nothing (d0 - d0; d2 for logic synthesis).
    void AddFixedModel()
    {
        Model = Run->Models()->NewModel(*Run);
        const long genes = Model->Genes();
        const long length = Model->GeneSize();
        const long category = Run->ProblemCategory();
        std::vector<int> chromosome;
        for (long g = 0; g < genes; ++g) {
            std::vector<int> gene(std::size_t(length), codes::VariableCode(0));
            if (category == categories::kLogicSynthesis) {
                gene[0] = codes::VariableCode(2);
            } else if (g == 0 && category == categories::kFunctionFinding) {
                gene[0] = kMultiply;  // bmi * s5
                gene[1] = codes::VariableCode(2);
                gene[2] = codes::VariableCode(8);
            } else if (g == 0 && category == categories::kTimeSeries) {
                gene[0] = codes::VariableCode(int(Run->GetDataset(IRun::kTraining)->TerminalCount() - 1));
            } else if (g == 0) {
                gene[0] = kSubtract;  // mean texture - mean radius
                gene[1] = codes::VariableCode(1);
                gene[2] = codes::VariableCode(0);
            } else {
                gene[0] = kSubtract;
            }
            chromosome.insert(chromosome.end(), gene.begin(), gene.end());
        }
        QString text;
        for (std::size_t i = 0; i < chromosome.size(); ++i)
            text += (i ? QStringLiteral(",") : QString()) + QString::number(chromosome[i]);
        QString error;
        if (!Model->SetChromosomeText(text, error)) {
            ADD_FAILURE() << error.toStdString();
            Model.reset();
            return;
        }
        if (category == categories::kClassification || category == categories::kLogisticRegression)
            Model->SetRoundingThreshold(4.0);
        if (category == categories::kLogisticRegression) {
            Model->SetSlope(0.5);
            Model->SetIntercept(-2.0);
        }
        Run->Models()->SetCurrentModel(Model);
    }

    fs::path m_folder;
};

}  // namespace resultstest
