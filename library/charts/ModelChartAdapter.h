#pragma once
#include "interfaces/IChartAdapter.h"
#include "interfaces/IDisposable.h"
#include "interfaces/MrvnError.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <string>

class QVariant;

namespace charts {
class ChartModel;
class CurveFittingControl;
} // namespace charts

namespace chartsui {

// Loads a chart style from the program folder into a chart's content: the
// template (series, axes, titles) or the palette (colours).
void LoadModelChartTemplate(charts::ChartModel& content, const char* fileName);
void LoadModelChartPalette(charts::ChartModel& content, const char* fileName);

// The properties that the run and the results curve-fitting charts share:
// "TemplateToLoad" (0..3, one of `templates`, laid out as sequence, by model,
// target against model and sequence), the markers and labels of the
// target and model series, and "MarksLine" (slope and intercept of a
// logistic model, whose classes the misclassification marks follow). False
// when `name` is none of them.
bool SetCurveFittingProperty(charts::CurveFittingControl& chart, const char* const (&templates)[4], const QString& name,
                             const QVariant& value);

// What the adapters of the run and results charts share: the control they
// drive, bound once by Init, and the members that most of them leave empty.
template <typename Control>
class ModelChartAdapter : public IChartAdapter, public IDisposable {
public:
    void Init(QObject* chart) override
    {
        auto* control = qobject_cast<Control*>(chart);
        if (!control)
            throw MrvnError(13, m_source, std::string("Type mismatch: the chart is not a ") + m_kind);
        m_chart = control;
        Bound(*control);
    }
    QVariant GetProperty(const QString&) override { return {}; }
    void SetData2(std::int32_t, std::span<const double>, std::span<const double>, std::span<const std::int32_t>,
                  std::span<const QString>) override
    {}
    void SetData3(std::int32_t, std::span<const double>, std::span<const double>, std::span<const std::int32_t>,
                  std::span<const std::int32_t>) override
    {}
    void Refresh() override {}
    void Clear() override { Chart().Clear(); }
    void CopyImage(QObject*, std::int32_t) override { Chart().CopyImage(); }
    bool CanPrintPreview() const override { return true; }
    void PrintPreview() override { Chart().PrintPreview(); }
    void PrintChart(QPrinter* printer) override { Chart().PrintChart(printer); }
    // Empties the control and lets it go; nothing when none is bound.
    void Dispose(bool isDisposing) override
    {
        if (m_chart)
            m_chart->Dispose(isDisposing);
        m_chart = nullptr;
    }

    // The bound control; MrvnError 91 before Init.
    Control& Chart() const
    {
        if (!m_chart)
            throw MrvnError(91, m_source, "Object variable or With block variable not set");
        return *m_chart;
    }
    bool IsBound() const { return !m_chart.isNull(); }

protected:
    ModelChartAdapter(const char* source, const char* kind) : m_source(source), m_kind(kind) {}
    // Called by Init with the control just bound.
    virtual void Bound(Control& control) { (void)control; }

    const char* m_source;

private:
    const char* m_kind;
    QPointer<Control> m_chart;
};

} // namespace chartsui
