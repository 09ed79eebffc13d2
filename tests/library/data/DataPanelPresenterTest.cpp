// The Data panel's presenter without widgets: the record statistics its
// charts draw from are calculated by the presenter, through its view, before
// the chart draws; once, and not asked for again after a Cancel until the
// user changes the chart.
#include "library/results/ResultsFixture.h"

#include "interfaces/IChartAdapter.h"
#include "interfaces/IDisposable.h"
#include "library/data/DataPanelPresenter.h"
#include "tests/support/MissingSamples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <vector>

using namespace datapanel;

namespace {

// What a chart saw when it was asked to draw.
struct Drawn {
    const IDataSet* Data = nullptr;
    bool Global = false, Class = false;
};

// A chart that draws from the statistics it is told to need; its "Show
// Normalized [0, 1]" entry switches that need between none and the global
// statistics, as the records chart's does.
class NeedingChart final : public IChartAdapter, public IDataPanelChartAdapter, public IDisposable {
public:
    static inline RecordStatisticsNeed Need = RecordStatisticsNeed::None;
    static inline std::vector<Drawn>* Log = nullptr;

    void Init(QObject*) override {}
    void SetProperty(const QString&, const QVariant&) override {}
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
    void Init(IPropertyTarget*) override {}
    void BeforeShowChart() override {}
    void ClearRecordToPlot() override {}
    void ShowData(IDataSet* data, const DataChartSettings&) override
    {
        if (Log && data)
            Log->push_back({data, data->HasGlobalRecordStatistics(), data->HasClassRecordStatistics()});
    }
    void Scroll(long) override {}
    void BeforePopupContextMenu(DataChartMenu&) override {}
    void ContextMenu(long index, DataChartMenu& menu) override
    {
        if (menu.at(static_cast<std::size_t>(index)).Caption == QLatin1String("Show Normalized [0, 1]"))
            Need = Need == RecordStatisticsNeed::None ? RecordStatisticsNeed::Global : RecordStatisticsNeed::None;
    }
    void SetStatistics(const DataChartStatistics&) override {}
    RecordStatisticsNeed RecordStatisticsNeeded() const override { return Need; }
    void Dispose(bool) override {}
};

// The panel's view: no chart hosts, no owner; the statistics are calculated
// at once, or the user cancels them (the data set is left as it was).
class StatisticsView final : public IDataView {
public:
    QObject* ChartHostOf(int) override { return nullptr; }
    QWidget* DialogOwner() override { return nullptr; }
    bool CalculateRecordStatistics(IDataSet& data) override
    {
        ++Asked;
        if (Cancel)
            return false;
        data.CalculateStatistics(nullptr);
        return true;
    }
    bool Cancel = false;
    int Asked = 0;
};

// Puts the needing chart in every slot while it lives.
class NeedingCharts {
public:
    NeedingCharts()
    {
        for (int slot = chartslot::kFirst; slot <= chartslot::kLast; ++slot) {
            const QString name = QString::fromLatin1(ChartClassName(slot));
            m_previous[name] = DataPanelChartRegistry::Instance().FactoryOf(name);
            DataPanelChartRegistry::Instance().Register(name, [] { return std::make_unique<NeedingChart>(); });
        }
        NeedingChart::Need = RecordStatisticsNeed::None;
        NeedingChart::Log = &Shows;
    }
    ~NeedingCharts()
    {
        for (const auto& [name, factory] : m_previous)
            DataPanelChartRegistry::Instance().Register(name, factory);
        NeedingChart::Log = nullptr;
        NeedingChart::Need = RecordStatisticsNeed::None;
    }
    // What the charts drew, in order.
    std::vector<Drawn> Shows;

private:
    std::map<QString, DataPanelChartRegistry::Factory> m_previous;
};

long EntryOf(const DataChartMenu& menu, const char* caption)
{
    const auto it = std::find_if(menu.begin(), menu.end(),
                                 [&](const DataChartMenuEntry& e) { return e.Caption == QLatin1String(caption); });
    return it == menu.end() ? -1 : static_cast<long>(it - menu.begin());
}

void Pick(DataPanelPresenter& presenter, const char* caption)
{
    DataChartMenu menu = presenter.ChartMenu();
    const long index = EntryOf(menu, caption);
    ASSERT_GE(index, 0) << caption;
    presenter.ChartMenuCommand(index, menu);
}

} // namespace

