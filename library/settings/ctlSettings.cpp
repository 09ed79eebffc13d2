/*
 * Shows a run's settings on four tabbed pages and passes the user's edits to a presenter, which
 * holds the values and decides what is shown, enabled or locked. The page builders file their
 * controls by settings key in m_controls, with labels and arrows beside them. An edit goes to the
 * presenter, and Show then redraws the whole panel from it, since one value can change others. A
 * change of run goes through SetRun, FillLists and Show, in that order. The flags m_showing and
 * m_committing and the presenter's suspended state keep redraws and nested events from counting as
 * edits. Requests for the host leave through Raise.
 */
#include "library/settings/ctlSettings.h"
#include "library/foundation/StateHelper.h"
#include "library/functions/frmCustomFitnessFunction.h"
#include "interfaces/MrvnError.h"

#include "interfaces/IEventArgs.h"
#include "interfaces/IRun.h"
#include "interfaces/IPanelHost.h"
#include "interfaces/HubEvents.h"
#include "interfaces/IHub.h"
#include "library/foundation/ClipBoardHelpers.h"
#include "library/foundation/LibraryServices.h"
#include "library/foundation/UpDownField.h"
#include "library/foundation/RegistryLib.h"
#include "library/foundation/RunHelpersLib.h"
#include "library/foundation/TextBoxWidth.h"
#include "library/foundation/UserPromptLib.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/core/runfile/keys/Fitness.h"
#include "platform/core/runfile/keys/General.h"
#include "platform/core/runfile/keys/Operators.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/shellbase/ScopeGuard.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QFocusEvent>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <tuple>

namespace settings {
namespace {

namespace k = runfile::keys;
namespace ks = runfile::keys;

// Second argument of the ShowMsgBox event in AskYesNo. The host puts its answer in the third
// argument, where only kAnswerYes counts as consent.
constexpr int kMessageYesNoQuestion = 36;
constexpr long kAnswerYes = 6;

// Caption i belongs to history option i + 1, so the order here fixes the meaning of each button.
// The doubled ampersand shows as a single one, because Qt reads a lone ampersand in a button text
// as a shortcut marker.
const char* const kHistoryCaptions[5] = {"Keep Best Model Only", "Keep Current History Only",
                                         "Keep && Append Best Models Only", "Append Optimization Histories",
                                         "Append Compatible Histories"};

// The colour of the Genetic Operators page's headings.
const QColor kHeadingColour(0x80, 0x40, 0x00);

// The widest figure a number box usually holds: the smallest preset rate.
const QString kWidestUsualFigure = QStringLiteral("0.000085");

// The scroll area takes ownership of the page, and the tab widget takes ownership of the area when
// the constructor adds it. A resizable widget lets the page fill a large window and scroll only
// when it no longer fits.
QScrollArea* Scrolled(QWidget* page)
{
    auto* area = new QScrollArea;
    area->setWidget(page);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    // The page's controls are the Tab stops, not the area around them.
    area->setFocusPolicy(Qt::NoFocus);
    return area;
}

} // namespace

// The pages are built first, because the rest of the class looks its controls up in the maps they
// fill. The tab signal is connected after the tabs are added: QTabWidget emits currentChanged for
// the first tab it gets, and that must not reach the host as a user's change of page.
ctlSettings::ctlSettings(QWidget* parent) : QWidget(parent), m_tabs(new QTabWidget(this))
{
    setObjectName(QStringLiteral("ctlSettings"));
    m_tabs->setObjectName(QStringLiteral("tcSettings"));
    m_tabs->addTab(Scrolled(BuildGeneralPage()), QStringLiteral("General Settings"));
    m_tabs->addTab(Scrolled(BuildFitnessPage()), QStringLiteral("Fitness Function"));
    m_tabs->addTab(Scrolled(BuildOperatorsPage()), QStringLiteral("Genetic Operators"));
    m_tabs->addTab(Scrolled(BuildConstantsPage()), QStringLiteral("Numerical Constants"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_tabs);

    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        // Restore, ProcessCommand and ProblemCategoryChanged suspend the presenter while they set
        // the tab, so only a page change made outside them raises StatusChanged.
        if (m_presenter.IsSuspended())
            return;
        QVariantList arguments{index};
        Raise(StatusChanged, arguments);
    });

    // Done last, so that the controls exist by the time the presenter has a view to call.
    m_presenter.SetView(this);
}

ctlSettings::~ctlSettings()
{
    // Cut first, so that the presenter no longer calls a panel that is being destroyed.
    m_presenter.SetView(nullptr);
    // A focused box says editingFinished as the panel is torn down.
    for (auto* box : findChildren<QLineEdit*>()) {
        // The boxes are deleted by the QWidget base destructor, when the members of this class are
        // already gone. Without these two calls a late signal or focus event would run a handler
        // that uses the presenter and the maps after their destruction.
        box->disconnect(this);
        box->removeEventFilter(this);
    }
}

// The key filter of the number boxes: a character the box does not take is
// swallowed. Navigation, shortcuts and pasting are not filtered.
bool ctlSettings::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Shift is left out of the mask, so shifted characters are still filtered, while a
        // combination such as Ctrl+V has a modifier and skips both the filter and the length test.
        const auto modifiers = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        const KeyFilter filter = m_presenter.FilterFor(watched->objectName());
        if (!modifiers && filter != KeyFilter::None) {
            // A key press can carry several characters or none. One refused character swallows the
            // whole press, and a key without text passes the loop untouched.
            for (QChar typed : key->text())
                if (!FilterAccepts(filter, typed))
                    return true;
        }
        // A box with a limit takes no further character once full.
        auto limit = m_maxLength.find(watched->objectName());
        // The box's own maximum is not enough, since Show raises it to fit a long text already
        // held. With a limit of 5 and 8 characters held, the box alone would let a deleted
        // character be typed again; here 7 >= 5 refuses it. Selected text is subtracted because
        // typing replaces it: 5 characters with 2 selected count as 3, so the key is taken.
        // Characters below 32, such as Backspace, are not counted as typing.
        auto* box = qobject_cast<QLineEdit*>(watched);
        if (!modifiers && box && limit != m_maxLength.end() && limit->second > 0 && !key->text().isEmpty()
            && key->text().front().unicode() >= 32 && box->text().size() - box->selectedText().size() >= limit->second)
            return true;
    } else if (event->type() == QEvent::FocusOut) {
        // Leaving a box for another control commits what it holds, then
        // applies the rules that hold when a box is left. A question or a
        // menu that takes the focus for a while is no leaving.
        auto* box = qobject_cast<QLineEdit*>(watched);
        // The filter sees the event before the box does. LeaveBox therefore commits first, and the
        // editingFinished that the box emits afterwards finds its text equal to the presenter's
        // and does nothing.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (box && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            LeaveBox(box);
    }
    // FocusOut is passed on even after a commit, because the box needs it to end its own editing
    // state.
    return QWidget::eventFilter(watched, event);
}

