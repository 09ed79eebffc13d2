// The document's operations on the data sets of its run: partitioning,
// class merging, normalisation, changing a data set, mapping categories and
// missing values, deleting the validation set, and telling the panels.
#include "library/document/Base.h"

#include "interfaces/IDataSet.h"
#include "interfaces/IDataSetTransform.h"
#include "interfaces/IPanel.h"
#include "interfaces/IRun.h"
#include "interfaces/IRunPersist.h"
#include "interfaces/IRunStatistics.h"
#include "interfaces/IStateManager.h"
#include "interfaces/MrvnError.h"
#include "interfaces/ProblemCategory.h"
#include "interfaces/RunParameter.h"
#include "library/dataprep/frmMappingDialogs.h"
#include "library/dataprep/frmPartitionDataSets.h"
#include "library/dataprep/frmSmallDialogs.h"
#include "library/document/DataTablesChange.h"
#include "library/document/PanelCalls.h"
#include "library/foundation/GenericUIHelpers.h"
#include "library/foundation/Hourglass.h"
#include "library/foundation/InterfaceHelpers.h"
#include "library/foundation/LibraryServices.h"
#include "library/foundation/Logger.h"
#include "library/foundation/RunHelper.h"
#include "library/foundation/StaleStats.h"
#include "library/foundation/StateHelper.h"
#include "library/foundation/UserPromptLib.h"
#include "library/foundation/WaitHelpers.h"
#include "library/foundation/frmWait.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/core/Run.h"
#include "platform/core/runfile/MissingCounts.h"
#include "platform/core/runfile/SqliteDb.h"
#include "platform/core/runfile/SqliteInterrupt.h"
#include "platform/datalib/DataLib.h"
#include "platform/datalib/Records.h"
#include "platform/datalib/WorkFile.h"
#include "platform/datalib/Normalize.h"
#include "platform/wizard/ChangeSetWiz.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>

#include <optional>

