#pragma once
#include "library/settings/SettingsPresenter.h"

#include <QString>

#include <utility>
#include <vector>

namespace settingstest {

// The Settings panel's view for tests: records what the presenter tells and
// asks. Alone it answers Yes and accepts every time-series window; with
// `Forward` set, each call also reaches a real panel, whose answers count.
class RecordingSettingsView final : public settings::ISettingsView {
public:
    bool AskYesNo(const QString& question) override
    {
        Asked = question;
        ++AskCount;
        return Forward ? Forward->AskYesNo(question) : AnswerYes;
    }
    void ClearHistoryRequested() override
    {
        ++Cleared;
        if (Forward)
            Forward->ClearHistoryRequested();
    }
    void FitnessChanged(long fitnessId) override
    {
        FitnessChanges.push_back(fitnessId);
        if (Forward)
            Forward->FitnessChanged(fitnessId);
    }
    bool TimeSeriesChanged(long embedding, long delay, long testing, bool modeChanged) override
    {
        Handed = {embedding, delay, testing};
        return Forward ? Forward->TimeSeriesChanged(embedding, delay, testing, modeChanged) : HostAccepts;
    }
    void Inform(const QString& message) override
    {
        Informed = message;
        if (Forward)
            Forward->Inform(message);
    }
    void Saved(bool ok, const QString& error) override
    {
        if (!ok)
            SaveErrors.push_back(error);
        if (Forward)
            Forward->Saved(ok, error);
    }
    void SampleCountChanged(int dataSet, long count) override
    {
        Samples.emplace_back(dataSet, count);
        if (Forward)
            Forward->SampleCountChanged(dataSet, count);
    }
    void RowSelectionSchemeChanged() override
    {
        ++Schemes;
        if (Forward)
            Forward->RowSelectionSchemeChanged();
    }
    void HistoryOptionShown(int option) override
    {
        HistoryOptions.push_back(option);
        if (Forward)
            Forward->HistoryOptionShown(option);
    }

    void RunSummaryChanged() override
    {
        ++Summaries;
        if (Forward)
            Forward->RunSummaryChanged();
    }

    settings::ISettingsView* Forward = nullptr;
    bool AnswerYes = true;
    bool HostAccepts = true;
    QString Asked; // the last question
    int AskCount = 0;
    int Cleared = 0;
    std::vector<long> FitnessChanges;
    std::vector<long> Handed; // the last window: embedding, delay, testing
    QString Informed;         // the last message
    std::vector<QString> SaveErrors;
    std::vector<std::pair<int, long>> Samples;
    int Schemes = 0;
    std::vector<int> HistoryOptions;
    int Summaries = 0; // the run's summary told to change
};

} // namespace settingstest
