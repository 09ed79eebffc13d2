// After a run, a value typed into a box of the Settings panel: a value the
// box refuses is refused before anything is asked, so the run history
// stays; a new rounding threshold asks nothing and keeps the history; a
// valid new window asks, and Yes deletes the models.
#include "JourneyFixture.h"

#include "interfaces/CommandIds.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "library/foundation/RunHelper.h"
#include "platform/core/runfile/ThresholdTypes.h"
#include "platform/core/runfile/keys/Fitness.h"
#include "platform/core/runfile/keys/General.h"
#include "shell/BaseChild.h"
#include "shell/MainForm.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

namespace journeys {
namespace {

constexpr long kYes = 6;

class SettingsQuestionsJourney : public JourneyFixture {
protected:
    QLineEdit* Box(shell::BaseChild* window, const char* key) const
    {
        QWidget* panel = VisiblePanel(window);
        return panel ? panel->findChild<QLineEdit*>(QLatin1String(key)) : nullptr;
    }
    // Clicks into the box of the visible Settings panel, then types `value`
    // over its text and presses Enter, each key to the widget with the focus.
    void TypeInto(shell::BaseChild* window, const char* key, const QString& value)
    {
        QLineEdit* box = Box(window, key);
        ASSERT_NE(box, nullptr) << key;
        ASSERT_TRUE(box->isVisible() && box->isEnabled()) << key;
        Shell().Form()->activateWindow();
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, box->rect().center());
        QWidget* focus = QApplication::focusWidget();
        ASSERT_EQ(focus, box) << "the click left the focus elsewhere";
        QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(focus, value);
        QTest::keyClick(focus, Qt::Key_Return);
        QApplication::processEvents();
    }
    static long Models(IRun& run) { return run.Models() ? run.Models()->Count() : 0; }
    static double Stored(IRun& run, const char* key)
    {
        return foundation::RunHelper::GetParam(QLatin1String(key), &run, -1).toDouble();
    }
    static QStringList Said()
    {
        QStringList texts;
        for (const auto& prompt : Shell().m_prompts)
            texts << prompt.Text;
        return texts;
    }
};

TEST_F(SettingsQuestionsJourney, AWindowRefusedCostsTheHistoryNothingAndAValidOneAsksFirst)
{
    shell::BaseChild* window = OpenSample(QStringLiteral("Sunspots.gep"));
    ASSERT_NE(window, nullptr);
    const auto run = RunOf(window);
    ASSERT_TRUE(Evolve(window, QStringLiteral("10")));
    const long models = Models(*run);
    ASSERT_GT(models, 0);
    ASSERT_TRUE(Shell().ClickMenu(cmd::kTimeSeriesSettings));
    const double embedding = Stored(*run, runfile::keys::kTsEmbeddDim);
    ASSERT_GT(embedding, 1);

    // 0 is refused at once: no question, the models stay, the box shows the
    // stored value again.
    Shell().m_prompts.clear();
    Shell().m_answers = {kYes}; // a question would be answered Yes
    TypeInto(window, runfile::keys::kTsEmbeddDim, QStringLiteral("0"));
    EXPECT_EQ(Said(), QStringList{QStringLiteral("Invalid Embedding Dimension.")});
    EXPECT_EQ(Models(*run), models) << "the history went for a value that was refused";
    EXPECT_EQ(Stored(*run, runfile::keys::kTsEmbeddDim), embedding);
    ASSERT_NE(Box(window, runfile::keys::kTsEmbeddDim), nullptr);
    EXPECT_EQ(Box(window, runfile::keys::kTsEmbeddDim)->text(), QString::number(embedding));

    // A window the records allow asks first; Yes deletes the models and the
    // value is taken.
    Shell().m_prompts.clear();
    Shell().m_answers = {kYes};
    const QString smaller = QString::number(embedding - 1);
    TypeInto(window, runfile::keys::kTsEmbeddDim, smaller);
    ASSERT_EQ(Said().size(), 1) << Said().join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(Said().front().startsWith(QStringLiteral("If you change the Embedding Dimension all the")))
        << Said().front().toStdString();
    EXPECT_EQ(Models(*run), 0);
    EXPECT_EQ(Stored(*run, runfile::keys::kTsEmbeddDim), embedding - 1);
    EXPECT_EQ(Box(window, runfile::keys::kTsEmbeddDim)->text(), smaller);
}

TEST_F(SettingsQuestionsJourney, ANewRoundingThresholdAsksNothingAndKeepsTheHistory)
{
    shell::BaseChild* window = OpenSample(QStringLiteral("BreastCancer.gep"));
    ASSERT_NE(window, nullptr);
    const auto run = RunOf(window);
    ASSERT_TRUE(Evolve(window, QStringLiteral("10")));
    const long models = Models(*run);
    ASSERT_GT(models, 0);
    ASSERT_TRUE(Shell().ClickMenu(cmd::kFitnessFunction));
    QWidget* panel = VisiblePanel(window);
    ASSERT_NE(panel, nullptr);

    // The threshold is typed under the kind "User Defined".
    auto* kind = panel->findChild<QComboBox*>(QLatin1String(runfile::keys::kThresholdType));
    ASSERT_NE(kind, nullptr);
    const int userDefined = kind->findData(QVariant::fromValue(qlonglong{runfile::thresholdtype::kUserDefined}));
    ASSERT_GE(userDefined, 0);
    Shell().m_prompts.clear();
    Shell().m_answers = {kYes}; // a question would be answered Yes
    if (kind->currentIndex() != userDefined) {
        kind->setCurrentIndex(userDefined);
        emit kind->activated(userDefined);
    }
    TypeInto(window, runfile::keys::kThreshold, QStringLiteral("0.6"));
    EXPECT_TRUE(Said().isEmpty()) << Said().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(Models(*run), models) << "the history went for a new threshold";
    EXPECT_DOUBLE_EQ(Stored(*run, runfile::keys::kThreshold), 0.6);
    ASSERT_NE(Box(window, runfile::keys::kThreshold), nullptr);
    EXPECT_EQ(Box(window, runfile::keys::kThreshold)->text(), QStringLiteral("0.6"));
}

} // namespace
} // namespace journeys
