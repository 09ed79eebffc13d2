/*
 * Holds three dialogs for working with a run's models: choosing a statistic, importing models from
 * another run file, and adding simple models built on single variables. The first keeps its choice
 * in the list itself, while the other two leave the decisions to a presenter and redraw from it in
 * Show. Init comes before use in each of them, since it fills the list and the state that the
 * buttons work on. Where a list is rebuilt in Show, its signals are blocked so that the handlers
 * do not take the rebuilding for the user's actions.
 */
#include "library/history/HistoryDialogs.h"

#include "interfaces/IRun.h"
#include "library/foundation/HelpControl.h"
#include "library/foundation/UserPromptLib.h"
#include "library/foundation/WaitHelpers.h"
#include "library/history/HistoryHelpers.h"

#include <QColor>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace history {

namespace {
// Colours are written 0xRRGGBB. Green marks structure values that agree, red those that differ and
// the message line, and the third colour the result texts.
constexpr unsigned kGreen = 0x008000, kRed = 0xC00000, kResultColor = 0x804040;
// The list of "Add Simple Models" as designed, 8670 x 3615 twips.
constexpr int kSimpleListWidth = 578, kSimpleListHeight = 241;

// Pads to six hex digits: 0x008000 becomes "#008000", where without the zeros only "8000" would be
// left.
QString Colored(unsigned rgb) { return QStringLiteral("color: #%1;").arg(rgb, 6, 16, QLatin1Char('0')); }
} // namespace

// ------------------------------------------------------ frmWorkingStatistic

frmWorkingStatistic::frmWorkingStatistic(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmWorkingStatistic"));
    setWindowTitle(QStringLiteral("Set Favorite Statistic"));
    auto* layout = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lbStatistics"));
    layout->addWidget(m_list);
    auto* buttons = new QHBoxLayout;
    auto* byDefault = new QPushButton(QStringLiteral("&Default"), this);
    byDefault->setObjectName(QStringLiteral("cmdDefault"));
    m_ok = new QPushButton(QStringLiteral("&OK"), this);
    m_ok->setObjectName(QStringLiteral("OKButton"));
    m_ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    auto* help = new foundation::HelpControl(this);
    // The context is put together when the help control asks for it, so it names the statistic
    // selected at that moment.
    connect(help, &foundation::HelpControl::SetContext, this, [this, help] { help->SetContextText(Context()); });
    buttons->addWidget(help);
    buttons->addWidget(byDefault);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(byDefault, &QPushButton::clicked, this, &frmWorkingStatistic::DefaultClicked);
    connect(m_ok, &QPushButton::clicked, this, &frmWorkingStatistic::OKClicked);
    connect(cancel, &QPushButton::clicked, this, &frmWorkingStatistic::CancelClicked);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &frmWorkingStatistic::OKClicked);
    // The row is -1 when no item is current, for instance after the list was cleared, and OK is
    // then disabled.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) { m_ok->setEnabled(row >= 0); });
    // The list is still empty and has sent no signal yet, so the starting state is set by hand.
    m_ok->setEnabled(false);
    // A fixed border: the dialog keeps the size of its controls.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Keeps the category for DefaultClicked and Context, and offers the statistics that suit this
// category and fitness function. No row is selected afterwards; a caller that wants one calls
// SetSelectedStatistic after Init, because a selection made earlier is lost with the old items.
void frmWorkingStatistic::Init(IRun& run)
{
    m_category = run.ProblemCategory();
    m_list->clear();
    for (const auto& s : HistoryHelpers::OfferedStatistics(m_category, run.FitnessFunction())) {
        auto* item = new QListWidgetItem(s.Caption, m_list);
        // The code travels with the item, so the selection is read back without depending on
        // captions or row order.
        item->setData(Qt::UserRole, QVariant::fromValue(s.Code));
    }
}

// Answers 0 when nothing is chosen. An item can be current without being selected, so both are
// asked.
long frmWorkingStatistic::SelectedStatistic() const
{
    const QListWidgetItem* item = m_list->currentItem();
    return item && item->isSelected() ? item->data(Qt::UserRole).toLongLong() : 0;
}

// A code that is not in the list leaves the present selection as it is.
void frmWorkingStatistic::SetSelectedStatistic(long code)
{
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->data(Qt::UserRole).toLongLong() == code) {
            m_list->setCurrentRow(i);
            // SelectedStatistic wants the item selected as well as current, so both are set.
            m_list->item(i)->setSelected(true);
            return;
        }
}

