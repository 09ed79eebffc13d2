#pragma once
#include "library/results/ResultsPresenter.h"

#include <QStringList>

#include <vector>

namespace resultstest {

// A view that records what the presenter tells it; its wait form can be
// cancelled once the counter reached a number.
class RecordingView : public results::IResultsView {
public:
    void BeginWait(long maximum, const QString& caption, const QString& counterText) override
    {
        WaitMaximum = maximum;
        WaitCaption = caption + QLatin1Char('|') + counterText;
        Waiting = true;
    }
    void UpdateWait(long count) override
    {
        Counter.push_back(count);
        Told.push_back({false, double(count)});
    }
    void UpdateReading(double share) override
    {
        ReadShares.push_back(share);
        Told.push_back({true, share});
    }
    bool WaitContinue() override
    {
        // Cancel is pressed while the record numbered CancelAt is shown.
        ++ContinueCalls;
        return CancelAt < 0 || ContinueCalls < CancelAt;
    }
    void EndWait() override { Waiting = false, ++WaitsEnded; }
    void PromptInfo(const QString& message) override { Prompts << message; }
    void Raise(int event, QVariantList& arguments) override
    {
        Events.push_back(event);
        EventArguments.push_back(arguments);
    }
    void ShowTable(const std::shared_ptr<const results::ResultsGridSource>& source, const QStringList& headers) override
    {
        Source = source;
        Headers = headers;
        ++Tables;
    }
    void SetClipboardText(const QString& text) override { Clipboard = text; }
    void DrawCharts() override { ++ChartsDrawn; }
    // Table work runs here; with StopTableWorkAt set, its "go on?" answers
    // no from that question on (counted from 1 in each work).
    bool RunTableWork(const QString& caption, long records, const TableWork& work) override
    {
        ++TableWorks;
        TableWorkCaption = caption;
        TableWorkRecords = records;
        long asked = 0;
        const bool done = work([this](double share) { TableShares.push_back(share); },
                               [this, &asked] { return ++asked < StopTableWorkAt || StopTableWorkAt < 0; });
        TableWorkQuestions = asked;
        return done;
    }

    int Count(int event) const
    {
        int n = 0;
        for (int e : Events)
            n += e == event;
        return n;
    }

    int ChartsDrawn = 0;
    // The shares of the reading, and every share and count in the order told.
    std::vector<double> ReadShares;
    struct Tell {
        bool Reading;
        double Value;
    };
    std::vector<Tell> Told;
    long WaitMaximum = -1;
    QString WaitCaption;
    bool Waiting = false;
    int WaitsEnded = 0;
    long CancelAt = -1;
    long ContinueCalls = 0;
    std::vector<long> Counter;
    QStringList Prompts;
    std::vector<int> Events;
    std::vector<QVariantList> EventArguments;
    std::shared_ptr<const results::ResultsGridSource> Source;
    QStringList Headers;
    int Tables = 0;
    QString Clipboard;
    long StopTableWorkAt = -1;
    int TableWorks = 0;
    QString TableWorkCaption;
    long TableWorkRecords = 0;
    long TableWorkQuestions = 0;
    std::vector<double> TableShares;
};

} // namespace resultstest
