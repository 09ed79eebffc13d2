/*
 * Keeps a run's models as an ordered list of thin items, and looks them up, selects, sorts and
 * averages them. AddModels sends each model through AddModel to Add, where the model number as
 * text serves as the key and a duplicate is refused. Look-ups by number or by text meet in
 * PositionOf, which Item and Remove share. The items pass reads and writes straight to the models,
 * so selection and figures are the run's own, while the order belongs to this list alone. Sort
 * works on arrays of positions and keys beside the items and rebuilds the order at the end.
 */
#include "library/history/HistoryList.h"

#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "interfaces/MrvnError.h"
#include "library/history/HistoryEngine.h"

#include <QSet>
#include <QStringList>

#include <cmath>

namespace history {

namespace {
constexpr const char* kSource = "HistoryList";
constexpr long kInvalidArgument = 5;
constexpr long kDuplicateKey = 457;
} // namespace

long HistoryListItem::Index() const { return ItemModel->Index(); }
QString HistoryListItem::Name() const { return QString::number(ItemModel->Index()); }
long HistoryListItem::Generation() const { return ItemModel->Generation(); }
long HistoryListItem::ProgramSize() const { return ItemModel->ProgramSize(); }

// The set counts a variable named twice only once: d0, d1, d0 gives 2. The value 0 doubles as "not
// read yet", so a model that uses no variables is asked again at each call.
long HistoryListItem::UsedVariables()
{
    if (m_usedVariables == 0) {
        QStringList functions, variables;
        ItemModel->GetUsedVariables(functions, variables);
        m_usedVariables = static_cast<long>(QSet<QString>(variables.begin(), variables.end()).size());
    }
    return m_usedVariables;
}

double HistoryListItem::TrainingFitness() const { return ItemModel->TrainingFitness(); }
void HistoryListItem::SetTrainingFitness(double v) { ItemModel->SetTrainingFitness(v); }
double HistoryListItem::TestingFitness() const { return ItemModel->TestingFitness(); }
void HistoryListItem::SetTestingFitness(double v) { ItemModel->SetTestingFitness(v); }
double HistoryListItem::TrainingRSquare() const { return ItemModel->TrainingRSquare(); }
void HistoryListItem::SetTrainingRSquare(double v) { ItemModel->SetTrainingRSquare(v); }
double HistoryListItem::TestingRSquare() const { return ItemModel->TestingRSquare(); }
void HistoryListItem::SetTestingRSquare(double v) { ItemModel->SetTestingRSquare(v); }
double HistoryListItem::TrainingAccuracy() const { return ItemModel->TrainingAccuracy(); }
void HistoryListItem::SetTrainingAccuracy(double v) { ItemModel->SetTrainingAccuracy(v); }
double HistoryListItem::TestingAccuracy() const { return ItemModel->TestingAccuracy(); }
void HistoryListItem::SetTestingAccuracy(double v) { ItemModel->SetTestingAccuracy(v); }
bool HistoryListItem::Selected() const { return ItemModel->Selected(); }
void HistoryListItem::SetSelected(bool v) { ItemModel->SetSelected(v); }
long HistoryListItem::RunNumber() const { return ItemModel->RunIndex(); }
double HistoryListItem::TrainingWorkStats() const { return ItemModel->TrainingWorkStats(); }
double HistoryListItem::TestingWorkStats() const { return ItemModel->TestingWorkStats(); }
double HistoryListItem::TrainingCorrelationCoefficient() const { return ItemModel->TrainingCorrelationCoefficient(); }
void HistoryListItem::SetTrainingCorrelationCoefficient(double v) { ItemModel->SetTrainingCorrelationCoefficient(v); }
double HistoryListItem::TestingCorrelationCoefficient() const { return ItemModel->TestingCorrelationCoefficient(); }

HistoryList::ItemPtr HistoryList::AddModel(const std::shared_ptr<IModel>& model)
{
    return Add(std::make_shared<HistoryListItem>(model));
}

void HistoryList::AddModels(IRun& run)
{
    IModelHistory* models = run.Models();
    if (!models)
        return;
    for (const auto& model : models->Items())
        AddModel(model);
}

// Both checks come before the push, so a refused item leaves the list as it was. Each call scans
// the whole list, so filling it takes time that grows with the square of the model count. The
// unique names are what let the look-ups by name stop at their first match.
HistoryList::ItemPtr HistoryList::Add(const ItemPtr& item)
{
    if (!item || !item->ItemModel)
        throw MrvnError(kInvalidArgument, kSource, "Invalid procedure call or argument");
    const QString name = item->Name();
    if (!name.isEmpty())
        for (const auto& listed : m_items)
            if (listed->Name() == name)
                throw MrvnError(kDuplicateKey, kSource,
                                "This key is already associated with an element of this collection");
    m_items.push_back(item);
    return m_items.back();
}

HistoryList::ItemPtr HistoryList::GetItemByIndex(long position) const
{
    if (position < 1 || position > Count())
        throw MrvnError(kInvalidArgument, kSource, "Invalid procedure call or argument");
    return m_items[static_cast<std::size_t>(position - 1)];
}

// Compares model numbers and not pointers, so an item is also found for another object that
// carries the same number.
HistoryList::ItemPtr HistoryList::GetItemByModel(const IModel& model) const
{
    const long index = model.Index();
    for (const auto& item : m_items)
        if (item->Index() == index)
            return item;
    return nullptr;
}

// The type of the key decides its meaning: the text "3" finds the model numbered 3, while the
// number 3 means the third row. After a sort these are often two different items. Both kinds raise
// the same error when nothing fits.
long HistoryList::PositionOf(const QVariant& key) const
{
    if (key.typeId() == QMetaType::QString) {
        const QString name = key.toString();
        for (std::size_t i = 0; i < m_items.size(); ++i)
            if (m_items[i]->Name() == name)
                return static_cast<long>(i) + 1;
        throw MrvnError(kInvalidArgument, kSource, "Invalid procedure call or argument");
    }
    bool ok = false;
    const long position = key.toLongLong(&ok);
    if (!ok || position < 1 || position > Count())
        throw MrvnError(kInvalidArgument, kSource, "Invalid procedure call or argument");
    return position;
}

HistoryList::ItemPtr HistoryList::Item(const QVariant& key) const { return GetItemByIndex(PositionOf(key)); }

void HistoryList::Remove(const QVariant& key)
{
    const long position = PositionOf(key);
    m_items.erase(m_items.begin() + (position - 1));
}

void HistoryList::ClearSelection()
{
    for (const auto& item : m_items)
        item->SetSelected(false);
}

// The old selection goes before the search starts, so a name that is not listed leaves no item of
// this list selected.
void HistoryList::SelectItemByName(const QString& name)
{
    ClearSelection();
    for (const auto& item : m_items)
        if (item->Name() == name) {
            item->SetSelected(true);
            return;
        }
}

void HistoryList::SelectItemByIndex(long position)
{
    ClearSelection();
    GetItemByIndex(position)->SetSelected(true);
}

// Answers with a model number and not with a row: when model 7 is selected in the second row, the
// answer is 7. GetItemByIndex must not be fed with it.
long HistoryList::SelectedIndex() const
{
    const ItemPtr item = SelectedItem();
    return item ? item->Index() : 0;
}

HistoryList::ItemPtr HistoryList::SelectedItem() const
{
    for (const auto& item : m_items)
        if (item->Selected())
            return item;
    return nullptr;
}

// A model whose fitness holds the marker gets the marker as its working-statistic key too,
// whatever figure it still carries, so such models gather together. Codes without a case, kName
// among them, give 0 for each item; equal keys then leave the order alone in the stable sort.
double HistoryList::SortKey(HistoryListItem& item, long property)
{
    switch (property) {
    case sortcode::kIndex: return static_cast<double>(item.Index());
    case sortcode::kGeneration: return static_cast<double>(item.Generation());
    case sortcode::kProgramSize: return static_cast<double>(item.ProgramSize());
    case sortcode::kTrainingFitness: return item.TrainingFitness();
    case sortcode::kTestingFitness: return item.TestingFitness();
    case sortcode::kTrainingWorkStats:
    case sortcode::kTrainingWorkStatsAlt:
        return item.TrainingFitness() == kNotComputed ? kNotComputed : item.TrainingWorkStats();
    case sortcode::kTestingWorkStats:
    case sortcode::kTestingWorkStatsAlt:
        return item.TestingFitness() == kNotComputed ? kNotComputed : item.TestingWorkStats();
    case sortcode::kRunNumber: return static_cast<double>(item.RunNumber());
    case sortcode::kUsedVariables: return static_cast<double>(item.UsedVariables());
    default: return 0;
    }
}

void HistoryList::Sort(long property, bool ascending)
{
    const long n = Count();
    if (n == 0)
        return;
    // The items stay in place while positions and keys are sorted together. With the keys 5, 9, 7
    // and a descending sort, the positions 1, 2, 3 become 2, 3, 1.
    std::vector<long> positions(static_cast<std::size_t>(n));
    std::vector<double> keys(static_cast<std::size_t>(n));
    for (long i = 0; i < n; ++i) {
        positions[static_cast<std::size_t>(i)] = i + 1;
        keys[static_cast<std::size_t>(i)] = SortKey(*m_items[static_cast<std::size_t>(i)], property);
    }
    HistoryEngine::StableSortParallelArrays(0, n - 1, positions, keys,
                                            ascending ? HistoryEngine::kAscending : HistoryEngine::kDescending);
    // The new order is built in a second vector because the sorted positions refer to the old
    // order of m_items, which must stay unchanged until the last one is read.
    std::vector<ItemPtr> sorted;
    sorted.reserve(m_items.size());
    for (long position : positions)
        sorted.push_back(m_items[static_cast<std::size_t>(position - 1)]);
    m_items = std::move(sorted);
}

// The values 80, -11111 and 90 average to 85, since the marker counts neither in the sum nor in
// the divisor. Values that are infinite or not a number are skipped as well, and a sum that
// overflows ends as -1.
double HistoryList::GetAverageWorkStats(long dataSet) const
{
    double sum = 0;
    long count = 0;
    for (const auto& item : m_items) {
        const double value = dataSet == 1 ? item->TrainingWorkStats() : item->TestingWorkStats();
        if (value == kNotComputed || !std::isfinite(value))
            continue;
        sum += value;
        ++count;
    }
    if (count == 0)
        return -1;
    const double mean = sum / static_cast<double>(count);
    return std::isfinite(mean) ? mean : -1;
}

void HistoryList::Clear()
{
    while (!m_items.empty())
        m_items.pop_back();
}

} // namespace history
