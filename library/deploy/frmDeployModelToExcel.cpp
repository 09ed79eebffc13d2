#include "library/deploy/frmDeployModelToExcel.h"

#include "library/foundation/HelpControl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace deploy {

namespace {
const QString kDataSetCaptions[3] = {QStringLiteral("Training Set"), QStringLiteral("Validation/Test Set"),
                                     QStringLiteral("Both")};
} // namespace

frmDeployModelToExcel::frmDeployModelToExcel(QWidget* owner)
    : QDialog(owner)
    , m_options(this, m_presenter, kDataSetCaptions, QStringLiteral("Embed Model"),
                DeployOptionWidgets::Arrangement::Column, [this] { ShowState(); })
{
    setWindowTitle(QStringLiteral("Deploy Model to Excel"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);
    // A fixed dialog as tall as what it shows, wide enough for the title
    // to show whole.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    const int width =
        std::max(fontMetrics().averageCharWidth() * 52, fontMetrics().horizontalAdvance(windowTitle()) + 160);
    layout->addStrut(width);

    auto* figures = new QGridLayout;
    figures->addWidget(new QLabel(QStringLiteral("Model"), this), 0, 0);
    figures->addWidget(m_modelNumber = DeployOptionWidgets::Value(this), 0, 1);
    figures->addWidget(new QLabel(QStringLiteral("Fitness"), this), 1, 0);
    figures->addWidget(m_fitness = DeployOptionWidgets::Value(this), 1, 1);
    figures->addWidget(m_thirdCaption = new QLabel(this), 2, 0);
    figures->addWidget(m_thirdValue = DeployOptionWidgets::Value(this), 2, 1);
    layout->addLayout(figures);

    auto* outputRow = new QHBoxLayout;
    outputRow->addWidget(m_options.outputLabel);
    outputRow->addWidget(m_options.output, 1);
    layout->addLayout(outputRow);
    layout->addWidget(m_options.embed);
    layout->addWidget(m_options.timeSeries);
    layout->addWidget(m_options.dataSets);
    layout->addWidget(m_options.labels);
    layout->addWidget(m_options.open);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_options.help);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* deploy = buttons->addButton(QStringLiteral("&Deploy"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    deploy->setDefault(true);
    bottom->addWidget(buttons, 1);
    layout->addLayout(bottom);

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
    const DeployModelPresenter& p = m_presenter;
    m_modelNumber->setText(p.ModelNumber());
    m_fitness->setText(p.Fitness());
    m_thirdCaption->setText(p.ThirdCaption());
    m_thirdValue->setText(p.ThirdValue());
    m_options.Show(p);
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
