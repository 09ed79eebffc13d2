/*
 * Drives a ModelSelector against a fake run and checks what its number box, up-down, label and
 * read-out show. Selector builds a run with one model for each R-square given, then hooks up a
 * signal counter and calls Init. The tests act through box text, key events, the up-down or the
 * Goto calls, then compare History.Current for the model chosen, Sets for how often the run was
 * switched and Changes for how often ModelChanged was raised. Positions in the history count from
 * 1, with 0 for no current model, while model ids start at 101, so a mix-up of the two shows.
 */
#include "library/charts/ModelSelector.h"
#include "library/foundation/LibraryServices.h"
#include "support/LayoutChecks.h"
#include "support/NullCoreObjects.h"

#include "interfaces/IStateManager.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include <gtest/gtest.h>

using chartsui::ModelSelector;
using foundation::LibraryServices;

namespace {

// Gives back the figures it was built with; whatever is not overridden here keeps the behaviour of
// NullModel.
class FakeModel final : public NullModel {
public:
    FakeModel(long id, double rSquare, double accuracy) : m_id(id), m_rSquare(rSquare), m_accuracy(accuracy) {}
    long Index() const override { return m_id; }
    bool IsValid() const override { return true; }
    double TrainingRSquare() const override { return m_rSquare; }
    double TrainingAccuracy() const override { return m_accuracy; }

private:
    long m_id;
    double m_rSquare;
    double m_accuracy;
};

// A model history of models with ids 101, 102, ...; counts how often the
// current model is set.
class FakeHistory final : public NullModelHistory {
public:
    std::vector<std::shared_ptr<IModel>> Models;
    long Current = 0;
    int Sets = 0;

    long Count() const override { return long(Models.size()); }
    // Positions start at 1, so position 1 is Models[0]. Position 0 or one past the end makes at()
    // throw.
    std::shared_ptr<IModel> Item(long position) const override { return Models.at(std::size_t(position - 1)); }
    bool HasCurrentModel() const override { return Current > 0; }
    std::shared_ptr<IModel> CurrentModel() const override { return Current > 0 ? Item(Current) : nullptr; }
    long CurrentIndex() const override { return Current; }
    void SetCurrentIndex(long position) override
    {
        // Called for its range check alone: a bad position throws before Current or Sets has
        // changed.
        Models.at(std::size_t(position - 1));
        Current = position;
        ++Sets;
    }
    // Both Goto calls go through SetCurrentIndex, so Sets counts a switch whichever way it was
    // asked for.
    void GotoIndex(long position) override { SetCurrentIndex(position); }
    void GotoModelId(long modelId) override
    {
        // With ids from 101, id 104 is found at i = 3 and becomes position 4. An id that is not in
        // the history changes nothing.
        for (std::size_t i = 0; i < Models.size(); ++i)
            if (Models[i]->Index() == modelId)
                SetCurrentIndex(long(i) + 1);
    }
};

class FakeRun final : public NullRun {
public:
    FakeRun(long category, std::vector<double> rSquares, long current) : m_category(category)
    {
        // The accuracies rise by half a point from 90: 90, 90.5, 91 and so on. The first model's
        // 90 is the figure behind the "90%" read-outs further down.
        for (std::size_t i = 0; i < rSquares.size(); ++i)
            History.Models.push_back(std::make_shared<FakeModel>(101 + long(i), rSquares[i], 90.0 + double(i) / 2));
        // Written directly and not through SetCurrentIndex, so that Sets still starts at 0.
        History.Current = current;
    }
    long ProblemCategory() const override { return m_category; }
    // The pointer leads into this object, so it is good only as long as the run lives.
    IModelHistory* Models() override { return &History; }
    bool HasModels() const override { return History.Count() > 0; }

    FakeHistory History;

private:
    long m_category;
};

// Keeps the names given to ApplyState in the order of the calls, so a test can compare the whole
// sequence; the other calls do nothing.
class RecordingStates final : public IStateManager {
public:
    void Init(IConfiguration*) override {}
    void Register(IStateConsumer*) override {}
    void Unregister(IStateConsumer*) override {}
    void ApplyState(const QString& name) override { Applied << name; }
    long CommandState(long) const override { return -1; }
    QStringList Applied;
};

// Sends one key press per character, with the character as text and 0 as key code. sendEvent
// delivers before it returns, so the box can be checked straight after, and the event may live on
// the stack.
void Type(QWidget& box, const QString& text)
{
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&box, &press);
    }
}

