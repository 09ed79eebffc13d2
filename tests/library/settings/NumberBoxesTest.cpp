// The number boxes of the Settings panel driven as the user drives them:
// text typed or pasted and taken, a click on a box's up-down, the focus
// leaving a box. What each box then shows and what the run holds.
#include "interfaces/IEventArgs.h"
#include "library/foundation/FakeRun.h"
#include "library/foundation/FakeServices.h"
#include "library/foundation/ScopedUserLocale.h"
#include "library/foundation/UserPromptLib.h"
#include "library/settings/ctlSettings.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/core/runfile/keys/Fitness.h"
#include "platform/core/runfile/keys/General.h"
#include "platform/core/runfile/keys/Operators.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QMenu>
#include <QPalette>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QTimer>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QTabWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace settings;
namespace k = runfile::keys;

namespace {

// A run of `category` with plain settings: 3 genes of head 8 in 30
// chromosomes, the complexity increase on (2000 generations, 3 tries, at
// most 5 genes), random constants on (10 a gene), every rate 0.5, 50 of
// 100 training records drawn at random, a time series of 1000 records.
std::shared_ptr<FakeRun> MakeRun(long category, const std::vector<std::pair<const char*, double>>& given)
{
    auto run = std::make_shared<FakeRun>();
    run->Category = category;
    for (const Binding& b : Bindings()) {
        const QVariant value = b.Type == kParamDouble    ? QVariant(0.5)
                               : b.Type == kParamBoolean ? QVariant(false)
                                                         : QVariant(1LL);
        run->Params.Put(QLatin1String(b.Key), value, b.Type);
    }
    const auto put = [&run](const char* key, double value) {
        const Binding* b = FindBinding(QLatin1String(key));
        const long type = b ? b->Type : kParamLong;
        run->Params.Put(QLatin1String(key),
                        type == kParamDouble    ? QVariant(value)
                        : type == kParamBoolean ? QVariant(value != 0)
                                                : QVariant(static_cast<qlonglong>(value)),
                        type);
    };
    for (const auto& [key, value] : std::vector<std::pair<const char*, double>>{{k::kGenes, 3},
                                                                                {k::kHead, 8},
                                                                                {k::kChromosomes, 30},
                                                                                {k::kACIEnabled, 1},
                                                                                {k::kACIGenerations, 2000},
                                                                                {k::kACICycles, 3},
                                                                                {k::kACIMaxComplexity, 5},
                                                                                {k::kNCuse, 1},
                                                                                {k::kNCnumconsts, 10},
                                                                                {k::kNClbound, -10},
                                                                                {k::kNCubound, 10},
                                                                                {k::kErrorType, 0},
                                                                                {k::kTrainRowSelection, 2},
                                                                                {k::kTrainSamples, 50},
                                                                                {k::kMiniBatchModePeriod, 20},
                                                                                {k::kTsEmbeddDim, 5},
                                                                                {k::kTsDelayTime, 1},
                                                                                {k::kTsIsTesting, 1},
                                                                                {k::kTsTestSamples, 5}})
        put(key, value);
    for (const auto& [key, value] : given)
        put(key, value);
    auto training = std::make_shared<FakeDataSet>();
    training->Columns = {std::vector<double>(100, 0.5), std::vector<double>(100, 1.0)};
    training->Terminals = 1;
    run->DataSets[1] = training;
    if (category == TimeSeries)
        put(k::kTestSamples, 1000);
    return run;
}

// The panel of a run, set up as the run document sets it up.
class Panel {
public:
    explicit Panel(const std::shared_ptr<FakeRun>& run) : m_run(run)
    {
        panel.resize(900, 640);
        QVariantList arguments{ObjectToVariant<IRun>(std::shared_ptr<IRun>(run)), QString()};
        panel.Init(arguments);
        QString status = QStringLiteral("0");
        panel.Restore(nullptr, run, status);
        panel.show();
    }
    QLineEdit* Box(const char* key) { return panel.findChild<QLineEdit*>(QLatin1String(key)); }
    QToolButton* Arrow(const char* key, bool up)
    {
        return panel.findChild<QToolButton*>(QLatin1String(key) + (up ? QStringLiteral("Up") : QStringLiteral("Down")));
    }
    QString Shown(const char* key)
    {
        QLineEdit* box = Box(key);
        return box ? box->text() : QStringLiteral("<no box>");
    }
    double Stored(const char* key) const
    {
        const RunParameter* p = m_run->Params.Find(QLatin1String(key));
        return p ? p->Value.toDouble() : -999;
    }

