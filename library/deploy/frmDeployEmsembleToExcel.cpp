/*
 * Lets the user choose models of a run from a list, by hand or by a rule, and start their
 * deployment to Excel. The presenter holds the choices, the order of the rows and the texts; the
 * widgets pass user input to it and are then redrawn from it. ShowRows rebuilds the list and ends
 * with ShowState, which refreshes the rest. Both raise m_loading meanwhile, so that selection
 * changes made by code are not taken for the user's. Init must follow construction, since it gives
 * the presenter its run and fills the list.
 */
#include "library/deploy/frmDeployEmsembleToExcel.h"

#include "library/deploy/ModelSelectionRules.h"
#include "library/foundation/FoldingRow.h"
#include "library/foundation/HelpControl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace deploy {

void frmDeployEmsembleToExcel::setVisible(bool visible)
{
    // Opened from a window smaller than the designed size, the dialog is no
    // larger than that window (its options fold); it is placed from this size.
    if (visible && !isVisible() && !m_fitted) {
        // Fitted only the first time, so that a later showing keeps the size the user has given
        // the dialog.
        m_fitted = true;
        if (const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr) {
            // Takes the smaller width and the smaller height: in a window of 700 by 600, the
            // designed 900 by 470 becomes 700 by 470. The next line keeps it from going below the
            // minimum of the layout.
            const QSize room = owner->size().boundedTo(size());
            resize(room.expandedTo(minimumSizeHint()));
        }
    }
    QDialog::setVisible(visible);
}

namespace {
const QString kDataSetCaptions[3] = {QStringLiteral("Training"), QStringLiteral("Validation"),
                                     QStringLiteral("Training && Validation")};
} // namespace

