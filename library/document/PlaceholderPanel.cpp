/*
 * Fills a panel's place with a centred label naming the feature, and records what it is sent
 * without acting on it. Restore and ProcessCommand can both write the status, so the later call
 * wins.
 */
#include "library/document/PlaceholderPanel.h"

#include "library/foundation/InterfaceHelpers.h"
#include "interfaces/IPanel.h"

#include <QLabel>
#include <QVBoxLayout>

namespace document {

PlaceholderPanel::PlaceholderPanel(const QString& typeName, const QString& featureName, bool modelRequired,
                                   QWidget* parent)
    : QWidget(parent)
    , m_typeName(typeName)
    , m_featureName(featureName)
    , m_modelRequired(modelRequired)
    , m_label(new QLabel(this))
{
    m_label->setObjectName(QStringLiteral("lblPlaceholder"));
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setText(m_featureName + QStringLiteral(": not available yet"));
    // Constructed with the panel as parent, the layout installs itself there and is deleted with
    // it.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
}

QString PlaceholderPanel::Text() const { return m_label->text(); }

void PlaceholderPanel::Restore(IRunParameters*, const std::shared_ptr<IRun>&, QString& status)
{
    // The parameters and the run are ignored, so null is harmless for either.
    ++m_restores;
    m_status = status;
}

void PlaceholderPanel::ProcessCommand(PanelSender, long id, QString& value)
{
    m_lastCommand = id;
    m_lastCommandValue = value;
    // The view switch hands the sub-view in first; it is the panel's status.
    if (id == panelevent::kShowStatus)
        m_status = value;
}

bool PlaceholderPanel::Init(QVariantList&) { return true; }

} // namespace document