// Commits a box that is losing the focus: Edit takes a changed text, then Leave applies the rules
// for leaving, even when the text is unchanged. It does nothing during a redraw, inside another
// commit, without a run, or for a box that is not filed in m_controls.
void ctlSettings::LeaveBox(QLineEdit* box)
{
    if (m_showing || m_committing || m_presenter.IsSuspended() || !m_presenter.Run()
        || !m_controls.count(box->objectName()))
        return;
    m_committing = true;
    // The guard clears the flag on each way out, exceptions included. A flag left set would make
    // the number boxes and their arrows ignore the user from then on.
    const shellbase::ScopeGuard done([this] { m_committing = false; });
    const QString name = box->objectName();
    bool changed = false;
    if (box->text() != m_presenter.Text(name)) {
        m_presenter.Edit(name, box->text());
        changed = true;
    }
    // Leave must stay on the left of the ||. With the operands swapped, a changed text would cut
    // the evaluation short and the leaving rules would not run.
    if (m_presenter.Leave(name) || changed)
        Show();
}

// Gives null for a key without a control. Callers test for that, so the presenter's layout may
// name keys this panel does not show.
QWidget* ctlSettings::ControlFor(const QString& key) const
{
    auto it = m_controls.find(key);
    return it == m_controls.end() ? nullptr : it->second;
}

// Makes a number box, wires it to the presenter and files it under its key. The object name must
// equal the key, because the event filter and LeaveBox find the box's rules and value by that
// name. The label is kept too, so that Show can hide, grey or rename it with the box.
QLineEdit* ctlSettings::AddNumber(QFormLayout* form, const char* key, const QString& caption, bool upDown)
{
    auto* box = new QLineEdit;
    box->setObjectName(QLatin1String(key));
    box->installEventFilter(this);
    // A rate cut to its last digits ("0206" of 0.00206) reads as another
    // number: the box keeps the width of its figure, and in a small window
    // the page scrolls instead.
    foundation::KeepTextWhole(*box, kWidestUsualFigure);
    const QString name = QLatin1String(key);
    connect(box, &QLineEdit::editingFinished, this, [this, box, name] {
        // Comparing with the presenter's text drops repeats: Enter commits and Show writes the
        // accepted text back, so the editingFinished that follows when the focus leaves finds
        // nothing new.
        if (m_showing || m_committing || m_presenter.IsSuspended() || box->text() == m_presenter.Text(name))
            return;
        // The edit may wait for the host (a question, the records of a new
        // time-series window): the focus leaving the box meanwhile is no
        // second edit.
        m_committing = true;
        const shellbase::ScopeGuard done([this] { m_committing = false; });
        m_presenter.Edit(name, box->text());
        Show();
    });
    auto* label = new QLabel(caption);
    label->setBuddy(box);
    if (upDown) {
        // The up-down beside the box: one step a click, the box's own rules.
        // Held down, an arrow steps on; not those of the time series, whose
        // every step has the host form the records anew.
        const bool repeat = name != QLatin1String(k::kTsEmbeddDim) && name != QLatin1String(k::kTsDelayTime)
                            && name != QLatin1String(k::kTsTestSamples);
        const foundation::UpDownField field = foundation::WithUpDown(
            box, name,
            [this, name](int delta) {
                if (m_showing || m_committing || m_presenter.IsSuspended())
                    return;
                m_committing = true;
                const shellbase::ScopeGuard done([this] { m_committing = false; });
                m_presenter.Step(name, delta);
                Show();
            },
            repeat);
        // The arrows are separate widgets beside the box, so Show needs them here to hide and
        // disable them together with it.
        m_upDowns[name].assign(field.Arrows.begin(), field.Arrows.end());
        form->addRow(label, field.Field);
    } else {
        form->addRow(label, box);
    }
    m_controls[name] = box;
    m_labels[name] = label;
    return box;
}

// Makes a check box whose caption is its own, so nothing is filed in m_labels for it; Show allows
// for the missing label.
QCheckBox* ctlSettings::AddCheck(QFormLayout* form, const char* key, const QString& caption)
{
    auto* box = new QCheckBox(caption);
    box->setObjectName(QLatin1String(key));
    const QString name = QLatin1String(key);
    // The toggled signal also fires when code calls setChecked, unlike the lists' activated and
    // the radio buttons' clicked. The m_showing test is thus what stops a redraw from being
    // written back as an edit.
    connect(box, &QCheckBox::toggled, this, [this, name](bool on) {
        if (m_showing || m_presenter.IsSuspended())
            return;
        m_presenter.SetChecked(name, on);
        Show();
    });
    form->addRow(box);
    m_controls[name] = box;
    return box;
}

// Makes a list that starts empty; FillLists adds the entries once the run's category is known.
// What goes to the presenter is the code stored with the entry, not its position, so entries can
// be reordered or differ between categories.
QComboBox* ctlSettings::AddList(QFormLayout* form, const char* key, const QString& caption)
{
    auto* list = new QComboBox;
    list->setObjectName(QLatin1String(key));
    // As wide as its longest entry, filled after the page is first shown,
    // and never narrower: in a small window the page scrolls.
    list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    list->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    const QString name = QLatin1String(key);
    connect(list, &QComboBox::activated, this, [this, list, name](int index) {
        if (m_showing || m_presenter.IsSuspended())
            return;
        m_presenter.SelectCode(name, list->itemData(index).toLongLong());
        Show();
    });
    auto* label = new QLabel(caption);
    label->setBuddy(list);
    form->addRow(label, list);
    m_controls[name] = list;
    m_labels[name] = label;
    return list;
}

