#pragma once
#include "CalculationProgressForm.h"

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class IDataSet;
class IRun;

namespace datasets {

class DVDataset;

// Computes the derived variables of a data set: the value of each
// user-defined function of the run for every record, evaluated in the script
// engine (no host access, a time limit per record), then hands them over as a
// derived-variable data set with its statistics computed. Values that are
// infinite or not a number are stored as 0, and the functions concerned are
// named in the data set's error message. Shown, the form computes on a
// worker thread (see CalculationProgressForm).
class frmCalculateDVs final : public CalculationProgressForm {
    Q_OBJECT
public:
    // The error message of a data set that holds replaced values; %s names
    // the functions or models concerned.
    static const QString& ReplacedValuesMessage();

    explicit frmCalculateDVs(QWidget* owner = nullptr);

    // functionIds empty (nullopt) means every user-defined function of the
    // run. The run is not owned and must outlive the form.
    void Init(IRun* run, std::shared_ptr<IDataSet> sourceData, long dataChoice,
              std::optional<std::vector<long>> functionIds = std::nullopt);
    // Script errors, timeouts and results that are not numbers raise and
    // leave no result.
    void Run() override;
    // The built data set, null until a run completed.
    std::shared_ptr<IDataSet> Dataset() const;
    std::shared_ptr<DVDataset> Result() const { return m_result; }

    long DataChoice() const { return m_dataChoice; }
    // Time allowed to one function call for one record.
    void SetTimeLimit(std::chrono::milliseconds limit) { m_timeLimit = limit; }

    bool Continue(long pRecord, const QString& pMessage) override;

private:
    void Calculate(bool all);

    IRun* m_run = nullptr;
    std::shared_ptr<IDataSet> m_source;
    long m_dataChoice = 0;
    std::optional<std::vector<long>> m_functionIds;
    std::shared_ptr<DVDataset> m_result;
    std::chrono::milliseconds m_timeLimit{10000};
};

} // namespace datasets