// The counterpart of Type for keys that carry no text, such as Return: only the key code is set.
void Press(QWidget& box, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&box, &press);
}

// Run is declared before Control and so outlives it when the fixture is destroyed. The lambda
// holds this, which is sound because a widget member keeps the fixture from being copied or moved.
struct Selector {
    std::shared_ptr<FakeRun> Run;
    ModelSelector Control;
    int Changes = 0;

    Selector(long category, std::vector<double> rSquares, long current)
        : Run(std::make_shared<FakeRun>(category, std::move(rSquares), current))
    {
        // Connected before Init, so that a ModelChanged raised by Init itself would be counted;
        // the first test expects none.
        QObject::connect(&Control, &ModelSelector::ModelChanged, [this] { ++Changes; });
        Control.Init(Run);
    }
    QLineEdit& Box() { return *Control.NumberBox(); }
};

// The third value has more decimals than the default six digits, so a read-out of model 3 shows
// the rounding.
const std::vector<double> kFiveModels{0.5, 0.6, 0.123456789, 0.8, 0.9};

} // namespace

TEST(ModelSelector, InitShowsTheCurrentModelAndTheRange)
{
    Selector s(0, kFiveModels, 3);
    EXPECT_EQ(s.Box().text(), QStringLiteral("3"));
    EXPECT_EQ(s.Control.UpDown()->minimum(), 1);
    EXPECT_EQ(s.Control.UpDown()->maximum(), 5);
    EXPECT_EQ(s.Control.UpDown()->value(), 3);
    EXPECT_EQ(s.Control.Label()->text(), QStringLiteral("Model*:"));
    EXPECT_EQ(s.Control.Label()->toolTip(), QStringLiteral("Total models: 5"));
    // Digits left at 0 become 6 at the first Init.
    EXPECT_EQ(s.Control.RSquareNumDigits(), 6);
    EXPECT_EQ(s.Control.ReadOut()->text(), QStringLiteral("0.123457"));
    EXPECT_EQ(s.Control.ReadOut()->toolTip(), QStringLiteral("Training R-square of the active model."));
    EXPECT_TRUE(s.Control.ReadOut()->isReadOnly());
    // Init only shows the model the run already has: it raises no signal and does not set the
    // current model again.
    EXPECT_EQ(s.Changes, 0);
    EXPECT_EQ(s.Run->History.Sets, 0);
}

// The label's text fits beside the boxes in the font in use: the number box
// does not cover it, and the read-out keeps the rest of the width.
TEST(ModelSelector, LabelIsNotCoveredByTheNumberBox)
{
    Selector s(0, kFiveModels, 3);
    QLabel* label = s.Control.Label();
    // Measured in the label's own font, so the test holds whatever font the platform picks.
    const int needed = label->fontMetrics().horizontalAdvance(label->text());
    EXPECT_GE(s.Box().geometry().left(), label->geometry().left() + needed);
    EXPECT_GE(label->geometry().width(), needed);
    EXPECT_GE(s.Control.UpDown()->geometry().left(), s.Box().geometry().right());
    EXPECT_GE(s.Control.ReadOut()->geometry().left(), s.Control.UpDown()->geometry().right());
    s.Control.show();
    s.Control.resize(260, 22);
    // QRect::right() is left + width - 1, so 259 means the read-out ends flush with a control 260
    // wide.
    EXPECT_EQ(s.Control.ReadOut()->geometry().right(), 259);
}

