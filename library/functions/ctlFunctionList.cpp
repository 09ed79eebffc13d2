/*
 * Shows a function list as boxes, buttons and a tree, and turns the user's actions into calls on
 * that list. The list holds the state; Render reads it and fills the widgets anew, tree rows
 * included. Two flags keep this from feeding back: m_rendering lets handlers ignore changes that
 * Render causes, and m_inGesture holds back redraws asked for through ScheduleRender while the
 * list is at work, so that one Render follows. The panel registers itself as the list's view and
 * withdraws in its destructor, so the list has to outlive it.
 */
#include "library/functions/ctlFunctionList.h"

#include "library/foundation/ComboBoxAPI.h"
#include "library/foundation/FoldingRow.h"

#include "library/foundation/Hourglass.h"
#include "library/foundation/Logger.h"
#include "library/foundation/UpDownField.h"
#include "library/foundation/UserPromptLib.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace functions {
namespace {

// The Show list's width on the panel's form.
constexpr int kShowListWidth = 136;

// Colours are stored as the configuration writes them: blue, green, red
// from the high byte down.
QColor FromStoredColour(unsigned colour)
{
    // The low byte is red: 0xFF0000 gives QColor(0, 0, 255), a pure blue.
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

// Only the weight, in the first column, is edited in place.
class WeightOnlyDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Item flags hold for a whole row, so Render makes all its columns editable; returning no
        // editor here keeps the view from opening one outside column 0.
        return index.column() == 0 ? QStyledItemDelegate::createEditor(parent, option, index) : nullptr;
    }
};

// A button as wide as its caption and the style's margins beside it.
QPushButton* MakeButton(const QString& caption, const QString& name)
{
    // Made without a parent: the layout that later takes the button gives it one.
    auto* button = new QPushButton(caption);
    button->setObjectName(name);
    button->setMinimumWidth(button->fontMetrics().horizontalAdvance(caption)
                            + 2 * button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button));
    return button;
}

} // namespace

