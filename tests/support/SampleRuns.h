#pragma once
// The bundled sample runs as test fixtures: copies of a sample and its data
// folder in a folder of their own, opened as the program opens a run, and
// models whose chromosome is written by hand.
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/ProblemCategory.h"
#include "platform/core/Run.h"
#include "platform/core/RunFiles.h"
#include "tests/support/FixedSeed.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace sampleruns {

namespace fs = std::filesystem;

struct SampleCase {
    const char* File;
    long Category;
    const char* Name; // for pictures and golden files
};
inline void PrintTo(const SampleCase& c, std::ostream* os) { *os << c.File; }
// The test name of a parameterised case: the sample's name with "_" for "-".
inline std::string CaseName(const testing::TestParamInfo<SampleCase>& info)
{
    std::string name = info.param.Name;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

// One sample run per problem category: the first of each category's four,
// the fixtures of the panel and journey tests.
inline const SampleCase kSamples[] = {
    {"Diabetes.gep", categories::kFunctionFinding, "function-finding"},
    {"BreastCancer.gep", categories::kClassification, "classification"},
    {"BreastCancerLogistic.gep", categories::kLogisticRegression, "logistic-regression"},
    {"Multiplexer6.gep", categories::kLogicSynthesis, "logic-synthesis"},
    {"Sunspots.gep", categories::kTimeSeries, "time-series"},
};

// Every sample run the program ships: four per problem category, in the
// order of the home page's links (the first of each is in kSamples).
inline const SampleCase kAllSamples[] = {
    {"Diabetes.gep", categories::kFunctionFinding, "diabetes"},
    {"Trees.gep", categories::kFunctionFinding, "trees"},
    {"StackLoss.gep", categories::kFunctionFinding, "stack-loss"},
    {"CarMileage.gep", categories::kFunctionFinding, "car-mileage"},
    {"BreastCancer.gep", categories::kClassification, "breast-cancer"},
    {"Iris.gep", categories::kClassification, "iris"},
    {"Titanic.gep", categories::kClassification, "titanic"},
    {"CarTransmission.gep", categories::kClassification, "car-transmission"},
    {"Sunspots.gep", categories::kTimeSeries, "sunspots"},
    {"Lynx.gep", categories::kTimeSeries, "lynx"},
    {"LakeHuron.gep", categories::kTimeSeries, "lake-huron"},
    {"AirPassengers.gep", categories::kTimeSeries, "air-passengers"},
    {"Multiplexer6.gep", categories::kLogicSynthesis, "multiplexer6"},
    {"Parity4.gep", categories::kLogicSynthesis, "parity4"},
    {"Majority5.gep", categories::kLogicSynthesis, "majority5"},
    {"FullAdderCarry.gep", categories::kLogicSynthesis, "full-adder-carry"},
    {"BreastCancerLogistic.gep", categories::kLogisticRegression, "breast-cancer-logistic"},
    {"Infertility.gep", categories::kLogisticRegression, "infertility"},
    {"Oesophageal.gep", categories::kLogisticRegression, "oesophageal"},
    {"Admissions.gep", categories::kLogisticRegression, "admissions"},
};

// A temporary folder holding copies of sample runs beside a copy of the
// samples' data folder, and the working folder of the runs opened from it.
class SampleFolder {
public:
    // Copies the sample `name` into the folder (as `as` when given) and answers
    // the copy's path; empty when the samples are not built.
    fs::path Copy(const std::string& name, const std::string& as = {})
    {
        const fs::path sample = fs::path(MRVN_BIN_DIR) / "samples" / name;
        if (!fs::exists(sample))
            return {};
        if (!fs::exists(m_dir.Path() / "data")) {
            fs::create_directories(m_dir.Path() / "work");
            fs::create_directories(m_dir.Path() / "data");
            for (const auto& entry : fs::directory_iterator(sample.parent_path() / "data"))
                fs::copy_file(entry.path(), m_dir.Path() / "data" / entry.path().filename());
        }
        const fs::path target = m_dir.Path() / (as.empty() ? name : as);
        fs::copy_file(sample, target);
        // What the copy evolves is the same at every run.
        testsupport::FixSeed(target.string());
        return target;
    }

    // Opens a run file of the folder as the program does.
    std::shared_ptr<core::Run> Open(const fs::path& path) const
    {
        core::RunFiles::OpenOptions options;
        options.TempFolder = QString::fromStdString((m_dir.Path() / "work").string());
        return core::RunFiles::OpenRunFile(QString::fromStdString(path.string()), options);
    }

    const fs::path& Path() const { return m_dir.Path(); }

private:
    TempDir m_dir;
};

// Gives a model this chromosome (whole genes, in the run's structure);
// false after a test failure naming why.
inline bool SetChromosome(IModel& model, const std::vector<int>& chromosome)
{
    QString text;
    for (std::size_t i = 0; i < chromosome.size(); ++i)
        text += (i ? QStringLiteral(",") : QString()) + QString::number(chromosome[i]);
    QString error;
    if (!model.SetChromosomeText(text, error)) {
        ADD_FAILURE() << error.toStdString();
        return false;
    }
    return true;
}

} // namespace sampleruns
