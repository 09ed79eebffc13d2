#pragma once
// A chart of the Data panel that draws nothing: the charts the panel's tests
// put in its slots derive from it and override what they watch.
#include "interfaces/IChartAdapter.h"
#include "interfaces/IDisposable.h"
#include "library/data/IDataPanelChartAdapter.h"

#include <QVariant>

namespace datapaneltest {

class QuietDataChart : public IChartAdapter, public datapanel::IDataPanelChartAdapter, public IDisposable {
public:
    // IChartAdapter
    void Init(QObject*) override {}
    void SetProperty(const QString&, const QVariant&) override {}
    // A window of ten records; nothing for every other name.
    QVariant GetProperty(const QString& name) override
    {
        if (name == QLatin1String("RecordsToPlot"))
            return QVariant::fromValue(qlonglong(10));
        return {};
    }
    void SetData1(std::int32_t, std::span<const double>, std::span<const double>,
                  std::span<const std::int32_t>) override
    {}
    void SetData2(std::int32_t, std::span<const double>, std::span<const double>, std::span<const std::int32_t>,
                  std::span<const QString>) override
    {}
    void SetData3(std::int32_t, std::span<const double>, std::span<const double>, std::span<const std::int32_t>,
                  std::span<const std::int32_t>) override
    {}
    void Refresh() override {}
    void Clear() override {}
    QString GetChartDataAsString(std::int32_t) override { return {}; }
    void CopyData(std::int32_t) override {}
    void CopyImage(QObject*, std::int32_t) override {}
    bool CanPrintPreview() const override { return false; }
    void PrintPreview() override {}
    void PrintChart(QPrinter*) override {}

    // IDataPanelChartAdapter
    void Init(datapanel::IPropertyTarget*) override {}
    void BeforeShowChart() override {}
    void ClearRecordToPlot() override {}
    void ShowData(IDataSet*, const datapanel::DataChartSettings&) override {}
    void Scroll(long) override {}
    void BeforePopupContextMenu(datapanel::DataChartMenu&) override {}
    void ContextMenu(long, datapanel::DataChartMenu&) override {}
    void SetStatistics(const datapanel::DataChartStatistics&) override {}

    // IDisposable
    void Dispose(bool) override {}
};

} // namespace datapaneltest
