#include "FormWhileHeld.h"
#include "ViewFixtures.h"

#include "library/datasets/ColumnStatistics.h"
#include "library/datasets/VariableStatistics.h"
#include "library/datasets/frmCalculateStats.h"
#include "library/foundation/RunHelper.h"
#include "library/results/ResultsControlHelper.h"
#include "platform/core/CoreDataSet.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

using namespace datasets;
using namespace datasets::test;

namespace {

std::shared_ptr<TableDataSet> ThreeInputs()
{
    return std::make_shared<TableDataSet>(
        std::vector<std::vector<double>>{{1, 2, 3, 4}, {2, 4, 6, 8}, {4, 3, 2, 1}, {1, 2, 3, 5}});
}

// Every figure of every record, in the collection's order.
std::vector<std::vector<double>> FiguresOf(const ColumnStatisticsCollection& stats)
{
    std::vector<std::vector<double>> figures;
    for (const QString& key : stats.Keys()) {
        const auto s = stats.Item(key);
        figures.push_back({s->Min(), s->Max(), s->Average(), s->Median(), s->StandardDeviation(), s->Correl(),
                           s->RSquare(), s->SlopeVsResponse(), s->InterceptVsResponse(), double(s->ColumnIndex())});
    }
    return figures;
}

// A data set that notes the threads its columns are read on, and can hold
// the first read until the test lets it go (at most ten seconds, so that a
// form that reads it on the window's thread fails instead of hanging).
class WatchedDataSet final : public TableDataSet {
public:
    using TableDataSet::TableDataSet;
    void Vectorize(int column, std::vector<double>& values, int startRow = 0, int endRow = -1) override
    {
        {
            const std::lock_guard<std::mutex> guard(m_lock);
            m_threads.insert(std::this_thread::get_id());
        }
        Entered = true;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (Hold && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        TableDataSet::Vectorize(column, values, startRow, endRow);
    }
    std::set<std::thread::id> Threads()
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        return m_threads;
    }
    std::atomic<bool> Hold{false};
    std::atomic<bool> Entered{false};

private:
    std::mutex m_lock;
    std::set<std::thread::id> m_threads;
};

std::vector<std::vector<double>> Columns(int inputs, int rows)
{
    std::vector<std::vector<double>> columns;
    for (int c = 0; c <= inputs; ++c) {
        std::vector<double> values;
        for (int r = 0; r < rows; ++r)
            values.push_back(c == inputs ? r % 7 + 0.5 * r : (r * (c + 3)) % 11 - c);
        columns.push_back(values);
    }
    return columns;
}

} // namespace