    ctlSettings panel;

private:
    std::shared_ptr<FakeRun> m_run;
};

enum class Act {
    Take,  // the text is in the box and taken (Enter)
    Up,    // a click on the up arrow
    Down,  // a click on the down arrow
    Leave, // the text is in the box, then the focus leaves it
};

struct Case {
    const char* Name;
    long Category;
    std::vector<std::pair<const char*, double>> Given;
    const char* Key;
    Act Action;
    const char* Text; // for Take and Leave
    const char* Shown;
    // Another box the action moves (or must leave alone), and what it shows.
    const char* OtherKey = nullptr;
    const char* OtherShown = nullptr;
};

// Every message the panel would show is recorded instead.
class SettingsNumberBoxes : public testing::Test {
protected:
    void SetUp() override
    {
        foundation::UserPromptLib::SetPresenter([this](const QString& prompt, long, const QString&) {
            m_prompts << prompt;
            return static_cast<long>(foundation::UserPromptLib::AnswerOk);
        });
    }
    void TearDown() override { foundation::UserPromptLib::ResetPresenter(); }

    ScopedUserLocale m_locale{ScopedUserLocale::PointDecimal()};
    QStringList m_prompts;
};

void Apply(Panel& open, const Case& c)
{
    QLineEdit* box = open.Box(c.Key);
    ASSERT_NE(box, nullptr);
    open.panel.Tabs()->setCurrentIndex(FindBinding(QLatin1String(c.Key))->PageIndex);
    switch (c.Action) {
    case Act::Take:
        box->setText(QLatin1String(c.Text));
        emit box->editingFinished();
        break;
    case Act::Leave: {
        box->setText(QLatin1String(c.Text));
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(box, &out);
        break;
    }
    case Act::Up:
    case Act::Down: {
        QToolButton* arrow = open.Arrow(c.Key, c.Action == Act::Up);
        ASSERT_NE(arrow, nullptr) << "no up-down beside the box";
        ASSERT_TRUE(arrow->isVisibleTo(&open.panel));
        ASSERT_TRUE(arrow->isEnabled());
        arrow->click();
        break;
    }
    }
}

} // namespace

