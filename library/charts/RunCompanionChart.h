#pragma once
#include "interfaces/ILeftChartCompanion.h"
#include "interfaces/ISimpleSerializable.h"
#include "library/charts/ChartTexts.h"
#include "library/charts/ChartWrapper.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <utility>
#include <span>
#include <vector>

class QObject;
namespace charts {
class ChartModel;
} // namespace charts

namespace chartsui {

// A small bar chart beside the live run chart: one bar series (series 0) in
// diagram 0, bound to a ChartWrapper it does not own. Its bars live in the
// chart's content only; the "SimpleBarChart" text is read from and written
// to them.
class RunCompanionChart : public ILeftChartCompanion, public ISimpleSerializable {
public:
    // Binds and styles the chart; MrvnError 13 when it is not a ChartWrapper.
    void Init(QObject* chart);
    // Removes every bar; axes, maximum and copy text stay.
    void Reset();
    QColor BackColor() const;
    void SetBackColor(const QColor& colour);

    void Copy() override;
    void PrintChart(QPrinter* pHdc) override;
    // "ShowLabels" for all; "MaxValue" where TakesMaxValueKey.
    void SetProperty(const QString& pName, const QVariant& pValue) override;
    QVariant GetProperty(const QString&) override { return {}; }
    void Clear() override { Reset(); }

    // Removes every bar first; then draws what a well-formed text holds.
    void FromString(const QString& text) override;
    bool IsTypeOf(const QString& text) const override;

    ChartWrapper* Host() const { return m_host; }

protected:
    RunCompanionChart(const char* source, const char* templateFile, const char* paletteFile);
    charts::ChartModel& Content() const;
    // The bars of series 0 from left to right.
    std::vector<double> BarValues() const;

    virtual bool NoOutline() const { return false; }
    virtual bool TakesMaxValueKey() const { return false; }
    // Draws the values of a stored text (FromString, last step).
    virtual void DrawStored(const ChartTexts::StoredBars& bars) = 0;

    double m_maximum = 0;
    const char* m_source;

private:
    const char* m_template;
    const char* m_palette;
    QPointer<ChartWrapper> m_host;
};

// The per-item charts: one bar per gene or program at 0, 1, 2, ...
class RunItemValuesChart : public RunCompanionChart {
public:
    QString ToString() const override;
    // The header and one line per bar, number from 1 and the value in the
    // fixed number format, each line ending with CR LF.
    void CopyData(std::int32_t pParam) override;
    QString CopyDataText() const;

    double MaxValue() const { return m_maximum; }
    void SetMaxValue(double value) { m_maximum = value; }

protected:
    RunItemValuesChart(const char* source, const char* templateFile, const char* paletteFile, const char* itemName,
                       const char* valueName);
    // Draws with "Program n, <valueName>: v" tooltips, the Y axis 0..maximum
    // and the first 1000 bars in view. A failure removes every bar.
    void DrawItems(const std::vector<double>& values);

    const char* m_itemName;
    const char* m_valueName;
};

// The two histograms: 2 x Sturges bins between the smallest and the largest
// value.
class RunHistogramChart : public RunCompanionChart {
public:
    QString ToString() const override { return QString(); }
    // The title, the column names and the table of the last drawing.
    void CopyData(std::int32_t pParam) override;
    const QString& CopyTable() const { return m_copyText; }

protected:
    RunHistogramChart(const char* source, const char* title);
    // A failure removes every bar, and the copy text too when asked.
    // minMax gives the smallest and the largest value.
    void DrawHistogram(std::span<const double> values, const std::function<std::pair<double, double>()>& minMax,
                       bool emptyTextOnFailure);

    QString m_copyText;
    const char* m_title;
};

} // namespace chartsui
