/*
 * Builds two dialogs, one mapping categories and one mapping missing values, as thin views over
 * presenters. A user's step goes to the presenter, and the widgets are then filled again from what
 * it holds, so they keep no state of their own. A loading flag stops this filling from being taken
 * for user input. Init must create the presenter before the other steps are used. OK hands the
 * presenter a runner that does the work behind a wait form, while a busy flag blocks a second OK
 * and closing.
 */
#include "library/dataprep/frmMappingDialogs.h"

#include "library/dataprep/DialogCommon.h"
#include "library/foundation/ClipBoardHelpers.h"
#include "library/foundation/HelpControl.h"
#include "library/foundation/UserPromptLib.h"
#include "library/foundation/WaitHelpers.h"
#include "platform/automation/NumberText.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <functional>

namespace dataprep {
namespace {

// Qt makes the push buttons of a dialog auto-default, so Enter in the variable box or a table cell
// could press one. Switching that off leaves Enter to the control being edited.
QPushButton* Button(const QString& text, const QString& name)
{
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

// The item has no owner until the caller passes it to setItem, which gives it to the table. Items
// are editable by default, so the flag is only ever taken away here.
QTableWidgetItem* Cell(const QString& text, bool editable, Qt::Alignment alignment)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(alignment | Qt::AlignVCenter);
    if (!editable)
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

QTableWidget* MappingTable(const QStringList& captions)
{
    // The table starts without rows; the dialogs' Show sets the row count for the variable on
    // display.
    auto* table = new QTableWidget(0, static_cast<int>(captions.size()));
    table->setObjectName(QStringLiteral("rcMappings"));
    table->setHorizontalHeaderLabels(captions);
    table->verticalHeader()->setVisible(false);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setStyleSheet(QStringLiteral("QTableWidget { gridline-color: rgb(180, 180, 210); }"));
    // Without this policy the table would not emit customContextMenuRequested, and the menu
    // attached by TableMenu would not open.
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    table->horizontalHeader()->setStretchLastSection(true);
    // Every caption shows whole ("Representation" is wider than a column's
    // default width), also in bold, as the captions over a selected row's
    // cells show; the columns stay resizable.
    QHeaderView* header = table->horizontalHeader();
    QFont bold = header->font();
    bold.setBold(true);
    // Room on both sides of the caption, with four extra pixels.
    const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 4;
    // The widest of three wins: the present width, the header's own hint and the bold caption with
    // its margins. With 100, 95 and 96 + 12 = 108 the column gets 108.
    for (int c = 0; c < table->columnCount(); ++c)
        table->setColumnWidth(c, std::max({table->columnWidth(c), header->sectionSizeHint(c),
                                           QFontMetrics(bold).horizontalAdvance(captions[c]) + margins}));
    return table;
}

// The context menu of a mapping table: copy and paste.
void TableMenu(QWidget* owner, QTableWidget* table, const std::function<void()>& copy,
               const std::function<void()>& paste)
{
    // The lambda copies the two functions, so they live as long as the connection, after the
    // caller's temporaries are gone.
    QObject::connect(table, &QWidget::customContextMenuRequested, owner, [=](const QPoint& at) {
        QMenu menu(owner);
        QAction* copyAction = menu.addAction(QStringLiteral("Copy Table"));
        copyAction->setObjectName(QStringLiteral("mnuCopy"));
        QAction* pasteAction = menu.addAction(QStringLiteral("Paste Mapping"));
        pasteAction->setObjectName(QStringLiteral("mnuPaste"));
        // For a scroll area such as a table the position is relative to the viewport, hence the
        // mapping from there and not from the table. exec returns null when the menu is dismissed,
        // and then neither branch runs.
        QAction* chosen = menu.exec(table->viewport()->mapToGlobal(at));
        if (chosen == copyAction)
            copy();
        else if (chosen == pasteAction)
            paste();
    });
}

// The controls of a dialog at rest while the work of its OK runs off the
// window's thread (whose events keep being handled): disabled for the life
// of the object, then as they were. Windows of their own (the wait form)
// are left alone.
class ControlsAtRest {
public:
    // Taking direct children is enough, because disabling a widget also disables the widgets
    // inside it. The busy flag is the dialog's own, held by reference, so the dialog must outlive
    // this object.
    ControlsAtRest(QDialog& dialog, bool& busy) : m_busy(busy)
    {
        for (QWidget* control : dialog.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (!control->isWindow()) {
                // The state is noted before the control is disabled. A control that was already
                // off, such as OK with no affected variable, therefore stays off afterwards.
                m_controls.append({control, control->isEnabled()});
                control->setEnabled(false);
            }
        m_busy = true;
    }
    // Runs on a normal end and also when the work throws, so the dialog cannot be left disabled or
    // busy.
    ~ControlsAtRest()
    {
        m_busy = false;
        // A control deleted in the meantime has a null QPointer and is skipped.
        for (const auto& [control, was] : m_controls)
            if (control)
                control->setEnabled(was);
    }
    // A copy would restore the controls and clear the flag a second time, possibly while the work
    // still runs.
    ControlsAtRest(const ControlsAtRest&) = delete;
    ControlsAtRest& operator=(const ControlsAtRest&) = delete;

private:
    bool& m_busy;
    QList<std::pair<QPointer<QWidget>, bool>> m_controls;
};

} // namespace

// Corrects the text while it is typed instead of refusing keys. With a range of 1 to 12, "40"
// turns into "12" and "abc" into "1", while "7" is left to the normal check.
QValidator::State VariableSpinBox::validate(QString& text, int& pos) const
{
    const QString typed = text.trimmed();
    if (typed.isEmpty())
        return QValidator::Intermediate; // the user is still typing
    bool number = false;
    const long long value = typed.toLongLong(&number);
    // Only the upper bound is tested here; a number below the minimum is judged by QSpinBox
    // itself.
    if (number && value <= maximum())
        return QSpinBox::validate(text, pos);
    // The replaced text is already a value of the range, so it can be reported as acceptable, with
    // the cursor put behind its last digit.
    text = QString::number(number ? maximum() : minimum());
    pos = int(text.size());
    return QValidator::Acceptable;
}

namespace {

// The row and its labels have no parent yet; they get one when the finished layout is installed in
// a dialog. The stretch gives the spare width to the figure, not to its caption.
QHBoxLayout* Figure(const QString& caption, QLabel* figure)
{
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(caption));
    row->addWidget(figure, 1);
    return row;
}

// The look of a mapping dialog: its name, title and width.
void StartMappingDialog(QDialog* dialog, const QString& name, const QString& title, int width)
{
    dialog->setObjectName(name);
    dialog->setWindowTitle(title);
    SetFixedDialogLook(dialog);
    dialog->resize(width, 420);
}

// Pairs a caption with a label the dialog has already created and keeps in a member, through which
// Show fills it later.
struct Captioned {
    QString Caption;
    QLabel* Figure;
};

// The figures over a mapping table: the first three on the first row, then
// the variable selector (made here) and the last two.
QGridLayout* MappingFigures(QSpinBox*& variable, const Captioned (&figures)[5])
{
    // The spin box is handed back through the reference, so the dialog's member is set only after
    // this call and signals must be connected later.
    auto* grid = new QGridLayout;
    variable = new VariableSpinBox;
    variable->setObjectName(QStringLiteral("udVariables"));
    auto* selector = new QHBoxLayout;
    selector->addWidget(new QLabel(QStringLiteral("Variable:")));
    selector->addWidget(variable);
    // Row 1, column 0 is missing from the list because the variable selector takes it. The figure
    // at index 3, such as "Categories:", thus lands in row 1, column 1.
    const std::pair<int, int> places[] = {{0, 0}, {0, 1}, {0, 2}, {1, 1}, {1, 2}};
    for (std::size_t i = 0; i < std::size(figures); ++i)
        grid->addLayout(Figure(figures[i].Caption, figures[i].Figure), places[i].first, places[i].second);
    grid->addLayout(selector, 1, 0);
    return grid;
}

} // namespace

// ------------------------------------------------------------ categories

frmCategoryMapping::frmCategoryMapping(QWidget* parent) : QDialog(parent)
{
    StartMappingDialog(this, QStringLiteral("frmCategoryMapping"), QStringLiteral("Category Mapping"), 620);
    auto* layout = new QVBoxLayout(this);
    m_records = FigureLabel(QStringLiteral("lblRecords"));
    m_variables = FigureLabel(QStringLiteral("lblVariables"));
    m_categorical = FigureLabel(QStringLiteral("lblCategoricalVariables"));
    m_categories = FigureLabel(QStringLiteral("lblCategories"));
    m_name = FigureLabel(QStringLiteral("lblName"));
    // The order of the five entries decides their place in the grid, so moving an entry moves its
    // figure on screen.
    layout->addLayout(MappingFigures(m_variable, {{QStringLiteral("Records:"), m_records},
                                                  {QStringLiteral("Variables:"), m_variables},
                                                  {QStringLiteral("Categorical Variables:"), m_categorical},
                                                  {QStringLiteral("Categories:"), m_categories},
                                                  {QStringLiteral("Name:"), m_name}}));
    m_table = MappingTable({QStringLiteral("Category ID"), QStringLiteral("Representation"), QStringLiteral("Counts"),
                            QStringLiteral("Percentage"), QStringLiteral("Mapping")});
    layout->addWidget(m_table, 1);
    auto* buttons = new QHBoxLayout;
    auto* defaults = Button(QStringLiteral("&Default"), QStringLiteral("cmdDefault"));
    m_help = new foundation::HelpControl;
    m_help->setObjectName(QStringLiteral("HelpControl"));
    auto* ok = Button(QStringLiteral("&OK"), QStringLiteral("OKButton"));
    auto* cancel = Button(QStringLiteral("&Cancel"), QStringLiteral("CancelButton"));
    buttons->addWidget(defaults);
    buttons->addStretch(1);
    buttons->addWidget(m_help);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    TableMenu(
        this, m_table, [this] { CopyTable(); }, [this] { PasteMapping(); });
    // Show sets the range and value of this box itself. Without the guard that would come back
    // here as if the user had picked a variable, and start another Show in the middle of the
    // first.
    connect(m_variable, &QSpinBox::valueChanged, this, [this](int k) {
        if (m_loading)
            return;
        m_presenter->ShowVariable(k);
        Show();
    });
    // Column 4, "Mapping", is the one editable column. Filling the table emits this signal as
    // well, which the loading flag filters out.
    connect(m_table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (m_loading || item->column() != 4)
            return;
        QString message;
        const bool ok = m_presenter->EditMapping(item->row(), item->text(), message);
        // The cell shows the row's mapping again (the item stays in place).
        m_loading = true;
        // The text comes from the presenter whether or not the edit was accepted, so a refused
        // entry does not stay in the cell. setText emits itemChanged again, hence the flag around
        // it.
        item->setText(m_presenter->MappingText(item->row()));
        m_loading = false;
        // The prompt comes after the cell is restored; a refusal without a message passes
        // silently.
        if (!ok && !message.isEmpty())
            foundation::UserPromptLib::PromptInfo(message);
    });
    connect(defaults, &QPushButton::clicked, this, [this] {
        m_presenter->Default();
        Show();
    });
    // The help control exists from construction but the presenter only from Init, so the null test
    // covers a request made in between.
    ConnectHelp(m_help, this, [this] { return m_presenter ? m_presenter->HelpContext() : QString(); });
    connect(ok, &QPushButton::clicked, this, &frmCategoryMapping::PressOk);
    connect(cancel, &QPushButton::clicked, this, &frmCategoryMapping::reject);
}

frmCategoryMapping::~frmCategoryMapping() = default;

void frmCategoryMapping::Init(IRun* run)
{
    m_presenter = std::make_unique<CategoryMappingPresenter>(run);
    QString message;
    // A run the presenter refuses leads to its message and CancelPressed, and the figures and
    // table stay unfilled.
    if (!m_presenter->Init(message)) {
        foundation::UserPromptLib::PromptInfo(message);
        CancelPressed = true;
        return;
    }
    Show();
}

// Rebuilds the whole view from the presenter, so it can be called after any change without knowing
// what changed. The flag stays set from the first widget to the last.
void frmCategoryMapping::Show()
{
    const CategoryMappingPresenter& p = *m_presenter;
    m_loading = true;
    m_records->setText(QString::number(p.Records()));
    m_variables->setText(QString::number(p.Variables()));
    m_categorical->setText(QString::number(p.VariableCount()));
    // The range is set before the value, as a spin box clamps its value to the current range:
    // position 5 under an old maximum of 3 would become 3. The lower limit of 1 keeps the range
    // valid when there are no variables.
    m_variable->setRange(1, std::max(1, p.VariableCount()));
    m_variable->setValue(p.Position());
    m_categories->setText(QString::number(p.Rows().size()));
    m_name->setText(p.Name());
    m_table->setRowCount(static_cast<int>(p.Rows().size()));
    const Qt::Alignment right = Qt::AlignRight;
    for (int i = 0; i < static_cast<int>(p.Rows().size()); ++i) {
        const auto& r = p.Rows()[static_cast<std::size_t>(i)];
        // setItem deletes the item that was in the cell. That is why the handler of an edited cell
        // changes the item's text and does not call Show.
        m_table->setItem(i, 0, Cell(QString::number(i + 1), false, right));
        m_table->setItem(i, 1, Cell(r.Representation, false, Qt::AlignHCenter));
        m_table->setItem(i, 2, Cell(QString::number(r.Count), false, right));
        m_table->setItem(i, 3, Cell(r.Percentage, false, right));
        m_table->setItem(i, 4, Cell(p.MappingText(i), true, right));
    }
    m_loading = false;
}

void frmCategoryMapping::CopyTable() { foundation::ClipBoardHelpers::CopyText(m_presenter->CopyText()); }

void frmCategoryMapping::PasteMapping()
{
    QString message;
    // The view is refreshed whatever the outcome, and before the prompt, so the user reads the
    // message over the mappings as they now stand.
    m_presenter->Paste(QApplication::clipboard()->text(), message);
    Show();
    if (!message.isEmpty())
        foundation::UserPromptLib::PromptInfo(message);
}

void frmCategoryMapping::PressOk()
{
    // The wait form keeps window events being handled, so a second press could arrive while the
    // first is still working.
    if (m_busy)
        return;
    QString message;
    bool done = false;
    // The records are written and the data sets read back off the window's
    // thread behind a wait form, whose Stop leaves the run and its file as
    // they were and the dialog with its mappings.
    bool stopped = false;
    // The runner refers to a local variable of this call and must be taken back before the
    // function returns.
    m_presenter->SetRunner([this, &stopped](const CategoryMappingPresenter::Work& work) {
        return foundation::WaitHelpers::RunBehindWait(QStringLiteral("Mapping categories"), QString(), this, work,
                                                      stopped);
    });
    // The resting object lives inside the try block, so an exception destroys it before the
    // handler runs, and the controls are usable again by the time a message appears.
    try {
        // Meanwhile the dialog's controls rest and it does not close.
        const ControlsAtRest rest(*this, m_busy);
        done = m_presenter->Ok(message);
    } catch (const std::exception& error) {
        // An exception leaves done false and takes the same path as a refused OK: message shown,
        // dialog open.
        message = QString::fromUtf8(error.what());
    }
    // Both the normal and the exception path pass here, so the presenter does not keep a runner
    // pointing to a variable that is gone.
    m_presenter->SetRunner({});
    // The refresh comes after the controls have their former state back, and it also serves a
    // failed OK, where the user goes on editing.
    Show();
    if (!done) {
        foundation::UserPromptLib::PromptInfo(message);
        return;
    }
    OKPressed = true;
    accept();
}

void frmCategoryMapping::reject()
{
    // Escape and the window's close button also end up in reject, so this test keeps the dialog
    // open by those ways too while the work runs.
    if (m_busy)
        return;
    OKPressed = false;
    CancelPressed = true;
    // The dialog can be dismissed before Init has created a presenter.
    if (m_presenter)
        m_presenter->Cancel();
    QDialog::reject();
}

// ------------------------------------------------------------ missing values

frmMissingMapping::frmMissingMapping(QWidget* parent) : QDialog(parent)
{
    StartMappingDialog(this, QStringLiteral("frmMissingMapping"), QStringLiteral("Missing Values Mapping"), 760);
    auto* layout = new QVBoxLayout(this);
    m_records = FigureLabel(QStringLiteral("lblRecords"));
    m_variables = FigureLabel(QStringLiteral("lblVariables"));
    m_affected = FigureLabel(QStringLiteral("lblAffectedVariables"));
    m_missingValues = FigureLabel(QStringLiteral("lblMissingValues"));
    m_missingCategories = FigureLabel(QStringLiteral("lblMissingCategories"));
    // As in the category dialog, the order fixes the places: "Missing Values:" and "Missing
    // Categories:" fall beside the variable selector in the second row.
    layout->addLayout(MappingFigures(m_variable, {{QStringLiteral("Records:"), m_records},
                                                  {QStringLiteral("Variables:"), m_variables},
                                                  {QStringLiteral("Affected Variables:"), m_affected},
                                                  {QStringLiteral("Missing Values:"), m_missingValues},
                                                  {QStringLiteral("Missing Categories:"), m_missingCategories}}));
    auto* middle = new QHBoxLayout;
    m_table = MappingTable({QStringLiteral("ID"), QStringLiteral("Representation"), QStringLiteral("Counts"),
                            QStringLiteral("Mapping Type"), QStringLiteral("Mapping")});
    // The table and the statistics share the width in the ratio 3 to 2.
    middle->addWidget(m_table, 3);
    m_statistics = new QTreeWidget;
    m_statistics->setObjectName(QStringLiteral("pgStats"));
    m_statistics->setColumnCount(2);
    m_statistics->setHeaderHidden(true);
    m_statistics->setContextMenuPolicy(Qt::CustomContextMenu);
    middle->addWidget(m_statistics, 2);
    layout->addLayout(middle, 1);
    auto* buttons = new QHBoxLayout;
    // Default and OK are members, unlike their counterparts in the category dialog, because Show
    // switches them off when no variable misses values.
    m_default = Button(QStringLiteral("&Default"), QStringLiteral("cmdDefault"));
    m_update = Button(QStringLiteral("&Update"), QStringLiteral("cmdUpdate"));
    m_help = new foundation::HelpControl;
    m_help->setObjectName(QStringLiteral("HelpControl"));
    m_ok = Button(QStringLiteral("&OK"), QStringLiteral("OKButton"));
    auto* cancel = Button(QStringLiteral("&Cancel"), QStringLiteral("CancelButton"));
    buttons->addWidget(m_default);
    buttons->addWidget(m_update);
    buttons->addStretch(1);
    buttons->addWidget(m_help);
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    TableMenu(
        this, m_table, [this] { CopyTable(); }, [this] { PasteMapping(); });
    // The statistics are read-only, so their menu offers copying alone and does not use TableMenu,
    // which adds a paste entry.
    connect(m_statistics, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        QAction* copy = menu.addAction(QStringLiteral("Copy Statistics"));
        copy->setObjectName(QStringLiteral("mnuCopyStats"));
        if (menu.exec(m_statistics->viewport()->mapToGlobal(at)) == copy)
            CopyStatistics();
    });
    // The guard serves the same purpose as in the category dialog: Show moves this box too.
    connect(m_variable, &QSpinBox::valueChanged, this, [this](int k) {
        if (m_loading)
            return;
        m_presenter->ShowVariable(k);
        Show();
    });
    connect(m_table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (m_loading || item->column() != 4)
            return;
        QString message;
        const bool ok = m_presenter->EditValue(item->row(), item->text(), message);
        m_loading = true;
        // The cell gets the row's value from the presenter in the user's number format, which also
        // tidies an accepted entry. The item is kept and only its text changes, with the flag set
        // against a second itemChanged.
        item->setText(automation::NumberText::FormatUser(m_presenter->Rows().at(item->row()).Value));
        m_loading = false;
        if (!ok)
            foundation::UserPromptLib::PromptInfo(message);
    });
    connect(m_default, &QPushButton::clicked, this, [this] {
        m_presenter->Default();
        Show();
    });
    connect(m_update, &QPushButton::clicked, this, [this] {
        m_presenter->Update();
        Show();
    });
    ConnectHelp(m_help, this, [this] { return m_presenter ? m_presenter->HelpContext() : QString(); });
    connect(m_ok, &QPushButton::clicked, this, &frmMissingMapping::PressOk);
    connect(cancel, &QPushButton::clicked, this, &frmMissingMapping::reject);
}

