#pragma once
// Copies of the sample runs with one model whose program is fixed, so that
// what the results show never moves with the engine's search.
#include "interfaces/IDataSet.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/ProblemCategory.h"
#include "library/foundation/RunHelper.h"
#include "library/results/StatsFormatters.h"
#include "library/runner/DLLcomm.h"
#include "platform/core/Run.h"
#include "platform/core/RunFiles.h"
#include "platform/core/runfile/ModelCodes.h"
#include "platform/core/runfile/keys/Fitness.h"

#include "tests/support/SampleRuns.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace resultstest {

namespace fs = std::filesystem;
namespace codes = runfile::codes;

// Function indices of the catalogue the fixed programs use.
inline constexpr int kSubtract = 1, kMultiply = 2;

using sampleruns::kSamples;
using sampleruns::SampleCase;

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
    }

    // False when the sample runs are not built.
    bool Open(const std::string& name)
    {
        const fs::path copy = m_folder.Copy(name);
        if (copy.empty())
            return false;
        results::statstemplates::SetFolder(QStringLiteral(MRVN_BIN_DIR "/config"));
        Run = m_folder.Open(copy);
        if (!Run)
            return false;
        AddFixedModel();
        return Model != nullptr;
    }

    std::string Folder() const { return m_folder.Path().string(); }

    // The logistic regression sample with a model whose output is its own
    // probability (slope 1, intercept 0, no rounding) and three buckets, so
    // that a test's fixed outputs give known figures.
    bool OpenPlainLogistic()
    {
        if (!Open("BreastCancerLogistic.gep"))
            return false;
        Model->SetSlope(1);
        Model->SetIntercept(0);
        Model->SetRoundingThreshold(0);
        foundation::RunHelper::AddParamLong(QLatin1String(runfile::keys::kBuckets), 3, Run.get());
        foundation::RunHelper::SetParam(QLatin1String(runfile::keys::kBuckets), QVariant::fromValue(3L), Run.get());
        return true;
    }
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
                gene[0] = kMultiply; // bmi * s5
                gene[1] = codes::VariableCode(2);
                gene[2] = codes::VariableCode(8);
            } else if (g == 0 && category == categories::kTimeSeries) {
                gene[0] = codes::VariableCode(int(Run->GetDataset(IRun::kTraining)->TerminalCount() - 1));
            } else if (g == 0) {
                gene[0] = kSubtract; // mean texture - mean radius
                gene[1] = codes::VariableCode(1);
                gene[2] = codes::VariableCode(0);
            } else {
                gene[0] = kSubtract;
            }
            chromosome.insert(chromosome.end(), gene.begin(), gene.end());
        }
        if (!sampleruns::SetChromosome(*Model, chromosome)) {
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

    sampleruns::SampleFolder m_folder;
};

} // namespace resultstest