// Just moves the selection; the dialog stays open and the user still confirms with OK.
void frmWorkingStatistic::DefaultClicked() { SetSelectedStatistic(HistoryHelpers::DefaultStatistic(m_category)); }

void frmWorkingStatistic::OKClicked()
{
    // OK means a statistic was chosen.
    if (SelectedStatistic() == 0)
        return;
    OKPressed = true;
    // Hiding ends the event loop of exec, but exec reads the result after this slot has returned,
    // so the accept that follows still counts.
    hide();
    accept();
}

void frmWorkingStatistic::CancelClicked()
{
    OKPressed = false;
    CancelPressed = true;
    hide();
    reject();
}

// With statistic 5 selected in category 2 this gives "location=wks&s=5&cat=2"; with no selection s
// is 0.
QString frmWorkingStatistic::Context() const
{
    return QStringLiteral("location=wks&s=%1&cat=%2").arg(SelectedStatistic()).arg(m_category);
}

// ---------------------------------------------------------- frmImportModels

frmImportModels::frmImportModels(std::shared_ptr<IRun> currentRun, QWidget* owner)
    : QDialog(owner)
    , m_presenter(*this, std::move(currentRun))
{
    setObjectName(QStringLiteral("frmImportModels"));
    setWindowTitle(QStringLiteral("Import Models"));
    resize(760, 520);
    auto* layout = new QVBoxLayout(this);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(new QLabel(QStringLiteral("File Path:"), this));
    m_path = new QLabel(this);
    m_path->setObjectName(QStringLiteral("txtName"));
    m_path->setFrameShape(QFrame::StyledPanel);
    m_path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    pathRow->addWidget(m_path, 1);
    m_file = new QPushButton(QStringLiteral("..."), this);
    m_file->setObjectName(QStringLiteral("btFile"));
    pathRow->addWidget(m_file);
    layout->addLayout(pathRow);

    auto* grid = new QGridLayout;
    // Captions and object names run in parallel and are indexed by structure column: both need
    // structurecol::kCount entries in the same order as the presenter's texts.
    static const char* const kCaptions[] = {"Head",      "Genes",     "Linking",     "Constants",
                                            "Variables", "Max Arity", "Function Set"};
    static const char* const kNames[] = {"lblHead",      "lblGenes",    "lblLinking",    "lblConstants",
                                         "lblVariables", "lblMaxArity", "lblFunctionSet"};
    grid->addWidget(new QLabel(QStringLiteral("Imported:"), this), 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Current:"), this), 2, 0);
    for (int c = 0; c < structurecol::kCount; ++c) {
        auto* caption = new QLabel(QString::fromLatin1(kCaptions[c]), this);
        caption->setAlignment(Qt::AlignCenter);
        grid->addWidget(caption, 0, c + 1);
        // Row 0 is the imported run and row 1 the current one, the order of the presenter's
        // Structures. Both lie one grid row lower, below the captions.
        for (int r = 0; r < 2; ++r) {
            auto* label = new QLabel(this);
            // The name carries the row like a control array's index: the current run's genes are
            // "lblGenes(1)".
            label->setObjectName(QStringLiteral("%1(%2)").arg(QString::fromLatin1(kNames[c])).arg(r));
            label->setAlignment(Qt::AlignCenter);
            label->setStyleSheet(Colored(kGreen));
            m_structure[r][c] = label;
            grid->addWidget(label, r + 1, c + 1);
        }
    }
    layout->addLayout(grid);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("lblMessage"));
    m_message->setStyleSheet(Colored(kRed));
    m_message->setWordWrap(true);
    layout->addWidget(m_message);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lstModels"));
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A header sends sectionClicked just for clickable sections, and the ColumnClicked handling
    // below depends on it.
    m_list->header()->setSectionsClickable(true);
    layout->addWidget(m_list, 1);
    m_resultLabel = new QLabel(this);
    m_resultLabel->setObjectName(QStringLiteral("lblResult"));
    m_resultLabel->setStyleSheet(Colored(kResultColor));
    layout->addWidget(m_resultLabel);
    auto* buttons = new QHBoxLayout;
    m_importSelected = new QPushButton(QStringLiteral("Import &Selected"), this);
    m_importSelected->setObjectName(QStringLiteral("btImportSelected"));
    m_importAll = new QPushButton(QStringLiteral("Import &All"), this);
    m_importAll->setObjectName(QStringLiteral("btImportAll"));
    m_close = new QPushButton(QStringLiteral("&Close"), this);
    m_close->setObjectName(QStringLiteral("CancelButton"));
    auto* help = new foundation::HelpControl(this);
    connect(help, &foundation::HelpControl::SetContext, this,
            [this, help] { help->SetContextText(m_presenter.Context()); });
    buttons->addWidget(help);
    buttons->addStretch();
    buttons->addWidget(m_importSelected);
    buttons->addWidget(m_importAll);
    buttons->addWidget(m_close);
    layout->addLayout(buttons);

    connect(m_importSelected, &QPushButton::clicked, this, &frmImportModels::ImportSelected);
    connect(m_importAll, &QPushButton::clicked, this, &frmImportModels::ImportAll);
    connect(m_close, &QPushButton::clicked, this, [this] {
        hide();
        // Importing leaves the dialog open for further imports, so the other run is let go here,
        // when the user is done with it.
        m_presenter.DisposeImportedRun();
        reject();
    });
    connect(m_file, &QPushButton::clicked, this, &frmImportModels::ChooseFile);
    // The presenter may change headers and rows on a click, so the whole list is built anew;
    // highlights the user made are replaced by the presenter's own selection.
    connect(m_list->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        m_presenter.ColumnClicked(column);
        Show();
    });
    // The text goes through the presenter, so that a later Show repeats it instead of an older
    // result.
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] {
        m_presenter.SetResult(m_presenter.SelectionText(static_cast<long>(SelectedRows().size())));
        m_resultLabel->setText(m_presenter.Result());
    });
}

