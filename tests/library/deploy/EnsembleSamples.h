#pragma once
// Sample runs with an ensemble to deploy: the samples hold no models of
// their own, so a few different programs of the run's structure are added.
#include "library/model/ModelFixture.h"

#include "interfaces/IDataSet.h"
#include "interfaces/IModel.h"

#include <memory>
#include <vector>

namespace modeltest {

// Adds `count` models that differ in the variables they read (and, for the
// class categories, in their threshold); they are the run's newest models.
inline std::vector<std::shared_ptr<IModel>> AddEnsemble(ModelSample& sample, int count)
{
    std::vector<std::shared_ptr<IModel>> models;
    const long category = sample.Run->ProblemCategory();
    const int inputs = int(sample.Run->GetDataset(IRun::kTraining)->TerminalCount());
    const int d0 = codes::VariableCode(0);
    for (int k = 0; k < count; ++k) {
        const int a = codes::VariableCode(k % inputs), b = codes::VariableCode((k + 2) % inputs);
        bool ok = false;
        if (category == categories::kLogicSynthesis)
            ok = sample.SetProgram({{codes::VariableCode((k + 1) % inputs)}});
        else if (category == categories::kFunctionFinding)
            ok = sample.SetProgram({{kMultiply, a, b}, {kSubtract, d0, d0}});
        else if (category == categories::kTimeSeries)
            ok = sample.SetProgram({{codes::VariableCode(inputs - 1 - k % 3)}, {kSubtract, d0, d0}});
        else
            ok = sample.SetProgram({{kSubtract, a, b}, {kSubtract, d0, d0}});
        if (!ok)
            return {};
        if (category == categories::kClassification || category == categories::kLogisticRegression)
            sample.Model->SetRoundingThreshold(0.5 * k - 1.0);
        if (category == categories::kLogisticRegression) {
            sample.Model->SetSlope(0.25 + 0.1 * k);
            sample.Model->SetIntercept(-0.5 + 0.2 * k);
        }
        models.push_back(sample.Model);
    }
    return models;
}

} // namespace modeltest
