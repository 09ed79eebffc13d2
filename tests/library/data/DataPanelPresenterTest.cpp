// The Data panel's presenter without widgets: the record statistics its
// charts draw from are calculated by the presenter, through its view, before
// the chart draws; once, and not asked for again after a Cancel until the
// user changes the chart.
#include "library/results/ResultsFixture.h"

#include "library/data/DataPanelPresenter.h"
#include "tests/library/data/QuietDataChart.h"
#include "tests/support/MissingSamples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace datapanel;

namespace {

// What a chart saw when it was asked to draw.
struct Drawn {
    const IDataSet* Data = nullptr;
    bool Global = false, Class = false;
    bool WindowMoved = false;
};

// A chart that draws from the statistics it is told to need; its "Show
// Normalized [0, 1]" entry switches that need between none and the global
// statistics, as the records chart's does.
class NeedingChart final : public datapaneltest::QuietDataChart {
public:
    static inline RecordStatisticsNeed Need = RecordStatisticsNeed::None;
    static inline std::vector<Drawn>* Log = nullptr;

    void ShowData(IDataSet* data, const DataChartSettings& settings) override
    {
        if (Log && data)
            Log->push_back({data, data->HasGlobalRecordStatistics(), data->HasClassRecordStatistics(),
                            settings[dcsWindowMoved].toBool()});
    }
    void ContextMenu(long index, DataChartMenu& menu) override
    {
        if (menu.at(static_cast<std::size_t>(index)).Caption == QLatin1String("Show Normalized [0, 1]"))
            Need = Need == RecordStatisticsNeed::None ? RecordStatisticsNeed::Global : RecordStatisticsNeed::None;
    }
    RecordStatisticsNeed RecordStatisticsNeeded() const override { return Need; }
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
    // As the progress form does: the preparation runs until the user's
    // Cancel, which comes after CancelAfter questions of the reading (never
    // when negative). Meanwhile, once, whatever the panel hears while its
    // form is up.
    bool PrepareChart(IDataSet&, IChartPreparation& preparation) override
    {
        ++Prepared;
        if (auto heard = std::exchange(WhileReading, nullptr))
            heard();
        int questions = 0;
        return preparation.Run({}, [&] { return CancelAfter < 0 || questions++ < CancelAfter; });
    }
    // A copy's text is formed here; with StopCopyAt set, its "go on?"
    // answers no from that question on (counted from 1 in each copy).
    bool FormCopy(const IDataSet& data, const CopyWork& work) override
    {
        CopiedFrom = &data;
        long asked = 0;
        const bool formed = work({}, [&] { return ++asked < StopCopyAt || StopCopyAt < 0; });
        CopyQuestions = asked;
        return formed;
    }
    bool Cancel = false;
    int Asked = 0;
    long StopCopyAt = -1;
    long CopyQuestions = 0;
    const IDataSet* CopiedFrom = nullptr;
    int CancelAfter = -1;
    int Prepared = 0;
    std::function<void()> WhileReading;
};

// A chart that draws from a reading of the whole data set, as the bivariate
// line does: its preparation reads the first column of every record, asking
// to go on every few records; it keeps what it was handed while the data's
// stamp stays the same. It notes what happens: "made 1", "taken 1",
// "drew 1" (or "drew nothing") by the preparation's number.
class ReadingChart final : public datapaneltest::QuietDataChart {
public:
    struct Reading final : IChartPreparation {
        IDataSet* Data = nullptr;
        qlonglong Stamp = -1;
        int Number = 0;
        bool Done = false;
        std::vector<double> Values;
        bool Run(const work::ProgressCallback&, const work::ContinueCallback& goOn) override
        {
            Values.clear();
            for (int r = 0; r < Data->Rows(); ++r) {
                if (r % 8 == 0 && !work::GoOn(goOn))
                    return false;
                Values.push_back(Data->GetItem(0, r));
            }
            Done = true;
            return true;
        }
    };
    static inline std::vector<std::string>* Events = nullptr;
    static inline int Made = 0;
    // The values the last drawing drew from (empty: it drew nothing).
    static inline std::vector<double> DrawnValues;

    static qlonglong StampOf(const DataChartSettings& settings) { return settings[dcsDataStamp].toLongLong(); }
    static void Note(const std::string& event)
    {
        if (Events)
            Events->push_back(event);
    }

