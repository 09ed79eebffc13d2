/*
 * Drives a statistics calculation behind the progress form, either column by column through a
 * calculator or by handing the whole job to the data set with this form as its feedback. Init has
 * to come first, since it sets the data set, the bar and the mode that Run branches on. A visible
 * form moves the work to a worker thread; a hidden one works in place and lets events run between
 * steps. Both ways report through the same message and bar calls.
 */
#include "frmCalculateStats.h"

#include "ColumnStatisticsCalculator.h"

#include "interfaces/IDataSet.h"
#include "library/results/ResultsControlHelper.h"

namespace datasets {

frmCalculateStats::frmCalculateStats(QWidget* owner)
    : CalculationProgressForm(QStringLiteral(" Calculating Statistics..."), owner)
{
    setObjectName(QStringLiteral("frmCalculateStats"));
}

bool frmCalculateStats::CalculatePrototypes(IDataSet& data, QWidget* owner)
{
    frmCalculateStats form(owner);
    // The caller owns the data set; the form only borrows it while it runs.
    form.Init(std::shared_ptr<IDataSet>(&data, [](IDataSet*) {}), 2L * data.Columns(), QStringLiteral("Prototypes"));
    if (owner && results::ResultsControlHelper::NeedsDataProgress(&data))
        form.exec();
    else
        form.Run();
    // An error the form kept is raised again only here, after the modal loop or the direct run has
    // ended.
    if (form.RunError())
        throw *form.RunError();
    return form.Completed();
}

void frmCalculateStats::Init(std::shared_ptr<IDataSet> dataSet, long count, const QString& mode)
{
    m_dataSet = std::move(dataSet);
    // The maximum is at least 2, so the range is never empty: a count of 0 or 1 gives 1 to 2, a
    // count of 10 gives 1 to 10.
    SetBarRange(1, count > 1 ? count : 2);
    SetBarValue(1);
    m_mode = mode;
    // Completion is assumed from the start; Continue withdraws it when it hears a stop.
    SetCompleted(true);
}

void frmCalculateStats::SetStatisticsRoutines(const IVariableStatistics* variables, const IEngineStatistics* regression)
{
    m_variables = variables;
    m_regression = regression;
}

void frmCalculateStats::Run()
{
    if (m_mode == QLatin1String("Statistics"))
        CalculateColumnStatistics();
    else
        CalculateDataSetStatistics();
}

void frmCalculateStats::OnCancelClicked()
{
    CalculationProgressForm::OnCancelClicked();
    // The in-place column calculation polls this flag, while the worker path and Continue ask
    // StopRequested.
    m_continue = 0;
}

void frmCalculateStats::Advance()
{
    // A full bar stays full if the work takes more steps than Init was told.
    if (BarValue() < BarMaximum())
        SetBarValue(BarValue() + 1);
}

void frmCalculateStats::CalculateColumnStatistics()
{
    if (!m_dataSet)
        return;
    if (isVisible()) {
        CalculateColumnStatisticsOffWindow();
        hide();
        return;
    }
    const ColumnStatisticsCalculator calculator(m_variables, m_regression);
    m_statistics = calculator.Calculate(
        *m_dataSet, [this](const QString& text) { ShowMessage(text); },
        [this] {
            Advance();
            LetEventsRun();
            return m_continue != 0;
        });
    hide();
}

void frmCalculateStats::CalculateColumnStatisticsOffWindow()
{
    const ColumnStatisticsCalculator calculator(m_variables, m_regression);
    IDataSet& data = *m_dataSet;
    std::shared_ptr<ColumnStatisticsCollection> result;
    // The worker fills a local pointer, and the member changes only after the wait, on the
    // window's thread. No events are run from the callback, because the window's thread is already
    // turning its own loop.
    RunOffWindow([&] {
        result = calculator.Calculate(
            data, [this](const QString& text) { ShowMessage(text); },
            [this] {
                Advance();
                return !StopRequested();
            });
    });
    m_statistics = result;
}

void frmCalculateStats::CalculateDataSetStatistics()
{
    if (!m_dataSet)
        return;
    if (isVisible()) {
        // The data set computes on a worker; it puts its statistics in place
        // through Publish, on the window's thread, or leaves them after Cancel.
        IDataSet& data = *m_dataSet;
        RunOffWindow([&] { data.CalculateStatistics(this); });
    } else {
        m_dataSet->CalculateStatistics(this);
    }
    hide();
}

bool frmCalculateStats::Continue(long, const QString& pMessage)
{
    // The stop is tested before the step is counted, so a cancelled step neither moves the bar nor
    // replaces the message.
    if (StopRequested()) {
        SetCompleted(false);
        HideForm();
        return false;
    }
    ShowMessage(pMessage);
    Advance();
    LetEventsRun();
    return true;
}

} // namespace datasets