// Lays out four groups in two rows of two, with the time series group across both columns below
// them. The empty fourth row takes the spare height, which keeps the groups together at the top.
// The variable form is pointed at a new group each time, so the order of the calls decides which
// group a field lands in.
QWidget* ctlSettings::BuildGeneralPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("picGeneral"));
    auto* grid = new QGridLayout(page);

    auto* population = new QGroupBox(QStringLiteral("Population"));
    auto* form = new QFormLayout(population);
    AddNumber(form, k::kChromosomes, QStringLiteral("Number of Chromosomes:"), true);
    AddNumber(form, k::kHead, QStringLiteral("Head Size:"), true);
    AddNumber(form, k::kGenes, QStringLiteral("Number of Genes:"), true);
    AddList(form, k::kLinkingFunction, QStringLiteral("Linking Function:"));
    grid->addWidget(population, 0, 0);

    auto* sampling = new QGroupBox(QStringLiteral("Sampling:"));
    form = new QFormLayout(sampling);
    AddNumber(form, k::kTrainSamples, QStringLiteral("Training Records:"));
    AddList(form, k::kTrainRowSelection, QStringLiteral("Training Selection:"));
    AddNumber(form, k::kTestSamples, QStringLiteral("Validation/Test Records:"));
    AddList(form, k::kTestRowSelection, QStringLiteral("Validation Selection:"));
    AddCheck(form, ks::kMiniBatchMode, QStringLiteral("Mini-Batch Mode"));
    AddNumber(form, ks::kMiniBatchModePeriod, QStringLiteral("Period:"));
    grid->addWidget(sampling, 0, 1);

    auto* complexity = new QGroupBox(QStringLiteral("Complexity Increase"));
    form = new QFormLayout(complexity);
    AddCheck(form, k::kACIEnabled, QStringLiteral("Enable Complexity Increase"));
    AddNumber(form, ks::kACIGenerations, QStringLiteral("Generations without Change:"), true);
    AddNumber(form, ks::kACICycles, QStringLiteral("Number of Tries:"), true);
    AddNumber(form, k::kACIMaxComplexity, QStringLiteral("Max Complexity (Genes):"), true);
    grid->addWidget(complexity, 1, 0);

    auto* models = new QGroupBox(QStringLiteral("Model Management:"));
    auto* box = new QVBoxLayout(models);
    // Button i, option i + 1 and command CommandFirstHistoryOption + i stand for the same choice:
    // i = 2 is the third caption, option 3 and the first command plus 2. Show, ProcessCommand and
    // HistoryOptionShown count on the same offsets.
    for (int i = 0; i < 5; ++i) {
        m_history[i] = new QRadioButton(QString::fromLatin1(kHistoryCaptions[i]));
        m_history[i]->setObjectName(QStringLiteral("optHistoryType%1").arg(CommandFirstHistoryOption + i));
        connect(m_history[i], &QRadioButton::clicked, this, [this, i] {
            if (m_showing || m_presenter.IsSuspended())
                return;
            m_presenter.SelectHistoryOption(i + 1);
            Show();
        });
        box->addWidget(m_history[i]);
    }
    m_clearHistory = new QPushButton(QStringLiteral("Clear History"));
    m_clearHistory->setObjectName(QStringLiteral("cmdClearHistory"));
    // The button clears nothing itself. It raises HistoryClearRequested for the host, and
    // HistoryCleared is the method that reads the run again. Show follows in either case, so the
    // button's enabled state matches the models the presenter reports.
    connect(m_clearHistory, &QPushButton::clicked, this, [this] {
        if (!m_presenter.IsSuspended())
            ClearHistoryRequested();
        Show();
    });
    box->addWidget(m_clearHistory);
    grid->addWidget(models, 1, 1);

    m_timeSeries = new QGroupBox(QStringLiteral("Time Series"));
    form = new QFormLayout(m_timeSeries);
    AddNumber(form, k::kTsEmbeddDim, QStringLiteral("Embedding Dimension:"), true);
    AddNumber(form, k::kTsDelayTime, QStringLiteral("Delay Time:"), true);
    AddNumber(form, k::kTsTestSamples, QStringLiteral("Testing Predictions:"), true);
    AddList(form, k::kTsIsTesting, QStringLiteral("Prediction Mode:"));
    grid->addWidget(m_timeSeries, 2, 0, 1, 2);
    grid->setRowStretch(3, 1);
    return page;
}