// A failed opening can still leave an imported run behind. It is shown then too, so that the user
// sees the message and the differing structure; without such a run the dialog keeps what it showed
// before.
bool frmImportModels::Init(const QString& path)
{
    const bool ok = m_presenter.Init(path);
    if (ok || m_presenter.HasImportedRun())
        Show();
    return ok;
}

// Redraws everything from the presenter and keeps nothing of the widgets' earlier content.
void frmImportModels::Show()
{
    const auto agree = m_presenter.Agreement();
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < structurecol::kCount; ++c) {
            m_structure[r][c]->setText(
                m_presenter.Structures()[static_cast<std::size_t>(r)].Texts[static_cast<std::size_t>(c)]);
            // Agreement is told per column, so the imported and the current value of a column
            // share one colour.
            m_structure[r][c]->setStyleSheet(Colored(agree[static_cast<std::size_t>(c)] ? kGreen : kRed));
        }
    m_message->setText(m_presenter.Message());
    m_path->setText(m_presenter.Path());
    m_importSelected->setEnabled(m_presenter.ImportEnabled());
    m_importAll->setEnabled(m_presenter.ImportEnabled());
    // Clearing the list and selecting items would send itemSelectionChanged, whose handler
    // overwrites the presenter's result with a selection text before it is shown below.
    const QSignalBlocker block(m_list);
    m_list->clear();
    const auto& headers = m_presenter.Headers();
    m_list->setHeaderLabels(QStringList(headers.begin(), headers.end()));
    for (const auto& row : m_presenter.Rows()) {
        auto* item = new QTreeWidgetItem(m_list, QStringList(row.Texts.begin(), row.Texts.end()));
        // The check mark shows the other run's active model; it is not a
        // choice of the user (the highlighted rows are imported).
        item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
        item->setCheckState(0, row.Selected ? Qt::Checked : Qt::Unchecked);
        for (int c = 0; c < kColumnCount; ++c) {
            // Taken as 0xRRGGBB; this QColor constructor ignores the alpha byte, so the colour
            // comes out opaque even when that byte is 0.
            item->setForeground(c, QColor(QRgb(row.Color)));
            if (c > 0)
                item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        }
        // The active model starts out highlighted, so Import Selected has a row to work on at
        // once.
        item->setSelected(row.Selected);
    }
    m_resultLabel->setText(m_presenter.Result());
}

// Row numbers count from 1 and come in list order, whatever the order of the clicks: the first and
// third rows give {1, 3}.
std::vector<long> frmImportModels::SelectedRows() const
{
    std::vector<long> rows;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (m_list->topLevelItem(i)->isSelected())
            rows.push_back(i + 1);
    return rows;
}

// With nothing highlighted the presenter receives an empty list, which is not the same as the null
// pointer that ImportAll passes for every model.
void frmImportModels::ImportSelected()
{
    const auto rows = SelectedRows();
    m_presenter.ImportModels(&rows);
    m_resultLabel->setText(m_presenter.Result());
}

void frmImportModels::ImportAll()
{
    m_presenter.ImportModels(nullptr);
    m_resultLabel->setText(m_presenter.Result());
}