namespace document {
namespace {

using foundation::RunHelper;
namespace keys = runfile::keys;

long StoredLong(const char* key, IRun* run)
{
    bool ok = false;
    const double value = RunHelper::GetParam(QLatin1String(key), run, 0).toDouble(&ok);
    return ok ? static_cast<long>(value) : 0;
}

double StoredDouble(const char* key, IRun* run, double fallback)
{
    bool ok = false;
    const double value = RunHelper::GetParam(QLatin1String(key), run, fallback).toDouble(&ok);
    return ok ? value : fallback;
}

// Locks the document for an operation and unlocks it whatever happens.
class Locked {
public:
    explicit Locked(Base& base) : m_base(base) { m_base.LockAll(); }
    ~Locked()
    {
        try {
            m_base.UnlockAll();
        } catch (const std::exception&) {
            foundation::Logger::LogCurrentException(QStringLiteral("BaseDataOps::UnlockAll"));
        }
    }

private:
    Base& m_base;
};

void LogFailure(const char* operation, const std::exception& error)
{
    foundation::Logger::Log(QStringLiteral("Base_") + QLatin1String(operation), QString::fromUtf8(error.what()));
}

// An operation of the document on its run: nothing without a run; otherwise
// done with the document locked, and an error logged under the operation's
// name instead of reaching the menu.
template <typename Work>
void Guarded(Base& base, bool hasRun, const char* operation, Work work)
{
    if (!hasRun)
        return;
    Locked lock(base);
    try {
        work();
    } catch (const std::exception& error) {
        LogFailure(operation, error);
    }
}

// Loads a mapping dialog under a wait cursor and shows it unless loading
// was cancelled; true when the user confirmed a change.
template <typename Dialog>
bool ConfirmedMapping(Dialog& dialog, IRun* run, const std::function<void(QDialog&)>& show)
{
    {
        foundation::Hourglass wait;
        QApplication::processEvents();
        dialog.Init(run);
    }
    if (dialog.CancelPressed)
        return false;
    show(dialog);
    return dialog.OKPressed;
}

// After an operation that changed the data of a normalised run: a failed
// normalisation is told, never taken for done.
void CheckRenormalized(long result)
{
    if (result != datalib::kSuccess)
        foundation::UserPromptLib::PromptInfo(
            QStringLiteral("The data could not be normalized again: they keep the normalization they had."));
}

} // namespace

std::function<void(QDialog&)>& Base::ShowDialog()
{
    static std::function<void(QDialog&)> show = [](QDialog& dialog) { dialog.exec(); };
    return show;
}

QWidget* Base::DialogOwner() const
{
    auto* owner = qobject_cast<QWidget*>(m_mdiParent.data());
    return owner ? owner : const_cast<Base*>(this);
}

long Base::Normalize(long type, double newMin, double newMax)
{
    foundation::frmWait* wait = nullptr;
    foundation::WaitHelpers::ShowWait(wait, 0, 100, QStringLiteral("Normalizing"), QString(), DialogOwner());
    long result = datalib::kFailed;
    try {
        result = NormalizeBehind(wait, type, newMin, newMax);
    } catch (...) {
        foundation::WaitHelpers::HideWait(wait);
        throw;
    }
    foundation::WaitHelpers::HideWait(wait);
    return result;
}

long Base::NormalizeBehind(foundation::frmWait* wait, long type, double newMin, double newMax)
{
    const long category = m_run->ProblemCategory();
    const bool includeResponse = category != categories::kClassification && category != categories::kLogisticRegression;
    // The data library works on the working file through a connection of
    // its own, off the window's thread; a stop rolls it back.
    const std::string path = m_run->Path().toStdString();
    const long result = foundation::WaitHelpers::RunOffWindow(
        wait, [&](const std::function<void(double)>& progress, const std::function<bool()>& goOn) {
            return datalib::NormalizeDataSets(progress, goOn, path, type, includeResponse, newMin, newMax);
        });
    if (result != datalib::kSuccess)
        return result;
    // Committed: the data sets are read again behind the same form, whose
    // bar follows the reading. A Cancel clicked too late for the work to see
    // it, or while they are read, closes the form at once; they are read all
    // the same (the document stays locked until they are).
    foundation::WaitHelpers::ReloadDataSetsBehind(wait, m_run.get());
    return result;
}

long Base::Renormalize()
{
    return Normalize(StoredLong(keys::kNormalizationType, m_run.get()),
                     StoredDouble(keys::kNormalizationNewMinValue, m_run.get(), 0.0),
                     StoredDouble(keys::kNormalizationNewMaxValue, m_run.get(), 1.0));
}

bool Base::ComputeDataStatistics(foundation::frmWait* wait)
{
    for (const int code : {IRun::kTraining, IRun::kValidation}) {
        if (code == IRun::kValidation && !m_run->HasTestingSet())
            continue;
        const std::shared_ptr<IDataSet> data = m_run->GetDataset(code);
        if (!data || data->HasGlobalRecordStatistics())
            continue;
        // Behind a form already shown they come before the work its bar
        // stands for.
        const bool completed =
            wait ? foundation::WaitHelpers::CalculateStatisticsOffWindow(wait, *data, false)
                 : foundation::GenericUIHelpers::ShowVariableStatisticsWait(data.get(), DialogOwner());
        if (!completed)
            return false;
    }
    return true;
}

bool Base::SaveDataStatistics()
{
    if (!ComputeDataStatistics()) {
        // Worked out again from the data sets when they are asked for.
        if (auto* statistics = dynamic_cast<IRunStatistics*>(m_run.get()))
            statistics->ForgetStatistics();
        return false;
    }
    m_run->SaveStatistics();
    return true;
}

void Base::RefreshDataStatistics(bool compute)
{
    if (compute)
        ComputeDataStatistics();
    NotifyDataSetsChanged();
}

void Base::ModelFiguresOutdated(int dataSet)
{
    if (!m_run || !m_run->HasModels())
        return;
    foundation::StaleStats::MarkAll(m_run.get(), dataSet);
    if (IsVisiblePanel(Made(History)))
        if (IPanel* panel = MadePanel(History)) {
            QString status;
            panel->Restore(m_run->Parameters(), m_run, status);
        }
}

void Base::NotifyDataSetsChanged()
{
    if (!m_run)
        return;
    m_run->NotifyDataSetsChanged();
    PanelCalls::Call(m_panels[Data], "ReloadModelIndexes");
    PanelCalls::Call(m_panels[Data], "ClearDerivedVariablesCache");
    PanelCalls::Call(m_panels[Data], "ReloadDataSet", {IsVisiblePanel(Made(Data))});
    if (IsVisiblePanel(Made(Settings)))
        PanelCalls::Call(m_panels[Settings], "DataSetsChanged");
    PanelCalls::Call(m_panels[Settings], "ResetSamplingValues");
    PanelCalls::Call(m_panels[RunPanel], "DataSetSizeChanged");
    PanelCalls::Set(m_panels[Results], "Initialized", false);
    // The panel on screen shows the new data at once (the report its record
    // counts); the others when they are shown next.
    for (int index : {Report, RunPanel, Results, Code, History}) {
        if (!IsVisiblePanel(Made(index)))
            continue;
        if (IPanel* panel = MadePanel(index)) {
            QString status;
            panel->Restore(m_run->Parameters(), m_run, status);
        }
    }
    if (IStateManager* states = foundation::LibraryServices::StateManager())
        states->ApplyState(m_run->HasTestingSet() ? QStringLiteral("AddedTestingSet") : QStringLiteral("NoTestingSet"));
    if (foundation::LibraryServices::Hub())
        foundation::StateHelper::UpdateRunKindStates(this, m_run.get());
}

void Base::ShowDataSetPartition()
{
    Guarded(*this, m_run != nullptr, "ShowDataSetPartition", [&] {
        dataprep::frmPartitionDataSets dialog(DialogOwner());
        dialog.Init(m_run.get());
        ShowDialog()(dialog);
        if (!dialog.OKPressed)
            return;
        m_run->SetChanged(true);
        SaveDataStatistics();
        if (dialog.Normalized()) {
            QApplication::processEvents();
            CheckRenormalized(Renormalize());
        }
        // Only the data tables changed since the split began: the save that
        // marks the models' figures leaves their outputs in the file.
        if (auto* persist = dynamic_cast<IRunPersist*>(m_run.get()))
            persist->EndDataTablesChange();
        ModelFiguresOutdated(foundation::StaleStats::kBoth);
        PanelCalls::Call(m_panels[Settings], "ResetMiniBatchMode");
        NotifyDataSetsChanged();
    });
}

void Base::DeleteValidationSet()
{
    Guarded(*this, m_run != nullptr, "DeleteValidationSet", [&] {
        // The validation table is set aside in a transaction of a connection
        // of its own, off the window's thread behind the wait form, then
        // dropped: a Stop before the commit leaves the run and its file as
        // they were, one during the drop ends the wait (the drop goes on).
        auto* coreRun = dynamic_cast<core::Run*>(m_run.get());
        std::unique_ptr<IDataSetsWrite> write;
        if (coreRun) {
            core::Run::FileChange change;
            change.Change = [](runfile::SqliteDb& db, const std::function<bool()>& goOn) {
                // The missing values of the validation records no longer
                // count: the original records' are read before anything is
                // written (in parts at once), the counts follow. A stop is
                // heard by the write, which rolls it all back.
                runfile::MissingCells cells;
                if (!datalib::ReadMissingValues(db, cells, {}, goOn))
                    return;
                datalib::workfile::SetAside(db, "TestingSet");
                db.Prepare("DELETE FROM DataSetLabels WHERE SetId = ?").Bind(1, IRun::kValidation).Run();
                runfile::WriteMissingCounts(db, cells);
            };
            change.Committed = [](runfile::SqliteDb& db, const std::function<bool()>& goOn) {
                runfile::WorkStop stop(goOn);
                datalib::workfile::FinishReplacing(db, stop);
            };
            write = coreRun->BeginFileChange(std::move(change));
        }
        if (!write) {
            foundation::Hourglass wait;
            m_run->SetChanged(true);
            m_run->DeleteValidationSet({}, {});
        } else {
            bool stopped = false;
            const long written = foundation::WaitHelpers::RunBehindWait(
                QStringLiteral("Delete Validation Set"), QStringLiteral("Deleting the validation set..."),
                DialogOwner(),
                [&write](const std::function<void(double)>& progress, const std::function<bool()>& goOn) {
                    return write->Write(progress, goOn) ? 1L : 0L;
                },
                stopped);
            if (written != 1 && stopped)
                return;
            write->Adopt();
            // Marked changed once the set is gone, so that the tab and the
            // title show it as closing asks.
            m_run->SetChanged(true);
            // The file holds no validation set any more: the run lets go of its own.
            m_run->LoadDataSet(IRun::kValidation);
            RunHelper::StoreParam(QLatin1String(keys::kTestSamples), QVariant::fromValue(0L), kParamLong,
                                  m_run.get());
        }
        RunHelper::SetParam(QLatin1String(keys::kUseTestSet), QVariant::fromValue(0L), m_run.get());
        ModelFiguresOutdated(foundation::StaleStats::kTesting);
        NotifyDataSetsChanged();
    });
}

void Base::ChangeDataSet()
{
    Guarded(*this, m_run != nullptr, "ChangeDataSet", [&] {
        long whatDataSet = 0, source = 0;
        {
            dataprep::frmChangeDataSet dialog(DialogOwner());
            dialog.Init(m_run.get());
            ShowDialog()(dialog);
            if (!dialog.OKPressed)
                return;
            whatDataSet = dialog.WhatDataSet();
            source = dialog.DataSourceType();
        }
        wizard::ChangeSetWiz wizard;
        wizard.SetOwner(DialogOwner());
        bool discardModels = false;
        std::shared_ptr<IRun> run = m_run;
        if (!wizard.ChangeSet(run, whatDataSet, source, discardModels))
            return;
        if (run)
            m_run = run;
        const bool computed = SaveDataStatistics();
        // The run's record counts follow its new data sets (the run saved
        // next would otherwise write back the counts of the old ones); a
        // time-series run may have no validation set.
        const auto validation = m_run->GetDataset(IRun::kValidation);
        RunHelper::SetParam(QLatin1String(keys::kTrainSamples),
                            QVariant::fromValue(static_cast<long>(m_run->GetDataset(IRun::kTraining)->Rows())),
                            m_run.get());
        RunHelper::SetParam(QLatin1String(keys::kTestSamples),
                            QVariant::fromValue(static_cast<long>(validation ? validation->Rows() : 0)), m_run.get());
        foundation::WaitHelpers::SaveRunOffWindow(dynamic_cast<IRunPersist*>(m_run.get()), m_run->Path(), 0);
        if (StoredLong(keys::kNormalizationType, m_run.get()) != 0) {
            QApplication::processEvents();
            CheckRenormalized(Renormalize());
        }
        m_run->SetChanged(true);
        // A new validation set leaves the training figures current: the
        // training records and their normalisation (worked out from them)
        // are as they were.
        if (discardModels)
            ClearHistory(false);
        else
            ModelFiguresOutdated(whatDataSet == dataprep::ChangeDataSetPresenter::Validation
                                     ? foundation::StaleStats::kTesting
                                     : foundation::StaleStats::kBoth);
        PanelCalls::Call(m_panels[Settings], "ResetSamplingToAll");
        RefreshDataStatistics(computed);
    });
}

void Base::ShowClassMerging()
{
    Guarded(*this, m_run != nullptr, "ShowClassMerging", [&] {
        dataprep::frmClassMerging dialog(DialogOwner());
        {
            foundation::Hourglass wait;
            QApplication::processEvents();
            if (!dialog.Init(m_run.get()))
                return;
        }
        ShowDialog()(dialog);
        if (!dialog.OKPressed)
            return;
        m_run->SetChanged(true);
        RecalculateConfusionMatrixCost();
        // The dialog had the data sets read again once the merging was done.
        // Only the data tables changed since the merging began: the save
        // that marks the models' figures leaves their outputs in the file.
        if (auto* persist = dynamic_cast<IRunPersist*>(m_run.get()))
            persist->EndDataTablesChange();
        ModelFiguresOutdated(foundation::StaleStats::kBoth);
        RefreshDataStatistics();
    });
}

void Base::ShowNormalization()
{
    Guarded(*this, m_run != nullptr, "ShowNormalization", [&] {
        dataprep::frmNormalization dialog(DialogOwner());
        dialog.Init(m_run.get());
        const long before = StoredLong(keys::kNormalizationType, m_run.get());
        const char* const range[] = {keys::kNormalizationNewMinValue, keys::kNormalizationNewMaxValue};
        QVariant earlier[2];
        for (int i = 0; i < 2; ++i)
            earlier[i] = RunHelper::GetParam(QLatin1String(range[i]), m_run.get());
        ShowDialog()(dialog);
        if (!dialog.OKPressed)
            return;
        // The dialog stored the new choice; until the data are normalised
        // the run keeps the normalisation its data have, and the new choice
        // is stored once they are.
        const auto* p = dialog.Presenter();
        const long type = p->NormalizationType();
        const double newMin = p->NewMin(), newMax = p->NewMax();
        const QVariant chosen[2] = {RunHelper::GetParam(QLatin1String(range[0]), m_run.get()),
                                    RunHelper::GetParam(QLatin1String(range[1]), m_run.get())};
        const auto store = [&](long normalization, const QVariant (&values)[2]) {
            RunHelper::StoreParam(QLatin1String(keys::kNormalizationType), QVariant::fromValue(normalization),
                                  kParamLong, m_run.get());
            for (int i = 0; i < 2; ++i)
                if (values[i].isValid())
                    RunHelper::StoreParam(QLatin1String(range[i]), values[i], kParamDouble, m_run.get());
        };
        store(before, earlier);
        m_run->SetChanged(true);
        foundation::frmWait* wait = nullptr;
        foundation::WaitHelpers::ShowWait(wait, 0, 100, QStringLiteral("Normalizing"), QString(), DialogOwner());
        long result = datalib::kFailed;
        bool stopped = false;
        std::optional<DataTablesChange> dataTablesOnly;
        try {
            // What the run holds goes into the working file first, behind
            // the form: its Cancel stops the write as it stops the work.
            stopped = !foundation::WaitHelpers::SaveRunUnlessStopped(wait, dynamic_cast<IRunPersist*>(m_run.get()),
                                                                     m_run->Path(), 0);
            if (!stopped)
                dataTablesOnly.emplace(m_run.get());
            // The statistics of the data without normalisation are stored
            // with the run, worked out behind the same form first.
            if (!stopped && before == 0)
                stopped = !ComputeDataStatistics(wait);
            if (!stopped && before == 0 && !m_run->SaveStatistics()) {
                foundation::WaitHelpers::HideWait(wait);
                foundation::UserPromptLib::PromptInfo(
                    QStringLiteral("Cannot proceed. There was an error saving the statistics for the Run."));
                return;
            }
            if (!stopped)
                result = NormalizeBehind(wait, type, newMin, newMax);
        } catch (...) {
            foundation::WaitHelpers::HideWait(wait);
            throw;
        }
        const bool cancelled = stopped || (wait && wait->StopSel());
        foundation::WaitHelpers::HideWait(wait);
        dataTablesOnly.reset();
        if (result == datalib::kSuccess && !stopped) {
            store(type, chosen);
            // The models' marks go into the file with the choice; a run
            // without models has only the choice to write.
            if (m_run->HasModels())
                ModelFiguresOutdated(foundation::StaleStats::kBoth);
            else
                foundation::WaitHelpers::SaveRunOffWindow(dynamic_cast<IRunPersist*>(m_run.get()), m_run->Path(), 0);
            RefreshDataStatistics();
        } else if (cancelled) {
            foundation::UserPromptLib::PromptInfo(
                QStringLiteral("The normalization was cancelled; nothing was changed."));
        } else {
            foundation::UserPromptLib::PromptInfo(
                QStringLiteral("The data could not be normalized: they are as they were."));
        }
    });
}

void Base::AfterMappingChanged(DataTablesChange& dataTablesOnly)
{
    m_run->SetChanged(true);
    // The mappings changed the un-normalised values: the data are normalised
    // again from them, and the statistics are those of the data without
    // normalisation.
    bool computed = true;
    if (StoredLong(keys::kNormalizationType, m_run.get()) != 0) {
        if (Normalize(0, 0.0, 1.0) != datalib::kSuccess)
            throw MrvnError(5, "Base", "The normalisation could not be undone.");
        computed = SaveDataStatistics();
        if (Renormalize() != datalib::kSuccess)
            throw MrvnError(5, "Base", "The data could not be normalised again.");
    } else {
        computed = SaveDataStatistics();
    }
    dataTablesOnly.End();
    ModelFiguresOutdated(foundation::StaleStats::kBoth);
    RefreshDataStatistics(computed);
}

void Base::ShowCategoryMapping()
{
    Guarded(*this, m_run != nullptr, "ShowCategoryMapping", [&] {
        // The mapping changes the data tables and the mappings, never the
        // models: the save after it leaves their outputs in the file.
        DataTablesChange dataTablesOnly(m_run.get());
        dataprep::frmCategoryMapping dialog(DialogOwner());
        if (ConfirmedMapping(dialog, m_run.get(), ShowDialog()))
            AfterMappingChanged(dataTablesOnly);
    });
}

void Base::ShowMissingMapping()
{
    Guarded(*this, m_run != nullptr, "ShowMissingMapping", [&] {
        auto* transform = dynamic_cast<IDataSetTransform*>(m_run.get());
        if (!transform || transform->MissingMappings().empty()) {
            foundation::UserPromptLib::PromptInfo(
                QStringLiteral("This feature is only available when a dataset has missing values."));
            return;
        }
        DataTablesChange dataTablesOnly(m_run.get());
        dataprep::frmMissingMapping dialog(DialogOwner());
        if (ConfirmedMapping(dialog, m_run.get(), ShowDialog()))
            AfterMappingChanged(dataTablesOnly);
    });
}

} // namespace document