// Builds the fitness function, its parameters, bounds, cost matrix and rounding threshold. Groups
// that Show hides as a whole are kept in members, while single rows are hidden through their keys.
QWidget* ctlSettings::BuildFitnessPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("picFitnessFunction"));
    auto* grid = new QGridLayout(page);

    auto* function = new QGroupBox(QStringLiteral("Fitness Function"));
    auto* form = new QFormLayout(function);
    AddList(form, k::kErrorType, QStringLiteral("Fitness Function:"));
    m_fitnessName = new QLabel;
    m_fitnessName->setObjectName(QStringLiteral("lblSelectedFitnessFunctionName"));
    QFont bold = m_fitnessName->font();
    bold.setBold(true);
    m_fitnessName->setFont(bold);
    form->addRow(m_fitnessName);
    m_customFitness = new QPushButton(QStringLiteral("Edit Custom Fitness..."));
    m_customFitness->setObjectName(QStringLiteral("cmdCustomFitness"));
    connect(m_customFitness, &QPushButton::clicked, this, &ctlSettings::EditCustomFitness);
    form->addRow(m_customFitness);
    AddCheck(form, k::kWithParsimony, QStringLiteral("Parsimony Pressure"));
    AddNumber(form, ks::kParsimonyPressureRate, QStringLiteral("Rate:"));
    AddCheck(form, ks::kWithVariablePressureRate, QStringLiteral("Variable Pressure"));
    AddNumber(form, ks::kVariablePressureRate, QStringLiteral("Rate:"));
    m_defaults = new QPushButton(QStringLiteral("Default"));
    m_defaults->setObjectName(QStringLiteral("cmdFitnessFunctionDefaults"));
    connect(m_defaults, &QPushButton::clicked, this, [this] {
        if (m_showing || m_presenter.IsSuspended())
            return;
        m_presenter.RestoreFitnessDefaults();
        Show();
    });
    form->addRow(m_defaults);
    grid->addWidget(function, 0, 0);

    auto* parameters = m_parameters = new QGroupBox(QStringLiteral("Parameters"));
    form = new QFormLayout(parameters);
    AddNumber(form, k::kSelectionRange, QStringLiteral("Selection Range:"));
    AddNumber(form, k::kPrecision, QStringLiteral("Precision:"));
    AddNumber(form, ks::kBetaFMeasure, QStringLiteral("Beta:"));
    AddNumber(form, ks::kBins, QStringLiteral("Bins:"));
    AddNumber(form, k::kIncrement, QStringLiteral("Increment:"));
    AddNumber(form, ks::kInnerMargin, QStringLiteral("Inner Margin:"));
    AddNumber(form, ks::kOuterMargin, QStringLiteral("Outer Margin:"));
    AddNumber(form, k::kReward, QStringLiteral("Reward:"));
    AddNumber(form, k::kPunishment, QStringLiteral("Punishment:"));
    AddList(form, k::kRelativeSimpleModel, QStringLiteral("Simple Model:"));
    // AddNumber returns the box itself, not the field with the arrows, so the tool tip belongs to
    // the box.
    AddNumber(form, k::kPredictorVariableIndex, QStringLiteral("Predictor Variable:"), true)
        ->setToolTip(QStringLiteral("Predictor Variable Index"));
    grid->addWidget(parameters, 0, 1);

    m_bounds = new QGroupBox(QStringLiteral("Bounds"));
    form = new QFormLayout(m_bounds);
    AddNumber(form, k::kLowerBound, QStringLiteral("Lower Bound:"));
    AddNumber(form, k::kUpperBound, QStringLiteral("Upper Bound:"));
    grid->addWidget(m_bounds, 1, 0);

    m_costGain = new QGroupBox(QStringLiteral("Cost/Gain Matrix"));
    form = new QFormLayout(m_costGain);
    AddNumber(form, k::kCostGainTP, QStringLiteral("TP Cost:"));
    AddNumber(form, k::kCostGainTN, QStringLiteral("TN Cost:"));
    AddNumber(form, k::kCostGainFP, QStringLiteral("FP Cost:"));
    AddNumber(form, k::kCostGainFN, QStringLiteral("FN Cost:"));
    grid->addWidget(m_costGain, 1, 1);

    auto* rounding = new QGroupBox(QStringLiteral("Rounding Threshold"));
    rounding->setObjectName(QStringLiteral("frRoundingThreshold"));
    m_rounding = rounding;
    form = new QFormLayout(rounding);
    AddList(form, k::kThresholdType, QStringLiteral("Rounding Threshold:"));
    // The caption is empty because the list above already names the setting. The label is still
    // made and filed, so Show treats this row like the others.
    AddNumber(form, k::kThreshold, QString());
    AddNumber(form, ks::kBuckets, QStringLiteral("Bins:"));
    grid->addWidget(rounding, 2, 0, 1, 2);
    grid->setRowStretch(3, 1);
    return page;
}