void frmImportModels::ChooseFile()
{
    // The file question is supplied from outside as a function; without one the button does
    // nothing.
    if (!AskFile)
        return;
    // The buttons are off while the user is asked and the file is read, so that no import, close
    // or second choice comes in between.
    m_importSelected->setEnabled(false);
    m_importAll->setEnabled(false);
    m_close->setEnabled(false);
    m_file->setEnabled(false);
    const QString path = AskFile();
    if (!path.isEmpty())
        Init(path);
    m_close->setEnabled(true);
    m_file->setEnabled(true);
}

// Runs open while a wait window is shown and answers true when the user stopped it, not when it
// succeeded. The goOn callback is handed through, so open has to ask it to notice a stop.
bool frmImportModels::OpenBehindWait(const std::function<void(const work::ContinueCallback& goOn)>& open)
{
    bool stopped = false;
    // During the first opening this dialog may not be on the screen yet; the wait window then
    // belongs to the parent, or to this dialog when there is no parent.
    QWidget* owner = isVisible() || !parentWidget() ? static_cast<QWidget*>(this) : parentWidget();
    foundation::WaitHelpers::RunBehindWait(
        QStringLiteral("Opening the run file"), QString(), owner,
        [&](const std::function<void(double)>& progress, const std::function<bool()>& goOn) {
            // The reading tells no share: the bar stands at its start.
            progress(0.0);
            open(goOn);
            // The number is this task's answer to the helper and is not used here; what counts is
            // the stopped flag, filled by reference.
            return 0L;
        },
        stopped, Qt::ApplicationModal);
    return stopped;
}

// Each message is recorded in Prompts, even when Quiet keeps it off the screen.
void frmImportModels::PromptInfo(const QString& message)
{
    Prompts << message;
    if (!Quiet)
        foundation::UserPromptLib::PromptInfo(message);
}

// ------------------------------------------------------- frmAddSimpleModels