TEST(ModelSelector, TypingBeyondTheRangeIsCorrectedAndEnterAppliesIt)
{
    Selector s(0, kFiveModels, 3);
    s.Box().clear(); // an empty box is refilled with "1"
    EXPECT_EQ(s.Box().text(), QStringLiteral("1"));
    // Selects the "1" so that the typed 9 replaces it; 9 is above the five models and is cut to 5.
    s.Box().selectAll();
    Type(s.Box(), QStringLiteral("9"));
    EXPECT_EQ(s.Box().text(), QStringLiteral("5"));
    EXPECT_EQ(s.Changes, 0); // typing alone applies nothing
    EXPECT_EQ(s.Run->History.Current, 3);
    Press(s.Box(), Qt::Key_Return);
    EXPECT_EQ(s.Run->History.Current, 5);
    EXPECT_EQ(s.Changes, 1);
    EXPECT_EQ(s.Control.UpDown()->value(), 5);
    EXPECT_EQ(s.Control.ReadOut()->text(), QStringLiteral("0.9"));
    // Number box and up-down must be usable again once the change has been applied.
    EXPECT_TRUE(s.Box().isEnabled());
    EXPECT_TRUE(s.Control.UpDown()->isEnabled());
    // Enter again on the current number raises nothing.
    Press(s.Box(), Qt::Key_Enter);
    EXPECT_EQ(s.Changes, 1);
    EXPECT_EQ(s.Run->History.Sets, 1);
}

