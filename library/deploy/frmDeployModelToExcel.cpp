#include "library/deploy/frmDeployModelToExcel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>

namespace deploy {

namespace {
QLabel* Value(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setStyleSheet(QStringLiteral("color: #008000;"));
    return label;
}
} // namespace

frmDeployModelToExcel::frmDeployModelToExcel(QWidget* owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Deploy Model to Excel"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);

    auto* figures = new QGridLayout;
    figures->addWidget(new QLabel(QStringLiteral("Model"), this), 0, 0);
    figures->addWidget(m_modelNumber = Value(this), 0, 1);
    figures->addWidget(new QLabel(QStringLiteral("Fitness"), this), 1, 0);
    figures->addWidget(m_fitness = Value(this), 1, 1);
    figures->addWidget(m_thirdCaption = new QLabel(this), 2, 0);
    figures->addWidget(m_thirdValue = Value(this), 2, 1);
    layout->addLayout(figures);

    auto* outputRow = new QHBoxLayout;
    outputRow->addWidget(m_outputLabel = new QLabel(QStringLiteral("Model Output:"), this));
    m_output = new QComboBox(this);
    m_output->addItem(QStringLiteral("Raw"), 0);
    m_output->addItem(QStringLiteral("Probability[1]"), 1);
    m_output->addItem(QStringLiteral("Most Likely Class"), 2);
    outputRow->addWidget(m_output, 1);
    layout->addLayout(outputRow);

    m_embed = new QCheckBox(QStringLiteral("Embed Model"), this);
    layout->addWidget(m_embed);

    m_timeSeries = new QWidget(this);
    auto* ts = new QGridLayout(m_timeSeries);
    ts->addWidget(new QLabel(QStringLiteral("Mode"), m_timeSeries), 0, 0);
    ts->addWidget(m_tsMode = Value(m_timeSeries), 0, 1);
    ts->addWidget(new QLabel(QStringLiteral("Predictions"), m_timeSeries), 1, 0);
    ts->addWidget(m_tsPredictions = Value(m_timeSeries), 1, 1);
    layout->addWidget(m_timeSeries);

    auto* sets = new QGroupBox(this);
    auto* setsLayout = new QVBoxLayout(sets);
    const char* captions[3] = {"Training Set", "Validation/Test Set", "Both"};
    for (int i = 0; i < 3; ++i) {
        m_dataSet[i] = new QRadioButton(QString::fromLatin1(captions[i]), sets);
        setsLayout->addWidget(m_dataSet[i]);
        connect(m_dataSet[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (!m_loading && on)
                m_presenter.SetDataSet(i);
        });
    }
    layout->addWidget(sets);

    m_labels = new QCheckBox(QStringLiteral("Use Labels"), this);
    m_open = new QCheckBox(QStringLiteral("Open file after deployment"), this);
    layout->addWidget(m_labels);
    layout->addWidget(m_open);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* deploy = buttons->addButton(QStringLiteral("&Deploy"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    deploy->setDefault(true);
    layout->addWidget(buttons);

    connect(m_output, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_loading && index >= 0)
            m_presenter.SetOutputType(m_output->itemData(index).toInt());
    });
    connect(m_embed, &QCheckBox::toggled, this, [this](bool on) {
        if (m_loading)
            return;
        m_presenter.SetEmbedModel(on);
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
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        m_presenter.Accept();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] {
        m_presenter.Cancel();
        reject();
    });
}

void frmDeployModelToExcel::Init(IRun& run)
{
    m_presenter.Init(run);
    ShowState();
}

void frmDeployModelToExcel::ShowState()
{
    m_loading = true;
    const DeployModelPresenter& p = m_presenter;
    m_modelNumber->setText(p.ModelNumber());
    m_fitness->setText(p.Fitness());
    m_thirdCaption->setText(p.ThirdCaption());
    m_thirdValue->setText(p.ThirdValue());
    m_outputLabel->setVisible(p.OutputListVisible());
    m_output->setVisible(p.OutputListVisible());
    m_output->setEnabled(p.OutputListVisible());
    m_output->setCurrentIndex(m_output->findData(p.OutputListVisible() ? p.OutputType() : 0));
    m_timeSeries->setVisible(p.TimeSeriesPanelVisible());
    m_tsMode->setText(p.TimeSeriesMode());
    m_tsPredictions->setText(p.TimeSeriesPredictions());
    m_embed->setEnabled(p.EmbedEnabled());
    m_embed->setChecked(p.EmbedModel());
    for (int i = 0; i < 3; ++i) {
        m_dataSet[i]->setEnabled(i == 0 || p.ValidationChoicesEnabled());
        m_dataSet[i]->setChecked(p.DataSetsToDeployResults() == i);
    }
    m_labels->setEnabled(p.UseLabelsEnabled());
    m_labels->setChecked(p.UseLabels());
    m_open->setChecked(p.OpenExcel());
    m_loading = false;
}

frmDeployModelToExcelConfigError::frmDeployModelToExcelConfigError(QWidget* owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Deploying to Excel"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel(QStringLiteral("Before you can deploy to Excel you need to change a setting in Excel. "), this));
    layout->addWidget(new QLabel(
        QStringLiteral("In the Macro Settings screen check the \"Trust access to the VBA project object model\" box."),
        this));
    layout->addWidget(new QLabel(QStringLiteral("For a detailed explanation click the link below:"), this));
    auto* link = new QLabel(
        QStringLiteral("<a href=\"help:excelconfiguration.htm\">Configuring Excel for model deployment</a>"), this);
    link->setTextInteractionFlags(Qt::TextBrowserInteraction);
    connect(link, &QLabel::linkActivated, this, [](const QString&) {
        QDesktopServices::openUrl(QUrl(QStringLiteral("https://www.morvane.example/excelconfiguration.htm")));
    });
    layout->addWidget(link);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, [this] {
        m_ok = true;
        accept();
    });
    layout->addWidget(close, 0, Qt::AlignRight);
}

} // namespace deploy