frmAddSimpleModels::frmAddSimpleModels(std::shared_ptr<IRun> run, QWidget* owner)
    : QDialog(owner)
    , m_presenter(std::move(run))
{
    setObjectName(QStringLiteral("frmAddSimpleModels"));
    setWindowTitle(QStringLiteral("Add Simple Models"));
    auto* layout = new QVBoxLayout(this);
    auto* sources = new QHBoxLayout;
    m_sources[0] = new QRadioButton(QStringLiteral("Original Variables"), this);
    m_sources[0]->setObjectName(QStringLiteral("optSources(0)"));
    m_sources[1] = new QRadioButton(QStringLiteral("Derived Variables (UDFs)"), this);
    m_sources[1]->setObjectName(QStringLiteral("optSources(1)"));
    m_sources[0]->setChecked(true);
    sources->addWidget(m_sources[0]);
    sources->addWidget(m_sources[1]);
    sources->addStretch();
    layout->addLayout(sources);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lstModels"));
    m_list->setRootIsDecorated(false);
    // The designed size in pixels at 15 twips each: 8670 / 15 = 578 and 3615 / 15 = 241. Show
    // derives the column widths from it.
    m_list->setFixedSize(kSimpleListWidth, kSimpleListHeight);
    // A stretched last section would override the widths that Show sets.
    m_list->header()->setStretchLastSection(false);
    layout->addWidget(m_list, 1);
    m_result = new QLabel(this);
    m_result->setObjectName(QStringLiteral("lblResult"));
    m_result->setStyleSheet(Colored(kResultColor));
    m_result->setWordWrap(true);
    layout->addWidget(m_result);
    auto* buttons = new QHBoxLayout;
    m_addSelected = new QPushButton(QStringLiteral("Add &Selected"), this);
    m_addSelected->setObjectName(QStringLiteral("btImportSelected"));
    m_addAll = new QPushButton(QStringLiteral("Add &All"), this);
    m_addAll->setObjectName(QStringLiteral("btImportAll"));
    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    close->setObjectName(QStringLiteral("CancelButton"));
    auto* help = new foundation::HelpControl(this);
    connect(help, &foundation::HelpControl::SetContext, this,
            [this, help] { help->SetContextText(m_presenter.Context()); });
    buttons->addWidget(help);
    buttons->addStretch();
    buttons->addWidget(m_addSelected);
    buttons->addWidget(m_addAll);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    // The clicked signal comes from the user and not from setChecked, so ChooseSource can check
    // the button itself without being called again.
    connect(m_sources[0], &QRadioButton::clicked, this, [this] { ChooseSource(0); });
    connect(m_sources[1], &QRadioButton::clicked, this, [this] { ChooseSource(1); });
    connect(m_addSelected, &QPushButton::clicked, this, &frmAddSimpleModels::AddSelected);
    connect(m_addAll, &QPushButton::clicked, this, &frmAddSimpleModels::AddAll);
    connect(close, &QPushButton::clicked, this, [this] {
        hide();
        reject();
    });
    // A check mark set or removed arrives as itemChanged; Add Selected follows it.
    connect(m_list, &QTreeWidget::itemChanged, this, [this] { UpdateButtons(); });
    // A fixed border: the dialog keeps the size of its controls.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Answers false before the list is touched when the presenter has nothing to work with. The
// derived variables can be chosen just where the presenter offers them.
bool frmAddSimpleModels::Init()
{
    m_result->clear();
    if (!m_presenter.Init())
        return false;
    m_sources[1]->setEnabled(m_presenter.DerivedAvailable());
    Show();
    return true;
}

// Checks the button as well, so that a call from code leaves the dialog in the same state as a
// click. The index picks from m_sources and must be 0 or 1.
void frmAddSimpleModels::ChooseSource(int index)
{
    m_sources[index]->setChecked(true);
    m_presenter.ChooseSource(index == 0 ? SimpleModelsPresenter::kOriginalVariables
                                        : SimpleModelsPresenter::kDerivedVariables);
    Show();
}

void frmAddSimpleModels::Show()
{
    // Filling in the check states would otherwise call UpdateButtons for every row.
    const QSignalBlocker block(m_list);
    m_list->clear();
    const bool derived = m_presenter.CurrentSource() == SimpleModelsPresenter::kDerivedVariables;
    // The variable's column takes nearly the whole list, or beside the
    // definitions a narrow share of it.
    const int width = m_list->width();
    if (derived) {
        m_list->setHeaderLabels({QStringLiteral("Variable"), QStringLiteral("Definition")});
        // For a width of 578 the variable gets lround(86.7) = 87 pixels and the definition
        // lround(0.9 * 491) = 442.
        const int variable = static_cast<int>(std::lround(0.15 * width));
        m_list->header()->resizeSection(0, variable);
        m_list->header()->resizeSection(1, static_cast<int>(std::lround(0.9 * (width - variable))));
    } else {
        m_list->setHeaderLabels({QStringLiteral("Variable")});
        // For a width of 578 this is lround(549.1) = 549 pixels.
        m_list->header()->resizeSection(0, static_cast<int>(std::lround(0.95 * width)));
    }
    for (const auto& row : m_presenter.Rows()) {
        auto* item =
            new QTreeWidgetItem(m_list, derived ? QStringList{row.Text, row.Definition} : QStringList{row.Text});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // An item shows a check box once it has a check state, so the unchecked state has to be
        // set as well as the flag.
        item->setCheckState(0, Qt::Unchecked);
    }
    m_addAll->setEnabled(m_list->topLevelItemCount() > 0);
    // No row is checked yet, and with the signals blocked UpdateButtons has not run, so the button
    // is set directly.
    m_addSelected->setEnabled(false);
}

// Add Selected is enabled as long as at least one row is checked; an empty list disables it.
void frmAddSimpleModels::UpdateButtons()
{
    bool any = false;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        any = any || m_list->topLevelItem(i)->checkState(0) == Qt::Checked;
    m_addSelected->setEnabled(any);
}

// Counts rows from 0, unlike the import dialog: the first and third rows checked give {0, 2}. The
// rows must still stand in the presenter's order, since just their positions are passed on.
void frmAddSimpleModels::AddSelected()
{
    std::vector<int> rows;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (m_list->topLevelItem(i)->checkState(0) == Qt::Checked)
            rows.push_back(i);
    m_presenter.Add(rows);
    // The dialog stays open and the check marks remain, so the result text is what tells the user
    // that the models were handled.
    m_result->setText(m_presenter.Result());
}

void frmAddSimpleModels::AddAll()
{
    {
        // Each check would otherwise call UpdateButtons, which scans the whole list: 100 rows
        // would cost 100 scans.
        const QSignalBlocker block(m_list);
        for (int i = 0; i < m_list->topLevelItemCount(); ++i)
            m_list->topLevelItem(i)->setCheckState(0, Qt::Checked);
    }
    // Done once by hand, since the blocked signals did not bring the button up to date.
    UpdateButtons();
    // With every row checked, adding the selected ones adds all, and the user sees in the list
    // what was taken.
    AddSelected();
}

} // namespace history
