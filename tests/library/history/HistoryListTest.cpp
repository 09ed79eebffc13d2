// The history list: the stable sort by every property code (ties keep their
// order), lookups, the selection kept on the models, the averages.
#include "interfaces/MrvnError.h"
#include "library/history/HistoryEngine.h"
#include "library/history/HistoryList.h"
#include "platform/core/Model.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

#include <memory>
#include <vector>

using namespace history;

namespace {

// Checks the history list and the parallel array sort of the engine on five small models whose
// values contain deliberate ties and -11111 markers. MakeModels builds the models, a test adds
// them to a list, and Order reads the list back as model numbers to compare with the expected
// sequence. Sorting is stable, so each result depends on the order before the sort as well as on
// the keys. Lists share the model objects they are given, which is why a selection made through
// one list shows in another.
struct Values {
    long Index, Generation, ProgramSize, RunNumber;
    double TrainFit, TestFit, TrainWork, TestWork;
};

// Five models; ties on purpose: generation 7 twice, program size 9 three
// times, training fitness 50 twice, run number 1 twice.
const Values kModels[] = {
    {1, 7, 9, 1, 50, 10, 0.5, 0.1}, {2, 3, 9, 1, 80, -11111, 0.9, 0.8}, {3, 7, 12, 2, -11111, 30, 0.99, 0.3},
    {4, 5, 9, 3, 50, 20, 0.2, 0.4}, {5, 9, 4, 2, 60, 25, 0.7, 0.4},
};

// Builds new models on each call, so a selection or changed value in one test cannot reach
// another.
std::vector<std::shared_ptr<IModel>> MakeModels()
{
    std::vector<std::shared_ptr<IModel>> models;
    for (const auto& v : kModels) {
        auto m = std::make_shared<core::Model>();
        m->SetIndex(v.Index);
        m->SetGeneration(v.Generation);
        m->SetRunIndex(v.RunNumber);
        m->SetTrainingFitness(v.TrainFit);
        m->SetTestingFitness(v.TestFit);
        m->SetTrainingWorkStats(v.TrainWork);
        m->SetTestingWorkStats(v.TestWork);
        models.push_back(m);
    }
    return models;
}

std::vector<long> Order(const HistoryList& list)
{
    std::vector<long> order;
    for (const auto& item : list)
        order.push_back(item->Index());
    return order;
}

// Expected holds model numbers, starting from a list in the order 1 to 5.
struct SortCase {
    long Code;
    bool Ascending;
    std::vector<long> Expected;
};

// Names the case in test listings (otherwise its bytes, pointers included).
void PrintTo(const SortCase& c, std::ostream* os) { *os << "code " << c.Code << (c.Ascending ? " ascending" : " descending"); }

class HistorySortTest : public ::testing::TestWithParam<SortCase> {};

// Ties must stay in the starting order in both directions. Generation descending gives 9, 7, 7, 5,
// 3, so model 1 comes before model 3, just as it does ascending; sorting one way and reversing the
// result would swap them.
TEST_P(HistorySortTest, OrdersByTheCodeAndKeepsTies)
{
    const auto models = MakeModels();
    HistoryList list;
    for (const auto& m : models)
        list.AddModel(m);
    // Program sizes come from the chromosome; the table uses generations,
    // fitness, working statistics and run numbers, and code 3 sorts by the
    // size every empty model shares (all ties).
    list.Sort(GetParam().Code, GetParam().Ascending);
    EXPECT_EQ(Order(list), GetParam().Expected);
}

// The testing statistics follow the same marker rule as the training ones: model 2 has the highest
// value, 0.8, but its testing fitness is -11111, so it comes last descending and first ascending.
// Codes 12 and -1 leave the order as it was.
INSTANTIATE_TEST_SUITE_P(EveryCode, HistorySortTest,
                         ::testing::Values(SortCase{sortcode::kIndex, false, {5, 4, 3, 2, 1}},
                                           SortCase{sortcode::kIndex, true, {1, 2, 3, 4, 5}},
                                           SortCase{sortcode::kName, false, {1, 2, 3, 4, 5}},
                                           SortCase{sortcode::kName, true, {1, 2, 3, 4, 5}},
                                           SortCase{sortcode::kGeneration, false, {5, 1, 3, 4, 2}},
                                           SortCase{sortcode::kGeneration, true, {2, 4, 1, 3, 5}},
                                           SortCase{sortcode::kProgramSize, false, {1, 2, 3, 4, 5}},
                                           SortCase{sortcode::kTrainingFitness, false, {2, 5, 1, 4, 3}},
                                           SortCase{sortcode::kTrainingFitness, true, {3, 1, 4, 5, 2}},
                                           SortCase{sortcode::kTestingFitness, false, {3, 5, 4, 1, 2}},
                                           SortCase{sortcode::kTestingFitness, true, {2, 1, 4, 5, 3}},
                                           // Model 3's training fitness was not computed: its large working
                                           // statistic counts as the marker, last when descending.
                                           SortCase{sortcode::kTrainingWorkStats, false, {2, 5, 1, 4, 3}},
                                           SortCase{sortcode::kTrainingWorkStatsAlt, true, {3, 4, 1, 5, 2}},
                                           SortCase{sortcode::kTestingWorkStats, false, {4, 5, 3, 1, 2}},
                                           SortCase{sortcode::kTestingWorkStatsAlt, true, {2, 1, 3, 4, 5}},
                                           SortCase{sortcode::kRunNumber, false, {4, 3, 5, 1, 2}},
                                           SortCase{sortcode::kRunNumber, true, {1, 2, 3, 5, 4}},
                                           SortCase{sortcode::kUsedVariables, false, {1, 2, 3, 4, 5}},
                                           SortCase{12, false, {1, 2, 3, 4, 5}}, SortCase{-1, true, {1, 2, 3, 4, 5}}),
                         [](const ::testing::TestParamInfo<SortCase>& info) {
                             // GoogleTest accepts no minus sign in a test name, so -1 ascending
                             // becomes "Minus1Ascending". Names must also be unique, so a code may
                             // appear only once per direction in the table.
                             const long code = info.param.Code;
                             return (code < 0 ? "Minus" + std::to_string(-code) : "Code" + std::to_string(code)) +
                                    (info.param.Ascending ? "Ascending" : "Descending");
                         });

TEST(HistoryListTest, OppositeSortsReverseAllButTies)
{
    HistoryList list;
    // The vector returned by MakeModels is gone after this loop, so the sorts below need the list
    // to keep the models alive.
    for (const auto& m : MakeModels())
        list.AddModel(m);
    list.Sort(sortcode::kGeneration, true);
    EXPECT_EQ(Order(list), (std::vector<long>{2, 4, 1, 3, 5}));
    list.Sort(sortcode::kGeneration, false);
    // 1 and 3 tie on generation 7 and keep the order the previous sort left.
    EXPECT_EQ(Order(list), (std::vector<long>{5, 1, 3, 4, 2}));
}

// An empty list has no first or last position to sort between, so the call must simply return.
TEST(HistoryListTest, SortingAnEmptyListChangesNothing)
{
    HistoryList list;
    EXPECT_NO_THROW(list.Sort(sortcode::kTrainingFitness, true));
    EXPECT_EQ(list.Count(), 0);
}

TEST(HistoryListTest, EngineSortMovesPositionsWithKeys)
{
    std::vector<long> positions{1, 2, 3, 4};
    std::vector<double> keys{3, 1, 3, 0};
    // Both bounds are zero-based and inclusive, so 0 to 3 covers all four entries. The keys 3, 1,
    // 3, 0 become 3, 3, 1, 0, and positions 1 and 3, which share the key 3, stay in that order.
    HistoryEngine::StableSortParallelArrays(0, 3, positions, keys, HistoryEngine::kDescending);
    EXPECT_EQ(positions, (std::vector<long>{1, 3, 2, 4}));
    EXPECT_EQ(keys, (std::vector<double>{3, 3, 1, 0}));
    // A range outside the arrays changes nothing.
    HistoryEngine::StableSortParallelArrays(0, 9, positions, keys, HistoryEngine::kAscending);
    // Had the four existing entries been sorted ascending, the positions would now be 4, 2, 1, 3.
    EXPECT_EQ(positions, (std::vector<long>{1, 3, 2, 4}));
}

TEST(HistoryListTest, LookupsAndDuplicateNames)
{
    const auto models = MakeModels();
    HistoryList list;
    for (const auto& m : models)
        list.AddModel(m);
    EXPECT_EQ(list.GetItemByIndex(2)->Index(), 2);
    // Indexes start at 1, so with five models both 0 and 6 are out of range and throw.
    EXPECT_THROW(list.GetItemByIndex(0), MrvnError);
    EXPECT_THROW(list.GetItemByIndex(6), MrvnError);
    // No name was set on these models, yet the text "4" finds model 4; a text key and a numeric
    // key both work here.
    EXPECT_EQ(list.Item(QVariant(QStringLiteral("4")))->Index(), 4);
    EXPECT_EQ(list.Item(QVariant(3))->Index(), 3);
    EXPECT_EQ(list.GetItemByModel(*models[4])->Index(), 5);
    auto stranger = std::make_shared<core::Model>();
    stranger->SetIndex(42);
    // Looking up a model that is not in the list gives null, unlike an index out of range, so
    // callers must test the result.
    EXPECT_EQ(list.GetItemByModel(*stranger), nullptr);
    // Adding a model a second time throws and leaves the list at five entries.
    EXPECT_THROW(list.AddModel(models[0]), MrvnError);
    EXPECT_EQ(list.Count(), 5);
    list.Remove(QVariant(QStringLiteral("2")));
    EXPECT_EQ(Order(list), (std::vector<long>{1, 3, 4, 5}));
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(HistoryListTest, SelectionLivesOnTheModels)
{
    const auto models = MakeModels();
    HistoryList a, b;
    for (const auto& m : models) {
        a.AddModel(m);
        b.AddModel(m);
    }
    EXPECT_EQ(a.SelectedIndex(), 0);
    EXPECT_EQ(a.SelectedItem(), nullptr);
    a.SelectItemByName(QStringLiteral("3"));
    // The selection was made through the other list; this one sees it because both hold the same
    // models.
    EXPECT_EQ(b.SelectedIndex(), 3);
    // Setting the flag directly does not clear model 3, so two models are now selected. The
    // descending sort puts model 5 ahead of model 3, and the first one found is reported.
    models[4]->SetSelected(true);
    b.Sort(sortcode::kIndex, false);
    EXPECT_EQ(b.SelectedIndex(), 5); // first selected in list order
    a.SelectItemByName(QStringLiteral("99"));
    // A name that matches nothing still clears the earlier selection, here models 3 and 5.
    EXPECT_EQ(a.SelectedIndex(), 0);
    a.SelectItemByIndex(2);
    // The answer is the model's number, not its position: the second list is sorted descending,
    // where model 2 stands fourth.
    EXPECT_EQ(b.SelectedIndex(), 2);
}

TEST(HistoryListTest, AverageLeavesOutMarkers)
{
    HistoryList empty;
    // With nothing to average the list answers -1, not 0.
    EXPECT_EQ(empty.GetAverageWorkStats(1), -1);
    auto a = std::make_shared<core::Model>(), b = std::make_shared<core::Model>(), c = std::make_shared<core::Model>();
    a->SetIndex(1);
    b->SetIndex(2);
    c->SetIndex(3);
    a->SetTrainingWorkStats(0.5);
    b->SetTrainingWorkStats(0.7);
    c->SetTrainingWorkStats(-11111);
    a->SetTestingWorkStats(-11111);
    b->SetTestingWorkStats(-11111);
    c->SetTestingWorkStats(-11111);
    HistoryList list;
    list.AddModel(a);
    list.AddModel(b);
    EXPECT_DOUBLE_EQ(list.GetAverageWorkStats(1), 0.6);
    list.AddModel(c);
    // The marker of the third model changes neither sum nor count: (0.5 + 0.7) / 2 stays 0.6,
    // while counting it would give about -3703.
    EXPECT_DOUBLE_EQ(list.GetAverageWorkStats(1), 0.6);
    // Data set 2 reads the testing values, which are all markers here, so the answer is the same
    // -1 as for an empty list.
    EXPECT_EQ(list.GetAverageWorkStats(2), -1);
}

} // namespace