    std::shared_ptr<IChartPreparation> PreparationNeeded(IDataSet& data, const DataChartSettings& settings) override
    {
        if (m_held && m_held->Data == &data && m_held->Stamp == StampOf(settings))
            return nullptr;
        auto reading = std::make_shared<Reading>();
        reading->Data = &data;
        reading->Stamp = StampOf(settings);
        reading->Number = ++Made;
        Note("made " + std::to_string(reading->Number));
        return reading;
    }
    void TakePreparation(const std::shared_ptr<IChartPreparation>& prepared) override
    {
        m_held = std::dynamic_pointer_cast<Reading>(prepared);
        if (m_held)
            Note("taken " + std::to_string(m_held->Number) + (m_held->Done ? "" : " unfinished"));
    }
    void ShowData(IDataSet* data, const DataChartSettings& settings) override
    {
        if (m_held && m_held->Done && m_held->Data == data && m_held->Stamp == StampOf(settings)) {
            DrawnValues = m_held->Values;
            Note("drew " + std::to_string(m_held->Number));
        } else {
            DrawnValues.clear();
            Note("drew nothing");
        }
    }

private:
    std::shared_ptr<Reading> m_held;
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

// The needing charts, and the reading chart in the bivariate line's slot.
class ReadingCharts {
public:
    ReadingCharts()
    {
        DataPanelChartRegistry::Instance().Register(QString::fromLatin1(ChartClassName(chartslot::kBivariateLine)),
                                                    [] { return std::make_unique<ReadingChart>(); });
        ReadingChart::Events = &Events;
        ReadingChart::Made = 0;
        ReadingChart::DrawnValues.clear();
    }
    ~ReadingCharts() { ReadingChart::Events = nullptr; }
    std::vector<std::string> Events;

private:
    // Restores every slot's chart when it goes, after the reading chart's.
    NeedingCharts m_needing;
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

// The presenter on the training data of a copy of BreastCancer (or another
// sample; with a fixed model), the charts of Charts in its slots, its view
// set unless told otherwise. A case names its parts:
// `auto& [sample, charts, view, presenter] = panel;`.
template <typename Charts>
struct PanelOnSample {
    resultstest::FixedModelSample Sample;
    Charts SlotCharts;
    StatisticsView View;
    DataPanelPresenter Presenter;