TEST(ModelSelector, BoxValidationTable)
{
    // With five models the range is 1 to 5. "2.4" lies inside it and stays as typed, "1e1" ends at
    // 5 as the number 10 would, and text that is no number becomes "1".
    const struct {
        const char* typed;
        const char* shown;
    } cases[] = {
        {"4", "4"}, {"5", "5"},  {"6", "5"},   {"500", "5"}, {"2.4", "2.4"},
        {"0", "1"}, {"-3", "1"}, {"abc", "1"}, {"", "1"},    {"1e1", "5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Selector s(0, kFiveModels, 3);
        // setText does not pass through the key events, so texts that typing would not let in
        // still reach the validation.
        s.Box().setText(QString::fromLatin1(c.typed));
        EXPECT_EQ(s.Box().text(), QString::fromLatin1(c.shown));
    }
}

TEST(ModelSelector, KeysOtherThanNumberKeysAreDropped)
{
    Selector s(0, kFiveModels, 3);
    // With all text selected, an accepted "x" would replace the "3", so an unchanged box shows
    // that the key was dropped.
    s.Box().selectAll();
    Type(s.Box(), QStringLiteral("x"));
    EXPECT_EQ(s.Box().text(), QStringLiteral("3"));
    // The dropped key leaves the selection in place, which is why the 4 replaces the 3 and does
    // not join it.
    Type(s.Box(), QStringLiteral("4"));
    EXPECT_EQ(s.Box().text(), QStringLiteral("4"));
}

TEST(ModelSelector, UpDownAndGotoNextPreviousApplyAsUserChanges)
{
    Selector s(0, kFiveModels, 4);
    s.Control.UpDown()->stepUp();
    EXPECT_EQ(s.Run->History.Current, 5);
    EXPECT_EQ(s.Box().text(), QStringLiteral("5"));
    EXPECT_EQ(s.Changes, 1);
    s.Control.GotoNext(); // already at the last model
    EXPECT_EQ(s.Run->History.Current, 5);
    EXPECT_EQ(s.Changes, 1);
    s.Control.GotoPrevious();
    EXPECT_EQ(s.Run->History.Current, 4);
    EXPECT_EQ(s.Box().text(), QStringLiteral("4"));
    EXPECT_EQ(s.Changes, 2);

    // The same limit at the lower end: from position 1 a step back changes nothing and raises
    // nothing.
    Selector first(0, kFiveModels, 1);
    first.Control.GotoPrevious();
    EXPECT_EQ(first.Run->History.Current, 1);
    EXPECT_EQ(first.Changes, 0);
    first.Control.GotoNext();
    EXPECT_EQ(first.Run->History.Current, 2);
    EXPECT_EQ(first.Changes, 1);
}

TEST(ModelSelector, RefreshAppliesATypedNumber)
{
    Selector s(0, kFiveModels, 1);
    // Setting the text alone does not switch the model; Refresh does, and it counts as a user
    // change.
    s.Box().setText(QStringLiteral("4"));
    s.Control.Refresh();
    EXPECT_EQ(s.Run->History.Current, 4);
    EXPECT_EQ(s.Control.UpDown()->value(), 4);
    EXPECT_EQ(s.Changes, 1);
}

TEST(ModelSelector, GotoCallsChangeTheModelWithoutModelChanged)
{
    Selector s(0, kFiveModels, 1);
    s.Control.GotoModelByIndex(2);
    EXPECT_EQ(s.Run->History.Current, 2);
    EXPECT_EQ(s.Box().text(), QStringLiteral("2"));
    EXPECT_EQ(s.Control.ReadOut()->text(), QStringLiteral("0.6"));
    // Takes a model id where GotoModelByIndex takes a position: 104 is the fourth model.
    s.Control.GotoModel(104);
    EXPECT_EQ(s.Run->History.Current, 4);
    EXPECT_EQ(s.Control.UpDown()->value(), 4);
    // Writing the field tells the selector nothing, so its box is out of date until GotoCurrent
    // reads the run again.
    s.Run->History.Current = 5; // changed elsewhere
    s.Control.GotoCurrent();
    EXPECT_EQ(s.Box().text(), QStringLiteral("5"));
    EXPECT_EQ(s.Changes, 0);
}

TEST(ModelSelector, ReadOutByCategoryAndSentinel)
{
    // The order of the checks shows in the table. An R-square of -11111 gives " --" even in
    // category 1, which otherwise shows accuracy, while -1 does not keep category 4 from showing
    // it. In category 0, -1 and -200 share a tip but differ in text.
    const struct {
        const char* name;
        long category;
        double rSquare;
        const char* text;
        const char* tip;
    } cases[] = {
        {"function finding", 0, 0.75, "0.75", "Training R-square of the active model."},
        {"time series rounds to six places", 2, 0.9999996, "1", "Training R-square of the active model."},
        {"calculation errors", 0, -11111, " --", "Calculation errors."},
        {"calculation errors in classification", 1, -11111, " --", "Calculation errors."},
        {"undefined -1", 0, -1, " --", "UNDEFINED"},
        {"undefined -200", 0, -200, "UNDEFINED", "UNDEFINED"},
        {"classification shows accuracy", 1, 0.75, "90%", "Training Accuracy of the active model."},
        {"logic synthesis shows accuracy", 3, 0.75, "90%", "Training Accuracy of the active model."},
        {"logistic regression shows accuracy", 4, -1, "90%", "Training Accuracy of the active model."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Selector s(c.category, {c.rSquare}, 1);
        EXPECT_EQ(s.Control.ReadOut()->text(), QString::fromLatin1(c.text));
        EXPECT_EQ(s.Control.ReadOut()->toolTip(), QString::fromLatin1(c.tip));
    }
    Selector digits(0, {0.123456789}, 1);
    digits.Control.SetRSquareNumDigits(3);
    // Has the read-out written again, now with three digits: 0.123456789 becomes 0.123.
    digits.Control.GotoCurrent();
    EXPECT_EQ(digits.Control.ReadOut()->text(), QStringLiteral("0.123"));
}

TEST(ModelSelector, RunWithoutModelsDisablesUntilTheHostEnables)
{
    auto empty = std::make_shared<FakeRun>(0, std::vector<double>{}, 0);
    ModelSelector control;
    control.Init(empty);
    EXPECT_EQ(control.NumberBox()->text(), QStringLiteral("--"));
    EXPECT_EQ(control.ReadOut()->text(), QStringLiteral("--"));
    EXPECT_FALSE(control.Enabled());
    EXPECT_FALSE(control.NumberBox()->isEnabled());
    EXPECT_FALSE(control.UpDown()->isEnabled());

    // A later Init with models fills in the number but leaves the control disabled, so a host that
    // reuses a selector must enable it itself.
    control.Init(std::make_shared<FakeRun>(0, kFiveModels, 2));
    EXPECT_EQ(control.NumberBox()->text(), QStringLiteral("2"));
    EXPECT_FALSE(control.Enabled());
    control.SetEnabled(true);
    EXPECT_TRUE(control.NumberBox()->isEnabled());
    EXPECT_TRUE(control.Label()->isEnabled());
    EXPECT_TRUE(control.ReadOut()->isEnabled());
}

TEST(ModelSelector, AChangeMadeWhileOneIsAppliedIsRefused)
{
    Selector s(0, kFiveModels, 1);
    // This handler runs inside the change to model 2 and asks for the next one. Were that let
    // through, the run would move on to 3 and the signal would be raised again, so the counts of 1
    // show the refusal.
    QObject::connect(&s.Control, &ModelSelector::ModelChanged, [&] { s.Control.GotoNext(); });
    s.Box().setText(QStringLiteral("2"));
    s.Control.Refresh();
    EXPECT_EQ(s.Changes, 1);
    EXPECT_EQ(s.Run->History.Current, 2);
    EXPECT_EQ(s.Run->History.Sets, 1);
}

TEST(ModelSelector, AppliedChangeUpdatesTheCommandStates)
{
    RecordingStates states;
    LibraryServices::SetStateManager(&states);
    Selector s(0, kFiveModels, 1);
    s.Control.GotoNext();
    // The state manager is reached through a global setting and states is a local, so it must be
    // taken out before the test ends or later tests would meet a dangling pointer.
    LibraryServices::SetStateManager(nullptr);
    EXPECT_EQ(states.Applied, (QStringList{"FileOpen", "ModelReady", "NoTestingSet"}));
}

TEST(ModelSelector, BackColorAndResize)
{
    ModelSelector control;
    control.SetBackColor(QColor(0xE8, 0xE9, 0xEE));
    EXPECT_EQ(control.BackColor(), QColor(0xE8, 0xE9, 0xEE));
    EXPECT_EQ(control.Label()->palette().color(QPalette::Window), QColor(0xE8, 0xE9, 0xEE));
    control.show();
    control.resize(300, 22);
    // Lets waiting layout and paint events run before the geometry is read.
    QApplication::processEvents();
    EXPECT_EQ(control.ReadOut()->geometry().right() + 1, 300);
}

// The control's own size: room for the label, the number box, the up-down
// and the read-out's figure; its least size keeps the model's number and
// the up-down. A host's width between the two shows no read-out rather
// than a figure in part.
TEST(ModelSelector, ItsSizeHoldsItsPartsAndTheReadOutShowsWholeOrNotAtAll)
{
    // A short figure, 0.5, and one that fills all six decimals, 0.123457, because the room needed
    // depends on the text shown.
    for (const char* figure : {"short", "long"}) {
        SCOPED_TRACE(figure);
        Selector s(0, {QLatin1String(figure) == QLatin1String("long") ? 0.123456789 : 0.5}, 1);
        ModelSelector& control = s.Control;
        control.show();
        const QSize hint = control.sizeHint(), least = control.minimumSizeHint();
        EXPECT_GE(least.width(), control.UpDown()->geometry().right() + 1) << "the up-down is cut";
        EXPECT_GE(least.height(), control.NumberBox()->geometry().bottom() + 1) << "the number box is cut";
        const int text = control.ReadOut()->fontMetrics().horizontalAdvance(control.ReadOut()->text());
        // The last width gives the read-out only half its figure: with a text 50 pixels wide it is
        // the least width plus 25, and the read-out must then be hidden.
        const struct {
            const char* name;
            int width;
            bool readOut;
        } widths[] = {{"the size hint", hint.width(), true},
                      {"wider", hint.width() + 40, true},
                      {"the least size", least.width(), false},
                      {"the read-out cut in part", least.width() + text / 2, false}};
        for (const auto& w : widths) {
            SCOPED_TRACE(w.name);
            control.resize(w.width, hint.height());
            QApplication::processEvents();
            QLineEdit* readOut = control.ReadOut();
            EXPECT_EQ(readOut->isVisible(), w.readOut);
            if (readOut->isVisible()) {
                EXPECT_LE(readOut->geometry().right(), control.width() - 1);
                EXPECT_LE(text, layoutchecks::TextRoom(*readOut)) << readOut->text().toStdString();
            }
        }
    }
}
