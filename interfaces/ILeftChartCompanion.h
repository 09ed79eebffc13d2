#pragma once
#include <QString>
#include <QVariant>
#include <cstdint>

class QPrinter;

// The small bar charts beside the live run chart.
class ILeftChartCompanion {
public:
    virtual ~ILeftChartCompanion() = default;

    // The chart's picture on the clipboard.
    virtual void Copy() = 0;
    // The chart's values as a table on the clipboard; pParam is not read.
    virtual void CopyData(std::int32_t pParam) = 0;
    virtual void PrintChart(QPrinter* pHdc) = 0;
    virtual void SetProperty(const QString& pName, const QVariant& pValue) = 0;
    virtual QVariant GetProperty(const QString& pName) = 0;
    // Removes the drawn bars.
    virtual void Clear() = 0;
};