// Builds the strategy lists, the copy and paste buttons and one box per entry of RatePositions.
// The boxes go through AddNumber, so key filter, limits and commit rules are those of the other
// number boxes.
QWidget* ctlSettings::BuildOperatorsPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("picGenOperators"));
    auto* outer = new QVBoxLayout(page);
    auto* top = new QHBoxLayout;
    // The page's two headings: bold, in the page's heading colour.
    const auto heading = [](const QString& text, const QString& name) {
        auto* label = new QLabel(text);
        label->setObjectName(name);
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, kHeadingColour);
        label->setPalette(palette);
        return label;
    };
    top->addWidget(heading(QStringLiteral("Strategy:"), QStringLiteral("lblGeneOps24")));
    m_strategies = new QComboBox;
    m_strategies->setObjectName(QLatin1String(ks::kStrategies));
    m_strategiesNoRand = new QComboBox;
    m_strategiesNoRand->setObjectName(QLatin1String(ks::kStrategiesNoRand));
    // Both lists are filled here rather than in FillLists because their entries do not depend on
    // the run's category. StrategyList gets true for m_strategies and false for the other; Show
    // makes one of the two visible.
    for (QComboBox* list : {m_strategies, m_strategiesNoRand}) {
        for (const auto& [id, name] : StrategyList(list == m_strategies))
            list->addItem(name, QVariant::fromValue(static_cast<qlonglong>(id)));
        connect(list, &QComboBox::activated, this, [this, list](int index) {
            if (m_showing || m_presenter.IsSuspended())
                return;
            m_presenter.ApplyStrategy(list->itemData(index).toLongLong());
            Show();
        });
        top->addWidget(list);
    }
    m_controls[QLatin1String(ks::kStrategies)] = m_strategies;
    m_controls[QLatin1String(ks::kStrategiesNoRand)] = m_strategiesNoRand;
    auto* copy = new QPushButton(QStringLiteral("Copy All Rates"));
    copy->setObjectName(QStringLiteral("mnuCopyAllRates"));
    connect(copy, &QPushButton::clicked, this, &ctlSettings::CopyAllRates);
    auto* paste = new QPushButton(QStringLiteral("Paste All Rates"));
    paste->setObjectName(QStringLiteral("mnuPasteAllRates"));
    connect(paste, &QPushButton::clicked, this, &ctlSettings::PasteAllRates);
    top->addStretch(1);
    top->addWidget(copy);
    top->addWidget(paste);
    outer->addLayout(top);

    // Two columns per block, in the order of the rate text.
    const auto& positions = RatePositions();
    auto* genes = new QGroupBox(QStringLiteral("Gene Operators"));
    auto* geneGrid = new QHBoxLayout(genes);
    auto* constants = new QGroupBox;
    auto* constantGrid = new QHBoxLayout(constants);
    QFormLayout* columns[4] = {new QFormLayout, new QFormLayout, new QFormLayout, new QFormLayout};
    geneGrid->addLayout(columns[0]);
    geneGrid->addLayout(columns[1]);
    constantGrid->addLayout(columns[2]);
    constantGrid->addLayout(columns[3]);
    // The index p is the place on the page, while Rate picks the key. Rates below 24 index the
    // gene operators and the others the constant operators less 24, so rate 26 is entry 2 of the
    // second table. Places 0 to 11 and 12 to 23 fill the gene columns, 24 to 27 and 28 onwards the
    // constant columns. Reordering the positions therefore moves boxes between columns and even
    // between the two blocks.
    for (size_t p = 0; p < positions.size(); ++p) {
        const int rate = positions[p].Rate;
        const char* key = rate < 24 ? ks::kGeneOperatorRates[rate] : ks::kConstantOperatorRates[rate - 24];
        QFormLayout* column = p < 12 ? columns[0] : p < 24 ? columns[1] : p < 28 ? columns[2] : columns[3];
        AddNumber(column, key, QString::fromLatin1(positions[p].Caption));
    }
    outer->addWidget(genes);
    outer->addWidget(heading(QStringLiteral("Random Numerical Constants:"), QStringLiteral("Label3")));
    outer->addWidget(constants);
    outer->addStretch(1);

    page->setContextMenuPolicy(Qt::CustomContextMenu);
    // Opening a menu takes the focus with the popup reason, which the event filter does not treat
    // as leaving a box. The focused box therefore has to be committed by hand here, or Copy All
    // Rates would miss the figure just typed.
    connect(page, &QWidget::customContextMenuRequested, this, [this, page](const QPoint& at) {
        // The rate being typed is taken, and its box's rules applied, before
        // the rates are copied or pasted over.
        if (auto* box = qobject_cast<QLineEdit*>(page->window()->focusWidget()); box && page->isAncestorOf(box))
            LeaveBox(box);
        QMenu menu;
        menu.addAction(QStringLiteral("Copy All Rates"), this, &ctlSettings::CopyAllRates);
        menu.addAction(QStringLiteral("Paste All Rates"), this, &ctlSettings::PasteAllRates);
        menu.exec(page->mapToGlobal(at));
    });
    return page;
}

QWidget* ctlSettings::BuildConstantsPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("picNumConsts"));
    auto* outer = new QVBoxLayout(page);
    auto* group = new QGroupBox(QStringLiteral("Random Numerical Constants"));
    auto* form = new QFormLayout(group);
    // This check box and CommandToggleConstants in ProcessCommand both end in SetChecked with the
    // same key, so a change of its rules belongs in the presenter.
    AddCheck(form, k::kNCuse, QStringLiteral("Use Random Numerical Constants"));
    AddNumber(form, k::kNCnumconsts, QStringLiteral("Constants per Gene:"), true);
    AddList(form, k::kNCtype, QStringLiteral("Data Type:"));
    AddNumber(form, k::kNClbound, QStringLiteral("Lower Bound:"));
    AddNumber(form, k::kNCubound, QStringLiteral("Upper Bound:"));
    outer->addWidget(group);
    outer->addStretch(1);
    return page;
}

// Refills the lists whose entries are fixed codes or depend on the category. It must run after
// SetRun, which decides the category, and before Show, which selects each entry by its code.
// Filling leaves the lists on an arbitrary entry, but does not emit activated, so nothing is
// written to the presenter.
void ctlSettings::FillLists()
{
    const long category = m_presenter.Category();
    const auto fill = [this](const char* key, const CodedList& items) {
        auto* list = qobject_cast<QComboBox*>(ControlFor(QLatin1String(key)));
        if (!list)
            return;
        list->clear();
        for (const auto& [code, text] : items)
            list->addItem(text, QVariant::fromValue(static_cast<qlonglong>(code)));
    };
    fill(k::kErrorType, FitnessFunctions(category));
    fill(k::kLinkingFunction, LinkingFunctions(category));
    fill(k::kTrainRowSelection, RowSelectionSchemes(category));
    fill(k::kTestRowSelection, RowSelectionSchemes(category));
    fill(k::kThresholdType, RoundingThresholdTypes());
    fill(k::kRelativeSimpleModel, ReferenceModels(category));
    fill(k::kTsIsTesting, {{0, QStringLiteral("Prediction")}, {1, QStringLiteral("Testing")}});
    fill(k::kNCtype, {{0, QStringLiteral("Integer")}, {1, QStringLiteral("Floating-Point")}});
}