// Builds the widgets, connects them to the list and draws once. Render addresses captions, boxes
// and buttons by the indexes given here, so a change of their order has to be made in both places.
ctlFunctionList::ctlFunctionList(FunctionList& list, QWidget* parent)
    : QWidget(parent)
    , m_list(list)
    , m_tree(new QTreeWidget)
    , m_show(new QComboBox)
    , m_search(new QLineEdit)
    , m_searchButton(MakeButton(QStringLiteral("Search"), QStringLiteral("cmdSearch")))
    , m_add(MakeButton(QStringLiteral("Add"), QStringLiteral("mAddBt")))
    , m_edit(MakeButton(QStringLiteral("Edit"), QStringLiteral("mEditBt")))
    , m_remove(MakeButton(QStringLiteral("Remove"), QStringLiteral("mRemoveBt")))
    , m_editFrame(new QGroupBox)
    , m_menu(new QMenu(this))
{
    setObjectName(QStringLiteral("ctlFunctionList"));
    auto* selection = new QGroupBox(QStringLiteral(" Function Selection "));
    selection->setObjectName(QStringLiteral("frAuto"));
    // The two boxes with their captions, and the four buttons: side by side,
    // or the buttons under the boxes in a narrow window.
    auto* boxes = new QWidget;
    auto* grid = new QGridLayout(boxes);
    grid->setContentsMargins(0, 0, 0, 0);
    auto* buttons = new QWidget;
    auto* buttonGrid = new QGridLayout(buttons);
    buttonGrid->setContentsMargins(0, 0, 0, 0);
    auto* selectionRow = new foundation::FoldingRow;
    (new QVBoxLayout(selection))->addLayout(selectionRow);
    selectionRow->addWidget(boxes);
    selectionRow->addWidget(buttons);
    // The first box is the number of draws Random makes (a function drawn
    // again gains weight), not a count of the ticked functions: its tip says so.
    const char* captions[] = {"Functions:", "Max Arity:"};
    const char* tips[] = {"How many functions Random draws; a function drawn again gains weight",
                          "The largest arity of the functions Random draws"};
    // Box 0 is the number of draws, box 1 the largest arity. The same index goes to the list's
    // SelectorText, SetSelectorText and StepSelector.
    for (int box = 0; box < 2; ++box) {
        m_captions[box] = new QLabel(QLatin1String(captions[box]));
        m_values[box] = new QLineEdit;
        m_values[box]->setObjectName(QStringLiteral("txtValues%1").arg(box));
        m_values[box]->setMaxLength(6);
        // Only digits reach the box.
        m_values[box]->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), m_values[box]));
        m_values[box]->setToolTip(QLatin1String(tips[box]));
        m_captions[box]->setBuddy(m_values[box]);
        grid->addWidget(m_captions[box], box, 0);
        // The box with its up-down beside it: one step a click.
        const foundation::UpDownField field =
            foundation::WithUpDown(m_values[box], QStringLiteral("vsValues%1").arg(box), [this, box](int delta) {
                if (m_rendering)
                    return;
                // Up to two calls change the list here; the flag holds redraws back until both are
                // done.
                m_inGesture = true;
                // A number typed and not yet left is stepped from.
                if (m_values[box]->text() != m_list.SelectorText(box))
                    m_list.SetSelectorText(box, m_values[box]->text());
                m_list.StepSelector(box, delta);
                m_inGesture = false;
                Render();
            });
        // Kept so that Render can enable the arrows together with their box.
        m_arrows[box] = field.Arrows;
        grid->addWidget(field.Field, box, 1);
        connect(m_values[box], &QLineEdit::editingFinished, this, [this, box] {
            // Qt sends editingFinished on Return and again when the focus leaves. By the second
            // time Render has put the list's text in the box, so the comparison ends it here.
            if (m_rendering || m_values[box]->text() == m_list.SelectorText(box))
                return;
            m_list.SetSelectorText(box, m_values[box]->text());
            Render();
        });
    }
    // Columns are written as 2 and 3 and shifted by 2 below: Select All, at row 1 and column 3,
    // lands in row 1, column 1 of the button grid. The order counts, since the connections and
    // Render pick the buttons by index.
    const struct {
        const char* Caption;
        int Row;
        int Column;
    } autoButtons[] = {{"Random", 0, 2}, {"Default", 1, 2}, {"Clear", 0, 3}, {"Select All", 1, 3}};
    for (int i = 0; i < 4; ++i) {
        m_auto[i] = MakeButton(QLatin1String(autoButtons[i].Caption), QStringLiteral("cmdAuto%1").arg(i));
        buttonGrid->addWidget(m_auto[i], autoButtons[i].Row, autoButtons[i].Column - 2);
    }
    // Makes a slot from a method of the list, so that buttons connected this way go through
    // RunGesture and end in one redraw.
    const auto run = [this](void (FunctionList::*gesture)()) { return [this, gesture] { RunGesture(gesture); }; };
    connect(m_auto[0], &QPushButton::clicked, this, run(&FunctionList::RandomSelection));
    connect(m_auto[1], &QPushButton::clicked, this, run(&FunctionList::DefaultSelection));
    connect(m_auto[2], &QPushButton::clicked, this, run(&FunctionList::ClearSelection));
    connect(m_auto[3], &QPushButton::clicked, this, run(&FunctionList::SelectAll));

    m_editFrame->setObjectName(QStringLiteral("frEdit"));
    auto* editLayout = new QGridLayout(m_editFrame);
    editLayout->addWidget(m_add, 0, 0);
    editLayout->addWidget(m_edit, 1, 0);
    editLayout->addWidget(m_remove, 1, 1);
    connect(m_add, &QPushButton::clicked, this, run(&FunctionList::AddCustomFunction));
    connect(m_edit, &QPushButton::clicked, this, run(&FunctionList::EditSelected));
    connect(m_remove, &QPushButton::clicked, this, run(&FunctionList::RemoveSelected));

    // In a narrow window the editing frame goes under the selection, and
    // the bar's search and weight buttons under its Show list.
    auto* top = new foundation::FoldingRow;
    top->addWidget(selection);
    top->addWidget(m_editFrame);

    auto* showBar = new QGroupBox;
    showBar->setObjectName(QStringLiteral("frShow"));
    auto* bar = new foundation::FoldingRow;
    (new QVBoxLayout(showBar))->addLayout(bar);
    m_captions[2] = new QLabel(QStringLiteral("Show:"));
    m_show->setObjectName(QStringLiteral("cmbShow"));
    m_search->setObjectName(QStringLiteral("txtSearch"));
    m_weight[0] = MakeButton(QStringLiteral("Add Weight"), QStringLiteral("cmdWeight0"));
    m_weight[1] = MakeButton(QStringLiteral("Reduce Weight"), QStringLiteral("cmdWeight1"));
    bar->addWidget(foundation::FoldingRow::Group({m_captions[2], m_show}));
    bar->addWidget(foundation::FoldingRow::Group({m_search, m_searchButton}));
    bar->addWidget(foundation::FoldingRow::Group({m_weight[0], m_weight[1]}));
    // Qt sends activated for the user's choice and not for setCurrentIndex. The position can be
    // handed on as it is, because Render adds the entries in the order of ShowEntries. The
    // Hourglass object lives to the end of the slot and so spans the redraw too.
    connect(m_show, &QComboBox::activated, this, [this](int position) {
        if (m_rendering)
            return;
        foundation::Hourglass wait;
        m_inGesture = true;
        m_list.SelectShow(position);
        m_inGesture = false;
        Render();
    });
    // Typing is only passed on, without a redraw. Qt does not send textEdited for setText, so the
    // text that Render writes does not come back through here.
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString& text) { m_list.SetSearchText(text); });
    connect(m_search, &QLineEdit::returnPressed, this, run(&FunctionList::SearchEnter));
    connect(m_searchButton, &QPushButton::clicked, this, run(&FunctionList::Search));
    connect(m_weight[0], &QPushButton::clicked, this, run(&FunctionList::AddWeight));
    connect(m_weight[1], &QPushButton::clicked, this, run(&FunctionList::ReduceWeight));

    m_tree->setObjectName(QStringLiteral("mFuncList"));
    // A few rows at least: a lower page scrolls.
    m_tree->setMinimumHeight(140);
    m_tree->setColumnCount(5);
    m_tree->setHeaderLabels({QStringLiteral("Select/Weight"), QStringLiteral("Name"), QStringLiteral("Representation"),
                             QStringLiteral("Arity"), QStringLiteral("Definition")});
    m_tree->setRootIsDecorated(false);
    m_tree->setUniformRowHeights(true);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    // Editing starts with the edit key or a click on a row already selected; a double click is
    // left free for DoubleClickRow.
    m_tree->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    m_tree->setItemDelegate(new WeightOnlyDelegate(m_tree));
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // Both a tick and a weight edited in place arrive as itemChanged; the slot tells them apart.
    connect(m_tree, &QTreeWidget::itemChanged, this, &ctlFunctionList::OnItemChanged);
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        if (m_rendering)
            return;
        m_inGesture = true;
        // The row number is taken before Render, which deletes the item.
        m_list.ClickRow(RowOf(item));
        m_inGesture = false;
        Render();
    });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        m_inGesture = true;
        m_list.DoubleClickRow(RowOf(item));
        m_inGesture = false;
        Render();
    });
    m_copy = m_menu->addAction(QStringLiteral("Copy"), this, [this] { m_list.Copy(); });
    m_menu->addSeparator();
    // This label is only the first one; ContextMenu reads it again before the menu opens.
    m_import = m_menu->addAction(m_list.ImportFunctionsLabel, this, [this] {
        m_inGesture = true;
        m_list.RequestImport();
        m_inGesture = false;
        Render();
    });
    // The tree reports the point in its viewport's coordinates, so the viewport has to map it to
    // the screen.
    connect(m_tree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { ContextMenu()->popup(m_tree->viewport()->mapToGlobal(at)); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(top);
    layout->addWidget(showBar);
    layout->addWidget(m_tree, 1);

    // Registered only now, because a redraw asked for by the list needs all the widgets to exist.
    m_list.SetView(this);
    Render();
}

ctlFunctionList::~ctlFunctionList()
{
    // Withdrawn first, so the list has no pointer to a panel that is being taken apart.
    m_list.SetView(nullptr);
    // A focused box says editingFinished as the panel is torn down.
    for (auto* box : findChildren<QLineEdit*>())
        box->disconnect(this);
}

// A prompt that fails with a standard exception is logged, and the exception does not reach the
// caller.
void ctlFunctionList::Inform(const QString& text)
{
    try {
        foundation::UserPromptLib::PromptInfo(text);
    } catch (const std::exception& e) {
        foundation::Logger::Log(QStringLiteral("ctlFunctionList_Prompt"), QString::fromUtf8(e.what()));
    }
}

// Searches the panel at any depth for the text on the button. The first match is returned, and
// null when no button has that caption, so the caller has to check.
QPushButton* ctlFunctionList::Button(const QString& caption) const
{
    for (auto* button : findChildren<QPushButton*>())
        if (button->text() == caption)
            return button;
    return nullptr;
}

// Brings both entries up to date with the list before handing the menu out; m_menu used directly
// could show an old label or state.
QMenu* ctlFunctionList::ContextMenu()
{
    m_copy->setEnabled(m_list.Count() > 0);
    m_import->setText(m_list.ImportFunctionsLabel);
    m_import->setEnabled(m_list.CanImportFunctions);
    return m_menu;
}

void ctlFunctionList::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    SetColumnWidths();
    // A list on a page not shown hears of its new width only as the page
    // is shown, after this control: the widths follow once it has.
    QMetaObject::invokeMethod(this, &ctlFunctionList::SetColumnWidths, Qt::QueuedConnection);
}