TEST_F(SettingsNumberBoxes, EachBoxFollowsItsRulesThroughThePanel)
{
    const long ff = FunctionFinding;
    const long ts = TimeSeries;
    const Case cases[] = {
        // Up-downs: one step a click, within the up-down's range.
        {"genes up", ff, {}, k::kGenes, Act::Up, nullptr, "4", k::kACIMaxComplexity, "5"},
        {"genes down", ff, {}, k::kGenes, Act::Down, nullptr, "2"},
        {"genes up at the top", ff, {{k::kGenes, 65}, {k::kACIMaxComplexity, 65}}, k::kGenes, Act::Up, nullptr, "65"},
        {"genes up past the max complexity", ff, {{k::kGenes, 5}}, k::kGenes, Act::Up, nullptr, "6",
         k::kACIMaxComplexity, "6"},
        {"head up", ff, {}, k::kHead, Act::Up, nullptr, "9"},
        {"head down at the bottom", ff, {{k::kHead, 1}}, k::kHead, Act::Down, nullptr, "1"},
        {"head up at the top", ff, {{k::kHead, 257}, {k::kGenes, 1}}, k::kHead, Act::Up, nullptr, "257"},
        {"chromosomes up", ff, {}, k::kChromosomes, Act::Up, nullptr, "31"},
        {"chromosomes up at the top", ff, {{k::kChromosomes, 4097}}, k::kChromosomes, Act::Up, nullptr, "4097"},
        {"generations up", ff, {}, k::kACIGenerations, Act::Up, nullptr, "2001"},
        {"generations up at the top", ff, {{k::kACIGenerations, 32767}}, k::kACIGenerations, Act::Up, nullptr,
         "32767"},
        {"tries down", ff, {}, k::kACICycles, Act::Down, nullptr, "2"},
        {"tries down at the bottom", ff, {{k::kACICycles, 1}}, k::kACICycles, Act::Down, nullptr, "1"},
        {"max complexity up", ff, {}, k::kACIMaxComplexity, Act::Up, nullptr, "6"},
        {"max complexity down", ff, {}, k::kACIMaxComplexity, Act::Down, nullptr, "4"},
        {"max complexity down to the genes and no further", ff, {{k::kACIMaxComplexity, 3}}, k::kACIMaxComplexity,
         Act::Down, nullptr, "3"},
        {"max complexity up at the top", ff, {{k::kACIMaxComplexity, 65}}, k::kACIMaxComplexity, Act::Up, nullptr,
         "65"},
        {"constants per gene up", ff, {}, k::kNCnumconsts, Act::Up, nullptr, "11"},
        {"constants per gene up at the top", ff, {{k::kNCnumconsts, 101}}, k::kNCnumconsts, Act::Up, nullptr, "101"},
        {"constants per gene down at the bottom", ff, {{k::kNCnumconsts, 1}}, k::kNCnumconsts, Act::Down, nullptr,
         "1"},
        {"embedding dimension up", ts, {}, k::kTsEmbeddDim, Act::Up, nullptr, "6"},
        {"embedding dimension down at the bottom", ts, {{k::kTsEmbeddDim, 1}}, k::kTsEmbeddDim, Act::Down, nullptr,
         "1"},
        {"delay time up", ts, {}, k::kTsDelayTime, Act::Up, nullptr, "2"},
        {"delay time up at the top", ts, {{k::kTsDelayTime, 10}}, k::kTsDelayTime, Act::Up, nullptr, "10"},
        {"testing predictions up", ts, {}, k::kTsTestSamples, Act::Up, nullptr, "6"},
        {"testing predictions down at the bottom", ts, {{k::kTsTestSamples, 1}}, k::kTsTestSamples, Act::Down,
         nullptr, "1"},

        // Typed genes above the max complexity leave it alone.
        {"genes typed past the max complexity", ff, {}, k::kGenes, Act::Take, "9", "9", k::kACIMaxComplexity, "5"},
        {"genes typed past the limit", ff, {}, k::kGenes, Act::Take, "70", "65", k::kACIMaxComplexity, "5"},
        {"head typed past the limit", ff, {}, k::kHead, Act::Take, "999", "257"},
        {"delay typed past the up-down", ts, {}, k::kTsDelayTime, Act::Take, "20", "10"},

        // An emptied box, or one that holds no number, reads 1; a count
        // drawn at random reads 2.
        {"genes emptied", ff, {}, k::kGenes, Act::Take, "", "1"},
        {"head emptied", ff, {}, k::kHead, Act::Take, "", "1"},
        {"chromosomes no number", ff, {}, k::kChromosomes, Act::Take, "x", "1"},
        {"generations emptied", ff, {}, k::kACIGenerations, Act::Take, "", "1"},
        {"tries emptied", ff, {}, k::kACICycles, Act::Take, "", "1"},
        {"constants per gene emptied", ff, {}, k::kNCnumconsts, Act::Take, "", "1"},
        {"constants per gene past the up-down", ff, {}, k::kNCnumconsts, Act::Take, "250", "101"},
        {"mini-batch period emptied", ff, {}, k::kMiniBatchModePeriod, Act::Take, "", "1"},
        {"random training count emptied", ff, {}, k::kTrainSamples, Act::Take, "", "2"},
        {"embedding dimension emptied", ts, {}, k::kTsEmbeddDim, Act::Take, "", "1"},

        // Rates: no number gives 0; only the first eight gene operators are
        // held within 0 and 1, when their box is left.
        {"mutation no number", ff, {}, k::kMutation, Act::Take, "abc", "0"},
        {"mutation emptied", ff, {}, k::kMutation, Act::Take, "", "0"},
        {"mutation 5 taken", ff, {}, k::kMutation, Act::Take, "5", "5"},
        {"mutation 5 left", ff, {}, k::kMutation, Act::Leave, "5", "1"},
        {"mutation pasted negative, left", ff, {}, k::kMutation, Act::Leave, "-0.5", "0"},
        {"RIS transposition left", ff, {}, k::kRIS, Act::Leave, "2", "1"},
        {"function insertion left", ff, {}, k::kFunctionInsertion, Act::Leave, "2", "2"},
        {"random chromosomes left", ff, {}, k::kRandomChromosomes, Act::Leave, "5", "5"},
        {"random-constant rate above 1", ff, {}, k::kNCdcMutation, Act::Take, "1.5", "1"},
        {"random-constant rate no number", ff, {}, k::kNCmutation, Act::Take, "x", "0"},
        {"random-constant rate pasted negative", ff, {}, k::kNCdcMutation, Act::Leave, "-0.5", "-0.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto run = MakeRun(c.Category, c.Given);
        Panel open(run);
        m_prompts.clear();
        Apply(open, c);
        EXPECT_EQ(open.Shown(c.Key).toStdString(), c.Shown);
        EXPECT_DOUBLE_EQ(open.Stored(c.Key), QString::fromLatin1(c.Shown).toDouble()) << "what the run holds";
        if (c.OtherKey) {
            EXPECT_EQ(open.Shown(c.OtherKey).toStdString(), c.OtherShown);
            EXPECT_DOUBLE_EQ(open.Stored(c.OtherKey), QString::fromLatin1(c.OtherShown).toDouble());
        }
        EXPECT_TRUE(m_prompts.isEmpty()) << m_prompts.value(0).toStdString();
    }
}

// Every edit of a rate, whatever the box made of it, makes the strategy
// "Custom" in both lists.
TEST_F(SettingsNumberBoxes, AnyRateEditMakesTheStrategyCustom)
{
    for (const char* key : {k::kMutation, k::kRandomChromosomes, k::kNCdcMutation}) {
        for (const char* text : {"abc", "0.01", "7"}) {
            SCOPED_TRACE(std::string(key) + " " + text);
            auto run = MakeRun(FunctionFinding, {{k::kStrategies, OptimalEvolution}, {k::kStrategiesNoRand, OptimalEvolution}});
            Panel open(run);
            auto* strategies = open.panel.findChild<QComboBox*>(QLatin1String(k::kStrategies));
            auto* strategiesNoRand = open.panel.findChild<QComboBox*>(QLatin1String(k::kStrategiesNoRand));
            ASSERT_TRUE(strategies && strategiesNoRand);
            ASSERT_EQ(strategies->currentData().toLongLong(), OptimalEvolution);
            QLineEdit* box = open.Box(key);
            box->setText(QLatin1String(text));
            emit box->editingFinished();
            EXPECT_EQ(strategies->currentData().toLongLong(), CustomStrategy);
            EXPECT_EQ(strategiesNoRand->currentData().toLongLong(), CustomStrategy);
            EXPECT_EQ(open.Stored(k::kStrategies), CustomStrategy);
        }
    }
}

// A rate box takes no minus sign from the keyboard.
TEST_F(SettingsNumberBoxes, RateBoxesTakeNoMinusSign)
{
    auto run = MakeRun(FunctionFinding, {});
    Panel open(run);
    for (const char* key : {k::kMutation, k::kRandomChromosomes, k::kNCdcMutation}) {
        QLineEdit* box = open.Box(key);
        ASSERT_NE(box, nullptr) << key;
        box->setFocus();
        box->clear();
        for (QChar typed : QStringLiteral("-1e-3")) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(typed));
            QApplication::sendEvent(box, &press);
        }
        EXPECT_EQ(box->text(), QStringLiteral("1e3")) << key;
    }
}