// Redraws the panel from the presenter: values first, then visibility, enabled state, locks and
// limits from the layout. Callers run it after each change instead of updating single controls.
void ctlSettings::Show()
{
    // While this is set, the handlers take changes in the controls as drawing, not as edits.
    m_showing = true;
    // The texts first, whole; the limits follow below.
    for (const auto& [key, limit] : m_maxLength)
        if (auto* box = qobject_cast<QLineEdit*>(ControlFor(key)))
            box->setMaxLength(32767);
    // The length limits of the previous redraw were lifted just before, because setText cuts a
    // text to the box's maximum and a longer value from the run would lose its end.
    for (const auto& [key, control] : m_controls) {
        if (auto* box = qobject_cast<QLineEdit*>(control)) {
            box->setText(m_presenter.Text(key));
        } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
            check->setChecked(m_presenter.Checked(key));
        } else if (auto* list = qobject_cast<QComboBox*>(control)) {
            // A code the list does not hold makes findData return -1, which leaves the list with
            // nothing selected instead of showing a wrong entry.
            list->setCurrentIndex(list->findData(QVariant::fromValue(static_cast<qlonglong>(m_presenter.Code(key)))));
        }
    }
    // Option 3 checks the third button. An option outside 1 to 5 checks none of them, and then all
    // keep StrongFocus so that Tab can still enter the group.
    const int option = m_presenter.HistoryOption();
    for (int i = 0; i < 5; ++i) {
        // Qt does not let the checked button of an exclusive group be unchecked, so exclusiveness
        // is lifted while the state is set. Otherwise the old choice would stay checked when the
        // run has no option.
        m_history[i]->setAutoExclusive(false);
        m_history[i]->setChecked(option == i + 1);
        m_history[i]->setAutoExclusive(true);
        // Tab comes into the options on the checked one; the arrows move
        // between them.
        m_history[i]->setFocusPolicy((option < 1 || option > 5 || option == i + 1) ? Qt::StrongFocus : Qt::ClickFocus);
    }
    m_clearHistory->setEnabled(m_presenter.HasModels());

    const PanelLayout layout = m_presenter.Layout();
    m_timeSeries->setVisible(layout.TimeSeries);
    m_fitnessName->setText(layout.FitnessName);
    m_defaults->setEnabled(layout.Fitness.Defaults);
    m_costGain->setVisible(layout.Fitness.CostGainShown);
    m_bounds->setVisible(layout.Fitness.BoundsShown);
    m_parameters->setVisible(layout.Parameters);
    // Regression has no rounding threshold: no empty frame for it.
    m_rounding->setVisible(layout.Fitness.RoundingThreshold);
    m_strategies->setVisible(layout.Constants);
    m_strategiesNoRand->setVisible(!layout.Constants);
    // Label and arrows are looked up separately, since check boxes have no filed label and only
    // some number boxes have arrows.
    for (const auto& [key, shown] : layout.Rows) {
        if (QWidget* control = ControlFor(key))
            control->setVisible(shown);
        auto it = m_labels.find(key);
        if (it != m_labels.end())
            it->second->setVisible(shown);
        auto arrows = m_upDowns.find(key);
        if (arrows != m_upDowns.end())
            for (QWidget* arrow : arrows->second)
                arrow->setVisible(shown);
    }
    // A label is greyed with its control.
    for (const auto& [key, enabled] : layout.Enabled) {
        if (QWidget* control = ControlFor(key))
            control->setEnabled(enabled);
        auto label = m_labels.find(key);
        if (label != m_labels.end()) {
            // An entry in LabelEnabled overrides the control's state, so a label can stay readable
            // beside a disabled box, or the reverse.
            auto own = layout.LabelEnabled.find(key);
            label->second->setEnabled(own != layout.LabelEnabled.end() ? own->second : enabled);
        }
    }
    for (const auto& [key, locked] : layout.ReadOnly)
        if (auto* box = qobject_cast<QLineEdit*>(ControlFor(key)))
            box->setReadOnly(locked);
    // A limit holds for what the user types or pastes; it never cuts a text
    // the run already holds.
    m_maxLength = layout.MaxLength;
    // With a limit of 5 and a text of 8 characters the box gets a maximum of 8, so nothing is cut;
    // with 3 characters it gets 5. A limit of 0 or less means none and restores Qt's default of
    // 32767. The bare limit stays in m_maxLength for the key filter.
    for (const auto& [key, limit] : layout.MaxLength)
        if (auto* box = qobject_cast<QLineEdit*>(ControlFor(key)))
            box->setMaxLength(limit > 0 ? std::max<int>(limit, box->text().size()) : 32767);
    // This reads the state of the boxes, so it has to come after the loop that enables and
    // disables them.
    for (const auto& [key, arrows] : m_upDowns)
        if (QWidget* box = ControlFor(key))
            for (QWidget* arrow : arrows)
                arrow->setEnabled(box->isEnabled());
    // Both labels must have been filed by the page builders. If one of these boxes were dropped,
    // the index operator would insert a null pointer and this call would crash.
    m_labels[QLatin1String(ks::kInnerMargin)]->setText(layout.InnerMarginCaption);
    m_labels[QLatin1String(k::kTestSamples)]->setText(layout.TestSamplesCaption);
    m_showing = false;
}

// The page index as text, in the form that Restore reads back. No current tab counts as page 0.
QString ctlSettings::Status() const
{
    const int index = m_tabs->currentIndex();
    return QString::number(index < 0 ? 0 : index);
}

// Brings back a saved page and takes over the run. The status is also an output: a text that is no
// number, or a page out of range, is replaced by "0", and the custom fitness status by the number
// of its page.
void ctlSettings::Restore(IRunParameters*, const std::shared_ptr<IRun>& run, QString& status)
{
    bool ok = false;
    int page = status.toInt(&ok);
    // Status 11 is the fitness page with the custom fitness editor open.
    const bool openCustomFitness = ok && page == CustomFitnessStatus;
    if (openCustomFitness)
        page = FitnessPage;
    if (!ok || page < 0 || page >= PageCount)
        page = 0;
    status = QString::number(page);
    m_presenter.SetSuspended(true);
    m_tabs->setCurrentIndex(page);
    m_presenter.SetSuspended(false);
    // Only a different run needs SetRun and new list entries. The same run, or none, is just read
    // again, and the lists keep the entries they have.
    if (run && run != m_presenter.Run()) {
        m_presenter.SetRun(run);
        FillLists();
    } else {
        m_presenter.Reload();
    }
    Show();
    // The editor is modal, so opening it here would hold up the caller until it is closed. The
    // queued call runs once control is back in the event loop, and Qt drops it if the panel is
    // destroyed first.
    if (openCustomFitness)
        QMetaObject::invokeMethod(this, &ctlSettings::EditCustomFitness, Qt::QueuedConnection);
}

