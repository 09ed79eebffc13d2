/*
 * Evaluates user-defined functions in a script engine on the records of a source data set and
 * packs the values, followed by the source column after the terminals, into a DVDataset. Init
 * stores the inputs and must come before Run, which calls Calculate through RunOffWindow when the
 * form is visible and directly otherwise. Calculate reports each record to Continue, where a
 * requested stop ends the work before a data set is built.
 */
#include "frmCalculateDVs.h"

#include "DVDataset.h"
#include "UdfScript.h"

#include "interfaces/IDataSet.h"
#include "interfaces/IFunctionSet.h"
#include "interfaces/IRun.h"
#include "platform/script/ScriptEngine.h"

#include <cmath>

namespace datasets {

const QString& frmCalculateDVs::ReplacedValuesMessage()
{
    static const QString message =
        QStringLiteral("There were calculation or drawing errors showing %s; these values were replaced by zero.");
    return message;
}

frmCalculateDVs::frmCalculateDVs(QWidget* owner)
    : CalculationProgressForm(QStringLiteral(" Calculating Derived Variables..."), owner)
{
    setObjectName(QStringLiteral("frmCalculateDVs"));
}

void frmCalculateDVs::Init(IRun* run, std::shared_ptr<IDataSet> sourceData, long dataChoice,
                           std::optional<std::vector<long>> functionIds)
{
    m_run = run;
    m_source = std::move(sourceData);
    m_dataChoice = dataChoice;
    m_functionIds = std::move(functionIds);
    const long rows = m_source ? m_source->Rows() : 0;
    // The maximum stays above the minimum even for a missing, empty or one-record source: 0 or 1
    // rows give the range 1 to 2.
    SetBarRange(1, rows > 1 ? rows : 2);
    SetBarValue(1);
}

std::shared_ptr<IDataSet> frmCalculateDVs::Dataset() const { return m_result; }

void frmCalculateDVs::Run()
{
    if (isVisible()) {
        RunOffWindow([this] { Calculate(!m_functionIds.has_value()); });
        hide();
        return;
    }
    LetEventsRun();
    Calculate(!m_functionIds.has_value());
}

bool frmCalculateDVs::Continue(long pRecord, const QString& pMessage)
{
    // A stop marks the work as not completed and hides the form; the false answer is what makes
    // the loop in Calculate end.
    if (StopRequested()) {
        SetCompleted(false);
        HideForm();
        return false;
    }
    ShowStatus(pMessage);
    if (pRecord < BarMaximum())
        SetBarValue(pRecord);
    LetEventsRun();
    return true;
}

void frmCalculateDVs::Calculate(bool all)
{
    if (!m_run || !m_source)
        return;
    IFunctionSet* functionSet = m_run->FunctionSet();
    if (!functionSet)
        return;
    IDataSet& source = *m_source;
    const int n = all ? functionSet->UdfCount() : static_cast<int>(m_functionIds->size());
    const int rows = source.Rows();
    const int terminals = source.TerminalCount();

    // One column per function plus a last one, index n, for the source's own column. Cells start
    // at 0, which is what a value that is not finite keeps.
    std::vector<std::vector<double>> values(static_cast<std::size_t>(n + 1),
                                            std::vector<double>(static_cast<std::size_t>(rows), 0.0));
    std::vector<long> recordIds(static_cast<std::size_t>(rows), 0);
    QStringList labels(n + 1, QString());
    QStringList longLabels(n + 1, QString());
    std::vector<long> columnIndexes(static_cast<std::size_t>(n + 1), 0);
    QStringList errorKeys;

    script::ScriptEngine engine(m_timeLimit);
    int j = 0;
    bool stopped = false;
    for (int i = 0; i < n && !stopped; ++i) {
        // Without a list of ids the functions are looked up by position as UDF0, UDF1 and so on up
        // to n - 1; with a list, position i only selects the id.
        const FunctionItem function = all ? functionSet->GetFunctionByName(QStringLiteral("UDF") + QString::number(i))
                                          : functionSet->GetFunction((*m_functionIds)[static_cast<std::size_t>(i)]);
        QString name = function.name;
        name.remove(QStringLiteral("Static "));
        labels[i] = name;
        longLabels[i] = name;
        columnIndexes[static_cast<std::size_t>(i)] = function.index;

        const QString key = QStringLiteral("UDF") + QString::number(i);
        // Each function starts on a reset engine and its code is added once, before any record is
        // computed; code that fails to load raises here.
        engine.Reset();
        const script::ScriptResult added = engine.AddCode(UdfScript::GetUDFScript(function));
        if (!added.Ok)
            throw MrvnError(added.TimedOut ? script::ScriptEngine::kScriptTimedOut : script::ScriptEngine::kScriptError,
                            "frmCalculateDVs::Run", (name + QStringLiteral(": ") + added.Error).toStdString());

        auto& column = values[static_cast<std::size_t>(i)];
        // The records go to the script engine in batches: one exchange per
        // batch, each record still reported and able to stop the work.
        constexpr int kBatch = 512;
        // At least one cell per record, so that a source without terminals still gives a batch
        // whose size tells the number of records.
        const std::size_t width = static_cast<std::size_t>(std::max(terminals, 1));
        std::vector<double> batch;
        // The inner loop advances j, which counts records over all batches: 1200 records go in
        // batches of 512, 512 and 176. It is declared outside the loops because the completion
        // test reads it afterwards.
        for (j = 0; j < rows && !stopped;) {
            const int count = std::min(kBatch, rows - j);
            batch.assign(width * static_cast<std::size_t>(count), 0.0);
            // Cells lie record by record: with 3 terminals, record 2 of the batch and terminal 1
            // land at 2 * 3 + 1 = 7.
            for (int r = 0; r < count; ++r)
                for (int t = 0; t < terminals; ++t)
                    batch[static_cast<std::size_t>(r) * width + static_cast<std::size_t>(t)] = source.GetItem(t, j + r);
            const std::vector<script::ScriptResult> results =
                engine.CallEach(function.symbol, UdfScript::TerminalsName(), width, batch);
            for (int r = 0; r < count; ++r, ++j) {
                if (static_cast<std::size_t>(r) >= results.size())
                    throw MrvnError(script::ScriptEngine::kScriptError, "frmCalculateDVs::Run",
                                    (name + QStringLiteral(", record ") + QString::number(j + 1)
                                     + QStringLiteral(": the script engine gave no result."))
                                        .toStdString());
                const script::ScriptResult& result = results[static_cast<std::size_t>(r)];
                if (!result.Ok)
                    throw MrvnError(result.TimedOut ? script::ScriptEngine::kScriptTimedOut
                                                    : script::ScriptEngine::kScriptError,
                                    "frmCalculateDVs::Run",
                                    (name + QStringLiteral(", record ") + QString::number(j + 1) + QStringLiteral(": ")
                                     + result.Error)
                                        .toStdString());
                if (!result.IsNumber)
                    throw MrvnError(13, "frmCalculateDVs::Run",
                                    (name + QStringLiteral(", record ") + QString::number(j + 1)
                                     + QStringLiteral(": Type mismatch: the function gave '") + result.Text
                                     + QStringLiteral("', which is not a number."))
                                        .toStdString());
                // An infinite or NaN result is not written, so the cell keeps its 0. The
                // function's key is noted once, and only when all functions are computed, since
                // the key is built from the position.
                if (std::isfinite(result.Number)) {
                    column[static_cast<std::size_t>(j)] = result.Number;
                } else if (all && !errorKeys.contains(key)) {
                    errorKeys.append(key);
                }
                // The break comes before j is advanced, so a stop on the last record still leaves
                // j below rows.
                if (!Continue(j + 1, QStringLiteral("Record ") + QString::number(j + 1))) {
                    stopped = true;
                    break;
                }
            }
        }
    }

    SetCompleted(!stopped && j == rows);
    if (Completed()) {
        for (int k = 0; k < j; ++k) {
            // The column after the terminals, index terminals, is copied as the last column of the
            // result, together with the original index of each row.
            values[static_cast<std::size_t>(n)][static_cast<std::size_t>(k)] = source.GetItem(terminals, k);
            recordIds[static_cast<std::size_t>(k)] = source.GetRowOriginalIndex(k);
        }
        labels[n] = source.GetLabel(terminals);
        longLabels[n] = source.GetLongLabel(terminals);

        SetCaption(QStringLiteral("Calculating Statistics..."));
        // With one function and a minimum of 1 the range becomes 1 to 2, never an empty one.
        SetBarRange(BarMinimum(), BarMinimum() < n ? n : BarMinimum() + 1);

        auto result = std::make_shared<DVDataset>();
        result->Init(m_source, recordIds, values, labels, longLabels, columnIndexes, rows, n + 1);
        if (!errorKeys.isEmpty()) {
            result->SetHasErrors(true);
            // The shared message is constant, so a copy takes the replacement; the keys read like
            // "UDF0, UDF3".
            result->SetErrorMessage(
                QString(ReplacedValuesMessage()).replace(QStringLiteral("%s"), errorKeys.join(QStringLiteral(", "))));
        }
        m_result = result;
        result->CalculateStatistics(this);
    }
    HideForm();
}

} // namespace datasets