// An up-down is enabled with its box: the complexity increase switched off
// greys its three rows, arrows included; the testing predictions of a time
// series take their up-down only in testing mode.
TEST_F(SettingsNumberBoxes, UpDownsGoOffWithTheirBoxes)
{
    {
        auto run = MakeRun(FunctionFinding, {{k::kACIEnabled, 0}});
        Panel open(run);
        for (const char* key : {k::kACIGenerations, k::kACICycles, k::kACIMaxComplexity}) {
            EXPECT_FALSE(open.Box(key)->isEnabled()) << key;
            for (bool up : {true, false}) {
                ASSERT_NE(open.Arrow(key, up), nullptr) << key;
                EXPECT_FALSE(open.Arrow(key, up)->isEnabled()) << key;
            }
        }
        for (const char* key : {k::kGenes, k::kHead, k::kChromosomes})
            EXPECT_TRUE(open.Arrow(key, true)->isEnabled()) << key;
    }
    {
        auto run = MakeRun(TimeSeries, {{k::kTsIsTesting, 0}, {k::kTsTestSamples, 0}});
        Panel open(run);
        EXPECT_FALSE(open.Arrow(k::kTsTestSamples, true)->isEnabled());
        EXPECT_TRUE(open.Arrow(k::kTsEmbeddDim, true)->isVisibleTo(&open.panel));
        EXPECT_TRUE(open.Arrow(k::kTsDelayTime, true)->isEnabled());
    }
}