// Carries out a command or query from the shell, chosen by its id. Commands that change a setting
// end with Show, as the panel's own controls do, and an unknown id is ignored.
void ctlSettings::ProcessCommand(PanelSender sender, long id, QString& value)
{
    if (id == hubevent::kChildActivated) {
        // The run's window became active: the shell's states, status bar
        // and commands follow its run.
        IRun* run = m_presenter.Run().get();
        foundation::StateHelper::UpdateRunStates(run);
        foundation::StateHelper::GetRunSummaryText(run, 1);
        foundation::StateHelper::UpdateRunKindStates(this, run);
    } else if (id == CommandStatus) {
        bool ok = false;
        const int page = value.toInt(&ok);
        // Unlike Restore, a bad page number leaves the current page as it is.
        if (ok && page >= 0 && page < PageCount) {
            m_presenter.SetSuspended(true);
            m_tabs->setCurrentIndex(page);
            m_presenter.SetSuspended(false);
        }
    } else if (id >= CommandFirstHistoryOption && id <= CommandLastHistoryOption) {
        m_presenter.SelectHistoryOption(static_cast<int>(id - CommandFirstHistoryOption + 1));
        Show();
    } else if (id >= CommandFirstStrategy && id <= CommandLastStrategy) {
        // The command id is passed on unchanged, so strategy commands and the codes in the
        // strategy lists share one numbering.
        m_presenter.ApplyStrategy(id);
        Show();
    } else if (id == CommandToggleConstants) {
        m_presenter.SetChecked(QLatin1String(k::kNCuse), !m_presenter.Checked(QLatin1String(k::kNCuse)));
        Show();
    } else if (id == panelevent::kReloadBuckets) {
        if (m_presenter.Run()) {
            m_presenter.Reload();
            Show();
        }
    } else if (id == hubevent::kQueryCheckboxGroupStatus) {
        // The shell asks which command of a menu group is checked.
        IEventArgs* args = sender.Record;
        // The answer is appended to the caller's own list, reached through the event's reference
        // value. Without such a list there is nowhere to answer, and the event stays unhandled.
        auto answers = args ? VariantToObject<QVariantList>(args->RefValue()) : nullptr;
        if (!answers)
            return;
        const long group = args->Value().toLongLong();
        QVariantList& checked = *answers;
        if (group == CommandFirstHistoryOption) {
            // Without an option the query is left unhandled, so the shell gets no answer rather
            // than an empty one. Option 2 answers with the first history command plus 1.
            const int option = m_presenter.HistoryOption();
            if (option < 1)
                return;
            checked << QVariant::fromValue(static_cast<qlonglong>(CommandFirstHistoryOption + option - 1));
        } else if (group == CommandFirstStrategy) {
            const long strategy = m_presenter.Code(QLatin1String(ks::kStrategies));
            checked << QVariant::fromValue(static_cast<qlonglong>(strategy < 0 ? 0 : strategy));
        } else if (group == CommandToggleConstants) {
            // Constants switched off add nothing, yet the event is still marked as handled below:
            // an empty list is the answer that the command is unchecked.
            if (m_presenter.Checked(QLatin1String(k::kNCuse)))
                checked << QVariant::fromValue(static_cast<qlonglong>(CommandToggleConstants));
        } else {
            return;
        }
        args->SetHandled(true);
    }
}

// Takes the run from the first argument. The lists must be filled between SetRun and Show, or Show
// would look for codes in empty lists.
bool ctlSettings::Init(QVariantList& arguments)
{
    auto run = VariantToObject<IRun>(arguments.value(0));
    m_presenter.SetRun(run);
    FillLists();
    Show();
    return true;
}

QString ctlSettings::Context() const { return m_presenter.HelpContext(m_tabs->currentIndex()); }

// Lets go of the run. Methods that test Run first, such as DataSetsChanged and EditCustomFitness,
// then do nothing if called late.
void ctlSettings::Dispose(bool) { m_presenter.SetRun(nullptr); }

void ctlSettings::HistoryCleared()
{
    m_presenter.Reload();
    Show();
}

void ctlSettings::ProblemCategoryChanged(const QVariant& run)
{
    auto changed = VariantToObject<IRun>(run);
    // The pages are those of the new category, from the first.
    m_presenter.SetSuspended(true);
    // Moved while the presenter is suspended, so the host gets no StatusChanged for a page the
    // user did not choose.
    m_tabs->setCurrentIndex(GeneralPage);
    m_presenter.SetSuspended(false);
    // An event without a usable run falls back to the current one. SetRun is called even for the
    // same run, because its category has changed and the lists must be filled for the new one.
    m_presenter.SetRun(changed ? changed : m_presenter.Run());
    FillLists();
    Show();
}

void ctlSettings::FunctionSetChanged()
{
    // The function set may have lowered genes, head and max complexity.
    m_presenter.Reload();
    Show();
}

void ctlSettings::DataSetsChanged()
{
    if (!m_presenter.Run())
        return;
    m_presenter.Reload();
    Show();
}

void ctlSettings::ResetSamplingValues()
{
    if (!m_presenter.Run())
        return;
    m_presenter.ResetSamplingValues();
    Show();
}

// Only reads the run again and redraws; no mode is set here.
void ctlSettings::ResetMiniBatchMode() { DataSetsChanged(); }

void ctlSettings::ResetSamplingToAll()
{
    if (!m_presenter.Run())
        return;
    m_presenter.ResetSamplingToAll();
    Show();
}

void ctlSettings::RecalculateConfusionMatrixCost()
{
    m_presenter.RecalculateConfusionMatrixCost();
    Show();
}

// Switches the run to the custom function, lets the user edit it in a modal dialog and stores the
// result. It is reached from the button and from the queued call in Restore, so the run is tested
// here again: it may have gone in the meantime.
void ctlSettings::EditCustomFitness()
{
    if (!m_presenter.Run() || m_presenter.IsSuspended())
        return;
    // The editor edits the fitness function of the run: "Custom" first.
    const bool chosen = m_presenter.ChooseCustomFitness();
    // Drawn whether or not the choice was accepted, so the fitness list shows what the run really
    // holds.
    Show();
    if (!chosen)
        return;
    // Works on a local value that is stored only at the end. Cancelling the dialog, or an error
    // while its fields are read, leaves the stored function as it was.
    SettingsPresenter::CustomFitness custom = m_presenter.CurrentCustomFitness();
    functions::frmCustomFitnessFunction dialog(this);
    dialog.Init(m_presenter.Run().get());
    dialog.exec();
    if (!dialog.OKPressed())
        return;
    // The dialog's getters can throw MrvnError for a figure they do not accept. StoreCustomFitness
    // reports a refusal by returning false instead, so the same message appears in both places.
    try {
        custom.Script = dialog.CustomFitness();
        custom.TrainMaxFitness = dialog.TrainingMaxFitness();
        custom.TestMaxFitness = dialog.TestingMaxFitness();
        custom.TimeoutMs = dialog.TimeOut();
    } catch (const MrvnError&) {
        foundation::UserPromptLib::PromptInfo(
            QStringLiteral("The maximum fitness must be above 0 and the timeout at least 1 millisecond."));
        return;
    }
    if (!m_presenter.StoreCustomFitness(custom))
        foundation::UserPromptLib::PromptInfo(
            QStringLiteral("The maximum fitness must be above 0 and the timeout at least 1 millisecond."));
}