void ctlFunctionList::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Queued, so the widths are worked out back in the event loop, when the tree has had the
    // chance to get its size.
    QMetaObject::invokeMethod(this, &ctlFunctionList::SetColumnWidths, Qt::QueuedConnection);
}

void ctlFunctionList::SetColumnWidths()
{
    // Shares of the list's width: weight, name, representation, arity and
    // definition; the UDF list has no arity column.
    static constexpr double kShares[2][5] = {{0.12, 0.30, 0.15, 0.15, 0.27}, {0.12, 0.43, 0.15, 0.0, 0.30}};
    const bool udfList = m_list.FunctionType() == UdfList;
    // Below 100 pixels the shares are taken of 100, so the columns do not collapse. A viewport of
    // 504 leaves 500, which gives 60, 150, 75 and 75, or 60, 215, 75 and 0 for the UDF list.
    const int width = std::max(100, m_tree->viewport()->width() - 4);
    // Only four columns are set: a tree's header stretches its last section by default, so the
    // definition takes what is left.
    for (int c = 0; c < 4; ++c)
        m_tree->setColumnWidth(c, static_cast<int>(kShares[udfList ? 1 : 0][c] * width));
}

void ctlFunctionList::ScheduleRender()
{
    // The list may be only half changed at this point. The handler that set the flag draws, or
    // queues a Render, once the list has returned.
    if (m_inGesture) {
        m_renderPending = true;
        return;
    }
    Render();
}