// A question or a menu that takes the focus from a box for a while is no
// leaving: the text typed is taken, but a rate is bounded only once the
// user moves on to another control.
TEST_F(SettingsNumberBoxes, OnlyMovingToAnotherControlLeavesABox)
{
    auto run = MakeRun(FunctionFinding, {});
    Panel open(run);
    QLineEdit* box = open.Box(k::kMutation);
    ASSERT_NE(box, nullptr);
    box->setText(QStringLiteral("5"));
    for (const Qt::FocusReason reason : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
        QFocusEvent out(QEvent::FocusOut, reason);
        QApplication::sendEvent(box, &out);
        EXPECT_EQ(box->text(), QStringLiteral("5")) << reason;
        EXPECT_DOUBLE_EQ(open.Stored(k::kMutation), 5.0) << reason;
    }
    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(box, &out);
    EXPECT_EQ(box->text(), QStringLiteral("1"));
    EXPECT_DOUBLE_EQ(open.Stored(k::kMutation), 1.0);
}

namespace {

void TypeKeys(QLineEdit* box, const QString& keys)
{
    box->setFocus();
    for (QChar typed : keys) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(typed));
        QApplication::sendEvent(box, &press);
    }
}

void Choose(QComboBox* list, long code)
{
    const int index = list->findData(QVariant::fromValue(static_cast<qlonglong>(code)));
    ASSERT_GE(index, 0) << code;
    list->setCurrentIndex(index);
    emit list->activated(index);
}

} // namespace

// Logic synthesis with random constants: the type list shows "Integer" and
// is disabled, each bound takes one "0" or "1" from the keyboard, and the
// rates of fine-tuning and range finding are off. Another category types
// what it likes.
TEST_F(SettingsNumberBoxes, LogicSynthesisBoundsTakeOneBinaryDigit)
{
    for (const long category : {LogicSynthesis, FunctionFinding}) {
        const bool logic = category == LogicSynthesis;
        SCOPED_TRACE(category);
        auto run = MakeRun(category, {{k::kNCtype, 1}, {k::kNClbound, 0}, {k::kNCubound, 1}});
        Panel open(run);
        open.panel.Tabs()->setCurrentIndex(ConstantsPage);
        auto* type = open.panel.findChild<QComboBox*>(QLatin1String(k::kNCtype));
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->isEnabled(), !logic);
        EXPECT_EQ(type->currentText(), logic ? QStringLiteral("Integer") : QStringLiteral("Floating-Point"));
        for (const char* key : {k::kNClbound, k::kNCubound}) {
            QLineEdit* box = open.Box(key);
            box->selectAll();
            TypeKeys(box, QStringLiteral("10"));
            EXPECT_EQ(box->text(), logic ? QStringLiteral("1") : QStringLiteral("10")) << key;
            TypeKeys(box, QStringLiteral("5"));
            EXPECT_EQ(box->text(), logic ? QStringLiteral("1") : QStringLiteral("105")) << key;
            box->selectAll();
            TypeKeys(box, QStringLiteral("0"));
            emit box->editingFinished();
            EXPECT_EQ(box->text(), QStringLiteral("0")) << key;
            EXPECT_EQ(open.Stored(key), 0.0) << key;
        }
        for (const char* key : {k::kNCConstantFineTuning, k::kNCConstantRangeFinding}) {
            EXPECT_EQ(open.Box(key)->isEnabled(), !logic) << key;
        }
        EXPECT_TRUE(open.Box(k::kNCmutation)->isEnabled());
    }
}