// The callback given to m_options runs ShowState, which uses labels and boxes created in the body,
// so it must not be called before they exist.
frmDeployEmsembleToExcel::frmDeployEmsembleToExcel(QWidget* owner)
    : QDialog(owner)
    , m_options(this, m_presenter, kDataSetCaptions, QStringLiteral("Embed Models"),
                DeployOptionWidgets::Arrangement::Row, [this] { ShowState(); })
{
    setWindowTitle(QStringLiteral("Deploy Ensemble to Excel"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(900, 470);
    auto* layout = new QVBoxLayout(this);

    // The options, and the strip at the foot, fold onto more lines in a
    // dialog narrower than they need on one.
    auto* top = new foundation::FoldingRow;
    top->addWidget(m_options.timeSeries);
    top->addWidget(m_options.dataSets);
    top->addWidget(m_options.embed);
    top->addWidget(foundation::FoldingRow::Group({m_options.outputLabel, m_options.output}));
    top->addWidget(m_options.labels);
    layout->addLayout(top);

    auto* counts = new QHBoxLayout;
    counts->addWidget(new QLabel(QStringLiteral("Total Models:"), this));
    counts->addWidget(m_totalModels = DeployOptionWidgets::Value(this, QStringLiteral("--")));
    counts->addSpacing(24);
    counts->addWidget(new QLabel(QStringLiteral("Selected Models:"), this));
    counts->addWidget(m_selectedCount = DeployOptionWidgets::Value(this, QStringLiteral("--")));
    counts->addStretch(1);
    layout->addLayout(counts);

    m_list = new QTreeWidget(this);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setUniformRowHeights(true);
    m_list->header()->setSectionsClickable(true);
    // The presenter sorts, not the tree. Row i of the list must remain row i of the presenter,
    // because the selection is exchanged by index.
    m_list->header()->setSortIndicatorShown(false);
    layout->addWidget(m_list, 1);

    auto* rulesLabel = new QLabel(QStringLiteral("Select:"), this);
    m_rules = new QComboBox(this);
    m_rules->addItems(ModelSelectionRules::Captions());
    m_box = new QLineEdit(this);
    m_box->setMaximumWidth(70);
    // The pattern also accepts an empty text, so the box can be cleared while typing.
    m_box->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_box));
    m_box->installEventFilter(this);
    // The up-down arrows of the box.
    m_upDown = new QWidget(this);
    auto* arrows = new QVBoxLayout(m_upDown);
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(0);
    for (QToolButton** arrow : {&m_up, &m_down}) {
        *arrow = new QToolButton(m_upDown);
        (*arrow)->setArrowType(arrow == &m_up ? Qt::UpArrow : Qt::DownArrow);
        (*arrow)->setAutoRepeat(true);
        (*arrow)->setFixedSize(16, 11);
        (*arrow)->setFocusPolicy(Qt::NoFocus);
        arrows->addWidget(*arrow);
    }
    m_select = new QPushButton(QStringLiteral("Select"), this);
    // Buttons in a QDialog are auto-default unless told otherwise; Enter in the box would then
    // press one of them besides applying the rule.
    m_select->setAutoDefault(false);
    m_message = new QLabel(this);
    m_message->setStyleSheet(QStringLiteral("color: #C00000;"));
    m_deploy = new QPushButton(QStringLiteral("&Deploy"), this);
    m_deploy->setAutoDefault(false);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setAutoDefault(false);
    auto* bottom = new foundation::FoldingRow(nullptr, 16);
    bottom->addWidget(foundation::FoldingRow::Group({rulesLabel, m_rules, m_box, m_upDown, m_select}));
    bottom->addWidget(m_message);
    bottom->addWidget(foundation::FoldingRow::Group({m_options.open, m_options.help, m_deploy, cancel}));
    layout->addLayout(bottom);

    // ShowRows clears and selects rows itself; without the test, TakeSelection would write a
    // half-built list back to the presenter.
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (m_loading)
            return;
        TakeSelection();
        ShowState();
    });
    // The rows are rebuilt in the new order, and their selection is restored from the presenter.
    connect(m_list->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        m_presenter.SortByColumn(column);
        ShowRows();
    });
    // The activated signal comes only from the user, so setting the index in ShowState does not
    // choose the rule again.
    connect(m_rules, &QComboBox::activated, this, [this](int index) {
        m_presenter.ChooseRule(index);
        ShowState();
    });
    // The presenter may change the text. It is written back only when it differs, since setText
    // moves the cursor to the end; textEdited is not sent for setText, so there is no loop.
    connect(m_box, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_presenter.SetBoxText(text);
        if (m_box->text() != m_presenter.BoxText())
            m_box->setText(m_presenter.BoxText());
    });
    connect(m_up, &QToolButton::clicked, this, [this] { Step(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { Step(-1); });
    auto apply = [this] {
        m_presenter.ApplyRule();
        ShowRows();
        m_list->setFocus();
    };
    connect(m_box, &QLineEdit::returnPressed, this, apply);
    connect(m_select, &QPushButton::clicked, this, apply);
    // When the presenter refuses, the dialog stays open and ShowState shows its message.
    connect(m_deploy, &QPushButton::clicked, this, [this] {
        if (m_presenter.Deploy())
            accept();
        else
            ShowState();
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        m_presenter.Cancel();
        reject();
    });
}

// The captions come first because they set the number of columns that ShowRows then fits. The list
// is drawn even when the presenter reports failure.
bool frmDeployEmsembleToExcel::Init(IRun& run)
{
    const bool ok = m_presenter.Init(run);
    m_list->setHeaderLabels(m_presenter.Captions());
    ShowRows();
    return ok;
}

void frmDeployEmsembleToExcel::Step(int steps)
{
    m_presenter.StepBox(steps);
    m_box->setText(m_presenter.BoxText());
}

// The arrow keys in the box step it as the arrows beside it do.
bool frmDeployEmsembleToExcel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_box && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            Step(key == Qt::Key_Up ? 1 : -1);
            // Marks the key as handled, so the line edit does not get it as well.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Sends the state of each row, selected or not, so the presenter also learns which rows were
// dropped.
void frmDeployEmsembleToExcel::TakeSelection()
{
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        m_presenter.SetSelected(i, m_list->topLevelItem(i)->isSelected());
}

// Rebuilds the list from the presenter's rows in their present order. The old items are deleted by
// clear, and the tree takes ownership of the new ones.
void frmDeployEmsembleToExcel::ShowRows()
{
    m_loading = true;
    m_list->clear();
    QList<QTreeWidgetItem*> items;
    for (const auto& row : m_presenter.Rows()) {
        auto* item = new QTreeWidgetItem(row.cells);
        const QColor color(QRgb(row.color));
        for (int c = 0; c < row.cells.size(); ++c)
            item->setForeground(c, color);
        items << item;
    }
    m_list->addTopLevelItems(items);
    // An item can be selected only once it belongs to the tree, so this follows the insertion.
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        m_list->topLevelItem(i)->setSelected(m_presenter.IsSelected(i));
    // Every column as wide as its caption and its figures.
    for (int c = 0; c < m_list->columnCount(); ++c)
        m_list->resizeColumnToContents(c);
    m_loading = false;
    ShowState();
}

// Copies the presenter's state to the widgets outside the list. It lowers m_loading at its end, so
// ShowRows calls it only after its own work is done.
void frmDeployEmsembleToExcel::ShowState()
{
    m_loading = true;
    const DeployEnsemblePresenter& p = m_presenter;
    m_totalModels->setText(p.TotalModelsText());
    m_selectedCount->setText(p.SelectedCountText());
    m_message->setText(p.Message());
    m_rules->setCurrentIndex(p.Rule());
    m_box->setText(p.BoxText());
    m_box->setEnabled(p.BoxEnabled());
    m_upDown->setEnabled(p.BoxEnabled());
    m_options.Show(p);
    m_loading = false;
}

} // namespace deploy
