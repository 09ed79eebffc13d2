#pragma once
#include "CalculationProgressForm.h"
#include "ColumnStatisticsCollection.h"

#include <memory>

class IDataSet;
class IEngineStatistics;

namespace datasets {

class IVariableStatistics;

// Computes column statistics (mode "Statistics"), or lets a data set compute
// its own statistics, the prototypes of its records (any other mode), while
// it shows progress and offers Cancel. Shown modally for large data sets;
// run directly for small ones. Shown, either is computed on a thread of its
// own while the window's thread keeps turning its event loop (the bar moves,
// Cancel answers, the window repaints); the data set must stay as it is
// meanwhile, which the modal form sees to. After Cancel the data set's
// statistics are the ones it had (Completed() is false).
class frmCalculateStats final : public CalculationProgressForm {
    Q_OBJECT
public:
    explicit frmCalculateStats(QWidget* owner = nullptr);

    // Has the data set compute its prototypes (IDataSet::CalculateStatistics):
    // a large data set (ResultsControlHelper::NeedsDataProgress) behind this
    // form shown modally over the owner, worked through off the window's
    // thread; a small one, or any without an owner, at once. False when
    // Cancel was pressed: the data set keeps the statistics it had. An error
    // of the work is raised.
    static bool CalculatePrototypes(IDataSet& data, QWidget* owner);

    void Init(std::shared_ptr<IDataSet> dataSet, long count, const QString& mode);
    void Run() override;
    // Null until mode "Statistics" has run.
    std::shared_ptr<ColumnStatisticsCollection> Statistics() const { return m_statistics; }
    void ShowMessage(const QString& text) { ShowStatus(text); }

    // 1 while the work may go on, 0 after Cancel was clicked.
    long ContinueFlag() const { return m_continue; }

    // IFeedback: the record value is not used; every answer of true advances
    // the bar by one until it reaches its maximum.
    bool Continue(long pRecord, const QString& pMessage) override;

    // The routines of mode "Statistics"; the defaults when not set. Not owned.
    void SetStatisticsRoutines(const IVariableStatistics* variables, const IEngineStatistics* regression);

protected:
    void OnCancelClicked() override;

private:
    void CalculateColumnStatistics();
    // The column statistics on a worker thread; the window's thread waits in
    // an event loop of its own, showing the worker's progress.
    void CalculateColumnStatisticsOffWindow();
    void CalculateDataSetStatistics();
    void Advance();

    std::shared_ptr<IDataSet> m_dataSet;
    QString m_mode;
    long m_continue = 1;
    std::shared_ptr<ColumnStatisticsCollection> m_statistics;
    const IVariableStatistics* m_variables = nullptr;
    const IEngineStatistics* m_regression = nullptr;
};

} // namespace datasets