frmMissingMapping::~frmMissingMapping() = default;

void frmMissingMapping::Init(IRun* run)
{
    m_presenter = std::make_unique<MissingMappingPresenter>(run);
    // The variables' figures are worked out off the window's thread behind
    // a wait form, whose Cancel leaves the run as it was.
    bool cancelled = false;
    // The wait form gets the dialog's parent as its own, whereas the one in PressOk belongs to the
    // dialog itself.
    m_presenter->SetRunner([this, &cancelled](const MissingMappingPresenter::Work& work) {
        return foundation::WaitHelpers::RunBehindWait(QStringLiteral("Calculating variable statistics"), QString(),
                                                      parentWidget(), work, cancelled);
    });
    bool ready = false;
    // The exception is passed on to the caller, but first the runner is removed, since it refers
    // to the local flag cancelled.
    try {
        ready = m_presenter->Init();
    } catch (...) {
        m_presenter->SetRunner({});
        throw;
    }
    m_presenter->SetRunner({});
    // Not ready is treated as a cancel: CancelPressed is set and the view is left unfilled.
    if (!ready) {
        CancelPressed = true;
        foundation::UserPromptLib::PromptInfo(MissingMappingPresenter::StoppedMessage());
        return;
    }
    Show();
}

void frmMissingMapping::Show()
{
    const MissingMappingPresenter& p = *m_presenter;
    m_loading = true;
    m_records->setText(QString::number(p.Records()));
    m_variables->setText(QString::number(p.Variables()));
    m_affected->setText(QString::number(p.VariableCount()));
    m_variable->setRange(1, std::max(1, p.VariableCount()));
    // The position is also raised to at least 1, to stay inside the range of 1 to 1 used when no
    // variable is affected.
    m_variable->setValue(std::max(1, p.Position()));
    m_missingValues->setText(QString::number(p.MissingCount()));
    m_missingCategories->setText(QString::number(p.Rows().size()));
    // With no affected variable there is nothing to map, so OK, the selector and Default are off;
    // Cancel stays available.
    const bool any = p.VariableCount() > 0;
    for (QWidget* w :
         {static_cast<QWidget*>(m_ok), static_cast<QWidget*>(m_variable), static_cast<QWidget*>(m_default)})
        w->setEnabled(any);
    m_table->setRowCount(static_cast<int>(p.Rows().size()));
    // The mapping types on offer depend on whether the shown variable is categorical, so they are
    // fetched again on each refresh.
    const auto choices = MissingMappingPresenter::Choices(p.Categorical());
    for (int i = 0; i < static_cast<int>(p.Rows().size()); ++i) {
        const auto& r = p.Rows()[static_cast<std::size_t>(i)];
        m_table->setItem(i, 0, Cell(QString::number(i + 1), false, Qt::AlignRight));
        m_table->setItem(i, 1, Cell(r.Representation, false, Qt::AlignHCenter));
        m_table->setItem(i, 2, Cell(QString::number(r.Count), false, Qt::AlignRight));
        // An empty, read-only item lies under the combo box, so the cell behind it cannot be
        // edited as text.
        m_table->setItem(i, 3, Cell(QString(), false, Qt::AlignHCenter));
        auto* type = new QComboBox;
        type->setObjectName(QStringLiteral("cmbMappingType%1").arg(i));
        // Each entry carries its code as data, so the choice is found by code and does not depend
        // on the order or wording of the entries.
        for (long code : choices)
            type->addItem(MissingMappingPresenter::ChoiceName(code), QVariant::fromValue(code));
        // A type that is not on offer gives index -1, which leaves the box without a selection.
        type->setCurrentIndex(type->findData(QVariant::fromValue(r.Type)));
        // activated fires for the user's choices only, so setting the index from code does not
        // trigger it. The row number is captured by value and matches the row this box was made
        // for.
        connect(type, &QComboBox::activated, this, [this, i, type](int index) {
            QString message;
            if (!m_presenter->ChangeType(i, type->itemData(index).toLongLong(), message))
                foundation::UserPromptLib::PromptInfo(message);
            // The refresh follows success and refusal alike: it shows the type the presenter holds
            // and also updates whether the value beside it can be edited.
            Show();
        });
        // The table takes ownership of the box and drops the one a previous refresh put in this
        // cell.
        m_table->setCellWidget(i, 3, type);
        m_table->setItem(i, 4, Cell(p.ShownValue(i), p.CanEditValue(i), Qt::AlignRight));
    }
    // Clearing deletes the old items. The new ones are attached by passing the parent to their
    // constructors, so they need no separate insertion.
    m_statistics->clear();
    auto* category = new QTreeWidgetItem(m_statistics, {p.StatisticsCaption()});
    for (const auto& [title, value] : p.Statistics())
        new QTreeWidgetItem(category, {title, value});
    category->setExpanded(true);
    m_statistics->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_loading = false;
}

