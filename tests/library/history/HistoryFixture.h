#pragma once
// Copies of the sample runs with a few fixed models, and a recording view of
// the History panel's presenter.
#include "interfaces/IDataSet.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/ProblemCategory.h"
#include "library/history/HistoryPresenter.h"
#include "library/runner/DLLcomm.h"
#include "platform/core/Run.h"
#include "platform/core/RunFiles.h"
#include "platform/core/runfile/ModelCodes.h"

#include "tests/support/SampleRuns.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace historytest {

namespace fs = std::filesystem;

using sampleruns::kSamples;
using sampleruns::SampleCase;

// A sample run copied into a folder of its own, with `models` fixed models:
// model k (from 0) is input variable k in every gene, from run 1 for the
// first half and run 2 for the rest.
class SampleRun {
public:
    SampleRun() = default;
    SampleRun(const SampleRun&) = delete;
    ~SampleRun()
    {
        for (auto& run : {Run, Other})
            if (run)
                runner::DLLcomm::ReleaseRun(run.get());
        Run.reset();
        Other.reset();
    }

    bool Open(const std::string& name, int models)
    {
        const fs::path copy = m_folder.Copy(name);
        if (copy.empty())
            return false;
        m_name = name;
        Run = OpenCopy(copy);
        if (!Run)
            return false;
        AddModels(*Run, models, 1);
        return true;
    }

    std::shared_ptr<core::Run> OpenCopy(const fs::path& path) { return m_folder.Open(path); }

    // Saves a copy of another sample (or this one) with its own models, for
    // imports; answers its path. `adjust` may change the run before it is saved.
    QString MakeImportFile(const std::string& sample, int models, int firstVariable,
                           const std::function<void(core::Run&)>& adjust = {})
    {
        const fs::path target = m_folder.Copy(sample, "import-" + std::to_string(m_imports++) + "-" + sample);
        if (target.empty())
            return {};
        auto run = OpenCopy(target);
        if (!run)
            return {};
        AddModels(*run, models, 1, firstVariable);
        if (adjust)
            adjust(*run);
        core::RunFiles::SaveRunAs(*run, QString::fromStdString(target.string()));
        runner::DLLcomm::ReleaseRun(run.get());
        return QString::fromStdString(target.string());
    }

    static void AddModels(core::Run& run, int count, long runNumber, int firstVariable = 0)
    {
        const long variables = run.GetDataset(IRun::kTraining)->TerminalCount();
        for (int k = 0; k < count; ++k) {
            auto model = run.Models()->NewModel(run);
            sampleruns::SetChromosome(
                *model, std::vector<int>(static_cast<std::size_t>(model->Genes() * model->GeneSize()),
                                         runfile::codes::VariableCode(int((firstVariable + k) % variables))));
            model->SetRunIndex(k < count / 2 ? runNumber : runNumber + 1);
            model->SetGeneration(10 * (k + 1));
            if (run.ProblemCategory() == categories::kClassification
                || run.ProblemCategory() == categories::kLogisticRegression)
                model->SetRoundingThreshold(0.5);
        }
        if (run.Models()->Count() > 0)
            run.Models()->SetCurrentModel(run.Models()->Item(run.Models()->Count()));
    }

    std::string Folder() const { return m_folder.Path().string(); }
    std::shared_ptr<core::Run> Run;
    std::shared_ptr<core::Run> Other;

private:
    sampleruns::SampleFolder m_folder;
    std::string m_name;
    int m_imports = 0;
};

// What the presenter showed and raised.
class RecordingView : public history::IHistoryView {
public:
    void Raise(int event, QVariantList&) override { Events.push_back(event); }
    void BeginWait(const QString& title, long long maximum, const QString& counter) override
    {
        Titles << title;
        Maximum = maximum;
        Counter = counter;
        ++Waits;
    }
    void BeginSaveWait() override
    {
        ++SaveWaits;
        if (OnSaveWait)
            OnSaveWait();
    }
    void SetWaitTitle(const QString& title) override { Titles << title; }
    void UpdateWait(long long count) override { LastCount = count; }
    void UpdateWait(long long value, const QString& label) override
    {
        LastCount = value;
        Bar.push_back(value);
        CounterLines << label;
    }
    bool WaitStopRequested() override { return StopNow; }
    void EndWait() override {}
    void Warn(const QString& message) override { Warnings << message; }
    void ReportError(const QString& source, const QString& message) override { Errors << source + ": " + message; }
    void SetBusy(bool busy) override { BusyCalls.push_back(busy); }
    void Refreshed() override { ++Refreshes; }
    void SetClipboardText(const QString& text) override { Clipboard = text; }
    void ProcessEvents() override {}
    // Runs the work at once, answering no from question NoFromQuestion on
    // (0: never) as the wait form's Stop does; true when it said no.
    bool RunBehindWait(const QString& title,
                       const std::function<void(const work::ContinueCallback& goOn)>& work) override
    {
        BehindWait << title;
        QuestionsAsked = 0;
        bool stopped = false;
        work([&] {
            ++QuestionsAsked;
            stopped = stopped || (NoFromQuestion > 0 && QuestionsAsked >= NoFromQuestion);
            return !stopped;
        });
        return stopped;
    }

    std::vector<int> Events;
    QStringList BehindWait;
    int NoFromQuestion = 0, QuestionsAsked = 0;
    QStringList Titles, Warnings, Errors, Questions;
    QString Counter, Clipboard;
    long long Maximum = 0, LastCount = 0;
    // The bar's values and the counter lines shown with them, in turn.
    std::vector<long long> Bar;
    QStringList CounterLines;
    int Waits = 0, Refreshes = 0;
    // The wait forms shown for the save before a pass, and what each does.
    int SaveWaits = 0;
    std::function<void()> OnSaveWait;
    std::vector<bool> BusyCalls;
    bool StopNow = false;
};

} // namespace historytest
