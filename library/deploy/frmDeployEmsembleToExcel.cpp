#include "library/deploy/frmDeployEmsembleToExcel.h"

#include "library/deploy/ModelSelectionRules.h"
#include "library/foundation/HelpControl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace deploy {

namespace {
QLabel* Value(QWidget* parent)
{
    auto* label = new QLabel(QStringLiteral("--"), parent);
    label->setStyleSheet(QStringLiteral("color: #008000;"));
    return label;
}
} // namespace

frmDeployEmsembleToExcel::frmDeployEmsembleToExcel(QWidget* owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Deploy Ensemble to Excel"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(900, 470);
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    m_timeSeries = new QWidget(this);
    auto* ts = new QGridLayout(m_timeSeries);
    ts->addWidget(new QLabel(QStringLiteral("Mode"), m_timeSeries), 0, 0);
    ts->addWidget(m_tsMode = Value(m_timeSeries), 1, 0);
    ts->addWidget(new QLabel(QStringLiteral("Predictions"), m_timeSeries), 0, 1);
    ts->addWidget(m_tsPredictions = Value(m_timeSeries), 1, 1);
    top->addWidget(m_timeSeries);
    auto* sets = new QGroupBox(this);
    auto* setsLayout = new QHBoxLayout(sets);
    const char* captions[3] = {"Training", "Validation", "Training && Validation"};
    for (int i = 0; i < 3; ++i) {
        m_dataSet[i] = new QRadioButton(QString::fromLatin1(captions[i]), sets); // "&&" shows as one "&"
        setsLayout->addWidget(m_dataSet[i]);
        connect(m_dataSet[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (!m_loading && on)
                m_presenter.SetDataSet(i);
        });
    }
    top->addWidget(sets);
    m_embed = new QCheckBox(QStringLiteral("Embed Models"), this);
    top->addWidget(m_embed);
    top->addWidget(m_outputLabel = new QLabel(QStringLiteral("Model Output:"), this));
    m_output = new QComboBox(this);
    m_output->addItem(QStringLiteral("Raw"), 0);
    m_output->addItem(QStringLiteral("Probability[1]"), 1);
    m_output->addItem(QStringLiteral("Most Likely Class"), 2);
    top->addWidget(m_output);
    m_labels = new QCheckBox(QStringLiteral("Use Labels"), this);
    top->addWidget(m_labels);
    top->addStretch(1);
    layout->addLayout(top);

    auto* counts = new QHBoxLayout;
    counts->addWidget(new QLabel(QStringLiteral("Total Models:"), this));
    counts->addWidget(m_totalModels = Value(this));
    counts->addSpacing(24);
    counts->addWidget(new QLabel(QStringLiteral("Selected Models:"), this));
    counts->addWidget(m_selectedCount = Value(this));
    counts->addStretch(1);
    layout->addLayout(counts);

    m_list = new QTreeWidget(this);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setUniformRowHeights(true);
    m_list->header()->setSectionsClickable(true);
    m_list->header()->setSortIndicatorShown(false);
    layout->addWidget(m_list, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("Select:"), this));
    m_rules = new QComboBox(this);
    m_rules->addItems(ModelSelectionRules::Captions());
    bottom->addWidget(m_rules);
    m_box = new QLineEdit(this);
    m_box->setMaximumWidth(70);
    m_box->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_box));
    m_box->installEventFilter(this);
    bottom->addWidget(m_box);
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
    bottom->addWidget(m_upDown);
    m_select = new QPushButton(QStringLiteral("Select"), this);
    m_select->setAutoDefault(false);
    bottom->addWidget(m_select);
    bottom->addSpacing(16);
    m_message = new QLabel(this);
    m_message->setStyleSheet(QStringLiteral("color: #C00000;"));
    bottom->addWidget(m_message, 1);
    m_open = new QCheckBox(QStringLiteral("Open file after deployment"), this);
    bottom->addWidget(m_open);
    m_help = new foundation::HelpControl(this);
    bottom->addWidget(m_help);
    m_deploy = new QPushButton(QStringLiteral("&Deploy"), this);
    m_deploy->setAutoDefault(false);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setAutoDefault(false);
    bottom->addWidget(m_deploy);
    bottom->addWidget(cancel);
    layout->addLayout(bottom);

    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (m_loading)
            return;
        TakeSelection();
        ShowState();
    });
    connect(m_list->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        m_presenter.SortByColumn(column);
        ShowRows();
    });
    connect(m_rules, &QComboBox::activated, this, [this](int index) {
        m_presenter.ChooseRule(index);
        ShowState();
    });
    connect(m_box, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_presenter.SetBoxText(text);
        if (m_box->text() != m_presenter.BoxText())
            m_box->setText(m_presenter.BoxText());
    });
    connect(m_up, &QToolButton::clicked, this, [this] { Step(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { Step(-1); });
    connect(m_help, &foundation::HelpControl::SetContext, this,
            [this] { m_help->SetContextText(m_presenter.Context()); });
    auto apply = [this] {
        m_presenter.ApplyRule();
        ShowRows();
        m_list->setFocus();
    };
    connect(m_box, &QLineEdit::returnPressed, this, apply);
    connect(m_select, &QPushButton::clicked, this, apply);
    connect(m_output, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_loading && index >= 0)
            m_presenter.SetOutputType(m_output->itemData(index).toInt());
    });
    connect(m_embed, &QCheckBox::toggled, this, [this](bool on) {
        if (m_loading)
            return;
        m_presenter.SetEmbedModels(on);
        ShowState();
    });
    connect(m_labels, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_loading)
            m_presenter.SetUseLabels(on);
    });
    connect(m_open, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_loading)
            m_presenter.SetOpen(on);
    });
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
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmDeployEmsembleToExcel::TakeSelection()
{
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        m_presenter.SetSelected(i, m_list->topLevelItem(i)->isSelected());
}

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
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        m_list->topLevelItem(i)->setSelected(m_presenter.IsSelected(i));
    m_loading = false;
    ShowState();
}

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
    m_timeSeries->setVisible(p.TimeSeriesPanelVisible());
    m_tsMode->setText(p.TimeSeriesMode());
    m_tsPredictions->setText(p.TimeSeriesPredictions());
    m_embed->setVisible(p.EmbedVisible());
    m_embed->setChecked(p.EmbedModels());
    m_outputLabel->setVisible(p.OutputListVisible());
    m_output->setVisible(p.OutputListVisible());
    m_output->setCurrentIndex(p.OutputType());
    for (int i = 0; i < 3; ++i) {
        m_dataSet[i]->setEnabled(i == 0 || p.ValidationChoicesEnabled());
        m_dataSet[i]->setChecked(p.DataSetsToDeployResults() == i);
    }
    m_labels->setEnabled(p.UseLabelsEnabled());
    m_labels->setChecked(p.UseLabels());
    m_open->setChecked(p.OpenExcel());
    m_loading = false;
}

} // namespace deploy