// Choosing "Integer" shows the bounds as whole numbers, halves to even.
TEST_F(SettingsNumberBoxes, ChoosingIntegerShowsWholeBounds)
{
    auto run = MakeRun(FunctionFinding, {{k::kNCtype, 1}, {k::kNClbound, 2.5}, {k::kNCubound, 3.5}});
    Panel open(run);
    open.panel.Tabs()->setCurrentIndex(ConstantsPage);
    Choose(open.panel.findChild<QComboBox*>(QLatin1String(k::kNCtype)), 0);
    EXPECT_EQ(open.Shown(k::kNClbound), QStringLiteral("2"));
    EXPECT_EQ(open.Shown(k::kNCubound), QStringLiteral("4"));
    EXPECT_DOUBLE_EQ(open.Stored(k::kNCubound), 4.0);
    QLineEdit* upper = open.Box(k::kNCubound);
    upper->setText(QStringLiteral("9999999999"));
    emit upper->editingFinished();
    EXPECT_EQ(open.Shown(k::kNCubound), QStringLiteral("2147483647"));
    EXPECT_TRUE(m_prompts.isEmpty());
}

// An embedding dimension or a delay of 0 is refused with the message of its
// box, and the box shows the stored value again; nothing else changes.
TEST_F(SettingsNumberBoxes, AWindowOfNothingIsRefusedWithTheMessageOfItsBox)
{
    const struct {
        const char* Key;
        const char* Message;
        const char* Stored;
    } cases[] = {
        {k::kTsEmbeddDim, "Invalid Embedding Dimension.", "5"},
        {k::kTsDelayTime, "Invalid Delay Time.", "1"},
    };
    ScopedLibraryServices services; // a message registers with the hub
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Key);
        auto run = MakeRun(TimeSeries, {});
        Panel open(run);
        m_prompts.clear();
        QLineEdit* box = open.Box(c.Key);
        box->selectAll();
        TypeKeys(box, QStringLiteral("0"));
        emit box->editingFinished();
        EXPECT_EQ(m_prompts, QStringList{QLatin1String(c.Message)});
        EXPECT_EQ(open.Shown(c.Key).toStdString(), c.Stored);
        EXPECT_DOUBLE_EQ(open.Stored(c.Key), QString::fromLatin1(c.Stored).toDouble());
        EXPECT_DOUBLE_EQ(open.Stored(k::kTsTestSamples), 5.0);
    }
}

// "Testing" chosen with no testing predictions stored holds back a tenth of
// the series, at most 10, and the testing predictions take their up-down.
TEST_F(SettingsNumberBoxes, SwitchingToTestingShowsATenthOfTheSeries)
{
    for (const auto& [records, shown] : {std::pair{57, "6"}, std::pair{250, "10"}}) {
        SCOPED_TRACE(records);
        auto run = MakeRun(TimeSeries, {{k::kTsIsTesting, 0}, {k::kTsTestSamples, 0}, {k::kTsEmbeddDim, 3}});
        auto series = std::make_shared<FakeDataSet>();
        series->Columns = {std::vector<double>(static_cast<size_t>(records), 1.0)};
        run->DataSets[2] = series;
        run->Params.Put(QLatin1String(k::kTestSamples), static_cast<qlonglong>(records), kParamLong);
        Panel open(run);
        EXPECT_FALSE(open.Box(k::kTsTestSamples)->isEnabled());
        Choose(open.panel.findChild<QComboBox*>(QLatin1String(k::kTsIsTesting)), 1);
        EXPECT_EQ(open.Shown(k::kTsTestSamples).toStdString(), shown);
        EXPECT_DOUBLE_EQ(open.Stored(k::kTsTestSamples), QString::fromLatin1(shown).toDouble());
        EXPECT_TRUE(open.Box(k::kTsTestSamples)->isEnabled());
        // Its up-down stops at 1 in testing mode.
        for (int i = 0; i < 12; ++i)
            open.Arrow(k::kTsTestSamples, false)->click();
        EXPECT_EQ(open.Shown(k::kTsTestSamples), QStringLiteral("1"));
        EXPECT_TRUE(m_prompts.isEmpty()) << m_prompts.value(0).toStdString();
    }
}

