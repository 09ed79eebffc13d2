#pragma once
#include "interfaces/IDisposable.h"
#include "interfaces/IDynamicChartAdapter.h"
#include "interfaces/ISimpleSerializable.h"
#include "library/charts/ChartWrapper.h"

#include <QPointer>
#include <QString>
#include <cstdint>
#include <vector>

namespace charts {
class ChartModel;
} // namespace charts

namespace chartsui {

// What the two live run charts share: one point per series and generation,
// the wrap after 1001 generations, the "rtchart" text and the table copied
// to the clipboard. The series, their names and axes come from the style
// loaded by Init.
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
    void Next() override { ++m_generation; }

    QString ToString() const override;
    // Restores every stored generation, zeros included, at x = 0, 1, 2, ...
    // An empty text or one of another form leaves the chart as it is.
    void FromString(const QString& text) override;
    bool IsTypeOf(const QString& text) const override;

    void Dispose(bool isDisposing) override;

    std::int32_t Generation() const { return m_generation; }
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

private:
    const char* m_styleName;
    std::vector<int> m_order;
    int m_testElement;
    std::vector<QString> m_prefixes;
    QPointer<ChartWrapper> m_host;
    std::int32_t m_generation = 0;
};

// The fitness chart of a run: series 0 average fitness, 1 best fitness and
// 2 the best model's R-square or accuracy on the secondary axis (0..1).
class RunDynamicsChart final : public RunLiveChart {
public:
    RunDynamicsChart();
    // "ShowMarkers", "ShowLegend", "MaxFitness", "ProblemCategory".
    void SetProperty(const QString& name, const QVariant& value) override;
    QVariant GetProperty(const QString&) override { return {}; }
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
