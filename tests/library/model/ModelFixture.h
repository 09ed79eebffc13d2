#pragma once
// Copies of the sample runs for the model panel: one model whose program is
// written by hand, in any engine kind.
#include "interfaces/IDataSet.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/ProblemCategory.h"
#include "library/foundation/InterfaceHelpers.h"
#include "library/foundation/RunHelper.h"
#include "library/model/ScoringHelpers.h"
#include "library/runner/DLLcomm.h"
#include "platform/core/Run.h"
#include "platform/core/RunFiles.h"
#include "platform/core/runfile/ModelCodes.h"
#include "platform/core/runfile/keys/General.h"
#include "platform/core/runfile/keys/Operators.h"

#include "tests/support/GeneratedRun.h"
#include "tests/support/SampleRuns.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace modeltest {

namespace fs = std::filesystem;
namespace codes = runfile::codes;
namespace keys = runfile::keys;

// Function indices of the catalogue.
inline constexpr int kAdd = 0, kSubtract = 1, kMultiply = 2;

using sampleruns::kSamples;
using sampleruns::SampleCase;

class ModelSample {
public:
    ModelSample() { model::ScoringHelpers::SetGrammarsFolder(QStringLiteral(MRVN_BIN_DIR "/grammars")); }
    ModelSample(const ModelSample&) = delete;
    ~ModelSample()
    {
        if (Run)
            runner::DLLcomm::ReleaseRun(Run.get());
        Model.reset();
        Run.reset();
    }

    // Opens a copy of the sample; engineKind >= 0 switches the run to that
    // engine kind first. False when the sample runs are not built.
    bool Open(const std::string& name, long engineKind = -1)
    {
        const fs::path copy = m_folder.Copy(name);
        if (copy.empty())
            return false;
        Run = m_folder.Open(copy);
        if (!Run)
            return false;
        using foundation::RunHelper;
        if (engineKind >= 0) {
            const QString key = QLatin1String(keys::kEngineKind);
            if (RunHelper::HasParam(key, Run.get()))
                RunHelper::SetParam(key, qlonglong(engineKind), Run.get());
            else
                RunHelper::AddParamLong(key, engineKind, Run.get());
            const QString constants = QLatin1String(keys::kNCuse);
            const qlonglong use = engineKind >= 2 ? 1 : 0;
            if (RunHelper::HasParam(constants, Run.get()))
                RunHelper::SetParam(constants, use, Run.get());
            else
                RunHelper::AddParamLong(constants, long(use), Run.get());
            if (Run->EngineKind() != engineKind)
                return false;
            Run->Save(Run->Path(), foundation::InterfaceHelpers::SaveBeforeEngine);
        }
        return true;
    }

    // Makes a model of the run's structure whose genes are `genes` (each padded
    // with d0 to the gene's length; Dc codes of kinds 2 and 3 name constant 0
    // unless given) the current model.
    bool SetProgram(const std::vector<std::vector<int>>& genes, const std::vector<double>& constants = {})
    {
        Model = Run->Models()->NewModel(*Run);
        const long count = Model->Genes();
        const long length = Model->GeneSize();
        const long head = Model->HeadSize();
        const long tail = Model->TailSize();
        std::vector<int> chromosome;
        for (long g = 0; g < count; ++g) {
            std::vector<int> gene(std::size_t(length), codes::VariableCode(0));
            for (long i = head + tail; i < length; ++i)
                gene[std::size_t(i)] = codes::ConstantCode(0);
            const std::vector<int>& given = g < long(genes.size()) ? genes[std::size_t(g)] : genes.back();
            for (std::size_t i = 0; i < given.size() && long(i) < length; ++i)
                gene[i] = given[i];
            chromosome.insert(chromosome.end(), gene.begin(), gene.end());
        }
        if (!sampleruns::SetChromosome(*Model, chromosome))
            return false;
        if (!constants.empty()) {
            std::vector<double> all(std::size_t(count * Model->ConstantsPerGene()), 0.0);
            for (std::size_t i = 0; i < constants.size() && i < all.size(); ++i)
                all[i] = constants[i];
            Model->SetConstants(all);
        }
        Run->Models()->SetCurrentModel(Model);
        return true;
    }

    // The fixed program of each category: d0-d0 genes around one that means
    // something (bmi * s5; mean texture - mean radius; the last input; d2).
    bool SetCategoryProgram()
    {
        const long category = Run->ProblemCategory();
        const int d0 = codes::VariableCode(0);
        if (category == categories::kLogicSynthesis)
            return SetProgram({{codes::VariableCode(2)}});
        if (category == categories::kFunctionFinding)
            return SetProgram({{kMultiply, codes::VariableCode(2), codes::VariableCode(8)}, {kSubtract, d0, d0}});
        if (category == categories::kTimeSeries) {
            const int last = int(Run->GetDataset(IRun::kTraining)->TerminalCount() - 1);
            return SetProgram({{codes::VariableCode(last)}, {kSubtract, d0, d0}});
        }
        if (!SetProgram({{kSubtract, codes::VariableCode(1), codes::VariableCode(0)}, {kSubtract, d0, d0}}))
            return false;
        Model->SetRoundingThreshold(4.0);
        if (category == categories::kLogisticRegression) {
            Model->SetSlope(0.5);
            Model->SetIntercept(-2.0);
        }
        return true;
    }

    std::string Folder() const { return m_folder.Path().string(); }

    // Writes a function-finding run of `spec` from the default run into the
    // folder and opens it. False when it could not be opened.
    bool OpenGenerated(const testsupport::GeneratedRun& spec)
    {
        const fs::path path = m_folder.Path() / "generated" / "generated.gep";
        // The working copies go to the folder's "work".
        fs::create_directories(path.parent_path());
        fs::create_directories(m_folder.Path() / "work");
        testsupport::WriteGeneratedRun(spec, QStringLiteral(MRVN_BIN_DIR "/templates/FF_1_3.db"),
                                       QString::fromStdString(path.string()));
        Run = m_folder.Open(path);
        return Run != nullptr;
    }

    std::shared_ptr<core::Run> Run;
    std::shared_ptr<IModel> Model;

private:
    sampleruns::SampleFolder m_folder;
};

} // namespace modeltest