// Render adds one item for each list row in the same order, so an item's position is its row
// number in the list. No item gives -1.
int ctlFunctionList::RowOf(QTreeWidgetItem* item) const { return item ? m_tree->indexOfTopLevelItem(item) : -1; }

void ctlFunctionList::OnItemChanged(QTreeWidgetItem* item, int column)
{
    if (m_rendering || column != 0)
        return;
    const int row = RowOf(item);
    // Guards the access below in case the tree and the list no longer match.
    if (row < 0 || row >= m_list.Count())
        return;
    const FunctionItem& shown = m_list.Rows()[static_cast<std::size_t>(row)];
    const bool checked = item->checkState(0) == Qt::Checked;
    const QString text = item->text(0);
    m_inGesture = true;
    // The signal does not say what changed, so the item is compared with the list: a different
    // tick is a selection, otherwise a different text is a typed weight. A row of weight 3 edited
    // to 5 has its old tick and reaches EditWeight with "5". If both are equal, the list is not
    // called.
    if (checked != shown.selected)
        m_list.SetRowChecked(row, checked);
    else if (text != QString::number(shown.weight))
        m_list.EditWeight(row, text);
    m_inGesture = false;
    // The item is still being changed: the list is redrawn afterwards.
    QMetaObject::invokeMethod(this, &ctlFunctionList::Render, Qt::QueuedConnection);
}

// The list may ask for several redraws during one gesture; the flag folds them into the single
// Render at the end.
void ctlFunctionList::RunGesture(void (FunctionList::*gesture)())
{
    m_inGesture = true;
    (m_list.*gesture)();
    m_inGesture = false;
    Render();
}

