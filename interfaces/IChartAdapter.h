#pragma once
#include <QString>
#include <QVariant>
#include <cstdint>
#include <span>

class QObject;
class QPrinter;

// One chart kind drawn from whole arrays of values. The host binds it once to
// its chart control with Init, then sends named settings and data. Setting
// names are exact and case-sensitive; a name the adapter does not know is
// ignored, and GetProperty answers an empty variant for it.
class IChartAdapter {
public:
    virtual ~IChartAdapter() = default;

    // Raises MrvnError 13 when the chart is not the control type expected.
    virtual void Init(QObject* chart) = 0;
    virtual void SetProperty(const QString& name, const QVariant& value) = 0;
    virtual QVariant GetProperty(const QString& name) = 0;
    // The first count elements of the parallel arrays; each call draws.
    virtual void SetData1(std::int32_t count, std::span<const double> model, std::span<const double> target,
                          std::span<const std::int32_t> recordIds) = 0;
    virtual void SetData2(std::int32_t count, std::span<const double> model, std::span<const double> target,
                          std::span<const std::int32_t> recordIds, std::span<const QString> labels) = 0;
    // valid: 1 marks a point that exists.
    virtual void SetData3(std::int32_t count, std::span<const double> model, std::span<const double> target,
                          std::span<const std::int32_t> recordIds, std::span<const std::int32_t> valid) = 0;
    virtual void Refresh() = 0;
    virtual void Clear() = 0;
    // Tab-separated columns, CR LF between lines.
    virtual QString GetChartDataAsString(std::int32_t selector) = 0;
    virtual void CopyData(std::int32_t selector) = 0;
    virtual void CopyImage(QObject* owner, std::int32_t option) = 0;
    virtual bool CanPrintPreview() const = 0;
    virtual void PrintPreview() = 0;
    // A null printer asks the user for one.
    virtual void PrintChart(QPrinter* printer) = 0;
};
