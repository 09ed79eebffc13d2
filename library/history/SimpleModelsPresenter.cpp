/*
 * Offers a run's variables as rows and turns the checked ones into models in the run's history.
 * Init has to succeed first, because ChooseSource and Add use the run without testing it.
 * ChooseSource rebuilds the rows from scratch, and Add looks its row numbers up in whatever rows
 * stand at that moment, so numbers gathered before a change of source mean something else after
 * it. Add leaves a sentence for the user in the result text and keeps a running count across
 * calls.
 */
#include "library/history/SimpleModelsPresenter.h"

#include "interfaces/IDataSet.h"
#include "interfaces/IFunctionSet.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "library/foundation/RunHelper.h"
#include "platform/core/runfile/keys/Fitness.h"

namespace history {

namespace {
constexpr long kStaticUdf = 2;
constexpr long kOriginalFlag = 1, kDerivedFlag = 0;
constexpr long kThresholdFixedUser = 0, kThresholdFixedActive = 6;
} // namespace

SimpleModelsPresenter::SimpleModelsPresenter(std::shared_ptr<IRun> run) : m_run(std::move(run)) {}

bool SimpleModelsPresenter::Init()
{
    m_result.clear();
    try {
        if (!m_run || !m_run->GetDataset(IRun::kTraining))
            return false;
        ChooseSource(kOriginalVariables);
        IFunctionSet* functions = m_run->FunctionSet();
        m_derivedAvailable = functions && functions->HasUdfs();
        return true;
    } catch (...) {
        return false;
    }
}

void SimpleModelsPresenter::ChooseSource(Source source)
{
    m_source = source;
    m_rows.clear();
    if (source == kOriginalVariables) {
        const auto training = m_run->GetDataset(IRun::kTraining);
        // The loop stops one short of the column count, so the last column is not offered: five
        // columns give the rows d0 to d3.
        for (int i = 0; i + 1 < training->Columns(); ++i)
            m_rows.push_back({QStringLiteral("d%1:%2").arg(i).arg(training->GetLabel(i)), QString(), i});
    } else if (IFunctionSet* functions = m_run->FunctionSet()) {
        for (const FunctionItem& f : functions->GetFunctions())
            if (f.itemtype == kStaticUdf && f.weight > 0) {
                QString name = f.name;
                name.remove(QStringLiteral("Static "));
                // The tag is the function's own index, not its place in the list, since functions
                // that are not static or have no weight are skipped.
                m_rows.push_back({name, f.shortdef, f.index});
            }
    }
}

long SimpleModelsPresenter::Add(const std::vector<int>& checkedRows)
{
    IModelHistory* history = m_run->Models();
    // Read once before the loop, so that all models of one call share a run index: with 41 as the
    // last number, each gets 42.
    const long runNumber = history->LastModelNumber() + 1;
    const auto pattern = history->CurrentModel();
    // The recalculation marker stands unless the threshold type is one of the two fixed ones; then
    // the run's stored threshold is used.
    double threshold = IModel::kThresholdRecalculate;
    const long type = m_run->ThresholdType();
    if (type == kThresholdFixedUser || type == kThresholdFixedActive)
        threshold = foundation::RunHelper::ParamToDouble(
            foundation::RunHelper::GetParam(QString::fromLatin1(runfile::keys::kThreshold), m_run.get(), 0));
    long added = 0;
    QString refusal;
    for (int row : checkedRows) {
        if (row < 0 || row >= static_cast<int>(m_rows.size()))
            continue;
        const bool original = m_source == kOriginalVariables;
        // An input column goes in as a negative number counted from one, column 0 as -1 and column
        // 2 as -3, while a derived variable keeps its function index.
        const long variable =
            original ? -(m_rows[static_cast<std::size_t>(row)].Tag + 1) : m_rows[static_cast<std::size_t>(row)].Tag;
        const auto model = history->NewModel(*m_run);
        // A variable the core cannot turn into a model leaves nothing behind.
        if (!model->InitSimpleModel(variable, pattern.get(), original ? kOriginalFlag : kDerivedFlag)) {
            // Only the genes after the first need neutral genes: a variable
            // the core could not use otherwise has no reason to tell here.
            if (refusal.isEmpty() && pattern && pattern->Genes() > 1)
                refusal = model->NeutralGeneRefusal();
            history->RemoveModels({model});
            history->CommitChanges();
            continue;
        }
        model->SetRunIndex(runNumber);
        model->SetRoundingThreshold(threshold);
        model->SetIsImported(true);
        ++added;
    }
    // The count grows over several calls, while the text below tells only of this one.
    m_addedCount += added;
    m_result = QStringLiteral("Added ") + QString::number(added)
               + (added == 1 ? QStringLiteral(" model to History.") : QStringLiteral(" models to History."));
    // Why a variable gave no model: the run's genes cannot be filled with
    // genes that leave its value as it is.
    if (!refusal.isEmpty())
        m_result += QLatin1Char(' ') + refusal;
    return added;
}

QString SimpleModelsPresenter::Context() const
{
    return QStringLiteral("location=addsimplemodels&or=%1&dv=%2")
        .arg(m_source == kOriginalVariables ? 1 : 0)
        .arg(m_source == kDerivedVariables ? 1 : 0);
}

} // namespace history