// Before the chart draws, the presenter has the shown data set calculate the
// statistics the chart draws from, once; a Cancel leaves the data set
// without them and the chart draws without them.
TEST(DataPanelPresenterStatistics, TheChartDrawsFromStatisticsThePresenterHadCalculatedOnce)
{
    const struct {
        const char* name;
        RecordStatisticsNeed need;
        bool withView, cancel;
        int asked;
        bool global, classes;
    } cases[] = {
        {"nothing needed", RecordStatisticsNeed::None, true, false, 0, false, false},
        {"global statistics", RecordStatisticsNeed::Global, true, false, 1, true, true},
        {"global and class statistics", RecordStatisticsNeed::GlobalAndClass, true, false, 1, true, true},
        {"cancelled", RecordStatisticsNeed::Global, true, true, 1, false, false},
        {"no view: at once", RecordStatisticsNeed::Global, false, false, 0, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resultstest::FixedModelSample sample;
        if (!sample.Open("BreastCancer.gep"))
            MRVN_SAMPLES_NOT_BUILT();
        NeedingCharts charts;
        StatisticsView view;
        view.Cancel = c.cancel;
        DataPanelPresenter presenter;
        if (c.withView)
            presenter.SetView(&view);
        presenter.Restore(sample.Run, QStringLiteral("1"));
        ASSERT_TRUE(presenter.LastError().isEmpty()) << presenter.LastError().toStdString();
        const std::shared_ptr<IDataSet> data = presenter.ShownDataSet();
        ASSERT_NE(data, nullptr);
        ASSERT_FALSE(data->HasGlobalRecordStatistics()) << "the sample's statistics were calculated on opening";

        // The records chart, which now draws from the statistics.
        NeedingChart::Need = c.need;
        charts.Shows.clear();
        presenter.OnChartType(dcdRecords);
        ASSERT_EQ(presenter.ChartKind(), chartslot::kRecordSequence);
        ASSERT_TRUE(presenter.LastError().isEmpty()) << presenter.LastError().toStdString();
        EXPECT_EQ(view.Asked, c.asked);
        EXPECT_EQ(data->HasGlobalRecordStatistics(), c.global);
        EXPECT_EQ(data->HasClassRecordStatistics(), c.classes);
        ASSERT_FALSE(charts.Shows.empty());
        EXPECT_EQ(charts.Shows.back().Data, data.get());
        EXPECT_EQ(charts.Shows.back().Global, c.global) << "the chart drew before the statistics were in place";

        // Scrolling draws again without asking again: the statistics are
        // kept, or were cancelled for this data set.
        presenter.OnScroll(1);
        presenter.RecordSequence.Value = 2;
        presenter.OnRangeChanged();
        EXPECT_EQ(view.Asked, c.asked);
        EXPECT_EQ(charts.Shows.back().Global, c.global);
    }
}

// After a Cancel, an entry of the chart's menu that leaves what it draws
// from alone draws without asking; switching the chart to draw from the
// statistics again (Show Normalized off and on), or picking the chart again,
// asks again.
TEST(DataPanelPresenterStatistics, AfterACancelOnlyTheUsersChangeOfTheChartAsksAgain)
{
    resultstest::FixedModelSample sample;
    if (!sample.Open("BreastCancer.gep"))
        MRVN_SAMPLES_NOT_BUILT();
    NeedingCharts charts;
    StatisticsView view;
    DataPanelPresenter presenter;
    presenter.SetView(&view);
    presenter.Restore(sample.Run, QStringLiteral("1"));
    presenter.OnChartType(dcdRecords);
    const std::shared_ptr<IDataSet> data = presenter.ShownDataSet();
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(view.Asked, 0);

    view.Cancel = true;
    Pick(presenter, "Show Normalized [0, 1]");
    EXPECT_EQ(view.Asked, 1);
    EXPECT_FALSE(data->HasGlobalRecordStatistics());

    const struct {
        const char* step;
        std::function<void()> act;
        int asked;
    } steps[] = {
        {"Copy Chart", [&] { Pick(presenter, "&Copy Chart"); }, 1},
        {"Show Markers", [&] { Pick(presenter, "Show Markers"); }, 1},
        {"Show Normalized off", [&] { Pick(presenter, "Show Normalized [0, 1]"); }, 1},
        {"Show Normalized on, cancelled", [&] { Pick(presenter, "Show Normalized [0, 1]"); }, 2},
        {"the records chart picked again, cancelled", [&] { presenter.OnChartKind(chartslot::kRecordSequence); }, 3},
        {"a scroll", [&] { presenter.OnScroll(2); }, 3},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        s.act();
        ASSERT_TRUE(presenter.LastError().isEmpty()) << presenter.LastError().toStdString();
        EXPECT_EQ(view.Asked, s.asked);
        EXPECT_FALSE(data->HasGlobalRecordStatistics());
    }

    view.Cancel = false;
    presenter.OnChartKind(chartslot::kRecordSequence);
    EXPECT_EQ(view.Asked, 4);
    EXPECT_TRUE(data->HasGlobalRecordStatistics());
    EXPECT_TRUE(charts.Shows.back().Global);
}

// The record scatter plot without the response draws a copy of the records
// without it: the copy takes over the statistics calculated on the shown data
// set, and is made once for as long as they stay the same.
TEST(DataPanelPresenterStatistics, TheRecordsWithoutTheirResponseTakeOverTheStatisticsAndAreKept)
{
    resultstest::FixedModelSample sample;
    if (!sample.Open("BreastCancer.gep"))
        MRVN_SAMPLES_NOT_BUILT();
    NeedingCharts charts;
    StatisticsView view;
    DataPanelPresenter presenter;
    presenter.SetView(&view);
    presenter.Restore(sample.Run, QStringLiteral("1"));
    presenter.IncludeResponse = false;
    presenter.ChartType = dcdRecords;
    NeedingChart::Need = RecordStatisticsNeed::GlobalAndClass;
    presenter.OnChartKind(chartslot::kRecordScatterPlot);
    ASSERT_TRUE(presenter.LastError().isEmpty()) << presenter.LastError().toStdString();
    const std::shared_ptr<IDataSet> shown = presenter.ShownDataSet();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(view.Asked, 1);
    ASSERT_FALSE(charts.Shows.empty());
    const Drawn first = charts.Shows.back();
    EXPECT_NE(first.Data, shown.get());
    EXPECT_TRUE(first.Global);
    EXPECT_TRUE(first.Class);
    ASSERT_NE(presenter.GridSource(), nullptr);
    EXPECT_EQ(presenter.GridSource()->Data(), first.Data) << "the grid shows another copy";
    EXPECT_EQ(presenter.GridSource()->Columns(), shown->Columns()) << "the grid's copy holds the response";

    presenter.OnScroll(1);
    EXPECT_EQ(charts.Shows.back().Data, first.Data) << "the records were copied again";
    EXPECT_EQ(view.Asked, 1);
}