void ctlSettings::CopyAllRates() { foundation::ClipBoardHelpers::CopyText(m_presenter.CopyRatesText()); }

// The clipboard text goes to the presenter unchecked, and judging it is left to PasteRatesText.
// Show follows in any case, so the boxes display the rates actually held.
void ctlSettings::PasteAllRates()
{
    m_presenter.PasteRatesText(QApplication::clipboard()->text());
    Show();
}

// Sends an event to the panel's host. The arguments go by reference because the host can answer in
// them, as TimeSeriesChanged and AskYesNo expect. Without a host they stay as they were, so the
// starting values must serve as the answer.
void ctlSettings::Raise(int event, QVariantList& arguments)
{
    if (auto* host = FindPanelHost(this))
        host->PanelEvent(this, event, arguments);
}

void ctlSettings::ClearHistoryRequested()
{
    QVariantList arguments{ObjectToVariant<IRun>(m_presenter.Run())};
    Raise(HistoryClearRequested, arguments);
}

// Tells the host of the new function and refreshes the run summary. A negative id is still raised,
// but leaves the summary alone.
void ctlSettings::FitnessChanged(long fitnessId)
{
    QVariantList arguments{QVariant::fromValue(static_cast<qlonglong>(fitnessId))};
    Raise(FitnessFunctionChanged, arguments);
    // The status bar names the run's fitness function.
    if (fitnessId >= 0)
        foundation::StateHelper::GetRunSummaryText(m_presenter.Run().get(), 1);
}

// Returns whether the change may stand. The fifth argument starts as false and the host sets it to
// true to refuse, so a missing or silent host means consent.
bool ctlSettings::TimeSeriesChanged(long embedding, long delay, long testing, bool modeChanged)
{
    QVariantList arguments{QVariant::fromValue(static_cast<qlonglong>(embedding)),
                           QVariant::fromValue(static_cast<qlonglong>(delay)),
                           QVariant::fromValue(static_cast<qlonglong>(testing)), modeChanged, false};
    Raise(TimeSeriesValuesChanged, arguments);
    return !arguments.value(4).toBool();
}

void ctlSettings::RunSummaryChanged() { foundation::StateHelper::GetRunSummaryText(m_presenter.Run().get(), 1); }

void ctlSettings::Inform(const QString& message) { foundation::UserPromptLib::PromptInfo(message); }

// Silent on success; only a failure is shown to the user, with the reason appended.
void ctlSettings::Saved(bool ok, const QString& error)
{
    if (!ok)
        foundation::UserPromptLib::PromptInfo(QStringLiteral("The settings could not be stored in the run: ") + error);
}

void ctlSettings::SampleCountChanged(int dataSet, long count)
{
    QVariantList arguments{QVariant::fromValue(static_cast<qlonglong>(dataSet)),
                           QVariant::fromValue(static_cast<qlonglong>(count))};
    Raise(SamplesChanged, arguments);
}

void ctlSettings::RowSelectionSchemeChanged()
{
    QVariantList arguments;
    Raise(RowSelectionChanged, arguments);
}

// The shell checks the menu command of the model-management choice shown.
void ctlSettings::HistoryOptionShown(int option)
{
    // There is nothing to report without a hub or with an option below 1. The flag stops a loop:
    // the event may come back through ProcessCommand as a new choice and lead here again while the
    // first report is still being sent.
    IHub* hub = foundation::LibraryServices::Hub();
    if (!hub || option < 1 || m_reportingHistory)
        return;
    // A subscriber may pass the command back to the panel.
    m_reportingHistory = true;
    auto arguments = hub->CreateArgs(CommandFirstHistoryOption + option - 1, QStringLiteral("CheckOptionMenu"));
    // The flag must also be cleared when a subscriber throws, or later choices would no longer be
    // reported. The exception itself goes on to the caller.
    try {
        hub->SendEvent(this, *arguments);
    } catch (...) {
        m_reportingHistory = false;
        throw;
    }
    m_reportingHistory = false;
}

// Asks through the host and returns true only for a clear yes. When IsMenuChecked is false, no
// question is put and the answer counts as yes.
bool ctlSettings::AskYesNo(const QString& text)
{
    if (!foundation::RegistryLib::IsMenuChecked())
        return true;
    // The third argument starts at 0, which is not kAnswerYes, so a host that is missing or does
    // not answer counts as no. This is the opposite of TimeSeriesChanged, where silence consents.
    QVariantList arguments{text, QVariant::fromValue(static_cast<qlonglong>(kMessageYesNoQuestion)),
                           QVariant::fromValue(0LL)};
    Raise(ShowMsgBox, arguments);
    return arguments.value(2).toLongLong() == kAnswerYes;
}

namespace {
// Runs while static objects are initialised, so the panel can be created by its registered name
// without a call from elsewhere. The constant exists only to trigger the registration. A parent
// that is not a widget casts to null, and the panel is then created without a parent to delete it.
const bool kRegistered = [] {
    automation::ClassRegistry::Instance().Register(
        QStringLiteral("MRVN5Control.ctlSettings"),
        [](QObject* parent) -> QObject* { return new ctlSettings(qobject_cast<QWidget*>(parent)); });
    return true;
}();
} // namespace

} // namespace settings