// Writes the list's state into the widgets. The tree items are deleted and made again, so an item
// pointer must not be kept across this call, and code that runs inside an item's change has to
// queue it.
void ctlFunctionList::Render()
{
    m_renderPending = false;
    // Until this is cleared at the end, handlers that test it ignore the signals sent by the
    // filling below.
    m_rendering = true;
    const bool udfList = m_list.FunctionType() == UdfList;
    m_editFrame->setTitle(m_list.EditFrameCaption);
    m_show->clear();
    for (const auto& entry : m_list.ShowEntries())
        m_show->addItem(entry.Text, QVariant::fromValue(static_cast<qlonglong>(entry.Code)));
    m_show->setCurrentIndex(m_list.ShowPosition());
    // Whichever choice is shown reads whole in the closed box (never
    // narrower than the form's 136 pixels), and the opened list is as wide
    // as its longest choice.
    foundation::ComboBoxAPI::FitBoxToItems(*m_show);
    // The form's width is a lower bound: a fitted minimum of 90 becomes 136, one of 180 stays.
    m_show->setMinimumWidth(std::max(m_show->minimumWidth(), kShowListWidth));
    foundation::ComboBoxAPI::FitDropDownWidth(*m_show, *this);
    const bool controls = m_list.ControlsEnabled();
    m_show->setEnabled(controls);
    m_captions[0]->setEnabled(controls);
    m_captions[1]->setEnabled(m_list.MaxArityEnabled());
    m_captions[2]->setEnabled(controls);
    // This overwrites a number still being typed, which is why the up-down handler gives such a
    // number to the list before it steps.
    for (int box = 0; box < 2; ++box)
        m_values[box]->setText(m_list.SelectorText(box));
    m_values[0]->setEnabled(controls);
    m_values[1]->setEnabled(m_list.MaxArityEnabled());
    for (int box = 0; box < 2; ++box)
        for (QToolButton* arrow : m_arrows[box])
            arrow->setEnabled(m_values[box]->isEnabled());
    // Index 1 is Default, which has a condition of its own; the other three share the common one.
    for (int i = 0; i < 4; ++i)
        m_auto[i]->setEnabled(i == 1 ? m_list.DefaultEnabled() : controls);
    for (auto* button : m_weight)
        button->setEnabled(controls);
    m_search->setEnabled(m_list.SearchEnabled());
    // Writing the same text again would move the cursor to the end while the user types, so only a
    // difference is written.
    if (m_search->text() != m_list.SearchText())
        m_search->setText(m_list.SearchText());
    m_searchButton->setEnabled(m_list.SearchEnabled());
    m_add->setEnabled(m_list.AddEnabled());
    m_edit->setEnabled(m_list.EditEnabled());
    m_remove->setEnabled(m_list.RemoveEnabled());
    m_tree->setEnabled(m_list.ListEnabled());

    // Painting is off while the rows are replaced, so the tree is not repainted for the steps in
    // between.
    m_tree->setUpdatesEnabled(false);
    m_tree->clear();
    const QColor checkedColour = FromStoredColour(m_list.CheckedColour());
    const QColor uncheckedColour = FromStoredColour(m_list.UncheckedColour());
    QList<QTreeWidgetItem*> items;
    for (const FunctionItem& row : m_list.Rows()) {
        // Filled before it belongs to a tree, so it sends no itemChanged; the finished items then
        // go in with one call.
        auto* item = new QTreeWidgetItem(
            {QString::number(row.weight), row.name, row.symbol, QString::number(row.arity), row.shortdef});
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEditable);
        item->setCheckState(0, row.selected ? Qt::Checked : Qt::Unchecked);
        // Column 4 shows the short definition, and its tip the full one.
        item->setToolTip(4, row.definition);
        for (int c = 0; c < 5; ++c)
            item->setForeground(c, row.selected ? checkedColour : uncheckedColour);
        items << item;
    }
    m_tree->addTopLevelItems(items);
    // Clearing the tree dropped its current row, so the list's selection is put back. An index
    // outside the rows, such as -1, selects nothing.
    const int selected = m_list.SelectedRow();
    if (selected >= 0 && selected < items.size())
        m_tree->setCurrentItem(items[selected]);
    // A hidden column keeps its index, so the definition is column 4 in both kinds of list.
    m_tree->setColumnHidden(3, udfList);
    SetColumnWidths();
    m_tree->setUpdatesEnabled(true);
    m_rendering = false;
}

} // namespace functions