// The predictor variable's up-down steps among the inputs and goes with its
// row.
TEST_F(SettingsNumberBoxes, ThePredictorIndexHasItsUpDown)
{
    auto run = MakeRun(FunctionFinding, {{k::kErrorType, 8 /* RSE */},
                                         {k::kRelativeSimpleModel, kPredictorVariableModel},
                                         {k::kPredictorVariableIndex, 1}});
    auto training = std::make_shared<FakeDataSet>();
    training->Columns = {{1, 2}, {1, 2}, {1, 2}, {1, 2}};
    training->Terminals = 3;
    run->DataSets[1] = training;
    Panel open(run);
    open.panel.Tabs()->setCurrentIndex(FitnessPage);
    QToolButton* up = open.Arrow(k::kPredictorVariableIndex, true);
    ASSERT_NE(up, nullptr);
    EXPECT_TRUE(up->isVisible());
    EXPECT_TRUE(up->isEnabled());
    up->click();
    EXPECT_EQ(open.Shown(k::kPredictorVariableIndex), QStringLiteral("2"));
    up->click();
    EXPECT_EQ(open.Shown(k::kPredictorVariableIndex), QStringLiteral("2"));
    EXPECT_DOUBLE_EQ(open.Stored(k::kPredictorVariableIndex), 2.0);
    open.Arrow(k::kPredictorVariableIndex, false)->click();
    EXPECT_DOUBLE_EQ(open.Stored(k::kPredictorVariableIndex), 1.0);
    // Another reference model: no predictor row, arrows included.
    Choose(open.panel.findChild<QComboBox*>(QLatin1String(k::kRelativeSimpleModel)), 0);
    EXPECT_FALSE(open.Box(k::kPredictorVariableIndex)->isVisible());
    EXPECT_FALSE(up->isVisible());
}

// "Edit Custom Fitness..." stands on the page whatever the fitness function;
// pressed while another one is chosen it chooses "Custom" first, and the
// editor opens over the page that shows it. Closing the editor without
// saving keeps "Custom". The fitness page restored with status 11 does the
// same.
TEST_F(SettingsNumberBoxes, EditCustomFitnessChoosesCustomFirst)
{
    for (const bool fromStatus : {false, true}) {
        SCOPED_TRACE(fromStatus ? "status 11" : "button");
        auto run = MakeRun(FunctionFinding, {{k::kErrorType, 5 /* MSE */}});
        Panel open(run);
        open.panel.Tabs()->setCurrentIndex(FitnessPage);
        auto* button = open.panel.findChild<QPushButton*>(QStringLiteral("cmdCustomFitness"));
        auto* list = open.panel.findChild<QComboBox*>(QLatin1String(k::kErrorType));
        ASSERT_TRUE(button && list);
        EXPECT_TRUE(button->isVisible());
        EXPECT_TRUE(button->isEnabled());
        long shownWhileOpen = -1;
        bool opened = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                opened = true;
                shownWhileOpen = list->currentData().toLongLong();
                dialog->reject();
            }
        });
        watch.start(10);
        if (fromStatus) {
            QString status = QString::number(ctlSettings::CustomFitnessStatus);
            open.panel.Restore(nullptr, run, status);
            EXPECT_EQ(status, QStringLiteral("1"));
            for (int i = 0; i < 200 && !opened; ++i)
                QApplication::processEvents(QEventLoop::AllEvents, 20);
        } else {
            button->click();
        }
        watch.stop();
        EXPECT_TRUE(opened);
        EXPECT_EQ(shownWhileOpen, 13);
        EXPECT_EQ(list->currentData().toLongLong(), 13);
        EXPECT_DOUBLE_EQ(open.Stored(k::kErrorType), 13.0);
        EXPECT_TRUE(button->isVisible());
    }
}

