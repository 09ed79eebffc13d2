#pragma once
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

class IModel;
class IRun;

namespace history {

// Sort property codes of HistoryList::Sort (the list views keep them in
// their column headers).
namespace sortcode {
inline constexpr long kIndex = 0, kName = 1, kGeneration = 2, kProgramSize = 3, kTrainingFitness = 4,
                      kTestingFitness = 5, kTrainingWorkStats = 6, kTestingWorkStats = 7, kTrainingWorkStatsAlt = 8,
                      kTestingWorkStatsAlt = 9, kRunNumber = 10, kUsedVariables = 11;
} // namespace sortcode

// The marker of a statistic that was not computed.
inline constexpr double kNotComputed = -11111;

// One entry of a HistoryList: a thin view on one model of the run. Every
// property reads or writes the model; only the count of used variables is
// kept (0 until it is first read).
class HistoryListItem {
public:
    explicit HistoryListItem(std::shared_ptr<IModel> model) : ItemModel(std::move(model)) {}

    std::shared_ptr<IModel> ItemModel;

    long Index() const;
    // The model number as decimal text: the item's key in its list.
    QString Name() const;
    long Generation() const;
    long ProgramSize() const;
    // Distinct variables the model uses, asked of the model until it is
    // non-zero.
    long UsedVariables();
    double TrainingFitness() const;
    void SetTrainingFitness(double v);
    double TestingFitness() const;
    void SetTestingFitness(double v);
    double TrainingRSquare() const;
    void SetTrainingRSquare(double v);
    double TestingRSquare() const;
    void SetTestingRSquare(double v);
    double TrainingAccuracy() const;
    void SetTrainingAccuracy(double v);
    double TestingAccuracy() const;
    void SetTestingAccuracy(double v);
    bool Selected() const;
    void SetSelected(bool v);
    long RunNumber() const;
    double TrainingWorkStats() const;
    double TestingWorkStats() const;
    double TrainingCorrelationCoefficient() const;
    void SetTrainingCorrelationCoefficient(double v);
    double TestingCorrelationCoefficient() const;

private:
    long m_usedVariables = 0;
};

// The ordered list of a run's models as the history views show them.
// Positions are 1-based. The selection lives on the models, so two lists
// over the same models share it. Errors (a position outside the list, a
// duplicate name) raise MrvnError.
class HistoryList {
public:
    using ItemPtr = std::shared_ptr<HistoryListItem>;

    ItemPtr AddModel(const std::shared_ptr<IModel>& model);
    // Every model of the run's history, in the history's order.
    void AddModels(IRun& run);
    // Appends the item; refused (error 457, nothing added) when an item of
    // the same name is listed.
    ItemPtr Add(const ItemPtr& item);
    ItemPtr GetItemByIndex(long position) const;
    // The first item whose model has the model number of `model`; null when
    // there is none.
    ItemPtr GetItemByModel(const IModel& model) const;
    // A position (a number) or a name key (a text).
    ItemPtr Item(const QVariant& key) const;
    long Count() const { return static_cast<long>(m_items.size()); }
    void Remove(const QVariant& key);
    const std::vector<ItemPtr>& Items() const { return m_items; }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

    void SelectItemByName(const QString& name);
    void SelectItemByIndex(long position);
    // The model number of the first selected item; 0 when none.
    long SelectedIndex() const;
    ItemPtr SelectedItem() const;

    // Reorders by a sort property code (sortcode::); equal keys keep their
    // order, codes without a key change nothing.
    void Sort(long property, bool ascending);
    // Mean working statistic of the training (dataSet 1) or testing data
    // over every item; markers of statistics not computed are left out.
    // -1 when there is nothing to average.
    double GetAverageWorkStats(long dataSet) const;
    void Clear();

    // The sort key of an item under a property code.
    static double SortKey(HistoryListItem& item, long property);

private:
    long PositionOf(const QVariant& key) const;
    void ClearSelection();

    std::vector<ItemPtr> m_items;
};

} // namespace history
