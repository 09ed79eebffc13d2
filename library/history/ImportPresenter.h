#pragma once
#include "library/history/HistoryList.h"
#include "library/history/HistoryPresenter.h"

#include <QString>

#include "interfaces/WorkProgress.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

class IRun;

namespace history {

// Columns of the structure grid of the import dialog.
namespace structurecol {
inline constexpr int kHead = 0, kGenes = 1, kLinking = 2, kConstants = 3, kVariables = 4, kMaxArity = 5,
                     kFunctionSet = 6, kCount = 7;
} // namespace structurecol

// Row 0 of the grid is the other run ("Imported:"), row 1 the current one.
struct RunStructure {
    std::array<QString, structurecol::kCount> Texts;
};

// One row of the other run's models as the dialog lists them, figures in
// the general form. A click on a column sorts by the models' values, never
// by text.
struct ImportRow {
    std::array<QString, kColumnCount> Texts;
    bool Selected = false;
    unsigned Color = rowcolor::kLeading;
};

// What the import dialog needs of its widget.
class IImportView {
public:
    virtual ~IImportView() = default;
    virtual void PromptInfo(const QString& message) = 0;
    // Runs the opening of the other file (given the question it asks: a no
    // stops it) and returns when it has ended; true when the user stopped
    // it. The dialog runs it on a thread of its own behind the wait form,
    // whose Stop answers no, while the window turns; by default it runs at
    // once and nothing stops it.
    virtual bool OpenBehindWait(const std::function<void(const work::ContinueCallback& goOn)>& open)
    {
        open({});
        return false;
    }
};

// The import dialog without widgets: opens another run file, compares the
// structure of its models with the current run's, lists its models and
// copies all or the chosen ones into the current run.
class ImportPresenter {
public:
    ImportPresenter(IImportView& view, std::shared_ptr<IRun> currentRun);
    ~ImportPresenter();

    // Opens the file and prepares the dialog; false when it may not be
    // shown (the user was told why) or the user stopped the opening (the
    // dialog then keeps the run it had, if any, and says nothing).
    bool Init(const QString& path);
    bool OpeningStopped() const { return m_openingStopped; }
    void DisposeImportedRun();
    bool HasImportedRun() const { return m_importedRun != nullptr; }

    static bool CompareFunctionSets(IRun& current, IRun& other);
    static RunStructure ShowRunStructure(IRun& run);
    // Every column that agrees; the verdict is true when all seven do.
    std::array<bool, structurecol::kCount> Agreement() const;
    static std::array<bool, structurecol::kCount> CompareStructures(const RunStructure& imported,
                                                                    const RunStructure& current);
    bool CheckStructures() const;

    const std::array<RunStructure, 2>& Structures() const { return m_structures; }
    const std::vector<ImportRow>& Rows() const { return m_rows; }
    const std::array<QString, kColumnCount>& Headers() const { return m_headers; }
    QString Message() const { return m_message; }
    QString Result() const { return m_result; }
    QString Path() const { return m_path; }
    bool ImportEnabled() const { return m_importEnabled; }
    void SetResult(const QString& text) { m_result = text; }

    void ColumnClicked(int column);
    // Imports the models of the given rows (1-based) or of every row. A
    // failure part way takes back the models of this click.
    void ImportModels(const std::vector<long>* rows);
    QString SelectionText(long selectedRows) const;
    QString Context() const;

    // The other run's working statistic, which the last two columns show.
    long WorkingStatistic() const { return m_workingStatistic; }
    long ImportedCount() const { return m_importedCount; }
    bool NeedsRoundingThresholdRecalc() const { return m_needsRecalc; }
    long ImportedModelsProblemCategory() const { return m_importedCategory; }

private:
    // The other run read (off the window's thread where the view does so);
    // null when it may not be imported (the user was told why) or was
    // stopped (m_openingStopped).
    std::shared_ptr<IRun> OpenImportedRun(const QString& path);
    void SetupColumns(IRun& run);
    void FillImportList(IRun& run);
    bool ImportModel(const IModel& source, long runNumber);

    IImportView& m_view;
    std::shared_ptr<IRun> m_currentRun;
    std::shared_ptr<IRun> m_importedRun;
    std::unique_ptr<HistoryList> m_importedList;
    std::array<RunStructure, 2> m_structures;
    std::vector<ImportRow> m_rows;
    std::array<QString, kColumnCount> m_headers;
    QString m_message, m_result, m_path;
    long m_workingStatistic = 0;
    long m_importedCount = 0;
    bool m_needsRecalc = false;
    long m_importedCategory = 0;
    bool m_sortToggle = false;
    bool m_importEnabled = false;
    bool m_openingStopped = false;
};

} // namespace history