void frmMissingMapping::CopyTable() { foundation::ClipBoardHelpers::CopyText(m_presenter->CopyText()); }

void frmMissingMapping::CopyStatistics() { foundation::ClipBoardHelpers::CopyText(m_presenter->StatisticsText()); }

void frmMissingMapping::PasteMapping()
{
    QString message;
    m_presenter->Paste(QApplication::clipboard()->text(), message);
    Show();
    if (!message.isEmpty())
        foundation::UserPromptLib::PromptInfo(message);
}

void frmMissingMapping::PressOk()
{
    if (m_busy)
        return;
    QString message;
    bool done = false;
    // The records that miss values are written and the data sets read back
    // off the window's thread behind a wait form, whose Stop leaves the run
    // and its file as they were.
    bool stopped = false;
    // Same arrangement as in the category dialog: the runner borrows a local flag and is removed
    // right after the work.
    m_presenter->SetRunner([this, &stopped](const MissingMappingPresenter::Work& work) {
        return foundation::WaitHelpers::RunBehindWait(QStringLiteral("Mapping missing values"), QString(), this, work,
                                                      stopped);
    });
    try {
        // Meanwhile the dialog's controls rest and it does not close.
        const ControlsAtRest rest(*this, m_busy);
        done = m_presenter->Ok(message);
    } catch (const std::exception& error) {
        message = QString::fromUtf8(error.what());
    }
    m_presenter->SetRunner({});
    // The presenter tells a stop by the user from a failure: a stop closes the dialog, a failure
    // leaves it open below.
    if (!done && m_presenter->Stopped()) {
        // Nothing was changed: the dialog closes as its Cancel closes it.
        foundation::UserPromptLib::PromptInfo(message);
        // reject returns at once while the dialog is busy; it works here because the resting
        // object was destroyed at the end of the try block and cleared the flag.
        reject();
        return;
    }
    // The dialog keeps its mappings on screen as they are, so the user can change them and press
    // OK again.
    if (!done) {
        foundation::UserPromptLib::PromptInfo(message);
        return;
    }
    OKPressed = true;
    accept();
}

void frmMissingMapping::reject()
{
    // While the work runs, Escape and the close button have no effect, so the presenter is not
    // cancelled under its own running split of work.
    if (m_busy)
        return;
    OKPressed = false;
    CancelPressed = true;
    if (m_presenter)
        m_presenter->Cancel();
    QDialog::reject();
}

} // namespace dataprep
