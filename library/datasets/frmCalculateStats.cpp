#include "frmCalculateStats.h"

#include "ColumnStatisticsCalculator.h"

#include "interfaces/IDataSet.h"

#include <QEventLoop>
#include <QTimer>

#include <exception>
#include <mutex>
#include <thread>

namespace datasets {

frmCalculateStats::frmCalculateStats(QWidget* owner)
    : CalculationProgressForm(QStringLiteral(" Calculating Statistics..."), owner)
{
    setObjectName(QStringLiteral("frmCalculateStats"));
}

void frmCalculateStats::Init(std::shared_ptr<IDataSet> dataSet, long count, const QString& mode)
{
    m_dataSet = std::move(dataSet);
    SetBarRange(1, count > 1 ? count : 2);
    SetBarValue(1);
    m_mode = mode;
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
    m_continue = 0;
    m_stop = true;
}

void frmCalculateStats::Advance()
{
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
    // What the worker tells: the variables done and the message of the
    // latest; the form shows them at every frame.
    std::mutex lock;
    QString message;
    bool fresh = false;
    std::atomic<long> done{0};
    std::shared_ptr<ColumnStatisticsCollection> result;
    std::exception_ptr error;

    QEventLoop loop;
    long shown = 0;
    const auto showProgress = [&] {
        QString text;
        {
            const std::lock_guard<std::mutex> guard(lock);
            if (fresh)
                text = message;
            fresh = false;
        }
        if (!text.isEmpty())
            ShowMessage(text);
        for (const long now = done.load(); shown < now; ++shown)
            Advance();
    };
    QTimer frame;
    frame.setInterval(30);
    QObject::connect(&frame, &QTimer::timeout, &loop, showProgress);

    const ColumnStatisticsCalculator calculator(m_variables, m_regression);
    IDataSet& data = *m_dataSet;
    std::thread worker([&] {
        try {
            result = calculator.Calculate(
                data,
                [&](const QString& text) {
                    const std::lock_guard<std::mutex> guard(lock);
                    message = text;
                    fresh = true;
                },
                [&] {
                    ++done;
                    return !m_stop.load();
                });
        } catch (...) {
            error = std::current_exception();
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    frame.start();
    loop.exec();
    worker.join();
    frame.stop();
    if (error)
        std::rethrow_exception(error);
    showProgress();
    m_statistics = result;
}

void frmCalculateStats::CalculateDataSetStatistics()
{
    if (!m_dataSet)
        return;
    m_dataSet->CalculateStatistics(this);
    hide();
}

bool frmCalculateStats::Continue(long, const QString& pMessage)
{
    if (StopRequested()) {
        SetCompleted(false);
        hide();
        return false;
    }
    ShowMessage(pMessage);
    Advance();
    LetEventsRun();
    return true;
}

} // namespace datasets
