#pragma once
#include <QString>
#include <QVariant>
#include <cstdint>

class QObject;
class QPrinter;

// A chart fed point by point while an evolution run goes on: AddPoint for
// each series of one generation, then Next to move to the next generation.
class IDynamicChartAdapter {
public:
    virtual ~IDynamicChartAdapter() = default;

    virtual void Init(QObject* chart) = 0;
    virtual void SetProperty(const QString& name, const QVariant& value) = 0;
    virtual QVariant GetProperty(const QString& name) = 0;
    virtual void AddPoint(std::int32_t series, double value) = 0;
    virtual QString GetChartDataAsString(std::int32_t selector) = 0;
    virtual void CopyData(std::int32_t selector) = 0;
    virtual void CopyImage(QObject* owner, std::int32_t option) = 0;
    virtual bool CanPrintPreview() const = 0;
    virtual void PrintPreview() = 0;
    virtual void PrintChart(QPrinter* printer) = 0;
    // Empties every series and sets the generation back to 0.
    virtual void Reset() = 0;
    virtual void Next() = 0;
};
