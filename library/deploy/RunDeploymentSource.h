#pragma once
#include "library/deploy/DeploymentData.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class IRun;

namespace deploy {

// The user's choices of a single-model deployment.
struct DeployOptions {
    int dataSets = datasets::kBoth;
    int outputType = outputtype::kRaw;
    bool useLabels = true;
    bool embed = true;
};

// The name of the model's worksheet function: "gepModel", or "gepModel"
// followed by the target's label made an identifier when labels are used and
// the training set has labels (or the run is a time series). An identifier
// of ASCII letters, digits and underscores, at most 63 characters.
QString ModelFunctionName(IRun& run, bool useLabels);
// The same for a target's label.
QString ModelFunctionNameOf(const QString& targetLabel);

struct ModelParts;

// A deployment's data read in two steps. Prepare, on the window's thread,
// takes what the run holds (the choices, the current model, the labels, the
// parameters, the code module); ReadRecords touches neither the run nor a
// widget and may run on a worker: it reads the records from the run's
// working file and tests the model on them, asking `keepGoing` between its
// steps. Both are false with a message when the run cannot be deployed;
// ReadRecords is false without one when keepGoing stopped it.
class PreparedDeployment {
public:
    PreparedDeployment();
    ~PreparedDeployment();
    PreparedDeployment(const PreparedDeployment&) = delete;
    PreparedDeployment& operator=(const PreparedDeployment&) = delete;

    bool Prepare(IRun& run, const DeployOptions& options, QString& error);
    // `progress` (may be empty, called from any thread) hears the share of
    // the reading done as it goes: the memory taken for the records, the
    // records read and the records tested, each counting alike.
    bool ReadRecords(QString& error, const std::function<bool()>& keepGoing = {},
                     const std::function<void(double)>& progress = {});

    // The model is tested on this many records at a time (keepGoing is
    // asked between blocks); tests lower it, 0 restores it.
    static constexpr std::size_t kBlockRows = 16384;
    static void SetBlockRows(std::size_t rows);

    DeploymentData data;

private:
    std::unique_ptr<ModelParts> m_model;
    std::string m_path;
    int m_columns = 0;
    // The records of the run's data sets when it was prepared: what the
    // reading's share is told against.
    std::int64_t m_records = 0;
};

// Fills the deployment data from the run's working file and its current
// model: the records of the chosen sets (every record the set holds), the
// model's outputs on them from the engine, the training constants, the
// generated VBA module and, for a time series, the forecasts. False with a
// message when the run cannot be deployed.
bool CollectDeploymentData(IRun& run, const DeployOptions& options, DeploymentData& data, QString& error);

// The engine's statistics of the current model on a data set (1 training,
// 2 testing), indexed by runner::statid; empty when the test failed.
std::vector<double> EngineStatistics(IRun& run, int dataSet);

} // namespace deploy
