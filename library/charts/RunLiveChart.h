#pragma once
#include "interfaces/IDisposable.h"
#include "interfaces/IDynamicChartAdapter.h"
#include "interfaces/ISimpleSerializable.h"
#include "library/charts/ChartWrapper.h"

#include <QPointer>
#include <QString>
#include <cstdint>
#include <limits>
#include <vector>

namespace charts {
class ChartModel;
} // namespace charts

namespace chartsui {

// What the two live run charts share: one point per series and generation,
// the wrap after 1001 generations, the "rtchart" text and the table copied
// to the clipboard. The series, their names and axes come from the style
// loaded by Init.
//
// The points stand at the run's own generation numbers: the window of at
// most 1001 generations that the chart keeps moves on at each wrap (the
// first window shows generations 0 to 1000, the second 1001 to 2001, ...),
// and the generation axis spans the generations in the window, so a run at
// generation 10,114 is not drawn as if at 114.
class RunLiveChart : public IDynamicChartAdapter, public ISimpleSerializable, public IDisposable {
public:
    // The chart keeps at most this many generations and then starts again.
    static constexpr std::int32_t MaxGenerations = 1001;

    void Init(QObject* chart) override;
    void AddPoint(std::int32_t series, double value) override;
    QString GetChartDataAsString(std::int32_t selector) override;
    void CopyData(std::int32_t selector) override;
    void CopyImage(QObject* owner, std::int32_t option) override;
    bool CanPrintPreview() const override { return true; }
    void PrintPreview() override;
    void PrintChart(QPrinter* printer) override;
    void Reset() override;
    void Next() override;

    QString ToString() const override;
    // Restores every stored generation, zeros included, at x = 0, 1, 2, ...
    // An empty text or one of another form leaves the chart as it is.
    void FromString(const QString& text) override;
    bool IsTypeOf(const QString& text) const override;

    void Dispose(bool isDisposing) override;

    // The position of the next point in the window (0 to 1000) and the
    // generation number of the window's first position.
    std::int32_t Generation() const { return m_generation; }
    std::int64_t WindowStart() const { return m_windowStart; }
    ChartWrapper* Host() const { return m_host; }

protected:
    // styleName: "RunDynamicsChart" loads "RunDynamicsChart.xml" and
    // "RunDynamicsChartPalette.xml". elementOrder: the series in the order of
    // the stored text and of the copied table; testElement: the position in
    // that order of the series whose point count is the chart's.
    RunLiveChart(const char* styleName, std::vector<int> elementOrder, int testElement, std::vector<QString> prefixes);

    charts::ChartModel& Content() const;
    void SetPrefix(int series, const QString& prefix) { m_prefixes.at(static_cast<size_t>(series)) = prefix; }
    void SetMarkers(bool visible);
    void SetLegend(bool visible);
    void SetPrimaryMaximum(double maximum);
    // Brings the axes in line with the points drawn: the generation axis
    // here; the value axes are the charts' own.
    virtual void FitAxes();

private:
    void ClearPoints();

    const char* m_styleName;
    std::vector<int> m_order;
    int m_testElement;
    std::vector<QString> m_prefixes;
    QPointer<ChartWrapper> m_host;
    std::int32_t m_generation = 0;
    std::int64_t m_windowStart = 0;
};

// The fitness chart of a run: series 0 average fitness, 1 best fitness and
// 2 the best model's R-square or accuracy on the secondary axis (0..1).
class RunDynamicsChart final : public RunLiveChart {
public:
    RunDynamicsChart();
    // "ShowMarkers", "ShowLegend", "MaxFitness", "ProblemCategory".
    void SetProperty(const QString& name, const QVariant& value) override;
    QVariant GetProperty(const QString&) override { return {}; }
    void Reset() override;

protected:
    // The fitness axis spans the fitnesses drawn since the last Reset (the
    // windows before the one in view included, so that its floor stays),
    // on whole steps, and never runs past the maximum fitness but for a
    // little room above a line along its top; with nothing drawn it runs
    // from 0 to the maximum fitness.
    void FitAxes() override;

private:
    double m_maxFitness = 0;
    // The lowest fitness drawn since the last Reset; NaN: none.
    double m_lowest = std::numeric_limits<double>::quiet_NaN();
};

// The program-size chart of a run: series 0 average size, 1 best size.
class RunSizesChartAdapter final : public RunLiveChart {
public:
    RunSizesChartAdapter();
    // "ShowMarkers", "ShowLegend", "MaxSize".
    void SetProperty(const QString& name, const QVariant& value) override;
    QVariant GetProperty(const QString& name) override;

private:
    std::int32_t m_maxSize = 0;
};

} // namespace chartsui
