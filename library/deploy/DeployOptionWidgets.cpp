#include "library/deploy/DeployOptionWidgets.h"

#include "library/deploy/DeployChoices.h"
#include "library/deploy/DeploymentData.h"
#include "library/foundation/HelpControl.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

namespace deploy {

QLabel* DeployOptionWidgets::Value(QWidget* parent, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: #008000;"));
    return label;
}

DeployOptionWidgets::DeployOptionWidgets(QDialog* dialog, DeployChoices& choices, const QString (&dataSetCaptions)[3],
                                         const QString& embedCaption, Arrangement arrangement,
                                         std::function<void()> refresh)
{
    const bool row = arrangement == Arrangement::Row;
    const QString unknown = row ? QStringLiteral("--") : QString();

    timeSeries = new QWidget(dialog);
    auto* ts = new QGridLayout(timeSeries);
    ts->addWidget(new QLabel(QStringLiteral("Mode"), timeSeries), 0, 0);
    ts->addWidget(tsMode = Value(timeSeries, unknown), row ? 1 : 0, row ? 0 : 1);
    ts->addWidget(new QLabel(QStringLiteral("Predictions"), timeSeries), row ? 0 : 1, row ? 1 : 0);
    ts->addWidget(tsPredictions = Value(timeSeries, unknown), 1, 1);

    auto* group = new QGroupBox(dialog);
    dataSets = group;
    QBoxLayout* groupLayout = row ? static_cast<QBoxLayout*>(new QHBoxLayout(group)) : new QVBoxLayout(group);
    for (int i = 0; i < 3; ++i) {
        dataSet[i] = new QRadioButton(dataSetCaptions[i], group); // "&&" shows as one "&"
        groupLayout->addWidget(dataSet[i]);
        QObject::connect(dataSet[i], &QRadioButton::toggled, dialog, [this, &choices, i](bool on) {
            if (!m_showing && on)
                choices.SetDataSet(i);
        });
    }

    embed = new QCheckBox(embedCaption, dialog);
    outputLabel = new QLabel(QStringLiteral("Model Output:"), dialog);
    output = new QComboBox(dialog);
    output->addItem(QStringLiteral("Raw"), outputtype::kRaw);
    output->addItem(QStringLiteral("Probability[1]"), outputtype::kProbability);
    output->addItem(QStringLiteral("Most Likely Class"), outputtype::kMostLikelyClass);
    labels = new QCheckBox(QStringLiteral("Use Labels"), dialog);
    open = new QCheckBox(QStringLiteral("Open file after deployment"), dialog);
    help = new foundation::HelpControl(dialog);

    QObject::connect(output, &QComboBox::currentIndexChanged, dialog, [this, &choices](int index) {
        if (!m_showing && index >= 0)
            choices.SetOutputType(output->itemData(index).toInt());
    });
    QObject::connect(embed, &QCheckBox::toggled, dialog, [this, &choices, refresh = std::move(refresh)](bool on) {
        if (m_showing)
            return;
        choices.ChooseEmbed(on);
        if (refresh)
            refresh();
    });
    QObject::connect(labels, &QCheckBox::toggled, dialog, [this, &choices](bool on) {
        if (!m_showing)
            choices.SetUseLabels(on);
    });
    QObject::connect(open, &QCheckBox::toggled, dialog, [this, &choices](bool on) {
        if (!m_showing)
            choices.SetOpen(on);
    });
    QObject::connect(help, &foundation::HelpControl::SetContext, dialog,
                     [this, &choices] { help->SetContextText(choices.Context()); });
}

void DeployOptionWidgets::Show(const DeployChoices& p)
{
    m_showing = true;
    timeSeries->setVisible(p.TimeSeriesPanelVisible());
    tsMode->setText(p.TimeSeriesMode());
    tsPredictions->setText(p.TimeSeriesPredictions());
    outputLabel->setVisible(p.OutputListVisible());
    output->setVisible(p.OutputListVisible());
    output->setEnabled(p.OutputListVisible());
    output->setCurrentIndex(output->findData(p.OutputType()));
    embed->setVisible(p.EmbedVisible());
    embed->setEnabled(p.EmbedEnabled());
    embed->setChecked(p.Embedded());
    for (int i = 0; i < 3; ++i) {
        dataSet[i]->setEnabled(i == 0 || p.ValidationChoicesEnabled());
        dataSet[i]->setChecked(p.DataSetsToDeployResults() == i);
    }
    labels->setEnabled(p.UseLabelsEnabled());
    labels->setChecked(p.UseLabels());
    open->setChecked(p.OpenExcel());
    m_showing = false;
}

} // namespace deploy