TEST(ColumnStatistics, StoresEveryValueAndStartsAtZero)
{
    ColumnStatistics s;
    EXPECT_EQ(s.Min(), 0);
    EXPECT_EQ(s.ColumnIndex(), 0);
    s.SetMin(1);
    s.SetMax(2);
    s.SetAverage(3);
    s.SetMedian(4);
    s.SetStandardDeviation(5);
    s.SetCorrel(6);
    s.SetRSquare(7);
    s.SetSlopeVsResponse(8);
    s.SetInterceptVsResponse(9);
    s.SetColumnIndex(10);
    EXPECT_EQ((std::vector<double>{s.Min(), s.Max(), s.Average(), s.Median(), s.StandardDeviation(), s.Correl(),
                                   s.RSquare(), s.SlopeVsResponse(), s.InterceptVsResponse()}),
              (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(s.ColumnIndex(), 10);
}

TEST(frmCalculateStats, ColumnStatisticsOfEveryVariableAndTheResponse)
{
    frmCalculateStats form;
    form.Init(ThreeInputs(), 3, "Statistics");
    form.Run();
    auto stats = form.Statistics();
    ASSERT_TRUE(stats);
    EXPECT_EQ(stats->Keys(), (QStringList{"d0", "d1", "d2", "y"}));
    auto d1 = stats->Item("d1");
    EXPECT_EQ(d1->ColumnIndex(), 11);
    EXPECT_EQ(d1->Min(), 2);
    EXPECT_EQ(d1->Max(), 8);
    EXPECT_DOUBLE_EQ(d1->Average(), 5);
    EXPECT_DOUBLE_EQ(d1->Median(), 5);
    // y = 1, 2, 3, 5 against x1 = 2, 4, 6, 8: slope of y on x 0.65.
    EXPECT_NEAR(d1->SlopeVsResponse(), 0.65, 1e-12);
    EXPECT_NEAR(d1->InterceptVsResponse(), -0.5, 1e-12);
    EXPECT_NEAR(d1->Correl(), 0.9827076298, 1e-9);
    EXPECT_NEAR(d1->RSquare(), d1->Correl() * d1->Correl(), 1e-12);
    EXPECT_LT(stats->Item("d2")->Correl(), 0);

    auto y = stats->Item("y");
    EXPECT_EQ(y->Max(), 5);
    EXPECT_NEAR(y->Correl(), 1, 1e-12);
    EXPECT_NEAR(y->SlopeVsResponse(), 1, 1e-12);
    EXPECT_EQ(y->InterceptVsResponse(), 0);
    EXPECT_EQ(y->ColumnIndex(), 0);
    EXPECT_TRUE(form.Completed());
    EXPECT_TRUE(form.isHidden());
}

// A constant variable: the engine has no correlation and no regression line
// for it; the statistics show the undefined figures, and no line through
// the mean of the response.
TEST(frmCalculateStats, AConstantVariableHasUndefinedFigures)
{
    auto data = std::make_shared<TableDataSet>(std::vector<std::vector<double>>{{4, 4, 4, 4}, {1, 2, 3, 5}});
    frmCalculateStats form;
    form.Init(data, 1, "Statistics");
    form.Run();
    const auto d0 = form.Statistics()->Item("d0");
    EXPECT_EQ(d0->Average(), 4);
    EXPECT_EQ(d0->StandardDeviation(), 0);
    EXPECT_EQ(d0->Correl(), -200);
    EXPECT_EQ(d0->RSquare(), -1);
    EXPECT_NE(d0->InterceptVsResponse(), 2.75) << "not the mean of the response";
}

TEST(frmCalculateStats, CancelAfterTheSecondVariableKeepsWhatWasDoneAndTheResponse)
{
    frmCalculateStats form;
    // The form lets window messages run after each variable: the first time
    // this posts the click, which the second time delivers.
    QTimer::singleShot(0, &form, [&] { QTimer::singleShot(0, &form, [&] { form.cmdStop->click(); }); });
    form.Init(ThreeInputs(), 3, "Statistics");
    form.Run();
    EXPECT_EQ(form.Statistics()->Keys(), (QStringList{"d0", "d1", "y"}));
    EXPECT_EQ(form.ContinueFlag(), 0);
    EXPECT_TRUE(form.Completed());
}

TEST(frmCalculateStats, ManyVariablesKeepTheirOrder)
{
    // More variables than one batch of the cores.
    std::vector<std::vector<double>> columns;
    for (int c = 0; c < 41; ++c)
        columns.push_back({double(c), double(c) + 1, double(c) + 3});
    columns.push_back({0, 1, 0});
    auto data = std::make_shared<TableDataSet>(columns);
    frmCalculateStats form;
    form.Init(data, 41, "Statistics");
    form.Run();
    auto stats = form.Statistics();
    ASSERT_EQ(stats->Count(), 42);
    for (int c = 0; c < 41; ++c) {
        const auto record = stats->Item(QStringLiteral("d%1").arg(c));
        EXPECT_EQ(record->Min(), c);
        EXPECT_EQ(record->ColumnIndex(), 10 + c);
    }
    EXPECT_EQ(stats->Keys().last(), "y");
    EXPECT_EQ(form.BarValue(), 41);
}

TEST(frmCalculateStats, StatisticsOfADataSetWithoutRecordsAreNotComputed)
{
    frmCalculateStats form;
    form.Init(std::make_shared<TableDataSet>(std::vector<std::vector<double>>{{}, {}}), 0, "Statistics");
    form.Run();
    auto d0 = form.Statistics()->Item("d0");
    EXPECT_TRUE(foundation::RunHelper::IsMissingStat(d0->Average()));
    EXPECT_TRUE(foundation::RunHelper::IsMissingStat(d0->SlopeVsResponse()));
}

TEST(frmCalculateStats, InitSetsTheBar)
{
    const struct {
        long count;
        long maximum;
    } cases[] = {{0, 2}, {1, 2}, {2, 2}, {50, 50}};
    for (const auto& c : cases) {
        frmCalculateStats form;
        form.Init(nullptr, c.count, "");
        EXPECT_EQ(form.BarMinimum(), 1);
        EXPECT_EQ(form.BarMaximum(), c.maximum);
        EXPECT_EQ(form.BarValue(), 1);
        EXPECT_EQ(form.xpBar->maximum(), c.maximum);
        // Nothing happens without a data set.
        form.Run();
        EXPECT_FALSE(form.Statistics());
    }
}

TEST(frmCalculateStats, FeedbackAdvancesByOneWhateverTheRecord)
{
    frmCalculateStats form;
    form.Init(nullptr, 3, "");
    EXPECT_EQ(form.windowTitle(), " Calculating Statistics...");
    EXPECT_EQ(form.cmdStop->text(), "&Cancel");
    EXPECT_TRUE(form.Continue(1000, "Processing variable d0"));
    EXPECT_EQ(form.BarValue(), 2);
    EXPECT_EQ(form.lblValue->text(), "Processing variable d0");
    EXPECT_TRUE(form.Continue(-5, "x"));
    EXPECT_TRUE(form.Continue(0, "x"));
    EXPECT_EQ(form.BarValue(), 3);
}

TEST(frmCalculateStats, DataSetStatisticsStopWhenEscapeIsPressed)
{
    auto view = MakeDV({{1, 2, 3}, {4, 5, 6}, {0, 1, 0}});
    frmCalculateStats form;
    form.Init(view, 6, "");
    form.show();
    // Escape on the form presses Cancel; the next report then answers false.
    form.reject();
    EXPECT_TRUE(form.StopRequested());
    EXPECT_FALSE(form.Continue(1, "Processing variable d0"));
    EXPECT_FALSE(form.Completed());
    EXPECT_TRUE(form.isHidden());
    form.Run();
    EXPECT_FALSE(view->HasGlobalRecordStatistics());
}

TEST(frmCalculateStats, AModalShowRunsTheWorkAndEnds)
{
    auto view = MakeDV({{1, 2, 3}, {4, 5, 6}, {0, 1, 0}});
    frmCalculateStats form;
    form.Init(view, 6, "");
    // Safety net: a form that never hides would hang the test.
    QTimer::singleShot(10000, &form, [&] { form.hide(); });
    form.exec();
    EXPECT_TRUE(view->HasGlobalRecordStatistics());
    EXPECT_TRUE(view->HasClassRecordStatistics());
    EXPECT_FALSE(form.RunError().has_value());
    EXPECT_EQ(form.BarValue(), 6);
}

// Shown modally (a large data set), the form computes the column statistics
// on a thread of its own: the same figures as a direct run, read off the
// window's thread.
TEST(frmCalculateStats, ShownItComputesOffTheWindowsThreadTheFiguresOfADirectRun)
{
    const struct {
        const char* name;
        std::vector<std::vector<double>> columns;
    } cases[] = {
        {"three inputs", {{1, 2, 3, 4}, {2, 4, 6, 8}, {4, 3, 2, 1}, {1, 2, 3, 5}}},
        {"a constant input", {{4, 4, 4, 4}, {1, 2, 3, 5}}},
        {"more inputs than one batch of the cores", Columns(41, 30)},
        {"one record", {{3}, {2}, {1}}},
        {"no records", {{}, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        frmCalculateStats direct;
        direct.Init(std::make_shared<TableDataSet>(c.columns), long(c.columns.size()) - 1, "Statistics");
        direct.Run();

        auto data = std::make_shared<WatchedDataSet>(c.columns);
        frmCalculateStats shown;
        shown.Init(data, long(c.columns.size()) - 1, "Statistics");
        QTimer::singleShot(10000, &shown, [&] { shown.hide(); }); // a form that never ends fails, not hangs
        shown.exec();
        ASSERT_FALSE(shown.RunError().has_value()) << shown.RunError()->Description();
        ASSERT_TRUE(shown.Statistics());
        EXPECT_EQ(shown.Statistics()->Keys(), direct.Statistics()->Keys());
        EXPECT_EQ(FiguresOf(*shown.Statistics()), FiguresOf(*direct.Statistics()));
        EXPECT_EQ(shown.BarValue(), direct.BarValue());
        EXPECT_TRUE(shown.isHidden());
        const auto threads = data->Threads();
        EXPECT_EQ(threads.empty(), c.columns[0].empty()) << "a column with records was not read";
        EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u) << "the data set was read on the window's thread";
    }
}

// While the worker reads the data set, the window's thread turns: Cancel is
// clicked then, and the statistics keep the variables before the stop and
// the response.
TEST(frmCalculateStats, ShownTheWindowAnswersWhileTheDataIsReadAndCancelStops)
{
    auto data = std::make_shared<WatchedDataSet>(Columns(3, 50));
    data->Hold = true;
    frmCalculateStats form;
    form.Init(data, 3, "Statistics");
    bool clickedWhileHeld = false;
    QTimer turn;
    turn.setInterval(0);
    QObject::connect(&turn, &QTimer::timeout, [&] {
        if (!data->Entered || clickedWhileHeld || !form.isVisible())
            return;
        form.cmdStop->click();
        clickedWhileHeld = data->Hold;
        data->Hold = false;
    });
    turn.start();
    QTimer::singleShot(20000, &form, [&] { form.hide(); });
    form.exec();
    turn.stop();
    data->Hold = false;
    EXPECT_TRUE(clickedWhileHeld) << "the window's thread took no turn while the data set was read";
    ASSERT_TRUE(form.Statistics());
    EXPECT_EQ(form.Statistics()->Keys(), (QStringList{"d0", "y"}));
    EXPECT_EQ(form.ContinueFlag(), 0);
}

// An error of the work reaches the caller of the modal show.
TEST(frmCalculateStats, ShownAnErrorOfTheWorkReachesTheCaller)
{
    class Failing final : public TableDataSet {
    public:
        using TableDataSet::TableDataSet;
        void Vectorize(int, std::vector<double>&, int, int) override
        {
            throw MrvnError(9, "Failing", "Subscript out of range");
        }
    };
    frmCalculateStats form;
    form.Init(std::make_shared<Failing>(Columns(2, 5)), 2, "Statistics");
    QTimer::singleShot(10000, &form, [&] { form.hide(); });
    form.exec();
    ASSERT_TRUE(form.RunError().has_value());
    EXPECT_EQ(form.RunError()->Number(), 9);
    EXPECT_TRUE(form.isHidden());
}

// ---- the prototypes (mode other than "Statistics")

namespace {

// Five records of two inputs and a 0/1 response:
//   x0 = 1 2 3 6 9, x1 = 10 0 4 2 1, y = 0 1 0 1 0.
// By hand: x0 has mean 21/5 and median 3, x1 mean 17/5 and median 2; class 0
// (records 1, 3, 5) x0 {1, 3, 9}: mean 13/3, median 3; x1 {10, 4, 1}: mean 5,
// median 4; class 1 (records 2, 4) x0 {2, 6}: mean 4, median 4; x1 {0, 2}:
// mean 1, median 1; y has mean 2/5 and median 0.
const std::vector<std::vector<double>> kSmallClasses{{1, 2, 3, 6, 9}, {10, 0, 4, 2, 1}, {0, 1, 0, 1, 0}};

struct Prototypes {
    std::vector<double> Centroid, Medoid;
    std::vector<double> ClassCentroid[2], ClassMedoid[2];
    double ClassValue[2] = {0, 0};
};

const Prototypes& HandPrototypes()
{
    static const Prototypes p = [] {
        Prototypes h;
        h.Centroid = {21.0 / 5, 17.0 / 5, 2.0 / 5};
        h.Medoid = {3, 2, 0};
        h.ClassCentroid[0] = {13.0 / 3, 5, 0};
        h.ClassMedoid[0] = {3, 4, 0};
        h.ClassCentroid[1] = {4, 1, 1};
        h.ClassMedoid[1] = {4, 1, 1};
        h.ClassValue[0] = 0;
        h.ClassValue[1] = 1;
        return h;
    }();
    return p;
}

Prototypes PrototypesOf(const IDataSet& data)
{
    Prototypes p;
    for (int c = 0; c < data.Columns(); ++c) {
        p.Centroid.push_back(data.GetGlobalCentroid(c));
        p.Medoid.push_back(data.GetGlobalMedoid(c));
        for (int k = 0; k < 2; ++k) {
            double value = 0;
            data.GetClassCentroid(c, k, p.ClassValue[k], value);
            p.ClassCentroid[k].push_back(value);
            data.GetClassMedoid(c, k, p.ClassValue[k], value);
            p.ClassMedoid[k].push_back(value);
        }
    }
    return p;
}

void ExpectPrototypes(const Prototypes& got, const Prototypes& want)
{
    const auto near = [](const std::vector<double>& a, const std::vector<double>& b, const char* what) {
        ASSERT_EQ(a.size(), b.size()) << what;
        for (std::size_t i = 0; i < a.size(); ++i)
            EXPECT_NEAR(a[i], b[i], 1e-12) << what << " of column " << i;
    };
    near(got.Centroid, want.Centroid, "global centroid");
    near(got.Medoid, want.Medoid, "global medoid");
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(testing::Message() << "class " << k);
        near(got.ClassCentroid[k], want.ClassCentroid[k], "class centroid");
        near(got.ClassMedoid[k], want.ClassMedoid[k], "class medoid");
        EXPECT_EQ(got.ClassValue[k], want.ClassValue[k]);
    }
}

// The data sets that compute their own prototypes: the run's data set and a
// view (derived variables) over a table.
struct PrototypeSource {
    const char* Name;
    std::function<std::shared_ptr<IDataSet>()> Make;
};

std::vector<PrototypeSource> PrototypeSources()
{
    return {
        {"the run's data set",
         [] {
             runfile::DataMatrix m;
             m.Rows = 5;
             m.Columns = 3;
             for (const auto& column : kSmallClasses)
                 m.Values.insert(m.Values.end(), column.begin(), column.end());
             return std::make_shared<core::CoreDataSet>(1, std::move(m));
         }},
        {"a view", [] { return std::shared_ptr<IDataSet>(MakeDV(kSmallClasses)); }},
    };
}

// Stops the work at its n-th question (1 = the first).
class StopAtQuestion final : public IFeedback {
public:
    explicit StopAtQuestion(int n) : m_n(n) {}
    bool Continue(long, const QString&) override { return ++Asked < m_n; }
    void SetMaxValue(long) override {}
    int Asked = 0;

private:
    int m_n;
};

} // namespace

// Shown (a large data set), the form has the data set compute its prototypes
// off the window's thread: they are the figures worked out by hand, as a
// direct run gives them.
TEST(frmCalculateStats, ShownThePrototypesOfASmallClassSetAreTheHandFigures)
{
    for (const PrototypeSource& source : PrototypeSources()) {
        SCOPED_TRACE(source.Name);
        auto direct = source.Make();
        frmCalculateStats run;
        run.Init(direct, 6, "Prototypes");
        run.Run();
        ASSERT_TRUE(direct->HasGlobalRecordStatistics());
        ASSERT_TRUE(direct->HasClassRecordStatistics());
        ExpectPrototypes(PrototypesOf(*direct), HandPrototypes());

        auto data = source.Make();
        ASSERT_FALSE(data->HasGlobalRecordStatistics());
        frmCalculateStats shown;
        shown.Init(data, 6, "Prototypes");
        QTimer::singleShot(10000, &shown, [&] { shown.hide(); }); // a form that never ends fails, not hangs
        shown.exec();
        ASSERT_FALSE(shown.RunError().has_value()) << shown.RunError()->Description();
        EXPECT_TRUE(shown.Completed());
        EXPECT_TRUE(shown.isHidden());
        ASSERT_TRUE(data->HasGlobalRecordStatistics());
        ASSERT_TRUE(data->HasClassRecordStatistics());
        ExpectPrototypes(PrototypesOf(*data), HandPrototypes());
    }
}

// Stopped at any question, even once the global part is done, a data set
// keeps no part of what it computed; the next run computes everything.
TEST(frmCalculateStats, PrototypesStoppedPartWayLeaveTheDataSetAsItWas)
{
    for (const PrototypeSource& source : PrototypeSources()) {
        auto full = source.Make();
        StopAtQuestion never(1000);
        full->CalculateStatistics(&never);
        const int questions = never.Asked;
        ASSERT_GE(questions, 3) << source.Name;
        for (int stopAt : {1, 2, questions}) {
            SCOPED_TRACE(testing::Message() << source.Name << ", stopped at question " << stopAt << " of "
                                            << questions);
            auto data = source.Make();
            StopAtQuestion stop(stopAt);
            data->CalculateStatistics(&stop);
            EXPECT_FALSE(data->HasGlobalRecordStatistics());
            EXPECT_FALSE(data->HasClassRecordStatistics());
            data->CalculateStatistics(nullptr);
            ASSERT_TRUE(data->HasClassRecordStatistics());
            ExpectPrototypes(PrototypesOf(*data), HandPrototypes());
        }
    }
}

namespace {

// A data set whose statistics work waits, after its last question, until
// the test lets it go (at most ten seconds), then puts its results in place
// through the feedback; it notes the threads of the work and of that step.
class HeldPublisher final : public TableDataSet {
public:
    HeldPublisher() : TableDataSet(kSmallClasses) {}
    void CalculateStatistics(IFeedback* feedback) override
    {
        WorkThread = std::this_thread::get_id();
        feedback->SetMaxValue(1);
        if (!feedback->Continue(1, QStringLiteral("Processing variable d0")))
            return;
        Entered = true;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (Hold && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        feedback->Publish([this] {
            Published = true;
            PublishThread = std::this_thread::get_id();
        });
        feedback->Finished();
    }
    std::atomic<bool> Hold{true};
    std::atomic<bool> Entered{false};
    bool Published = false;
    std::thread::id WorkThread, PublishThread;
};

} // namespace

// The prototypes work on the worker while the window's thread turns; the
// results go in place on the window's thread, unless Cancel was clicked
// before: then nothing goes in place and the work is not completed.
TEST(frmCalculateStats, ShownPrototypesGoInPlaceOnTheWindowsThreadUnlessCancelled)
{
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "let run");
        auto data = std::make_shared<HeldPublisher>();
        frmCalculateStats form;
        form.Init(data, 6, "Prototypes");
        FormWhileHeld watch([&form]() -> CalculationProgressForm* { return form.isVisible() ? &form : nullptr; },
                            data->Entered, data->Hold, cancel);
        QTimer::singleShot(20000, &form, [&] { form.hide(); });
        form.exec();
        watch.Stop();
        EXPECT_TRUE(watch.TurnedWhileHeld) << "the window's thread took no turn during the work";
        EXPECT_NE(data->WorkThread, std::this_thread::get_id()) << "the work ran on the window's thread";
        EXPECT_EQ(data->Published, !cancel);
        EXPECT_EQ(form.Completed(), !cancel);
        if (!cancel) {
            EXPECT_EQ(data->PublishThread, std::this_thread::get_id());
        }
    }
}

namespace {

// More values than the data panel works through at once
// (ResultsControlHelper::NeedsDataProgress): a run's data set of 50,001
// records of two inputs and a 0/1 response.
std::shared_ptr<core::CoreDataSet> LargeClassSet()
{
    constexpr int rows = 50001;
    runfile::DataMatrix m;
    m.Rows = rows;
    m.Columns = 3;
    m.Values.resize(std::size_t(rows) * 3);
    for (int r = 0; r < rows; ++r) {
        m.Values[std::size_t(r)] = (r * 7919LL) % 1000 / 10.0;
        m.Values[std::size_t(rows + r)] = (r * 104729LL) % 777 - 300.0;
        m.Values[std::size_t(2 * rows + r)] = r % 3 == 0 ? 1 : 0;
    }
    return std::make_shared<core::CoreDataSet>(1, std::move(m));
}

// A data set of as many values as LargeClassSet whose statistics work waits
// after its first question until the test lets it go (at most ten seconds),
// then puts its statistics in place through the feedback.
class LargeHeldSet final : public TableDataSet {
public:
    LargeHeldSet() : TableDataSet(kSmallClasses) {}
    int Rows() const override { return 50001; }
    bool HasGlobalRecordStatistics() const override { return Published; }
    bool HasClassRecordStatistics() const override { return Published; }
    void CalculateStatistics(IFeedback* feedback) override
    {
        WorkThread = std::this_thread::get_id();
        if (feedback) {
            feedback->SetMaxValue(1);
            if (!feedback->Continue(1, QStringLiteral("Processing variable d0")))
                return;
        }
        Entered = true;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (Hold && feedback && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const auto publish = [this] { Published = true; };
        if (feedback) {
            feedback->Publish(publish);
            feedback->Finished();
        } else {
            publish();
        }
    }
    std::atomic<bool> Hold{true};
    std::atomic<bool> Entered{false};
    bool Published = false;
    std::thread::id WorkThread;
};

} // namespace

// The data panel's way to the prototypes: a large data set behind the
// form, worked through off the window's thread, which takes its turns and
// answers Cancel; a small one, or one without an owner, at once.
TEST(frmCalculateStats, CalculatePrototypesShowsTheFormOnlyForALargeSetWithAnOwner)
{
    for (const FormCase& c : kFormCases) {
        SCOPED_TRACE(c.name);
        QWidget owner;
        owner.show();
        auto large = std::make_shared<LargeHeldSet>();
        auto small = MakeDV(kSmallClasses);
        ASSERT_TRUE(results::ResultsControlHelper::NeedsDataProgress(large.get()));
        ASSERT_FALSE(results::ResultsControlHelper::NeedsDataProgress(small.get()));
        IDataSet& data = c.large ? static_cast<IDataSet&>(*large) : static_cast<IDataSet&>(*small);
        if (!c.formShown)
            large->Hold = false;
        FormWhileHeld watch(ModalForm<frmCalculateStats>, large->Entered, large->Hold, c.cancel);
        QTimer safety;
        safety.setSingleShot(true);
        QObject::connect(&safety, &QTimer::timeout, [] {
            if (QWidget* form = QApplication::activeModalWidget())
                form->hide(); // a form that never ends fails, not hangs
        });
        safety.start(20000);
        const bool completed = frmCalculateStats::CalculatePrototypes(data, c.owner ? &owner : nullptr);
        watch.Stop();
        EXPECT_EQ(watch.Shown, c.formShown);
        EXPECT_EQ(completed, c.completed);
        EXPECT_EQ(data.HasGlobalRecordStatistics(), c.completed);
        EXPECT_EQ(data.HasClassRecordStatistics(), c.completed);
        if (c.formShown) {
            EXPECT_TRUE(watch.TurnedWhileHeld) << "the window's thread took no turn during the work";
            EXPECT_NE(large->WorkThread, std::this_thread::get_id()) << "the work ran on the window's thread";
        }
    }
}

// Worked through off the window's thread behind the form, a run's data set
// gets the prototypes a direct calculation gives it; cancelled, none.
TEST(frmCalculateStats, CalculatePrototypesOffTheWindowsThreadGivesTheDirectFigures)
{
    auto direct = LargeClassSet();
    direct->CalculateStatistics(nullptr);
    ASSERT_TRUE(direct->HasClassRecordStatistics());
    QWidget owner;
    owner.show();
    auto data = LargeClassSet();
    ASSERT_TRUE(results::ResultsControlHelper::NeedsDataProgress(data.get()));
    bool shown = false;
    QTimer turn;
    turn.setInterval(0);
    QObject::connect(&turn, &QTimer::timeout, [&] {
        if (auto* form = qobject_cast<frmCalculateStats*>(QApplication::activeModalWidget()); form && form->isVisible())
            shown = true;
    });
    turn.start();
    ASSERT_TRUE(frmCalculateStats::CalculatePrototypes(*data, &owner));
    turn.stop();
    EXPECT_TRUE(shown) << "no progress form for a large data set";
    ASSERT_TRUE(data->HasGlobalRecordStatistics());
    ASSERT_TRUE(data->HasClassRecordStatistics());
    const Prototypes want = PrototypesOf(*direct);
    const Prototypes got = PrototypesOf(*data);
    EXPECT_EQ(got.Centroid, want.Centroid);
    EXPECT_EQ(got.Medoid, want.Medoid);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(got.ClassCentroid[k], want.ClassCentroid[k]) << "class " << k;
        EXPECT_EQ(got.ClassMedoid[k], want.ClassMedoid[k]) << "class " << k;
        EXPECT_EQ(got.ClassValue[k], want.ClassValue[k]);
    }
    for (int c = 0; c < data->Columns(); ++c)
        EXPECT_EQ(data->GetStandardDeviation(c), direct->GetStandardDeviation(c)) << "column " << c;
}