    // False when the sample runs are not built.
    bool Open(bool withView = true, const char* sample = "BreastCancer.gep")
    {
        if (!Sample.Open(sample))
            return false;
        if (withView)
            Presenter.SetView(&View);
        Presenter.Restore(Sample.Run, QStringLiteral("1"));
        return true;
    }
};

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
        PanelOnSample<NeedingCharts> panel;
        panel.View.Cancel = c.cancel;
        if (!panel.Open(c.withView))
            MRVN_SAMPLES_NOT_BUILT();
        auto& [sample, charts, view, presenter] = panel;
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
    PanelOnSample<NeedingCharts> panel;
    if (!panel.Open())
        MRVN_SAMPLES_NOT_BUILT();
    auto& [sample, charts, view, presenter] = panel;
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

// The record scatter plot without the response draws a view of the records
// without it: the view answers with the statistics calculated on the shown
// data set, and is made once for as long as that data set is shown.
TEST(DataPanelPresenterStatistics, TheRecordsWithoutTheirResponseTakeOverTheStatisticsAndAreKept)
{
    PanelOnSample<NeedingCharts> panel;
    if (!panel.Open())
        MRVN_SAMPLES_NOT_BUILT();
    auto& [sample, charts, view, presenter] = panel;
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
    EXPECT_EQ(presenter.GridSource()->Data(), first.Data) << "the grid shows another view";
    EXPECT_EQ(presenter.GridSource()->Columns(), shown->Columns()) << "the grid's view holds the response";

    presenter.OnScroll(1);
    EXPECT_EQ(charts.Shows.back().Data, first.Data) << "the view was made again";
    EXPECT_EQ(view.Asked, 1);
}

// Only a scroll tells the chart that just its window moved (so it may draw
// from what it read); every other redraw, the ones after a change of the data
// included, has it read the data again.
TEST(DataPanelPresenterCharts, OnlyAScrollTellsTheChartThatJustItsWindowMoved)
{
    PanelOnSample<NeedingCharts> panel;
    if (!panel.Open(false))
        MRVN_SAMPLES_NOT_BUILT();
    [[maybe_unused]] auto& [sample, charts, view, presenter] = panel;
    presenter.OnChartKind(chartslot::kBivariateLine);
    ASSERT_TRUE(presenter.LastError().isEmpty()) << presenter.LastError().toStdString();
    const struct {
        const char* step;
        std::function<void()> act;
        bool windowMoved;
    } steps[] = {
        {"a scroll", [&] { presenter.OnScroll(3); }, true},
        {"the data calculated again", [&] { presenter.OnCalculate(); }, false},
        {"another scroll", [&] { presenter.OnScroll(4); }, true},
        {"the chart picked again", [&] { presenter.OnChartKind(chartslot::kBivariateLine); }, false},
        {"a third scroll", [&] { presenter.OnScroll(5); }, true},
        {"the run read again", [&] { presenter.Restore(sample.Run, QStringLiteral("1")); }, false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        charts.Shows.clear();
        s.act();
        ASSERT_TRUE(presenter.LastError().isEmpty()) << presenter.LastError().toStdString();
        ASSERT_FALSE(charts.Shows.empty());
        for (const Drawn& d : charts.Shows)
            EXPECT_EQ(d.WindowMoved, s.windowMoved);
    }
}

namespace {

// The first column of the data set, as the reading chart reads it.
std::vector<double> FirstColumn(const IDataSet& data)
{
    std::vector<double> values;
    for (int r = 0; r < data.Rows(); ++r)
        values.push_back(data.GetItem(0, r));
    return values;
}

} // namespace

// The bivariate line draws from what the presenter had its preparation read
// (through the view, or at once without one) and handed over; it is read
// again only when the data may have changed (the data made again, the chart
// picked again), not for a scroll, a view option or another record.
TEST(DataPanelPresenterPreparation, TheChartDrawsOnlyWhatThePresenterHadPrepared)
{
    for (const bool withView : {true, false}) {
        SCOPED_TRACE(withView ? "through the view" : "no view: at once");
        PanelOnSample<ReadingCharts> panel;
        if (!panel.Open(withView))
            MRVN_SAMPLES_NOT_BUILT();
        auto& [sample, charts, view, presenter] = panel;
        presenter.OnChartKind(chartslot::kBivariateLine);
        ASSERT_TRUE(presenter.LastError().isEmpty()) << presenter.LastError().toStdString();
        EXPECT_EQ(charts.Events, (std::vector<std::string>{"made 1", "taken 1", "drew 1"}));
        EXPECT_EQ(view.Prepared, withView ? 1 : 0);
        ASSERT_NE(presenter.ShownDataSet(), nullptr);
        EXPECT_EQ(ReadingChart::DrawnValues, FirstColumn(*presenter.ShownDataSet()));

        const struct {
            const char* step;
            std::function<void()> act;
            std::vector<std::string> events;
        } steps[] = {
            {"a scroll", [&] { presenter.OnScroll(3); }, {"drew 1"}},
            {"Show Markers", [&] { Pick(presenter, "Show Markers"); }, {"drew 1"}},
            {"Copy Chart", [&] { Pick(presenter, "&Copy Chart"); }, {"drew 1"}},
            {"another line",
             [&] {
                 presenter.Line1.Value = presenter.Line1.Minimum + 1;
                 presenter.OnRangeChanged();
             },
             {"drew 1"}},
            {"another highlighted record", [&] { presenter.OnHighlightRecord(2); }, {"drew 1"}},
            {"the data calculated again", [&] { presenter.OnCalculate(); }, {"made 2", "taken 2", "drew 2"}},
            {"the chart picked again",
             [&] { presenter.OnChartKind(chartslot::kBivariateLine); },
             {"made 3", "taken 3", "drew 3"}},
            {"the data reloaded", [&] { presenter.ReloadDataSet(true); }, {"made 4", "taken 4", "drew 4"}},
        };
        for (const auto& st : steps) {
            SCOPED_TRACE(st.step);
            charts.Events.clear();
            st.act();
            ASSERT_TRUE(presenter.LastError().isEmpty()) << presenter.LastError().toStdString();
            EXPECT_EQ(charts.Events, st.events);
            EXPECT_EQ(ReadingChart::DrawnValues, FirstColumn(*presenter.ShownDataSet()));
        }
        EXPECT_EQ(view.Prepared, withView ? 4 : 0);
    }
}

// A change of the data heard while the preparation reads (the panel's
// window turns behind the progress form): what was read is never handed to
// the chart nor drawn. Redrawn at once, the chart draws a reading of the data
// as it is now; redrawn later, it shows nothing of the old reading meanwhile.
TEST(DataPanelPresenterPreparation, ADataChangeWhileReadingIsNotDrawnStale)
{
    const struct {
        const char* name;
        bool immediately;
        std::vector<std::string> events;
    } cases[] = {
        {"redrawn at once", true, {"made 1", "made 2", "taken 2", "drew 2"}},
        {"redrawn later", false, {"made 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PanelOnSample<ReadingCharts> panel;
        if (!panel.Open())
            MRVN_SAMPLES_NOT_BUILT();
        auto& [sample, charts, view, presenter] = panel;
        charts.Events.clear();
        view.WhileReading = [&] { presenter.ReloadDataSet(c.immediately); };
        presenter.OnChartKind(chartslot::kBivariateLine);
        ASSERT_TRUE(presenter.LastError().isEmpty()) << presenter.LastError().toStdString();
        EXPECT_EQ(charts.Events, c.events);
        EXPECT_EQ(presenter.NeedsRefresh(), !c.immediately);
        if (!c.immediately) {
            // Shown again, the panel reads the data again and draws it.
            charts.Events.clear();
            presenter.Restore(sample.Run, QStringLiteral("1"));
            EXPECT_EQ(charts.Events, (std::vector<std::string>{"made 2", "taken 2", "drew 2"}));
        }
        ASSERT_NE(presenter.ShownDataSet(), nullptr);
        EXPECT_EQ(ReadingChart::DrawnValues, FirstColumn(*presenter.ShownDataSet()));
    }
}

// A Cancel, at once or part-way through the reading: nothing is handed to
// the chart, which draws nothing (and says why), and the reading is not
// asked for again for what only redraws (a scroll, another record or line,
// a copy) until the user picks the chart or one of its options again.
TEST(DataPanelPresenterPreparation, ACancelledReadingIsAskedForAgainOnlyWhenTheUserPicksTheChartOrAnOption)
{
    for (const int cancelAfter : {0, 5}) {
        SCOPED_TRACE(cancelAfter == 0 ? "cancelled at once" : "cancelled part-way");
        PanelOnSample<ReadingCharts> panel;
        if (!panel.Open())
            MRVN_SAMPLES_NOT_BUILT();
        auto& [sample, charts, view, presenter] = panel;
        ASSERT_GT(sample.TrainingRows(), 8 * cancelAfter) << "the reading ends before the Cancel";
        view.CancelAfter = cancelAfter;
        charts.Events.clear();
        presenter.OnChartKind(chartslot::kBivariateLine);
        ASSERT_TRUE(presenter.LastError().isEmpty()) << presenter.LastError().toStdString();
        EXPECT_EQ(view.Prepared, 1);
        EXPECT_EQ(charts.Events, (std::vector<std::string>{"made 1", "drew nothing"}));

        const struct {
            const char* step;
            std::function<void()> act;
            int prepared;
        } steps[] = {
            {"a scroll", [&] { presenter.OnScroll(2); }, 1},
            {"another highlighted record", [&] { presenter.OnHighlightRecord(3); }, 1},
            {"another line",
             [&] {
                 presenter.Line2.Value = presenter.Line2.Minimum;
                 presenter.OnRangeChanged();
             },
             1},
            {"Copy Chart", [&] { Pick(presenter, "&Copy Chart"); }, 1},
            {"Show Markers, cancelled", [&] { Pick(presenter, "Show Markers"); }, 2},
            {"a points entry, cancelled", [&] { Pick(presenter, "Show 50 Points"); }, 3},
            {"another scroll", [&] { presenter.OnScroll(3); }, 3},
            {"the chart picked again, cancelled", [&] { presenter.OnChartKind(chartslot::kBivariateLine); }, 4},
        };
        for (const auto& st : steps) {
            SCOPED_TRACE(st.step);
            charts.Events.clear();
            st.act();
            ASSERT_TRUE(presenter.LastError().isEmpty()) << presenter.LastError().toStdString();
            EXPECT_EQ(view.Prepared, st.prepared);
            ASSERT_FALSE(charts.Events.empty());
            EXPECT_EQ(charts.Events.back(), "drew nothing");
            EXPECT_TRUE(ReadingChart::DrawnValues.empty());
        }

        view.CancelAfter = -1;
        charts.Events.clear();
        presenter.OnChartKind(chartslot::kBivariateLine);
        EXPECT_EQ(view.Prepared, 5);
        ASSERT_FALSE(charts.Events.empty());
        EXPECT_EQ(charts.Events.back(), "drew " + std::to_string(ReadingChart::Made));
        EXPECT_EQ(ReadingChart::DrawnValues, FirstColumn(*presenter.ShownDataSet()));
    }
}

// The panel's copies are formed through its view, on the data set shown:
// one that goes through gives the same text as the copy made at once, one
// stopped at any of its questions gives nothing, and the panel shows what
// it showed.
TEST(DataPanelPresenterCopies, AStoppedCopyGivesNothingAndOneGoneThroughTheWholeText)
{
    resultstest::FixedModelSample sample;
    if (!sample.Open("BreastCancer.gep"))
        MRVN_SAMPLES_NOT_BUILT();
    NeedingCharts charts;
    StatisticsView view;
    DataPanelPresenter presenter;
    presenter.SetView(&view);
    presenter.Restore(sample.Run, QStringLiteral("1"));
    const std::shared_ptr<IDataSet> shown = presenter.ShownDataSet();
    ASSERT_NE(shown, nullptr);
    const QString firstLabel = shown->GetLongLabel(0);
    const struct {
        const char* Name;
        std::function<std::optional<QString>()> Form;
        QString Whole;
    } copies[] = {
        {"all data", [&] { return presenter.FormCopyAllData(); }, presenter.CopyAllData()},
        {"record IDs", [&] { return presenter.FormCopyColumn(QStringLiteral("Record ID")); },
         presenter.CopyColumn(QStringLiteral("Record ID"))},
        {"a variable", [&] { return presenter.FormCopyColumn(firstLabel); }, presenter.CopyColumn(firstLabel)},
        {"raw data", [&] { return presenter.FormCopyAllDataRaw(QStringLiteral(".")); },
         presenter.CopyAllDataRaw(QStringLiteral("."))},
    };
    for (const auto& copy : copies) {
        SCOPED_TRACE(copy.Name);
        ASSERT_GT(copy.Whole.count(QStringLiteral("\r\n")), 100);
        view.StopCopyAt = -1;
        const std::optional<QString> whole = copy.Form();
        ASSERT_TRUE(whole.has_value());
        EXPECT_EQ(*whole, copy.Whole);
        EXPECT_EQ(view.CopiedFrom, shown.get());
        const long questions = view.CopyQuestions;
        ASSERT_GE(questions, 1);
        for (long at = 1; at <= questions; ++at) {
            view.StopCopyAt = at;
            EXPECT_FALSE(copy.Form().has_value()) << "stopped at question " << at;
            EXPECT_EQ(presenter.ShownDataSet(), shown);
        }
    }
    // A column no one has: nothing to copy.
    view.StopCopyAt = -1;
    view.CopiedFrom = nullptr;
    const std::optional<QString> none = presenter.FormCopyColumn(QStringLiteral("no such column"));
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->isEmpty());
}

namespace {

// A chart whose window ("RecordsToPlot") the case sets.
class WindowChart final : public datapaneltest::QuietDataChart {
public:
    static inline long Window = 0;
    QVariant GetProperty(const QString& name) override
    {
        if (name == QLatin1String("RecordsToPlot"))
            return QVariant::fromValue(qlonglong(Window));
        return {};
    }
};

// Puts the window chart in every slot while it lives.
class WindowCharts {
public:
    WindowCharts()
    {
        for (int slot = chartslot::kFirst; slot <= chartslot::kLast; ++slot) {
            const QString name = QString::fromLatin1(ChartClassName(slot));
            m_previous[name] = DataPanelChartRegistry::Instance().FactoryOf(name);
            DataPanelChartRegistry::Instance().Register(name, [] { return std::make_unique<WindowChart>(); });
        }
    }
    ~WindowCharts()
    {
        for (const auto& [name, factory] : m_previous)
            DataPanelChartRegistry::Instance().Register(name, factory);
    }

private:
    std::map<QString, DataPanelChartRegistry::Factory> m_previous;
};

// The points entries of a menu (those with a tag), each as caption, then
// "*" when checked and "~" when disabled.
std::vector<std::string> PointsEntries(const DataChartMenu& menu)
{
    std::vector<std::string> entries;
    for (const DataChartMenuEntry& e : menu) {
        if (e.Tag == 0 || e.Caption == QLatin1String("-"))
            continue;
        entries.push_back(e.Caption.toStdString() + (e.Checked ? "*" : "") + (e.Enabled ? "" : "~"));
    }
    return entries;
}

} // namespace

// The chart's window is checked in its points list; a window that no entry
// holds leaves them all unchecked, and the lone "Show All Points" of a short
// list stays checked and disabled whatever the window (a window chosen on a
// longer data set draws all of a shorter one).
TEST(DataPanelPresenterMenus, ThePointsListChecksTheWindowAndAShortListsShowAllPoints)
{
    // Diabetes: a few hundred records of a few variables.
    PanelOnSample<WindowCharts> panel;
    if (!panel.Open(true, "Diabetes.gep"))
        MRVN_SAMPLES_NOT_BUILT();
    auto& presenter = panel.Presenter;
    ASSERT_GT(presenter.ShownDataSet()->Rows(), 250);
    ASSERT_EQ(presenter.ShownDataSet()->Columns(), 11) << "ten variables and the response";
    const struct {
        const char* name;
        int chartType, kind;
        bool includeResponse;
        long window;
        std::vector<std::string> entries; // the points entries
    } cases[] = {
        {"records, window 100", dcdVariables, chartslot::kSequentialDistribution, true, 100,
         {"Show 50 Points", "Show 100 Points*", "Show 250 Points"}},
        {"records, a window no entry holds", dcdVariables, chartslot::kSequentialDistribution, true, 77,
         {"Show 50 Points", "Show 100 Points", "Show 250 Points"}},
        {"eleven values of a record, window 10", dcdRecords, chartslot::kRecordSequence, true, 10,
         {"Show 10 Points*", "Show All Points"}},
        {"eleven values of a record, window 11", dcdRecords, chartslot::kRecordSequence, true, 11,
         {"Show 10 Points", "Show All Points*"}},
        {"ten variables of a record, window 10", dcdRecords, chartslot::kRecordScatterPlot, false, 10,
         {"Show All Points*~"}},
        {"ten variables of a record, window 250", dcdRecords, chartslot::kRecordScatterPlot, false, 250,
         {"Show All Points*~"}},
        {"ten variables of a record, no window", dcdRecords, chartslot::kRecordScatterPlot, false, 0,
         {"Show All Points*~"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        presenter.OnChartType(c.chartType);
        presenter.OnChartKind(c.kind);
        presenter.IncludeResponse = c.includeResponse;
        WindowChart::Window = c.window;
        std::vector<std::string> entries = PointsEntries(presenter.ChartMenu());
        // The records list runs on to the data set's size: its first three.
        if (c.chartType == dcdVariables && entries.size() > 3)
            entries.resize(3);
        EXPECT_EQ(entries, c.entries);
    }
}

// A right click on the chart while no records are shown (a view that cannot
// be built, such as the derived variables of a run without any) pops up no
// menu.
TEST(DataPanelPresenterMenus, NoChartMenuWhileNoRecordsAreShown)
{
    PanelOnSample<WindowCharts> panel;
    if (!panel.Open(true, "Diabetes.gep"))
        MRVN_SAMPLES_NOT_BUILT();
    auto& presenter = panel.Presenter;
    EXPECT_FALSE(presenter.ChartMenu().empty());
    presenter.OnVariablesChoice(variableschoice::kDerived);
    ASSERT_TRUE(!presenter.ShownDataSet() || presenter.ShownDataSet()->Rows() == 0)
        << "the sample has derived variables";
    EXPECT_TRUE(presenter.ChartMenu().empty());
    presenter.OnVariablesChoice(variableschoice::kOriginal);
    EXPECT_FALSE(presenter.ChartMenu().empty());
}
