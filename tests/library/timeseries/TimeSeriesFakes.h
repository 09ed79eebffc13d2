#pragma once
// A small time-series run: five known records (targets 10..14) and three
// held-out values (20, 21, 22), with the model one half above each target.
#include "library/runner/BridgeFakes.h"

#include "interfaces/ProblemCategory.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/core/runfile/keys/Fitness.h"
#include "platform/core/runfile/keys/General.h"

#include <QLocale>

#include <memory>
#include <vector>

namespace tstest {

inline constexpr long kKnown = 5;

struct SmallSeries {
    // `made`: a run of a kind of the caller's, set up here as the others.
    SmallSeries(bool testing = false, std::shared_ptr<bridgetest::BridgeRun> made = nullptr)
    {
        QLocale::setDefault(QLocale::c());
        run = made ? std::move(made) : std::make_shared<bridgetest::BridgeRun>();
        run->Category = categories::kTimeSeries;
        run->Fitness = 6;
        data = std::make_shared<bridgetest::SeriesDataSet>();
        data->Terminals = 1;
        data->Columns = {{1, 2, 3, 4, 5}, {10, 11, 12, 13, 14}};
        data->Series = {20, 21, 22};
        data->Windows = 3;
        run->DataSets[IRun::kTraining] = data;
        run->Set(runfile::keys::kTrainSamples, 5, 3);
        run->Set(runfile::keys::kTrainTerminalCount, 1, 3);
        run->Set(runfile::keys::kTsIsTesting, testing ? 1 : 0, 3);
        run->Set(runfile::keys::kTsTestSamples, testing ? 3 : 0, 3);
        run->Set(runfile::keys::kTsEmbeddDim, 1, 3);
        run->Set(runfile::keys::kErrorType, 6, 3);
        run->Set(runfile::keys::kSelectionRange, 10.0, 5);
        run->Set(runfile::keys::kPrecision, 0.01, 5);
        model = run->AddBridgeModel();
        values = {10.5, 11.5, 12.5, 13.5, 14.5, 20.5, 21.5, 22.5};
        flags = std::vector<std::int32_t>(values.size(), 1);
    }

    std::shared_ptr<bridgetest::BridgeRun> run;
    std::shared_ptr<bridgetest::SeriesDataSet> data;
    std::shared_ptr<bridgetest::BridgeModel> model;
    std::vector<double> values;
    std::vector<std::int32_t> flags;
};

} // namespace tstest