// The captions of the Numerical Constants page and of the random-constant
// rates are greyed while the constants are off and shown while they are on,
// also beside the controls logic synthesis keeps disabled; every other label
// is greyed with its box.
TEST_F(SettingsNumberBoxes, LabelsGoWithTheConstantsSwitch)
{
    const auto labelOf = [](QWidget& panel, QWidget* control) -> QLabel* {
        for (QLabel* label : panel.findChildren<QLabel*>())
            if (label->buddy() == control)
                return label;
        return nullptr;
    };
    for (const long category : {LogicSynthesis, FunctionFinding}) {
        SCOPED_TRACE(category);
        auto run = MakeRun(category, {{k::kNCuse, 0}, {k::kACIEnabled, 0}});
        Panel open(run);
        const std::vector<QWidget*> controls = {
            open.Box(k::kNCnumconsts), open.Box(k::kNClbound),
            open.Box(k::kNCubound),    open.Box(k::kNCConstantFineTuning),
            open.Box(k::kNCmutation),  open.panel.findChild<QComboBox*>(QLatin1String(k::kNCtype))};
        for (QWidget* control : controls) {
            ASSERT_NE(labelOf(open.panel, control), nullptr) << control->objectName().toStdString();
            EXPECT_FALSE(labelOf(open.panel, control)->isEnabled()) << control->objectName().toStdString();
        }
        EXPECT_FALSE(labelOf(open.panel, open.Box(k::kACIGenerations))->isEnabled());
        EXPECT_TRUE(labelOf(open.panel, open.Box(k::kGenes))->isEnabled());
        open.panel.Tabs()->setCurrentIndex(ConstantsPage);
        open.panel.findChild<QCheckBox*>(QLatin1String(k::kNCuse))->click();
        for (QWidget* control : controls)
            EXPECT_TRUE(labelOf(open.panel, control)->isEnabled()) << control->objectName().toStdString();
    }
}

// A right click on the Genetic Operators page opens its rates menu: the rate
// being typed is taken first, with the rules of leaving its box, so the copy
// holds what the box shows. The page's headings are bold in their colour.
TEST_F(SettingsNumberBoxes, TheRatesMenuTakesTheRateBeingTyped)
{
    auto run = MakeRun(FunctionFinding, {});
    Panel open(run);
    open.panel.Tabs()->setCurrentIndex(OperatorsPage);
    QWidget* page = open.panel.findChild<QWidget*>(QStringLiteral("picGenOperators"));
    ASSERT_NE(page, nullptr);
    for (const char* name : {"lblGeneOps24", "Label3"}) {
        auto* heading = page->findChild<QLabel*>(QLatin1String(name));
        ASSERT_NE(heading, nullptr) << name;
        EXPECT_TRUE(heading->isVisible()) << name;
        EXPECT_TRUE(heading->font().bold()) << name;
        EXPECT_EQ(heading->palette().color(QPalette::WindowText), QColor(0x80, 0x40, 0x00)) << name;
    }
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("lblGeneOps24"))->text(), QStringLiteral("Strategy:"));
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("Label3"))->text(), QStringLiteral("Random Numerical Constants:"));

    QLineEdit* mutation = open.Box(k::kMutation);
    ASSERT_NE(mutation, nullptr);
    mutation->setFocus();
    mutation->setText(QStringLiteral("5"));
    QApplication::clipboard()->clear();
    QStringList offered;
    QTimer::singleShot(0, [&offered] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction* action : menu->actions())
            offered << action->text();
        for (QAction* action : menu->actions())
            if (action->text() == QStringLiteral("Copy All Rates"))
                action->trigger();
        menu->close();
    });
    emit page->customContextMenuRequested(QPoint(5, 5));
    EXPECT_EQ(offered, QStringList({QStringLiteral("Copy All Rates"), QStringLiteral("Paste All Rates")}));
    // Mutation is one of the eight rates held within 0 and 1.
    EXPECT_EQ(mutation->text(), QStringLiteral("1"));
    EXPECT_DOUBLE_EQ(open.Stored(k::kMutation), 1.0);
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith(QStringLiteral("Mutation:\t1\r\n")))
        << QApplication::clipboard()->text().left(40).toStdString();
}
